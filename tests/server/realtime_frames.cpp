// Phoenix frame decoding and encoding in both protocol versions.
#include "realtime/phoenix_frame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

// Registers PhoenixVsn with the meta-type system so it can be a QTest column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(PhoenixVsn)

class RealtimeFrames final : public QObject
{
    Q_OBJECT
private slots:
    void parsesValidFrames_data();
    void parsesValidFrames();
    void rejectsMalformedFrames_data();
    void rejectsMalformedFrames();
    void keepsRefsOfBadFrameForTheReply();
    void encodesServerFrames();
    void roundTripsThroughEncode_data();
    void roundTripsThroughEncode();
    void vsnFromQuery_data();
    void vsnFromQuery();
};

// A 2.0.0 frame is a five-element array of join_ref, ref, topic, event and payload; a 1.0.0 frame
// is an object with those keys. Each row gives the fields parsePhoenixFrame must extract, with the
// payload as JSON text.
void RealtimeFrames::parsesValidFrames_data()
{
    QTest::addColumn<PhoenixVsn>("vsn");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QJsonValue>("joinRef");
    QTest::addColumn<QJsonValue>("ref");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QByteArray>("payload");

    // Expected for a join_ref or ref that is null or missing.
    const QJsonValue null(QJsonValue::Null);
    QTest::newRow("v2 join") << PhoenixVsn::V2
        << R"(["6","6","realtime:room1","phx_join",{"config":{"postgres_changes":[{"event":"*","schema":"public"}]}}])"_ba
        << QJsonValue(u"6"_s) << QJsonValue(u"6"_s) << u"realtime:room1"_s << u"phx_join"_s
        << R"({"config":{"postgres_changes":[{"event":"*","schema":"public"}]}})"_ba;
    QTest::newRow("v2 heartbeat, null join_ref") << PhoenixVsn::V2
        << R"([null,"7","phoenix","heartbeat",{}])"_ba << null << QJsonValue(u"7"_s) << u"phoenix"_s
        << u"heartbeat"_s << "{}"_ba;
    QTest::newRow("v1 with join_ref") << PhoenixVsn::V1
        << R"({"topic":"realtime:a","event":"phx_join","payload":{"x":1},"ref":"1","join_ref":"1"})"_ba
        << QJsonValue(u"1"_s) << QJsonValue(u"1"_s) << u"realtime:a"_s << u"phx_join"_s << R"({"x":1})"_ba;
    // A 1.0.0 frame without the join_ref key still parses, with joinRef null rather than
    // undefined.
    QTest::newRow("v1 without join_ref") << PhoenixVsn::V1
        << R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"3"})"_ba << null << QJsonValue(u"3"_s)
        << u"phoenix"_s << u"heartbeat"_s << "{}"_ba;
    // A numeric ref stays a number; it is not turned into a string.
    QTest::newRow("v1 numeric ref kept") << PhoenixVsn::V1
        << R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":12})"_ba << null << QJsonValue(12)
        << u"phoenix"_s << u"heartbeat"_s << "{}"_ba;
    // Key order does not matter, keys other than the five are ignored, and a null ref is allowed.
    QTest::newRow("v1 keys in any order, unknown keys ignored") << PhoenixVsn::V1
        << R"({"ref":null,"extra":[1],"payload":{"a":"b"},"event":"access_token","topic":"realtime:z"})"_ba << null
        << null << u"realtime:z"_s << u"access_token"_s << R"({"a":"b"})"_ba;
    // The raw literal holds UTF-8, and the topic comes back as the same Unicode string.
    QTest::newRow("unicode topic") << PhoenixVsn::V2 << R"([null,null,"realtime:kas-é","phx_leave",{}])"_ba << null
        << null << u"realtime:kas-é"_s << u"phx_leave"_s << "{}"_ba;
}

// The payload is compared as a parsed object, so the row's key order and spacing need not match
// what the parser holds.
void RealtimeFrames::parsesValidFrames()
{
    QFETCH(PhoenixVsn, vsn);
    QFETCH(QByteArray, text);
    QFETCH(QJsonValue, joinRef);
    QFETCH(QJsonValue, ref);
    QFETCH(QString, topic);
    QFETCH(QString, event);
    QFETCH(QByteArray, payload);

    const FrameParseResult r = parsePhoenixFrame(text, vsn);
    QVERIFY2(r.frame, qPrintable(r.error));
    QCOMPARE(r.frame->joinRef, joinRef);
    QCOMPARE(r.frame->ref, ref);
    QCOMPARE(r.frame->topic, topic);
    QCOMPARE(r.frame->event, event);
    QCOMPARE(r.frame->payload, QJsonDocument::fromJson(payload).object());
}

