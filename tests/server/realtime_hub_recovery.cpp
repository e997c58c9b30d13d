// The realtime hub after its database connections are lost.
#include "realtime_hub_fixture.h"

class RealtimeHubRecoveryTest final : public QObject, RealtimeHubFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startHub(); }
    void cleanupTestCase() { stopHub(); }

    void recoversFromLostDatabaseConnections();
};

// A database restart ends the hub's connections. Changes made before it listens again are never
// heard, so once it does, every subscribed channel errs and the client joins again and re-reads.
void RealtimeHubRecoveryTest::recoversFromLostDatabaseConnections()
{
    const QString topic = u"realtime:reconnect-%1"_s.arg(++_topicSeq);
    const QString idle = u"realtime:reconnect-idle-%1"_s.arg(_topicSeq);
    auto c = joined(true, u"alice"_s, topic, {b(u"notes"_s, u"INSERT"_s)});
    QVERIFY(c);
    const std::optional<Frame> plain = c->join(idle, {}, u"alice"_s);   // listens to no table
    QVERIFY(plain && plain->payload[u"status"_s] == u"ok"_s);
    sql(u"select pg_terminate_backend(pid) from pg_stat_activity "
        "where datname = current_database() and pid <> pg_backend_pid()"_s);
    insertNote(kAlice, 1000);   // may well be lost: the channel must say so

    const std::optional<Frame> error = c->next([](const Frame &f) { return f.event == u"phx_error"; }, 15000);
    QVERIFY(error);
    QCOMPARE(error->topic, topic);
    QCOMPARE(error->joinRef, QJsonValue(u"1"_s));
    QVERIFY(c->isOpen());
    c->push(topic, u"phx_leave"_s, {});   // the channel is gone on the server too
    const std::optional<Frame> leave = c->reply(c->lastRef());
    QVERIFY(leave && leave->payload[u"status"_s] == u"error"_s);

    const std::optional<Frame> rejoin = c->join(topic, {b(u"notes"_s, u"INSERT"_s)}, u"alice"_s);
    QVERIFY(rejoin && rejoin->payload[u"status"_s] == u"ok"_s);
    const qint64 row = insertNote(kAlice, 1001);
    std::optional<Frame> f = c->change();
    while (f && f->payload[u"data"_s][u"record"_s][u"id"_s].toInteger() != row)
        f = c->change();
    QVERIFY(f);
    QCOMPARE(f->topic, topic);
    c->push(idle, u"phx_leave"_s, {});   // a channel without table bindings lost nothing and stays
    const std::optional<Frame> idleLeave = c->reply(c->lastRef());
    QVERIFY(idleLeave && idleLeave->payload[u"status"_s] == u"ok"_s);
}

QTEST_GUILESS_MAIN(RealtimeHubRecoveryTest)
#include "realtime_hub_recovery.moc"
