// What one client cannot take from the others, against server processes of the test's own: the
// memory of bodies being read, connections that send too slowly or hang up, and the threads and
// database connections that slow requests would hold.
#include "pg.h"
#include "raw_http.h"
#include "server_fixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The server's sockets on `port` whose client has hung up while the server keeps them open
// (CLOSE_WAIT).
int hungUpSockets(quint16 port)
{
    int n = 0;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine();   // the column names
        while (!f.atEnd()) {
            const QList<QByteArray> cols = f.readLine().simplified().split(' ');
            if (cols.size() < 4)
                continue;
            bool ok = false;
            const uint local = cols[1].mid(cols[1].lastIndexOf(':') + 1).toUInt(&ok, 16);
            n += ok && local == port && cols[3] == "08";
        }
    }
    return n;
}

quint16 portOf(const ServerProcess &server)
{
    return quint16(QUrl(server.url).port());
}

// Starts `server` with a pool time-out of one second on a private database that `setup` prepares.
QString startWithPoolTimeout(ServerProcess &server, const QString &database, const QByteArray &setup)
{
    const QByteArray conninfo = serverPrivateDatabase(database);
    lorenta::PgConnection(conninfo).execScript(setup);
    // Slow requests here are slow on purpose, for as long as their test wants: no statement
    // time-out ends them first on a loaded machine.
    return server.start({u"--pool-timeout"_qs, u"1"_qs, u"--anon-statement-timeout-ms"_qs, u"60000"_qs}, conninfo);
}

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

// Sends `request` on a connection of its own, added to `sockets`.
bool sendOnNew(Sockets &sockets, const ServerProcess &server, const QByteArray &request)
{
    sockets.push_back(std::make_unique<QTcpSocket>());
    QTcpSocket &s = *sockets.back();
    return rawConnect(s, server.url) && s.write(request) == request.size() && s.waitForBytesWritten(1000);
}

} // namespace

class ServerClientLimitsTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_SERVER_BIN and LORENTA_TEST_PG (scripts/test.sh)");
    }

    // Bodies being read share one budget: past it a request is answered 503 before its body is
    // sent; small bodies are not counted, and an answered one gives its share back.
    void bodiesShareOneMemoryBudget()
    {
        ServerProcess server;
        const QString e = server.start({u"--max-body-memory"_qs, u"300000"_qs, u"--max-body-bytes"_qs, u"1000000"_qs});
        QVERIFY2(e.isEmpty(), qPrintable(e));
        const QByteArray head = "POST /nowhere HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 250000\r\n\r\n";
        QByteArray pending;

        QTcpSocket first;
        QVERIFY(rawConnect(first, server.url));
        first.write(head);
        QCOMPARE(readRawAnswer(first, pending), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));

        QTcpSocket second;
        QVERIFY(rawConnect(second, server.url));
        second.write(head);
        pending.clear();
        const QByteArray refused = readRawAnswer(second, pending);
        QVERIFY2(refused.startsWith("HTTP/1.1 503") && refused.contains("Retry-After: 1"), refused.constData());

        QTcpSocket small;
        QVERIFY(rawConnect(small, server.url));
        small.write("POST /nowhere HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}");
        pending.clear();
        QVERIFY(readRawAnswer(small, pending).startsWith("HTTP/1.1 404"));

        first.write(QByteArray(250000, 'x'));
        pending.clear();
        QVERIFY(readRawAnswer(first, pending).startsWith("HTTP/1.1 404"));
        QTcpSocket third;
        QVERIFY(rawConnect(third, server.url));
        third.write(head);
        pending.clear();
        QCOMPARE(readRawAnswer(third, pending), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    }

    void requestsArriveInTime_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("answer");   // how the answer starts; empty: none
        QTest::newRow("half a head") << QByteArray("GET /nowhere HTTP/1.1\r\nHost: x\r\n") << QByteArray("HTTP/1.1 408");
        QTest::newRow("half a body") << QByteArray("POST /nowhere HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n12345")
                                     << QByteArray("HTTP/1.1 408");
        QTest::newRow("nothing at all") << QByteArray() << QByteArray();
    }

    // A request must be in within the read time-out of its first byte (of the opening, for a
    // connection's first), however long the connection may idle between requests.
    void requestsArriveInTime()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, answer);
        ServerProcess server;
        const QString e = server.start({u"--read-timeout"_qs, u"1"_qs, u"--idle-timeout"_qs, u"60"_qs});
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QTcpSocket s;
        QVERIFY(rawConnect(s, server.url));
        s.write(sent);
        QByteArray pending;
        const QByteArray got = readRawAnswer(s, pending);
        QVERIFY2(answer.isEmpty() ? got.isEmpty() : got.startsWith(answer), got.constData());
        QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(3000));
    }

    // A client that hangs up on a head it never ended is let go at once (its first request is
    // only peeked at, which never saw the end of the stream).
    void hangUpIsSeenAtOnce()
    {
        ServerProcess server;
        // A read time-out far beyond the wait below: only seeing the hang-up can end the socket.
        const QString e = server.start({u"--read-timeout"_qs, u"120"_qs});
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QTcpSocket s;
        QVERIFY(rawConnect(s, server.url));
        s.write("GET /rest/v1/usaha HTTP/1.1\r\nHost: x\r\n");
        QVERIFY(s.waitForBytesWritten(1000));
        QTest::qWait(300);   // the server has looked at it
        s.disconnectFromHost();
        int left = 1;
        for (QDeadlineTimer bound(30000); !bound.hasExpired() && left > 0;) {
            QTest::qWait(50);
            left = hungUpSockets(portOf(server));
        }
        QCOMPARE(left, 0);
    }

    // Writes run on threads of their own: however many are slow, reads are answered meanwhile, and
    // a write that waits longer than the pool time-out for a thread is answered 503 with
    // Retry-After instead of waiting on.
    void slowWritesLeaveReadsGoing()
    {
        ServerProcess server;
        const QString e = startWithPoolTimeout(server, u"srvtest_limits"_qs,
                                               "create table srvlim_items (id int primary key); insert into srvlim_items values (1);"
                                               "grant select on srvlim_items to anon;"
                                               // slow while the test holds the lock
                                               "create function srvlim_slow() returns int language sql as "
                                               "$$ select 1 from pg_advisory_xact_lock_shared(4243) $$;"
                                               "grant execute on function srvlim_slow() to anon;");
        QVERIFY2(e.isEmpty(), qPrintable(e));
        const QByteArray key = "apikey: " + server.anonKey + "\r\n";
        lorenta::PgConnection lock(ServerProcess::testConninfo() + " dbname=srvtest_limits");
        lock.exec("select pg_advisory_lock(4243)");

        // More slow writes than the server has threads for them, on any machine this runs on.
        Sockets writes;
        for (int i = 0; i < 64; ++i)
            QVERIFY(sendOnNew(writes, server, "POST /rest/v1/rpc/srvlim_slow HTTP/1.1\r\nHost: x\r\n" + key
                                                  + "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"));

        QTcpSocket read;
        QVERIFY(rawConnect(read, server.url));
        read.write("GET /rest/v1/srvlim_items?select=id HTTP/1.1\r\nHost: x\r\n" + key + "\r\n");
        QByteArray pending;
        const QByteArray answer = readRawAnswer(read, pending);
        QVERIFY2(answer.startsWith("HTTP/1.1 200") && answer.endsWith("[{\"id\":1}]"), answer.constData());
        for (auto &w : writes) {
            w->waitForReadyRead(0);
            QVERIFY2(!w->peek(12).startsWith("HTTP/1.1 200"), "a slow write was answered before the read");
        }
        // The writes past the threads are refused once they waited the pool time-out; then let
        // the held ones finish.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(writes.begin(), writes.end(), [](auto &w) { return w->bytesAvailable() > 0; }),
                                 15000);
        lock.exec("select pg_advisory_unlock(4243)");

        int done = 0, refused = 0;
        for (auto &w : writes) {
            pending.clear();
            const QByteArray got = readRawAnswer(*w, pending);
            done += got.startsWith("HTTP/1.1 200");
            refused += got.startsWith("HTTP/1.1 503") && got.contains("Retry-After: 1");
        }
        QCOMPARE(done + refused, int(writes.size()));
        QVERIFY(done > 0);
        QVERIFY(refused > 0);
    }

    // Slow writes hold what they may of the pool (three quarters) and slow reads the rest: a read
    // that finds no database connection free waits the pool time-out for one, then is answered
    // 503 with Retry-After instead of waiting on.
    void poolWaitIsBounded()
    {
        ServerProcess server;
        const QString e = startWithPoolTimeout(
            server, u"srvtest_pool_wait"_qs,
            "create function srvpool_slow() returns int language sql as $$ select 1 from pg_sleep(2) $$;"
            "create function srvpool_slow_read() returns int language sql stable as $$ select 1 from pg_sleep(2) $$;"
            "grant execute on function srvpool_slow() to anon; grant execute on function srvpool_slow_read() to anon;");
        QVERIFY2(e.isEmpty(), qPrintable(e));
        const QByteArray key = "apikey: " + server.anonKey + "\r\n";

        // Twice as many of each as the pool has connections (the server's own count).
        const int poolSize = std::max(8, QThread::idealThreadCount() * 2);
        Sockets writes, reads;
        for (int i = 0; i < 2 * poolSize; ++i)
            QVERIFY(sendOnNew(writes, server, "POST /rest/v1/rpc/srvpool_slow HTTP/1.1\r\nHost: x\r\n" + key
                                                  + "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"));
        QTest::qWait(200);   // the writes have taken their connections
        for (int i = 0; i < 2 * poolSize; ++i)
            QVERIFY(sendOnNew(reads, server, "GET /rest/v1/rpc/srvpool_slow_read HTTP/1.1\r\nHost: x\r\n" + key + "\r\n"));

        int done = 0, refused = 0;
        QByteArray other;
        for (auto &r : reads) {
            QByteArray pending;
            const QByteArray got = readRawAnswer(*r, pending);
            if (got.startsWith("HTTP/1.1 200"))
                ++done;
            else if (got.startsWith("HTTP/1.1 503") && got.contains("Retry-After: 1") && got.contains("PGRST003"))
                ++refused;
            else
                other = got;
        }
        QVERIFY2(other.isEmpty(), other.constData());
        QVERIFY(done > 0);
        QVERIFY(refused > 0);
    }
};

QTEST_GUILESS_MAIN(ServerClientLimitsTest)
#include "server_client_limits.moc"