// Each row is text that must be refused in the given version. Some shapes are right for one
// version and wrong for the other, so the version is never guessed from the text.
void RealtimeFrames::rejectsMalformedFrames_data()
{
    QTest::addColumn<PhoenixVsn>("vsn");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << PhoenixVsn::V2 << QByteArray();
    QTest::newRow("not json") << PhoenixVsn::V2 << "hello"_ba;
    QTest::newRow("truncated") << PhoenixVsn::V2 << R"([null,"1","phoenix","heartbeat",{)"_ba;
    QTest::newRow("v2 object") << PhoenixVsn::V2 << R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"1"})"_ba;
    QTest::newRow("v1 array") << PhoenixVsn::V1 << R"([null,"1","phoenix","heartbeat",{}])"_ba;
    // A 2.0.0 array must have exactly five elements; four and six are both refused.
    QTest::newRow("v2 four elements") << PhoenixVsn::V2 << R"([null,"1","phoenix","heartbeat"])"_ba;
    QTest::newRow("v2 six elements") << PhoenixVsn::V2 << R"([null,"1","phoenix","heartbeat",{},1])"_ba;
    QTest::newRow("v2 topic number") << PhoenixVsn::V2 << R"([null,"1",5,"heartbeat",{}])"_ba;
    // An empty topic is refused like a non-string one.
    QTest::newRow("v2 empty topic") << PhoenixVsn::V2 << R"([null,"1","","heartbeat",{}])"_ba;
    QTest::newRow("v2 event null") << PhoenixVsn::V2 << R"([null,"1","phoenix",null,{}])"_ba;
    QTest::newRow("v2 payload array") << PhoenixVsn::V2 << R"([null,"1","phoenix","heartbeat",[]])"_ba;
    // A payload that is a string is refused even when the string holds JSON.
    QTest::newRow("v2 payload string") << PhoenixVsn::V2 << R"([null,"1","phoenix","heartbeat","{}"])"_ba;
    // Together with the valid rows, these show a ref or join_ref may be a string, a number or
    // null; an object, an array or a bool is refused.
    QTest::newRow("v2 ref object") << PhoenixVsn::V2 << R"([null,{"a":1},"phoenix","heartbeat",{}])"_ba;
    QTest::newRow("v2 join_ref array") << PhoenixVsn::V2 << R"([[1],"1","phoenix","heartbeat",{}])"_ba;
    QTest::newRow("v1 missing payload") << PhoenixVsn::V1 << R"({"topic":"phoenix","event":"heartbeat","ref":"1"})"_ba;
    QTest::newRow("v1 missing topic") << PhoenixVsn::V1 << R"({"event":"heartbeat","payload":{},"ref":"1"})"_ba;
    QTest::newRow("v1 bool ref") << PhoenixVsn::V1 << R"({"topic":"p","event":"e","payload":{},"ref":true})"_ba;
    QTest::newRow("bare string") << PhoenixVsn::V1 << R"("phoenix")"_ba;
    QTest::newRow("bare number") << PhoenixVsn::V2 << "42"_ba;
    // The explicit length of 11 keeps the bytes after the embedded NUL, where the const char *
    // constructor would stop.
    QTest::newRow("nul bytes") << PhoenixVsn::V2 << QByteArray("[null,\0\"1\"]", 11);
}

// Every refusal must give both: no frame and a non-empty error.
void RealtimeFrames::rejectsMalformedFrames()
{
    QFETCH(PhoenixVsn, vsn);
    QFETCH(QByteArray, text);
    const FrameParseResult r = parsePhoenixFrame(text, vsn);
    QVERIFY(!r.frame);
    QVERIFY(!r.error.isEmpty());
}

// A frame whose shape is right but whose payload is not an object still names the ref the
// client waits on, so the hub can answer instead of leaving the push to time out.
void RealtimeFrames::keepsRefsOfBadFrameForTheReply()
{
    // The array shape and refs are valid; only the string payload is not.
    const FrameParseResult v2 = parsePhoenixFrame(R"(["3","4","realtime:x","phx_join","oops"])"_ba, PhoenixVsn::V2);
    QVERIFY(!v2.frame);
    QCOMPARE(v2.joinRef, QJsonValue(u"3"_s));
    QCOMPARE(v2.ref, QJsonValue(u"4"_s));
    QCOMPARE(v2.topic, u"realtime:x"_s);

    // The event is a number, yet ref and topic are still reported.
    const FrameParseResult v1 = parsePhoenixFrame(R"({"topic":"realtime:y","event":7,"payload":{},"ref":"9"})"_ba,
                                                   PhoenixVsn::V1);
    QVERIFY(!v1.frame);
    QCOMPARE(v1.ref, QJsonValue(u"9"_s));
    QCOMPARE(v1.topic, u"realtime:y"_s);

    // Refs of a type that is not allowed are not kept: both stay null, so no reply can be
    // addressed by them.
    const FrameParseResult bad = parsePhoenixFrame(R"([{},[],"t","e",{}])"_ba, PhoenixVsn::V2);
    QVERIFY(!bad.frame);
    QVERIFY(bad.joinRef.isNull());
    QVERIFY(bad.ref.isNull());
}

