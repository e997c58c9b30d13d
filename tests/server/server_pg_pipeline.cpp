// Pipelines of prepared statements on one connection: answers in order, errors that leave the
// connection usable, plans gone stale, the bound on prepared statements; and the pool: sessions the
// database ended while they lay idle, the bound on the wait for a connection, and sessions that
// sent a bulky statement not kept.
#include "pg.h"
#include "server_fixture.h"

#include <QTest>

#include <optional>
#include <thread>

using lorenta::PgConnection;
using lorenta::PgException;
using lorenta::PgPool;
using lorenta::PgPoolBusy;
using lorenta::PgStatement;

class ServerPgPipelineTest final : public QObject
{
    Q_OBJECT

    QByteArray _conninfo;
    std::unique_ptr<PgConnection> _c;

private slots:
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_TEST_PG (scripts/test.sh)");
        _conninfo = serverPrivateDatabase(u"srvtest_pipeline"_qs);
        _c = std::make_unique<PgConnection>(_conninfo);
        _c->execScript("create table pipe_items (id int primary key, name text); "
                       "insert into pipe_items values (1, 'a'), (2, 'b')");
    }

    void answersEachStatementInOrder()
    {
        for (int round = 0; round < 2; ++round) {   // the second round runs the prepared statements
            const auto r = _c->pipeline({{"begin", {}, false},
                                         {"select set_config('app.who', $1, true)", {QByteArray("x")}},
                                         {"select name, current_setting('app.who') from pipe_items where id = $1",
                                          {QByteArray("2")}},
                                         {"commit", {}, false}});
            QCOMPARE(r.size(), size_t(4));
            QCOMPARE(r[2].rows(), 1);
            QCOMPARE(r[2].value(0, 0), QByteArray("b"));
            QCOMPARE(r[2].value(0, 1), QByteArray("x"));
        }
        QVERIFY(_c->healthy());
    }

    // A failing statement throws its own error, rolls back what came before it in the pipeline,
    // and leaves the connection idle for the next one.
    void errorLeavesTheConnectionIdle()
    {
        try {
            _c->pipeline({{"begin", {}, false},
                          {"insert into pipe_items values ($1, 'c')", {QByteArray("3")}},
                          {"insert into pipe_items values ($1, 'dup')", {QByteArray("1")}},
                          {"commit", {}, false}});
            QFAIL("no error");
        } catch (const PgException &e) {
            QCOMPARE(e.error.sqlstate, QByteArray("23505"));
        }
        QVERIFY(_c->healthy());
        QCOMPARE(_c->exec("select count(*) from pipe_items").value(0, 0), QByteArray("2"));
        const auto r = _c->pipeline({{"select count(*) from pipe_items where id > $1", {QByteArray("0")}}});
        QCOMPARE(r[0].value(0, 0), QByteArray("2"));
    }

    // A table changed under a prepared plan: the statement is prepared again, once.
    void retriesAStalePlan()
    {
        const PgStatement all{"select * from pipe_items where id = $1", {QByteArray("1")}};
        QCOMPARE(_c->pipeline({all})[0].columns(), 2);
        _c->execScript("alter table pipe_items add column qty int default 7");
        const auto r = _c->pipeline({all});
        QCOMPARE(r[0].columns(), 3);
        QCOMPARE(r[0].value(0, 2), QByteArray("7"));
        _c->execScript("alter table pipe_items drop column qty");
    }

    // The database ended an idle pooled session (a restart, a terminate): its next request, a
    // pipeline or a plain statement, runs on a new session instead of failing. The pipeline of a
    // write runs once, not twice.
    void replacesASessionEndedWhileIdle_data()
    {
        QTest::addColumn<bool>("pipelined");
        QTest::newRow("pipeline") << true;
        QTest::newRow("plain statement") << false;
    }

    void replacesASessionEndedWhileIdle()
    {
        QFETCH(bool, pipelined);
        PgPool pool(_conninfo, 1);
        const QByteArray pid = pool.acquire()->exec("select pg_backend_pid()").value(0, 0);
        _c->exec("select pg_terminate_backend($1::int)", {pid});
        QTRY_COMPARE(_c->exec("select count(*) from pg_stat_activity where pid = $1::int", {pid}).value(0, 0),
                     QByteArray("0"));
        PgPool::Lease lease = pool.acquire();
        if (pipelined) {
            const auto r = lease->pipeline({{"begin", {}, false},
                                            {"insert into pipe_items values ($1, 'idle') returning id", {QByteArray("9")}},
                                            {"commit", {}, false}});
            QCOMPARE(r[1].value(0, 0), QByteArray("9"));
        } else {
            QCOMPARE(lease->exec("select name from pipe_items where id = $1", {QByteArray("1")}).value(0, 0),
                     QByteArray("a"));
        }
        QVERIFY(lease->exec("select pg_backend_pid()").value(0, 0) != pid);
        QVERIFY(lease->healthy());
        _c->exec("delete from pipe_items where id = 9");
    }

    // With every connection lent out, a request waits the pool's bound for one, then gives up
    // instead of waiting on; a connection given back meanwhile is taken.
    void boundsTheWaitForAConnection()
    {
        PgPool pool(_conninfo, 1, std::chrono::milliseconds(200));
        std::optional<PgPool::Lease> held(pool.acquire());
        QVERIFY_THROWS_EXCEPTION(PgPoolBusy, pool.acquire());
        std::thread giver([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            held.reset();
        });
        QCOMPARE(pool.acquire()->exec("select 1").value(0, 0), QByteArray("1"));
        giver.join();
    }

    // libpq keeps its send buffer as large as the largest statement a session sent: a session
    // that sent a bulky one is closed when given back, any other is kept.
    void dropsASessionThatSentABulkyStatement_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("small") << 1000 << true;
        QTest::newRow("just under a megabyte") << 1024 * 1024 - 1 << true;
        QTest::newRow("two megabytes") << 2 * 1024 * 1024 << false;
    }

    void dropsASessionThatSentABulkyStatement()
    {
        QFETCH(int, bytes);
        QFETCH(bool, kept);
        PgPool pool(_conninfo, 1);
        QByteArray pid;
        {
            PgPool::Lease lease = pool.acquire();
            pid = lease->exec("select pg_backend_pid()").value(0, 0);
            QCOMPARE(lease->exec("select length($1)", {QByteArray(bytes, 'x')}).value(0, 0), QByteArray::number(bytes));
        }
        QCOMPARE(pool.acquire()->exec("select pg_backend_pid()").value(0, 0) == pid, kept);
    }

    void keepsPreparedStatementsBounded()
    {
        for (int i = 0; i < PgConnection::kMaxPrepared + 10; ++i) {
            const auto r = _c->pipeline({{"select $1::int + " + QByteArray::number(i), {QByteArray("1")}}});
            QCOMPARE(r[0].value(0, 0).toInt(), i + 1);
        }
        QVERIFY(_c->preparedCount() <= PgConnection::kMaxPrepared);
        _c->reset();
        QCOMPARE(_c->preparedCount(), 0);
        QCOMPARE(_c->pipeline({{"select name from pipe_items where id = $1", {QByteArray("1")}}})[0].value(0, 0),
                 QByteArray("a"));
    }
};

QTEST_GUILESS_MAIN(ServerPgPipelineTest)
#include "server_pg_pipeline.moc"
