// The backend client's realtime side against lorenta-server: channels with a filter, the token
// handed to the socket, heartbeat, and coming back after the server restarts.
#include "backend/backend.h"
#include "await_task.h"
#include "client_tenant.h"
#include "server_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

BackendOptions optionsFor(const ServerProcess &server)
{
    BackendOptions o;
    o.url = server.url;
    o.anonKey = QString::fromLatin1(server.anonKey);
    o.secretStore = std::make_shared<MemoryStore>();
    o.restoreSession = false;
    return o;
}

// Everything one channel heard.
struct Recorder
{
    QList<PostgresChange> changes;
    QList<ChannelStatus> statuses;
    int count(ChannelStatus s) const { return int(statuses.count(s)); }
};

// An empty idUsaha binds the whole table.
RealtimeChannel *watchLog(Backend &db, const QString &idUsaha, Recorder &rec, ChangeEvent event = ChangeEvent::All)
{
    RealtimeChannel *c = db.channel(u"log:"_s + idUsaha + u':' + QString::number(int(event)));
    c->onPostgresChanges(event, u"public"_s, u"log_aktivitas"_s, idUsaha.isEmpty() ? QString() : u"id_usaha=eq."_s + idUsaha,
                         [&rec](const PostgresChange &ch) { rec.changes << ch; })
        .subscribe([&rec](ChannelStatus s, const QString &) { rec.statuses << s; });
    return c;
}

// Waits until the server has acted on every frame the client sent before, a new token included:
// one socket's frames are handled in order, and the answer to a join passes the change feed as a
// token does, so once a channel joined now is answered (welcomed, or refused where the token may
// not read the table) the earlier frames have taken effect. A fixed pause is not enough on a
// loaded machine.
bool serverCaughtUp(Backend &db)
{
    static int joins = 0;
    bool answered = false;
    RealtimeChannel *c = db.channel(u"barrier:"_s + QString::number(++joins));
    c->onPostgresChanges(ChangeEvent::Insert, u"public"_s, u"log_aktivitas"_s, u"id_usaha=eq.barrier"_s,
                         [](const PostgresChange &) {})
        .subscribe([&answered](ChannelStatus s, const QString &error) {
            answered = answered || s == ChannelStatus::Subscribed
                       || (s == ChannelStatus::ChannelError && error != kRealtimeConnectionLost);
        });
    const bool ok = QTest::qWaitFor([&] { return answered; }, 15000);
    awaitTask(db.removeChannel(c));
    return ok;
}

} // namespace

class ClientRealtime final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void channelDeliversChangesOfItsFilter();
    void tokenIsHandedToTheSocket();
    void resumesAfterServerRestart();
    void unansweredHeartbeatReconnects();
    void removeChannelLeaves();

private:
    QString startServer(ServerProcess &server, quint16 port = 0) { return server.start({}, _conninfo, port); }
    QByteArray _conninfo;
    std::unique_ptr<lorenta::PgConnection> _pg;
};

void ClientRealtime::initTestCase()
{
    if (!ServerProcess::environmentReady())
        QSKIP("LORENTA_SERVER_BIN / LORENTA_TEST_PG not set (run scripts/test.sh)");
    _conninfo = clientSchemaDatabase(u"client_realtime"_s);
    _pg = std::make_unique<lorenta::PgConnection>(_conninfo);
}

