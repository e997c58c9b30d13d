// The realtime endpoint of a server process of the test's own: upgrades it will not take are
// answered over HTTP before any upgrade, and one user holds only so many sockets.
#include "server_fixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace {

struct RawAnswer
{
    int status = 0;
    QByteArray body;
};

constexpr char kHandshake[] = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                              "Sec-WebSocket-Version: 13\r\n";

// An upgrade request written by hand, so that a refusal is seen as the HTTP answer it is.
RawAnswer rawUpgrade(const QString &base, const QByteArray &query, const QByteArray &handshake = kHandshake)
{
    const QUrl url(base);
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("GET /realtime/v1/websocket?" + query + " HTTP/1.1\r\nHost: " + url.authority().toUtf8() + "\r\n"
                 + handshake + "\r\n");
    QByteArray got;
    while (socket.waitForReadyRead(5000)) {
        got += socket.readAll();
        const qsizetype end = got.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        const QByteArray head = got.left(end).toLower();
        const qsizetype length = head.indexOf("content-length:");
        const int bodySize = length < 0 ? 0 : head.mid(length + 15, head.indexOf('\r', length) - length - 15).trimmed().toInt();
        if (head.startsWith("http/1.1 101") || got.size() >= end + 4 + bodySize)
            break;
    }
    RawAnswer a;
    a.status = got.mid(9, 3).toInt();
    const qsizetype end = got.indexOf("\r\n\r\n");
    a.body = end < 0 ? QByteArray() : got.mid(end + 4);
    return a;
}

} // namespace

class RealtimeUpgradeTest final : public QObject
{
    Q_OBJECT

