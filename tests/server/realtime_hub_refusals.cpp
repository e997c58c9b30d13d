// What the realtime hub refuses: bad joins, malformed frames and bad connections, each without
// harm to the socket or the server.
#include "realtime_hub_fixture.h"

// Checks that the realtime hub, started once for the whole test case, turns away bad input while
// the socket and the server keep working. Join refusals are table-driven: each row spoils one of
// the topic, the bindings or the token, and expects an error reply whose reason contains a given
// fragment. A leave must then fail and a heartbeat must still be answered. Malformed frames either
// close the socket with a code other than normal, or get an error reply to ref "1" while the
// socket stays open. After each malformed frame a fresh client checks that the server still serves
// others. A bad apikey or vsn ends the socket with a policy-violation close.
class RealtimeHubRefusalsTest final : public QObject, RealtimeHubFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startHub(); }
    void cleanupTestCase() { stopHub(); }

    void joinErrors_data();
    void joinErrors();
    void malformedFramesDoNotBreakServer_data();
    void malformedFramesDoNotBreakServer();
    void badConnectionIsRefused_data();
    void badConnectionIsRefused();
};

void RealtimeHubRefusalsTest::joinErrors_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("bindings");   // JSON; SCHEMA stands for the fixture's schema
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("reason");        // part of the reply's reason

    // One valid binding is shared by the rows whose fault lies in the topic or the token, so each
    // of those rows breaks only the field it tests.
    const QByteArray notes = R"([{"event":"*","schema":"SCHEMA","table":"notes"}])";
    QTest::newRow("bare topic") << u"realtime:"_s << notes << u"alice"_s << u"topic"_s;
    QTest::newRow("topic without prefix") << u"room1"_s << notes << u"alice"_s << u"topic"_s;
    QTest::newRow("unknown table") << u"realtime:e1"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"nope"}])"_ba << u"alice"_s << u"does not exist"_s;
    QTest::newRow("unknown schema") << u"realtime:e2"_s << R"([{"event":"*","schema":"nope_schema"}])"_ba
                                    << u"alice"_s << u"does not exist"_s;
    QTest::newRow("filter on unknown column") << u"realtime:e3"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"notes","filter":"nope=eq.1"}])"_ba << u"alice"_s
        << u"column"_s;
    QTest::newRow("unsupported filter operator") << u"realtime:e4"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"notes","filter":"n=like.1"}])"_ba << u"alice"_s
        << u"operator"_s;
    QTest::newRow("bad event") << u"realtime:e5"_s << R"([{"event":"TRUNCATE","schema":"SCHEMA","table":"notes"}])"_ba
                               << u"alice"_s << u"event"_s;
    QTest::newRow("binding not an object") << u"realtime:e6"_s << R"(["notes"])"_ba << u"alice"_s << u"object"_s;
    QTest::newRow("forged token") << u"realtime:e7"_s << notes << u"forged"_s << u"invalid JWT"_s;
    QTest::newRow("token without exp") << u"realtime:e8"_s << notes << u"no-exp"_s << u"exp"_s;
    QTest::newRow("expired token") << u"realtime:e9"_s << notes << u"expired"_s << u"expired"_s;
    QTest::newRow("role that does not exist") << u"realtime:e10"_s << notes << u"ghost-role"_s << u"role"_s;
    QTest::newRow("table the role may not read") << u"realtime:e11"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"ledger"}])"_ba << u"anon"_s << u"may not read table"_s;
    QTest::newRow("schema the role may not use") << u"realtime:e12"_s
        << R"([{"event":"*","schema":"SCHEMA_private"}])"_ba << u"alice"_s << u"may not use schema"_s;
    QTest::newRow("filter on a column the role may not read") << u"realtime:e13"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"notes","filter":"secret=eq.s"}])"_ba << u"alice"_s
        << u"may not read column"_s;
    // The first binding on its own would be accepted for anon. The row checks that a join is
    // refused as a whole when any one of its bindings is unreadable.
    QTest::newRow("one readable binding does not carry another") << u"realtime:e14"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"open_items"},{"event":"*","schema":"SCHEMA","table":"ledger"}])"_ba
        << u"anon"_s << u"may not read table"_s;
}

void RealtimeHubRefusalsTest::joinErrors()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, bindings);
    QFETCH(QString, token);
    QFETCH(QString, reason);
    Client c(true);
    QVERIFY(c.open(_url, u"anon"_s));
    // The schema name is known only at run time. It is substituted into the fetched copy before
    // parsing, so the row data itself is left alone.
    bindings.replace("SCHEMA", _schema.toUtf8());
    // For "binding not an object", array() yields a one-element array holding a string, which
    // reaches the hub as it stands.
    const std::optional<Frame> r = c.join(topic, QJsonDocument::fromJson(bindings).array(), token);
    QVERIFY(r);
    QCOMPARE(r->payload[u"status"_s].toString(), u"error"_s);
    const QString got = r->payload[u"response"_s][u"reason"_s].toString();
    // The fragment is matched ignoring case, and the actual reason is printed if it fails to
    // match.
    QVERIFY2(got.contains(reason, Qt::CaseInsensitive), qPrintable(got));

    // The channel is not joined: its events are unmatched, and the socket still works.
    c.push(topic, u"phx_leave"_s, {});
    // An error reply to the leave shows that the refused join left no channel behind.
    const std::optional<Frame> leave = c.reply(c.lastRef());
    QVERIFY(leave);
    QCOMPARE(leave->payload[u"status"_s].toString(), u"error"_s);
    // A heartbeat that still gets a reply proves the socket processes frames after the refusal.
    c.push(u"phoenix"_s, u"heartbeat"_s, {});
    QVERIFY(c.reply(c.lastRef()));
}

