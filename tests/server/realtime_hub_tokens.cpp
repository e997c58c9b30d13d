// The realtime hub under a channel's access token: a new one changes what is seen, a bad or
// expired one ends the channel.
#include "realtime_hub_fixture.h"

#include <QUuid>

class RealtimeHubTokensTest final : public QObject, RealtimeHubFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startHub(); }
    void cleanupTestCase() { stopHub(); }

    void accessTokenUpdateChangesWhatIsSeen();
    void badAccessTokenClosesChannel();
    void expiredTokenClosesChannel();
};

void RealtimeHubTokensTest::accessTokenUpdateChangesWhatIsSeen()
{
    const QString topic = u"realtime:token-%1"_s.arg(++_topicSeq);
    Client c(false);
    QVERIFY(c.open(_url, u"anon"_s));
    // No access token in the join: the apikey's role (anon) applies; no policy shows anon a note.
    const std::optional<Frame> r = c.join(topic, {b(u"notes"_s), b(u"open_items"_s, u"INSERT"_s)});
    QVERIFY(r);
    QCOMPARE(r->payload[u"status"_s].toString(), u"ok"_s);
    const QString joinRef = u"1"_s;
    auto firstChangeTable = [&c]() -> QString {
        const std::optional<Frame> f = c.change();
        return f ? f->payload[u"data"_s][u"table"_s].toString() : u"(nothing)"_s;
    };
    const auto openItem = [this] {
        sql(u"insert into %1.open_items values ('%2', 'x')"_s.arg(_schema,
                                                              QUuid::createUuid().toString(QUuid::WithoutBraces)));
    };

    insertNote(kAlice, 1);
    openItem();
    QCOMPARE(firstChangeTable(), u"open_items"_s);   // Alice's note did not go to anon

    c.push(topic, u"access_token"_s, {{u"access_token"_s, u"alice"_s}}, joinRef);
    c.push(u"phoenix"_s, u"heartbeat"_s, {});   // the token is applied before anything sent after it
    QVERIFY(c.reply(c.lastRef()));
    const qint64 seen = insertNote(kAlice, 2);
    std::optional<Frame> f = c.change();
    QVERIFY(f);
    QCOMPARE(f->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), seen);

    // With Bob's token, Alice's rows are no longer sent.
    c.push(topic, u"access_token"_s, {{u"access_token"_s, u"bob"_s}}, joinRef);
    c.push(u"phoenix"_s, u"heartbeat"_s, {});
    QVERIFY(c.reply(c.lastRef()));
    insertNote(kAlice, 3);
    const qint64 bobs = insertNote(kBob, 4);
    f = c.change();
    QVERIFY(f);
    QCOMPARE(f->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), bobs);
}

void RealtimeHubTokensTest::badAccessTokenClosesChannel()
{
    const QString topic = u"realtime:badtoken-%1"_s.arg(++_topicSeq);
    auto c = joined(true, u"alice"_s, topic, {b(u"notes"_s)});
    QVERIFY(c);
    c->push(topic, u"access_token"_s, {{u"access_token"_s, u"forged"_s}}, u"1"_s);
    const std::optional<Frame> sys = c->next([](const Frame &f) {
        return f.event == u"system" && f.payload[u"status"_s] == u"error"_s;
    });
    QVERIFY(sys);
    QVERIFY(sys->payload[u"message"_s].toString().contains(u"invalid JWT"_s));
    QVERIFY(c->next([](const Frame &f) { return f.event == u"phx_close"; }));
    insertNote(kAlice, 1);
    QVERIFY(!c->change(300));
    QVERIFY(c->isOpen());   // the socket stays; only the channel ended
}

void RealtimeHubTokensTest::expiredTokenClosesChannel()
{
    const QString topic = u"realtime:expiry-%1"_s.arg(++_topicSeq);
    auto c = joined(false, u"alice-short"_s, topic, {b(u"notes"_s)});
    QVERIFY(c);
    const std::optional<Frame> sys = c->next(
        [](const Frame &f) { return f.event == u"system" && f.payload[u"status"_s] == u"error"_s; }, 8000);
    QVERIFY(sys);
    QVERIFY(sys->payload[u"message"_s].toString().contains(u"expired"_s));
    QVERIFY(c->next([](const Frame &f) { return f.event == u"phx_close"; }));
}

QTEST_GUILESS_MAIN(RealtimeHubTokensTest)
#include "realtime_hub_tokens.moc"
