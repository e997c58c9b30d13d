// What one client may hold on the realtime hub, and how long a silent one stays.
#include "realtime_hub_fixture.h"

#include <QScopeGuard>

class RealtimeHubLimitsTest final : public QObject, RealtimeHubFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startHub(); }
    void cleanupTestCase() { stopHub(); }

    void capsRefuseJoinsAndSockets();
    void silentSocketIsClosed();
};

// Caps on what one client may hold; a refusal is an error reply, and the socket stays usable.
void RealtimeHubLimitsTest::capsRefuseJoinsAndSockets()
{
    QTRY_COMPARE_WITH_TIMEOUT(_hub->sessionCount(), 0, 10000);   // sockets of earlier tests are gone
    _hub->setLimits({2, 2, 3});
    auto restore = qScopeGuard([this] { _hub->setLimits({}); });
    Client c(true);
    QVERIFY(c.open(_url, u"anon"_s));
    const QString t = u"realtime:caps-%1-"_s.arg(++_topicSeq);
    std::optional<Frame> r = c.join(t + u"a"_s, {b(u"open_items"_s), b(u"open_items"_s, u"INSERT"_s),
                                                 b(u"open_items"_s, u"DELETE"_s)});
    QVERIFY(r);
    QCOMPARE(r->payload[u"status"_s].toString(), u"error"_s);
    QVERIFY(r->payload[u"response"_s][u"reason"_s].toString().contains(u"Too many postgres_changes"_s));

    for (const QString &name : {u"a"_s, u"b"_s, u"a"_s}) {   // joining a topic again replaces it
        r = c.join(t + name, {b(u"open_items"_s), b(u"open_items"_s, u"INSERT"_s)});
        QVERIFY(r && r->payload[u"status"_s] == u"ok"_s);
    }
    r = c.join(t + u"c"_s, {});
    QVERIFY(r);
    QCOMPARE(r->payload[u"status"_s].toString(), u"error"_s);
    QVERIFY(r->payload[u"response"_s][u"reason"_s].toString().contains(u"Too many channels"_s));
    c.push(t + u"b"_s, u"phx_leave"_s, {});
    QVERIFY(c.reply(c.lastRef()));
    r = c.join(t + u"c"_s, {});
    QVERIFY(r && r->payload[u"status"_s] == u"ok"_s);

    // Sockets nobody signed in count for their key: past the cap the oldest gives way.
    Client second(true), third(true), fourth(false);
    QVERIFY(second.open(_url, u"anon"_s));
    QVERIFY(third.open(_url, u"anon"_s));
    QVERIFY(fourth.open(_url, u"anon"_s));
    QVERIFY(c.waitClosed());
    QCOMPARE(c.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QVERIFY(second.isOpen() && third.isOpen() && fourth.isOpen());
}

// A client that stops sending heartbeats is gone; its socket and channels do not linger.
void RealtimeHubLimitsTest::silentSocketIsClosed()
{
    // Long enough that a loaded machine's pause between two heartbeats of the talking client
    // does not pass for silence.
    constexpr auto kIdle = std::chrono::milliseconds(2000);
    _hub->setIdleTimeout(kIdle);
    auto restore = qScopeGuard([this] { _hub->setIdleTimeout(std::chrono::seconds(60)); });
    Client talking(true), silent(true);
    QVERIFY(talking.open(_url, u"anon"_s));
    QVERIFY(silent.open(_url, u"anon"_s));
    // Heartbeats keep it open well past the timeout.
    for (QDeadlineTimer past(kIdle * 2); !past.hasExpired();) {
        talking.push(u"phoenix"_s, u"heartbeat"_s, {});
        QVERIFY(talking.reply(talking.lastRef()));
        QTest::qWait(100);
    }
    QVERIFY(silent.waitClosed(15000));
    QCOMPARE(silent.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    QVERIFY(talking.isOpen());
}

QTEST_GUILESS_MAIN(RealtimeHubLimitsTest)
#include "realtime_hub_limits.moc"