// phoenixReply takes join ref, ref, topic, status and response; the encoder puts status and
// response into a phx_reply payload.
void RealtimeFrames::encodesServerFrames()
{
    const PhoenixFrame reply = phoenixReply(u"6"_s, u"7"_s, u"realtime:room1"_s, u"ok"_s, QJsonObject{});

    const QJsonArray v2 = QJsonDocument::fromJson(encodePhoenixFrame(reply, PhoenixVsn::V2)).array();
    QCOMPARE(v2.size(), 5);
    QCOMPARE(v2[0], QJsonValue(u"6"_s));
    QCOMPARE(v2[1], QJsonValue(u"7"_s));
    QCOMPARE(v2[2], QJsonValue(u"realtime:room1"_s));
    QCOMPARE(v2[3], QJsonValue(u"phx_reply"_s));
    QCOMPARE(v2[4].toObject(), (QJsonObject{{u"status"_s, u"ok"_s}, {u"response"_s, QJsonObject{}}}));

    // Phoenix's 1.0.0 serializer sends no join_ref; the client matches replies by ref.
    const QJsonObject v1 = QJsonDocument::fromJson(encodePhoenixFrame(reply, PhoenixVsn::V1)).object();
    // QJsonObject keeps its keys sorted, so this checks that exactly these four keys are written,
    // without join_ref.
    QCOMPARE(v1.keys(), (QStringList{u"event"_s, u"payload"_s, u"ref"_s, u"topic"_s}));
    QCOMPARE(v1.value("ref"_L1), QJsonValue(u"7"_s));

    // Server pushes carry null refs, written as JSON null rather than left out.
    const PhoenixFrame push{QJsonValue::Null, QJsonValue::Null, u"realtime:r"_s, u"postgres_changes"_s, {}};
    // The compact 2.0.0 form is checked byte for byte.
    QCOMPARE(encodePhoenixFrame(push, PhoenixVsn::V2), R"([null,null,"realtime:r","postgres_changes",{}])"_ba);
    const QJsonObject v1push = QJsonDocument::fromJson(encodePhoenixFrame(push, PhoenixVsn::V1)).object();
    QVERIFY(v1push.contains("ref"_L1));
    QVERIFY(v1push.value("ref"_L1).isNull());
}

void RealtimeFrames::roundTripsThroughEncode_data()
{
    QTest::addColumn<PhoenixVsn>("vsn");
    QTest::newRow("1.0.0") << PhoenixVsn::V1;
    QTest::newRow("2.0.0") << PhoenixVsn::V2;
}

void RealtimeFrames::roundTripsThroughEncode()
{
    QFETCH(PhoenixVsn, vsn);
    const PhoenixFrame f{u"1"_s, u"2"_s, u"realtime:t\"q"_s, u"access_token"_s,
                         QJsonObject{{u"access_token"_s, u"a.b.c"_s}, {u"n"_s, QJsonValue::Null}}};
    const FrameParseResult r = parsePhoenixFrame(encodePhoenixFrame(f, vsn), vsn);
    QVERIFY2(r.frame, qPrintable(r.error));
    QCOMPARE(r.frame->topic, f.topic);
    QCOMPARE(r.frame->event, f.event);
    QCOMPARE(r.frame->payload, f.payload);
    QCOMPARE(r.frame->ref, f.ref);
}

// Each row is a vsn query value and the version it selects.
void RealtimeFrames::vsnFromQuery_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("vsn");   // -1: refused
    // No vsn at all means 1.0.0.
    QTest::newRow("absent") << QString() << int(PhoenixVsn::V1);
    QTest::newRow("1.0.0") << u"1.0.0"_s << int(PhoenixVsn::V1);
    QTest::newRow("2.0.0") << u"2.0.0"_s << int(PhoenixVsn::V2);
    QTest::newRow("3.0.0") << u"3.0.0"_s << -1;
    // Only full version strings are accepted; "2" and the unknown "3.0.0" are refused.
    QTest::newRow("2") << u"2"_s << -1;
}

void RealtimeFrames::vsnFromQuery()
{
    QFETCH(QString, text);
    QFETCH(int, vsn);
    const std::optional<PhoenixVsn> got = phoenixVsnFromString(text);
    // A refusal (nullopt) is mapped to -1 so it can be compared with the row's int.
    QCOMPARE(got ? int(*got) : -1, vsn);
}

QTEST_GUILESS_MAIN(RealtimeFrames)
#include "realtime_frames.moc"