void RealtimeHubRefusalsTest::malformedFramesDoNotBreakServer_data()
{
    QTest::addColumn<bool>("v2");
    // The test branches on isEmpty(), so the "binary frame" row passes an empty array to take the
    // sendBinary path.
    QTest::addColumn<QByteArray>("text");      // empty: a binary frame
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("reason");       // of the error reply when it stays open

    // Frames that cannot be read as a frame of the socket's protocol at all end the socket instead
    // of drawing a reply.
    QTest::newRow("not json") << true << "{{{"_ba << true << QString();
    QTest::newRow("v1 frame on a 2.0.0 socket") << true
        << R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"1"})"_ba << true << QString();
    QTest::newRow("array of three") << true << R"([1,2,3])"_ba << true << QString();
    // This is 5000 unclosed brackets on a 1.0.0 socket. Deep nesting must close the socket rather
    // than take the server down.
    QTest::newRow("huge nesting") << false << QByteArray(5000, '[') << true << QString();
    QTest::newRow("binary frame") << true << QByteArray() << true << QString();
    // Every row that keeps the socket open carries ref "1", because the test waits for the reply
    // to that ref.
    QTest::newRow("payload not an object") << true << R"(["1","1","realtime:x","phx_join","nope"])"_ba << false
                                           << u"malformed"_s;
    QTest::newRow("v1 event missing") << false << R"({"topic":"realtime:x","payload":{},"ref":"1"})"_ba << false
                                      << u"malformed"_s;
    QTest::newRow("unknown topic") << true << R"([null,"1","realtime:never-joined","broadcast",{}])"_ba << false
                                   << u"unmatched topic"_s;
    QTest::newRow("unknown phoenix event") << false
        << R"({"topic":"phoenix","event":"reboot","payload":{},"ref":"1"})"_ba << false << u"unmatched topic"_s;
    QTest::newRow("config not an object") << true << R"(["1","1","realtime:x","phx_join",{"config":[1]}])"_ba
                                          << false << u"postgres_changes"_s;
    QTest::newRow("postgres_changes not a list") << true
        << R"(["1","1","realtime:x","phx_join",{"config":{"postgres_changes":{"event":"*"}}}])"_ba << false
        << u"list"_s;
}

void RealtimeHubRefusalsTest::malformedFramesDoNotBreakServer()
{
    QFETCH(bool, v2);
    QFETCH(QByteArray, text);
    QFETCH(bool, closes);
    QFETCH(QString, reason);

    Client c(v2);
    QVERIFY(c.open(_url, u"anon"_s));
    if (text.isEmpty())
        c.sendBinary("\x01\x02");
    else
        c.sendRaw(QString::fromUtf8(text));
    if (closes) {
        QVERIFY(c.waitClosed());
        // Any close code is accepted here except a normal one.
        QVERIFY(c.closeCode() != QWebSocketProtocol::CloseCodeNormal);
    } else {
        // The reply is matched by ref "1", which is the ref written in each non-closing row's
        // text.
        const std::optional<Frame> r = c.reply(u"1"_s);
        QVERIFY(r);
        QCOMPARE(r->payload[u"status"_s].toString(), u"error"_s);
        const QString got = r->payload[u"response"_s][u"reason"_s].toString();
        QVERIFY2(got.contains(reason), qPrintable(got));
        QVERIFY(c.isOpen());
    }
    // The server is still there for everyone else.
    Client other(true);
    QVERIFY(other.open(_url, u"anon"_s));
    other.push(u"phoenix"_s, u"heartbeat"_s, {});
    QVERIFY(other.reply(other.lastRef()));
}

void RealtimeHubRefusalsTest::badConnectionIsRefused_data()
{
    QTest::addColumn<QString>("apikey");
    QTest::addColumn<QString>("vsn");
    QTest::newRow("forged apikey") << u"forged"_s << u"2.0.0"_s;
    QTest::newRow("no apikey") << QString() << u"2.0.0"_s;
    // The expired key goes over the 1.0.0 serializer, so refusals are exercised on both protocol
    // versions.
    QTest::newRow("expired apikey") << u"expired"_s << u"1.0.0"_s;
    QTest::newRow("unknown vsn") << u"anon"_s << u"9.9.9"_s;
}

void RealtimeHubRefusalsTest::badConnectionIsRefused()
{
    QFETCH(QString, apikey);
    QFETCH(QString, vsn);
    Client c(true);
    // The result of open is not checked, since the refusal may arrive during the handshake or just
    // after it. waitClosed decides the outcome.
    c.open(_url, apikey, vsn);
    QVERIFY(c.waitClosed());
    QCOMPARE(c.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // A count of zero means the close came before any message reached the client.
    QCOMPARE(c.rawCount(), 0);
}

QTEST_GUILESS_MAIN(RealtimeHubRefusalsTest)
#include "realtime_hub_refusals.moc"