void ClientRealtime::channelDeliversChangesOfItsFilter()
{
    ServerProcess server;
    const QString why = startServer(server);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const ClientTenant mine = ClientTenant::create(*_pg);
    const ClientTenant other = ClientTenant::create(*_pg, false);

    Backend db(optionsFor(server));
    db.realtime().setAuth(QString::fromLatin1(mine.token()));
    Recorder all, inserts, deletes;
    watchLog(db, mine.idUsaha, all);
    watchLog(db, mine.idUsaha, inserts, ChangeEvent::Insert);
    watchLog(db, QString(), deletes, ChangeEvent::Delete);
    QTRY_COMPARE_WITH_TIMEOUT(all.count(ChannelStatus::Subscribed), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(inserts.count(ChannelStatus::Subscribed), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(deletes.count(ChannelStatus::Subscribed), 1, 10000);

    other.addLog(*_pg, u"Lain"_s, u"2026-03-01T08:00:00"_s);   // another business: never delivered
    const qint64 id = mine.addLog(*_pg, u"Login"_s, u"2026-03-01T09:00:00"_s);
    QTRY_COMPARE_WITH_TIMEOUT(all.changes.size(), 1, 10000);
    QCOMPARE(int(all.changes[0].type), int(ChangeEvent::Insert));
    QCOMPARE(all.changes[0].table, u"log_aktivitas"_s);
    QCOMPARE(all.changes[0].record.value(u"aktivitas").toString(), u"Login"_s);
    QCOMPARE(all.changes[0].record.value(u"id").toInteger(), id);

    _pg->exec("update public.log_aktivitas set aktivitas = 'Logout' where id = $1", {QByteArray::number(id)});
    QTRY_COMPARE_WITH_TIMEOUT(all.changes.size(), 2, 10000);
    QCOMPARE(int(all.changes[1].type), int(ChangeEvent::Update));
    QCOMPARE(all.changes[1].record.value(u"aktivitas").toString(), u"Logout"_s);

    // A delete carries only the key under row security, so only an unfiltered binding hears it.
    _pg->exec("delete from public.log_aktivitas where id = $1", {QByteArray::number(id)});
    QTRY_COMPARE_WITH_TIMEOUT(deletes.changes.size(), 1, 10000);
    QCOMPARE(int(deletes.changes[0].type), int(ChangeEvent::Delete));
    QCOMPARE(deletes.changes[0].oldRecord.value(u"id").toInteger(), id);

    // The insert-only binding heard the insert and nothing else.
    QTest::qWait(300);
    QCOMPARE(inserts.changes.size(), 1);
    QCOMPARE(int(inserts.changes[0].type), int(ChangeEvent::Insert));
    QCOMPARE(all.changes.size(), 2);
}

void ClientRealtime::tokenIsHandedToTheSocket()
{
    ServerProcess server;
    const QString why = startServer(server);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const ClientTenant mine = ClientTenant::create(*_pg);
    const ClientTenant other = ClientTenant::create(*_pg);

    // Joined as a user of another business (the anon key may not read the table at all).
    Backend db(optionsFor(server));
    db.realtime().setAuth(QString::fromLatin1(other.token()));
    Recorder rec;
    watchLog(db, mine.idUsaha, rec);
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(ChannelStatus::Subscribed), 1, 10000);

    // The row-level rules hide the business's rows from him.
    mine.addLog(*_pg, u"Tersembunyi"_s, u"2026-03-01T09:00:00"_s);
    QTest::qWait(1500);
    QCOMPARE(rec.changes.size(), 0);

    // Signed in: the joined channel now sees them, without a rejoin.
    db.realtime().setAuth(QString::fromLatin1(mine.token()));
    QVERIFY(serverCaughtUp(db));
    mine.addLog(*_pg, u"Terlihat"_s, u"2026-03-01T09:01:00"_s);
    QTRY_COMPARE_WITH_TIMEOUT(rec.changes.size(), 1, 10000);
    QCOMPARE(rec.changes[0].record.value(u"aktivitas").toString(), u"Terlihat"_s);

    // Signed out: back to the anon key, and hidden again.
    db.realtime().setAuth(QString());
    QVERIFY(serverCaughtUp(db));
    mine.addLog(*_pg, u"Tersembunyi lagi"_s, u"2026-03-01T09:02:00"_s);
    QTest::qWait(1500);
    QCOMPARE(rec.changes.size(), 1);
    QCOMPARE(rec.count(ChannelStatus::Subscribed), 1);
}

void ClientRealtime::resumesAfterServerRestart()
{
    ServerProcess server;
    QString why = startServer(server);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const quint16 port = QUrl(server.url).port();
    const ClientTenant mine = ClientTenant::create(*_pg);

    Backend db(optionsFor(server));
    db.realtime().setAuth(QString::fromLatin1(mine.token()));
    Recorder rec;
    watchLog(db, mine.idUsaha, rec);
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(ChannelStatus::Subscribed), 1, 10000);

    server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(rec.count(ChannelStatus::ChannelError) >= 1, 10000);
    QVERIFY(!db.realtime().isConnected());
    mine.addLog(*_pg, u"Saat mati"_s, u"2026-03-01T09:00:00"_s);   // lost: nobody listens

    why = startServer(server, port);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(ChannelStatus::Subscribed), 2, 20000);
    mine.addLog(*_pg, u"Setelah hidup"_s, u"2026-03-01T09:05:00"_s);
    QTRY_COMPARE_WITH_TIMEOUT(rec.changes.size(), 1, 10000);
    QCOMPARE(rec.changes[0].record.value(u"aktivitas").toString(), u"Setelah hidup"_s);
}

