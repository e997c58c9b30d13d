// The live table stream against lorenta-server: an initial read, changes merged by primary key in
// order, and a fresh read after the connection comes back.
#include "backend/backend.h"
#include "client_tenant.h"
#include "server_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList activities(const QJsonArray &rows)
{
    QStringList out;
    for (const QJsonValue &r : rows)
        out << r.toObject().value(u"aktivitas").toString();
    return out;
}

} // namespace

class ClientStream final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mergesChangesInOrder();
    void keepsItsLimit();
    void aRowWrittenDuringTheJoinShowsOnce();
    void rereadsAfterReconnect();
    void waitsOutAReadTheServerDropped();
    void reportsAFailedRead();

private:
    // As the business's admin: the user token is the bearer of REST and of the socket.
    std::unique_ptr<Backend> clientFor(const ServerProcess &server, const ClientTenant &t) const
    {
        BackendOptions o;
        o.url = server.url;
        o.anonKey = QString::fromLatin1(t.token());
        o.secretStore = std::make_shared<MemoryStore>();
        o.restoreSession = false;
        return std::make_unique<Backend>(o);
    }
    QByteArray _conninfo;
    std::unique_ptr<lorenta::PgConnection> _pg;
};

void ClientStream::initTestCase()
{
    if (!ServerProcess::environmentReady())
        QSKIP("LORENTA_SERVER_BIN / LORENTA_TEST_PG not set (run scripts/test.sh)");
    _conninfo = clientSchemaDatabase(u"client_stream"_s);
    _pg = std::make_unique<lorenta::PgConnection>(_conninfo);
}

void ClientStream::mergesChangesInOrder()
{
    ServerProcess server;
    const QString why = server.start({}, _conninfo);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const ClientTenant mine = ClientTenant::create(*_pg);
    const ClientTenant other = ClientTenant::create(*_pg);
    mine.addLog(*_pg, u"B"_s, u"2026-03-01T09:00:00"_s);
    const qint64 a = mine.addLog(*_pg, u"A"_s, u"2026-03-01T08:00:00"_s);
    mine.addLog(*_pg, u"C"_s, u"2026-03-01T10:00:00"_s);
    other.addLog(*_pg, u"lain"_s, u"2026-03-01T11:00:00"_s);

    const auto db = clientFor(server, mine);
    std::unique_ptr<TableStream> stream = db->stream(u"log_aktivitas"_s, {u"id"_s});
    stream->eq(u"id_usaha"_s, mine.idUsaha).order(u"waktu"_s, false);
    QList<QStringList> delivered;
    connect(stream.get(), &TableStream::rowsChanged, this,
            [&](const QJsonArray &rows) { delivered << activities(rows); });
    stream->start();
    QTRY_VERIFY_WITH_TIMEOUT(!delivered.isEmpty(), 10000);
    QCOMPARE(delivered.last(), (QStringList{u"C"_s, u"B"_s, u"A"_s}));
    // Let the channel settle (the read is repeated once it is joined).
    QTRY_VERIFY_WITH_TIMEOUT(db->realtime().isConnected(), 10000);
    QTest::qWait(500);

    mine.addLog(*_pg, u"D"_s, u"2026-03-01T12:00:00"_s);
    QTRY_COMPARE_WITH_TIMEOUT(delivered.last(), (QStringList{u"D"_s, u"C"_s, u"B"_s, u"A"_s}), 10000);

    // An update that changes the order key moves the row.
    _pg->exec("update public.log_aktivitas set waktu = '2026-03-01T13:00:00', aktivitas = 'A2' where id = $1",
              {QByteArray::number(a)});
    QTRY_COMPARE_WITH_TIMEOUT(delivered.last(), (QStringList{u"A2"_s, u"D"_s, u"C"_s, u"B"_s}), 10000);

    _pg->exec("delete from public.log_aktivitas where id_usaha = $1 and aktivitas = 'C'", {mine.idUsaha.toUtf8()});
    QTRY_COMPARE_WITH_TIMEOUT(delivered.last(), (QStringList{u"A2"_s, u"D"_s, u"B"_s}), 10000);

    // Another business's rows never show.
    other.addLog(*_pg, u"lain lagi"_s, u"2026-03-01T14:00:00"_s);
    QTest::qWait(800);
    QCOMPARE(delivered.last(), (QStringList{u"A2"_s, u"D"_s, u"B"_s}));
    QCOMPARE(activities(stream->rows()), delivered.last());
}

