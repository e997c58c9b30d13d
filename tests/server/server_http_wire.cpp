// The server's HTTP/1.1 on a raw connection: pipelined requests answered in order, HEAD,
// 100 Continue, and a request that two parsers could read differently refused.
#include "server_fixture.h"

#include <QTcpSocket>
#include <QTest>
#include <QUrl>

namespace {
// Reads one answer: its head and, unless `head` says HEAD, a body of Content-Length bytes.
QByteArray readAnswer(QTcpSocket &s, QByteArray &pending, bool head = false)
{
    for (int wait = 0; wait < 50; ++wait) {
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end >= 0) {
            qsizetype length = 0;
            if (!head && !pending.startsWith("HTTP/1.1 100")) {
                const qsizetype cl = pending.first(end).toLower().indexOf("content-length:");
                if (cl >= 0)
                    length = pending.mid(cl + 15, pending.indexOf("\r\n", cl) - cl - 15).trimmed().toLongLong();
            }
            if (pending.size() >= end + 4 + length) {
                const QByteArray answer = pending.first(end + 4 + length);
                pending.remove(0, answer.size());
                return answer;
            }
        }
        if (!s.waitForReadyRead(200) && s.state() != QAbstractSocket::ConnectedState)
            break;
        pending += s.readAll();
    }
    return pending;
}
} // namespace

class ServerHttpWireTest final : public QObject
{
    Q_OBJECT

    ServerProcess _server;
    QUrl _url;

    void connectTo(QTcpSocket &s)
    {
        s.connectToHost(_url.host(), quint16(_url.port()));
        QVERIFY(s.waitForConnected(5000));
    }

private slots:
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_SERVER_BIN and LORENTA_TEST_PG (scripts/test.sh)");
        const QString e = _server.start();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        _url = QUrl(_server.url);
    }

    void answersPipelinedRequestsInOrder()
    {
        QTcpSocket s;
        connectTo(s);
        s.write("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n"
                "GET /rest/v1/a/b HTTP/1.1\r\nHost: x\r\n\r\n"
                "HEAD /nowhere HTTP/1.1\r\nHost: x\r\n\r\n"
                "GET /rest/v1/a/b HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray pending;
        const QByteArray first = readAnswer(s, pending);
        QVERIFY2(first.startsWith("HTTP/1.1 404") && first.contains("no route"), first.constData());
        QVERIFY(readAnswer(s, pending).contains("PGRST125"));
        const QByteArray head = readAnswer(s, pending, true);
        QVERIFY2(head.startsWith("HTTP/1.1 404") && head.endsWith("\r\n\r\n"), head.constData());
        QVERIFY(head.contains("Content-Length: "));
        const QByteArray last = readAnswer(s, pending);   // a HEAD's body would show up here
        QVERIFY2(last.startsWith("HTTP/1.1 404") && last.contains("PGRST125"), last.constData());
    }

    void sendsContinueBeforeTheBody()
    {
        QTcpSocket s;
        connectTo(s);
        s.write("POST /nowhere HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
        QByteArray pending;
        QCOMPARE(readAnswer(s, pending), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
        s.write("{}");
        QVERIFY(readAnswer(s, pending).startsWith("HTTP/1.1 404"));
    }

    void refusesAmbiguousFraming_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("length and chunked")
            << QByteArray("POST /nowhere HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
        QTest::newRow("two lengths") << QByteArray("POST /nowhere HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab");
    }

    // Answered 400, and nothing after it on the connection is read as a request.
    void refusesAmbiguousFraming()
    {
        QFETCH(QByteArray, request);
        QTcpSocket s;
        connectTo(s);
        s.write(request + "GET /nowhere HTTP/1.1\r\n\r\n");
        QByteArray pending;
        const QByteArray answer = readAnswer(s, pending);
        QVERIFY2(answer.startsWith("HTTP/1.1 400"), answer.constData());
        QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(3000));
        pending += s.readAll();
        QVERIFY2(!pending.contains("HTTP/1.1"), pending.constData());
    }
};

QTEST_GUILESS_MAIN(ServerHttpWireTest)
#include "server_http_wire.moc"