// A peer that accepts the socket and the join but never answers heartbeats: a dead link that
// TCP has not noticed. The client must drop it and connect again.
void ClientRealtime::unansweredHeartbeatReconnects()
{
    QWebSocketServer fake(u"fake"_s, QWebSocketServer::NonSecureMode);
    QVERIFY(fake.listen(QHostAddress::LocalHost));
    int connections = 0;
    QList<QWebSocket *> sockets;
    QStringList seenEvents;
    connect(&fake, &QWebSocketServer::newConnection, this, [&] {
        QWebSocket *s = fake.nextPendingConnection();
        ++connections;
        sockets << s;
        connect(s, &QWebSocket::textMessageReceived, s, [s, &seenEvents](const QString &text) {
            const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
            seenEvents << f.value(u"event").toString();
            if (f.value(u"event").toString() == u"phx_join") {
                const QJsonObject reply{{u"topic"_s, f.value(u"topic")},
                                        {u"event"_s, u"phx_reply"_s},
                                        {u"ref"_s, f.value(u"ref")},
                                        {u"payload"_s, QJsonObject{{u"status"_s, u"ok"_s}, {u"response"_s, QJsonObject()}}}};
                s->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
            }
        });
    });

    BackendOptions o;
    o.url = u"http://127.0.0.1:"_s + QString::number(fake.serverPort());
    o.anonKey = u"anon"_s;
    o.secretStore = std::make_shared<MemoryStore>();
    o.restoreSession = false;
    Backend db(o);
    db.realtime().heartbeatInterval = 200ms;
    Recorder rec;
    db.channel(u"x"_s)->subscribe([&rec](ChannelStatus s, const QString &) { rec.statuses << s; });
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(ChannelStatus::Subscribed), 1, 5000);
    // Two heartbeat periods without an answer, then a reconnect after the first back-off step.
    QTRY_VERIFY_WITH_TIMEOUT(connections >= 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(ChannelStatus::Subscribed), 2, 5000);
    QVERIFY(seenEvents.contains(u"heartbeat"_s));
    QVERIFY(rec.count(ChannelStatus::ChannelError) >= 1);
    qDeleteAll(sockets);
}

void ClientRealtime::removeChannelLeaves()
{
    ServerProcess server;
    const QString why = startServer(server);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const ClientTenant mine = ClientTenant::create(*_pg);

    Backend db(optionsFor(server));
    db.realtime().setAuth(QString::fromLatin1(mine.token()));
    Recorder rec;
    RealtimeChannel *c = watchLog(db, mine.idUsaha, rec);
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(ChannelStatus::Subscribed), 1, 10000);
    QPointer<RealtimeChannel> guard(c);
    awaitTask(db.removeChannel(c));
    QCOMPARE(rec.statuses.last(), ChannelStatus::Closed);
    QVERIFY(db.realtime().channels().isEmpty());
    QTRY_VERIFY(!guard);                       // freed by the client
    QTRY_VERIFY(!db.realtime().isConnected()); // the last channel closes the socket
    mine.addLog(*_pg, u"Sesudah keluar"_s, u"2026-03-01T09:00:00"_s);
    QTest::qWait(800);
    QCOMPARE(rec.changes.size(), 0);
}

QTEST_GUILESS_MAIN(ClientRealtime)
#include "client_realtime.moc"
