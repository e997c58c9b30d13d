// The server's HTTP/1.1 on a raw connection: pipelined requests answered in order, also when
// their answers are more than the socket takes at once, HEAD, 100 Continue, a request that two parsers could read differently refused, and the bounds on
// targets, bodies, idle connections and their number.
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
        const bool readable = s.waitForReadyRead(200);
        const QByteArray got = s.readAll();   // also what came with the close
        pending += got;
        if (!readable && got.isEmpty() && s.state() != QAbstractSocket::ConnectedState)
            break;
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
        const QByteArray key = "apikey: " + _server.anonKey + "\r\n";
        s.write("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n"
                "GET /rest/v1/a/b HTTP/1.1\r\nHost: x\r\n" + key + "\r\n"
                "HEAD /nowhere HTTP/1.1\r\nHost: x\r\n\r\n"
                "GET /rest/v1/a/b HTTP/1.1\r\nHost: x\r\n" + key + "\r\n");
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

    // Answers the client does not read for a while pile up past what the kernel buffers; each one
    // still arrives whole and in order once it reads.
    void answersMoreThanTheSocketTakes()
    {
        QTcpSocket s;
        connectTo(s);
        // Small buffers on this side, so the server's answers back up while it is not read.
        s.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
        s.setReadBufferSize(64 * 1024);
        const QByteArray name(12000, 'x');
        const int count = 600;   // about 7 MB of answers, more than the server's socket buffers
        QByteArray requests;
        for (int i = 0; i < count; ++i)
            requests += "GET /rest/v1/" + name + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\napikey: "
                        + _server.anonKey + "\r\n\r\n";
        s.write(requests);
        // Only writes, until the server stops taking requests because its answers wait.
        while (s.bytesToWrite() > 0 && s.waitForBytesWritten(500)) {
        }
        QByteArray pending;
        for (int i = 0; i < count; ++i) {
            const QByteArray answer = readAnswer(s, pending);
            QVERIFY2(answer.startsWith("HTTP/1.1 404"), answer.left(200).constData());
            QVERIFY2(answer.contains(name + QByteArray::number(i) + "' in the schema cache"), qPrintable(QString::number(i)));
        }
        s.write("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(readAnswer(s, pending).contains("no route"));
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
        QTest::newRow("the same length twice")
            << QByteArray("POST /nowhere HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab");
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

    // Refusals the reader gives before any service sees the request name their status in words.
    void refusalsCarryTheirReasonPhrase_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::newRow("411") << QByteArray("POST /nowhere HTTP/1.1\r\nHost: x\r\n\r\n")
                             << QByteArray("HTTP/1.1 411 Length Required");
        QTest::newRow("414") << "GET /" + QByteArray(17 * 1024, 'x') + " HTTP/1.1\r\nHost: x\r\n\r\n"
                             << QByteArray("HTTP/1.1 414 URI Too Long");
        QTest::newRow("417") << QByteArray("POST /nowhere HTTP/1.1\r\nExpect: later\r\nContent-Length: 0\r\n\r\n")
                             << QByteArray("HTTP/1.1 417 Expectation Failed");
        QTest::newRow("431") << "GET /nowhere HTTP/1.1\r\nX-Big: " + QByteArray(65 * 1024, 'a') + "\r\n\r\n"
                             << QByteArray("HTTP/1.1 431 Request Header Fields Too Large");
        QTest::newRow("501") << QByteArray("POST /nowhere HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n")
                             << QByteArray("HTTP/1.1 501 Not Implemented");
        QTest::newRow("505") << QByteArray("GET /nowhere HTTP/1.2\r\nHost: x\r\n\r\n")
                             << QByteArray("HTTP/1.1 505 HTTP Version Not Supported");
    }

    void refusalsCarryTheirReasonPhrase()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        QTcpSocket s;
        connectTo(s);
        s.write(request);
        QByteArray pending;
        const QByteArray answer = readAnswer(s, pending);
        QCOMPARE(answer.left(answer.indexOf("\r\n")), statusLine);
    }

    // A logic tree nested thousands deep overflowed the answering thread's stack and ended the
    // server; now a long target is 414, a deep one 400, and the server answers on.
    void boundsTargetsAndNesting_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("3000 deep, 12 KB") << 3000 << QByteArray("HTTP/1.1 400");
        QTest::newRow("6000 deep, 24 KB") << 6000 << QByteArray("HTTP/1.1 414");
    }

    void boundsTargetsAndNesting()
    {
        QFETCH(int, depth);
        QFETCH(QByteArray, status);
        QTcpSocket s;
        connectTo(s);
        s.write("GET /rest/v1/t?or=(" + QByteArray("or(").repeated(depth) + "a.eq.1" + QByteArray(")").repeated(depth + 1)
                + " HTTP/1.1\r\napikey: " + _server.anonKey + "\r\n\r\n");
        QByteArray pending;
        const QByteArray answer = readAnswer(s, pending);
        QVERIFY2(answer.startsWith(status), answer.left(300).constData());
        const auto after = serverHttp("GET", _server.url + u"/nowhere"_qs);
        QCOMPARE(after.status, 404);
    }

    // With small settings: a large body is refused before it is sent, idle connections close,
    // and connections beyond the cap are answered 503.
    void boundsBodiesAndConnections()
    {
        ServerProcess small;
        const QString e = small.start({u"--max-body-bytes"_qs, u"1000"_qs, u"--max-connections"_qs, u"3"_qs,
                                       u"--idle-timeout"_qs, u"2"_qs});
        QVERIFY2(e.isEmpty(), qPrintable(e));
        const QUrl url(small.url);
        auto open = [&](QTcpSocket &s) {
            s.connectToHost(url.host(), quint16(url.port()));
            return s.waitForConnected(5000);
        };

        QTcpSocket big;
        QVERIFY(open(big));
        big.write("POST /rest/v1/t HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2000\r\n\r\n");
        QByteArray pending;
        const QByteArray refused = readAnswer(big, pending);
        QVERIFY2(refused.startsWith("HTTP/1.1 413"), refused.constData());
        QVERIFY(big.state() == QAbstractSocket::UnconnectedState || big.waitForDisconnected(3000));

        // Answered, so the server has taken all three.
        QTcpSocket held[3];
        for (QTcpSocket &s : held) {
            QVERIFY(open(s));
            s.write("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n");
            pending.clear();
            QVERIFY(readAnswer(s, pending).startsWith("HTTP/1.1 404"));
        }
        QTcpSocket extra;
        QVERIFY(open(extra));
        pending.clear();
        const QByteArray full = readAnswer(extra, pending);
        QVERIFY2(full.startsWith("HTTP/1.1 503") && full.contains("too many connections"), full.constData());

        // Nothing asked for: the held connections are closed by the server.
        for (QTcpSocket &s : held)
            QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(6000));
    }
};

QTEST_GUILESS_MAIN(ServerHttpWireTest)
#include "server_http_wire.moc"