void ClientStream::keepsItsLimit()
{
    ServerProcess server;
    const QString why = server.start({}, _conninfo);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const ClientTenant mine = ClientTenant::create(*_pg);
    mine.addLog(*_pg, u"1"_s, u"2026-03-01T01:00:00"_s);
    mine.addLog(*_pg, u"2"_s, u"2026-03-01T02:00:00"_s);
    mine.addLog(*_pg, u"3"_s, u"2026-03-01T03:00:00"_s);

    const auto db = clientFor(server, mine);
    std::unique_ptr<TableStream> stream = db->stream(u"log_aktivitas"_s, {u"id"_s});
    stream->eq(u"id_usaha"_s, mine.idUsaha).order(u"waktu"_s, false).limit(2);
    stream->start();
    QTRY_COMPARE_WITH_TIMEOUT(activities(stream->rows()), (QStringList{u"3"_s, u"2"_s}), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(db->realtime().isConnected(), 10000);
    QTest::qWait(500);
    mine.addLog(*_pg, u"4"_s, u"2026-03-01T04:00:00"_s);
    QTRY_COMPARE_WITH_TIMEOUT(activities(stream->rows()), (QStringList{u"4"_s, u"3"_s}), 10000);
}

// A row written while the channel joins (after the socket opened, before the join's answer) is
// one the feed never brings: only a read made once the join is answered finds it. It shows once.
void ClientStream::aRowWrittenDuringTheJoinShowsOnce()
{
    ServerProcess server;
    const QString why = server.start({}, _conninfo);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const ClientTenant mine = ClientTenant::create(*_pg);
    mine.addLog(*_pg, u"lama"_s, u"2026-03-01T08:00:00"_s);

    const auto db = clientFor(server, mine);
    std::unique_ptr<TableStream> stream = db->stream(u"log_aktivitas"_s, {u"id"_s});
    stream->eq(u"id_usaha"_s, mine.idUsaha).order(u"waktu"_s, false);
    connect(
        &db->realtime(), &RealtimeClient::connected, this,
        [&] { mine.addLog(*_pg, u"saat join"_s, u"2026-03-01T09:00:00"_s); }, Qt::SingleShotConnection);
    QStringList ends;
    connect(stream.get(), &TableStream::readEnded, this, [&](const QString &error) { ends << error; });
    stream->start();
    QTRY_VERIFY_WITH_TIMEOUT(!ends.isEmpty(), 10000);
    QCOMPARE(ends.first(), QString());
    QTest::qWait(800);   // a feed's insert of the row, if one came, is in by now
    QCOMPARE(activities(stream->rows()), (QStringList{u"saat join"_s, u"lama"_s}));
    QCOMPARE(ends.size(), 1);
}

void ClientStream::rereadsAfterReconnect()
{
    ServerProcess server;
    QString why = server.start({}, _conninfo);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const quint16 port = QUrl(server.url).port();
    const ClientTenant mine = ClientTenant::create(*_pg);
    const qint64 gone = mine.addLog(*_pg, u"hapus"_s, u"2026-03-01T08:00:00"_s);
    mine.addLog(*_pg, u"tetap"_s, u"2026-03-01T09:00:00"_s);

    const auto db = clientFor(server, mine);
    std::unique_ptr<TableStream> stream = db->stream(u"log_aktivitas"_s, {u"id"_s});
    stream->eq(u"id_usaha"_s, mine.idUsaha).order(u"waktu"_s, false);
    int failures = 0;
    connect(stream.get(), &TableStream::failed, this, [&] { ++failures; });
    stream->start();
    QTRY_COMPARE_WITH_TIMEOUT(activities(stream->rows()), (QStringList{u"tetap"_s, u"hapus"_s}), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(db->realtime().isConnected(), 10000);

    server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!db->realtime().isConnected(), 10000);
    // Changes while nobody listens: only a fresh read can bring them.
    mine.addLog(*_pg, u"baru"_s, u"2026-03-01T10:00:00"_s);
    _pg->exec("delete from public.log_aktivitas where id = $1", {QByteArray::number(gone)});

    why = server.start({}, _conninfo, port);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QTRY_COMPARE_WITH_TIMEOUT(activities(stream->rows()), (QStringList{u"baru"_s, u"tetap"_s}), 20000);
    QCOMPARE(failures, 0);   // a dropped connection is not the stream's failure

    QTest::qWait(500);
    mine.addLog(*_pg, u"sesudah"_s, u"2026-03-01T11:00:00"_s);   // and live again
    QTRY_COMPARE_WITH_TIMEOUT(activities(stream->rows()), (QStringList{u"sesudah"_s, u"baru"_s, u"tetap"_s}), 10000);
}

// The server stops while the stream's read runs: that read fails (cancelled, or the connection
// gone), which is the outage and not the stream's failure; the list comes back with the server.
void ClientStream::waitsOutAReadTheServerDropped()
{
    ServerProcess server;
    const QStringList args{u"--shutdown-grace"_s, u"1"_s};
    QString why = server.start(args, _conninfo);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const quint16 port = QUrl(server.url).port();
    const ClientTenant mine = ClientTenant::create(*_pg);
    mine.addLog(*_pg, u"lama"_s, u"2026-03-01T08:00:00"_s);

    // The read waits on a lock, so it is still running when the server stops.
    lorenta::PgConnection watcher(_conninfo);
    _pg->exec("begin");
    _pg->exec("lock table public.log_aktivitas in access exclusive mode");
    const auto db = clientFor(server, mine);
    std::unique_ptr<TableStream> stream = db->stream(u"log_aktivitas"_s, {u"id"_s});
    stream->eq(u"id_usaha"_s, mine.idUsaha).order(u"waktu"_s, false);
    QStringList messages;
    connect(stream.get(), &TableStream::failed, this, [&](const QString &m) { messages << m; });
    stream->start();
    const auto waiting = [&] {
        return watcher
                   .exec("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                         "and query like '%log_aktivitas%' and pid <> pg_backend_pid()")
                   .value(0, 0)
            != "0";
    };
    QTRY_VERIFY_WITH_TIMEOUT(waiting(), 10000);
    server.stop();
    _pg->exec("rollback");
    mine.addLog(*_pg, u"baru"_s, u"2026-03-01T09:00:00"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!db->realtime().isConnected(), 10000);

    why = server.start(args, _conninfo, port);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QTRY_COMPARE_WITH_TIMEOUT(activities(stream->rows()), (QStringList{u"baru"_s, u"lama"_s}), 30000);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u"; ")));
}

void ClientStream::reportsAFailedRead()
{
    ServerProcess server;
    const QString why = server.start({}, _conninfo);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const ClientTenant mine = ClientTenant::create(*_pg);
    const auto db = clientFor(server, mine);
    std::unique_ptr<TableStream> stream = db->stream(u"tidak_ada"_s, {u"id"_s});
    QStringList messages;
    connect(stream.get(), &TableStream::failed, this, [&](const QString &m) { messages << m; });
    stream->start();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 10000);
    QVERIFY(!messages.first().isEmpty());
    QVERIFY(stream->rows().isEmpty());
}

QTEST_GUILESS_MAIN(ClientStream)
#include "client_stream.moc"