    ServerProcess _server;

private slots:
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_SERVER_BIN and LORENTA_TEST_PG (scripts/test.sh)");
        const QString error = _server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void refusedBeforeUpgrading_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("status");
        const QByteArray expired = ServerProcess::token({{u"role"_s, u"anon"_s},
                                                         {u"exp"_s, QDateTime::currentSecsSinceEpoch() - 60}});
        QTest::newRow("forged apikey") << "apikey=forged&vsn=2.0.0"_ba << 401;
        QTest::newRow("no apikey") << "vsn=1.0.0"_ba << 401;
        QTest::newRow("expired apikey") << "apikey=" + expired + "&vsn=2.0.0" << 401;
        QTest::newRow("unknown serializer") << "apikey=ANON&vsn=9.9.9"_ba << 400;
    }

    void refusedBeforeUpgrading()
    {
        QFETCH(QByteArray, query);
        QFETCH(int, status);
        query.replace("ANON", _server.anonKey);
        const RawAnswer a = rawUpgrade(_server.url, query);
        QCOMPARE(a.status, status);
        QVERIFY2(!QJsonDocument::fromJson(a.body).object().value(u"error"_s).toString().isEmpty(), a.body.constData());
        // The server is still there for everyone else.
        QCOMPARE(rawUpgrade(_server.url, "apikey=" + _server.anonKey + "&vsn=2.0.0").status, 101);
    }

    // Without its key or version the handshake cannot be answered with an upgrade: it gets a 400.
    void incompleteHandshakeIsAnswered_data()
    {
        QTest::addColumn<QByteArray>("handshake");
        QTest::newRow("no key") << "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"_ba;
        QTest::newRow("no version")
            << "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"_ba;
    }

    void incompleteHandshakeIsAnswered()
    {
        QFETCH(QByteArray, handshake);
        const RawAnswer a = rawUpgrade(_server.url, "apikey=" + _server.anonKey + "&vsn=2.0.0", handshake);
        QCOMPARE(a.status, 400);
        QVERIFY2(!QJsonDocument::fromJson(a.body).object().value(u"error"_s).toString().isEmpty(), a.body.constData());
        QCOMPARE(rawUpgrade(_server.url, "apikey=" + _server.anonKey + "&vsn=2.0.0").status, 101);
    }

    // Sockets count for their signed-in user, or for their key before that: every local client has
    // the same address and the same anonymous key, so there the oldest gives way instead of the
    // new one being refused. A user past the cap is refused his next join.
    void socketsAreCountedPerUser()
    {
        ServerProcess capped;
        const QString error = capped.start({u"--realtime-max-sockets"_s, u"2"_s});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QUrl url(QString(capped.url).replace(u"http"_s, u"ws"_s) + u"/realtime/v1/websocket?apikey="_s
                       + QString::fromLatin1(capped.anonKey) + u"&vsn=2.0.0"_s);
        auto open = [&](QWebSocket &ws) {
            QSignalSpy connected(&ws, &QWebSocket::connected);
            ws.open(url);
            return connected.wait(5000);
        };
        // A join as `user` on its own topic; gives the reply's status.
        auto join = [](QWebSocket &ws, const QString &user, const QString &topic) {
            const QByteArray token = ServerProcess::token({{u"sub"_s, user}, {u"role"_s, u"authenticated"_s}});
            QSignalSpy replies(&ws, &QWebSocket::textMessageReceived);
            ws.sendTextMessage(u"[\"1\",\"1\",\"realtime:%1\",\"phx_join\",{\"config\":{},\"access_token\":\"%2\"}]"_s
                                   .arg(topic, QString::fromLatin1(token)));
            if (!replies.wait(5000))
                return QString();
            const QJsonArray frame = QJsonDocument::fromJson(replies.first().first().toString().toUtf8()).array();
            return frame.at(4).toObject().value(u"status"_s).toString();
        };

        QWebSocket first, second, third;
        QVERIFY(open(first));
        QVERIFY(open(second));
        QSignalSpy firstClosed(&first, &QWebSocket::disconnected);
        QVERIFY(open(third));   // a third with the same key: the oldest makes room
        QTRY_VERIFY_WITH_TIMEOUT(!firstClosed.isEmpty(), 5000);
        QCOMPARE(second.state(), QAbstractSocket::ConnectedState);

        const QString alice = u"a1111111-1111-4111-8111-111111111111"_s, bob = u"b2222222-2222-4222-8222-222222222222"_s;
        QCOMPARE(join(second, alice, u"satu"_s), u"ok"_s);
        QCOMPARE(join(third, alice, u"dua"_s), u"ok"_s);
        // Signed in, they no longer give way, and do not count for the key.
        QWebSocket fourth, fifth;
        QVERIFY(open(fourth));
        QVERIFY(open(fifth));
        QTest::qWait(200);
        QCOMPARE(second.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(third.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(join(fourth, alice, u"tiga"_s), u"error"_s);
        QCOMPARE(join(fifth, bob, u"empat"_s), u"ok"_s);

        // A user's own token as the key counts for him at the upgrade already.
        const QByteArray aliceKey = ServerProcess::token({{u"sub"_s, alice}, {u"role"_s, u"authenticated"_s}});
        const RawAnswer refused = rawUpgrade(capped.url, "apikey=" + aliceKey + "&vsn=2.0.0");
        QCOMPARE(refused.status, 429);
        QVERIFY(QJsonDocument::fromJson(refused.body).object().value(u"error"_s).toString().contains(u"Too many"_s));
        // A closed socket makes room once the server has seen it go.
        second.close();
        int status = 0;
        for (int i = 0; i < 50 && status != 101; ++i) {
            QTest::qWait(100);
            status = rawUpgrade(capped.url, "apikey=" + aliceKey + "&vsn=2.0.0").status;
        }
        QCOMPARE(status, 101);
    }

    // Upgrades taken and refused one after another: each gets its answer and the server lives on
    // (a hand-over that raced the connection thread once brought the process down within a few).
    void upgradesInARow()
    {
        for (int i = 0; i < 60; ++i) {
            const bool good = i % 2 == 0;
            const RawAnswer a = rawUpgrade(_server.url, good ? "apikey=" + _server.anonKey + "&vsn=2.0.0"
                                                             : "vsn=1.0.0"_ba);
            QVERIFY2(a.status == (good ? 101 : 401), qPrintable(u"upgrade %1 answered %2"_s.arg(i).arg(a.status)));
        }
    }
};

QTEST_GUILESS_MAIN(RealtimeUpgradeTest)
#include "realtime_upgrade.moc"
