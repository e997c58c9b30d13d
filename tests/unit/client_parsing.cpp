// Pure parts of the backend client: error answers, REST answers, sessions, endpoints, PKCE,
// change payloads and the stream's merge rules.
#include "backend/backend.h"
#include "backend/http.h"
#include "backend/rest_json.h"
#include "backend/rest_url.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test runs each private slot as a test function; a slot ending in _data fills a table of named
// rows, and the slot with the same name without _data runs once per row, reading the columns
// through QFETCH and QTEST.
class ClientParsing final : public QObject
{
    Q_OBJECT
private slots:
    void restErrors_data();
    void restErrors();
    void authErrors_data();
    void authErrors();
    void restAnswers();
    void arrayOutlines_data();
    void arrayOutlines();
    void outlinesOfLongPages();
    void pageRowTexts_data();
    void pageRowTexts();
    void pageRowTextsAcceptNoMoreThanQt();
    void contentRangeTotals_data();
    void contentRangeTotals();
    void atMostOneRow();
    void endpoints_data();
    void endpoints();
    void sessions();
    void pkce();
    void changePayloads();
    void mergeRules();
    void sortRules();
};

// The status and raw body go in, and the four fields expected from the parsed error come out; a
// field that is JSON null or absent is expected as a null QString.
void ClientParsing::restErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("hint");

    // The hint is JSON null, so an empty QString is expected; the message's escaped quotes must
    // come back unescaped.
    QTest::newRow("unique violation")
        << 409
        << R"({"hint":null,"details":"Key (k)=(x) already exists.","code":"23505","message":"duplicate key value violates unique constraint \"t_pkey\""})"_ba
        << u"duplicate key value violates unique constraint \"t_pkey\""_s << u"23505"_s
        << u"Key (k)=(x) already exists."_s << QString();
    QTest::newRow("row-level security")
        << 403 << R"({"code":"42501","message":"new row violates row-level security policy for table \"usaha\"","details":null,"hint":"check it"})"_ba
        << u"new row violates row-level security policy for table \"usaha\""_s << u"42501"_s << QString()
        << u"check it"_s;
    // Only code and message are present, so details and hint must stay null instead of failing the
    // parse.
    QTest::newRow("minimal body") << 406 << R"({"code":"PGRST116","message":"Cannot coerce"})"_ba
                                  << u"Cannot coerce"_s << u"PGRST116"_s << QString() << QString();
    // A body that is not JSON gets a fixed message that embeds the HTTP status (502 here), and
    // code, details and hint stay null.
    QTest::newRow("not JSON: own text, never the transport's")
        << 502 << "<html>Bad gateway</html>"_ba << u"Permintaan gagal (HTTP 502)."_s << QString() << QString()
        << QString();
}

// Besides the fields, the status passed in must be kept, and what() must give the same text as
// message, so a handler that reads only what() still shows it.
void ClientParsing::restErrors()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const PostgrestException e = postgrestError(status, body);
    QTEST(e.message, "message");
    QTEST(e.code, "code");
    QTEST(e.details, "details");
    QTEST(e.hint, "hint");
    QCOMPARE(e.status, status);
    QCOMPARE(QString::fromUtf8(e.what()), e.message);
}

// Three body shapes map to the same pair: the message comes from "message", "msg" or
// "error_description", and the code from "code", "error_code" or "error".
void ClientParsing::authErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");

    QTest::newRow("current shape") << 400 << R"({"code":"invalid_credentials","message":"Invalid login credentials"})"_ba
                                   << u"Invalid login credentials"_s << u"invalid_credentials"_s;
    // Here "code" is the number 422, yet the expected code is the error_code text, so the numeric
    // field is not taken as the code.
    QTest::newRow("legacy shape")
        << 422 << R"({"code":422,"error_code":"user_already_exists","msg":"User already registered"})"_ba
        << u"User already registered"_s << u"user_already_exists"_s;
    QTest::newRow("oauth shape") << 400 << R"({"error":"invalid_grant","error_description":"Invalid Refresh Token"})"_ba
                                 << u"Invalid Refresh Token"_s << u"invalid_grant"_s;
    // An empty body falls back to the fixed message with the status (500) and leaves the code
    // null.
    QTest::newRow("empty body") << 500 << ""_ba << u"Permintaan gagal (HTTP 500)."_s << QString();
}

// statusCode must carry the HTTP status through, whichever body shape was parsed.
void ClientParsing::authErrors()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const AuthException e = authError(status, body);
    QTEST(e.message, "message");
    QTEST(e.code, "code");
    QCOMPARE(e.statusCode, status);
}

// rowsOf wraps a lone object into a one-element array and turns an empty body into an empty array,
// so callers always iterate an array.
void ClientParsing::restAnswers()
{
    QCOMPARE(rowsOf(R"([{"a":1},{"a":2}])"), QJsonArray({QJsonObject{{u"a"_s, 1}}, QJsonObject{{u"a"_s, 2}}}));
    QCOMPARE(rowsOf(R"({"a":1})"), QJsonArray({QJsonObject{{u"a"_s, 1}}}));
    QCOMPARE(rowsOf(""), QJsonArray());
    // Functions answer bare scalars too.
    QCOMPARE(jsonValueOf("42"), QJsonValue(42));
    QCOMPARE(jsonValueOf(R"("teks")"), QJsonValue(u"teks"_s));
    QCOMPARE(jsonValueOf("true"), QJsonValue(true));
    // An empty body and a literal null both come back as Null, so a function that returns nothing
    // looks the same as one that returns null.
    QCOMPARE(jsonValueOf(""), QJsonValue(QJsonValue::Null));
    QCOMPARE(jsonValueOf("null"), QJsonValue(QJsonValue::Null));
    // Keys are kept in first-seen order and not sorted: the first row gives "b", the second adds
    // "a", and its "b" is not listed twice.
    QCOMPARE(unionOfKeys(QJsonArray{QJsonObject{{u"b"_s, 1}}, QJsonObject{{u"a"_s, 1}, {u"b"_s, 2}}}),
             QStringList({u"b"_s, u"a"_s}));
}

// A count of -1 means outlineArray must return nothing; last and first are the exact byte spans
// expected for the last and first elements, and are empty when there are none.
void ClientParsing::arrayOutlines_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");   // -1: not one whole array
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<QByteArray>("first");

    QTest::newRow("empty array") << " [ ]\n"_ba << 0 << QByteArray() << QByteArray();
    QTest::newRow("rows") << R"([{"id":1},{"id":2,"t":"x"}])"_ba << 2 << R"({"id":2,"t":"x"})"_ba << R"({"id":1})"_ba;
    QTest::newRow("one row") << R"([ {"id":1} ])"_ba << 1 << R"({"id":1})"_ba << R"({"id":1})"_ba;
    // The strings hold ], {, commas, escaped quotes and an escaped backslash, and the second
    // element nests an array holding "}", so a scan that lost track of string state would count
    // wrongly; only 2 elements are expected.
    QTest::newRow("brackets, commas and quotes inside strings")
        << R"([{"t":"a,]}"},{"t":"\"],{\\","u":[1,{"v":"}"}]}])"_ba << 2
        << R"({"t":"\"],{\\","u":[1,{"v":"}"}]})"_ba << R"({"t":"a,]}"})"_ba;
    // Elements need not be objects, and spans leave out the blanks around them: the first is "1"
    // without its space and the last is "null" without the newline.
    QTest::newRow("scalars and blanks") << "[ 1 ,\t\"b\" , null\n]"_ba << 3 << "null"_ba << "1"_ba;
    QTest::newRow("cut off mid-row") << R"([{"id":1},{"id":2,"t":"x)"_ba << -1 << QByteArray() << QByteArray();
    QTest::newRow("cut off after a row") << R"([{"id":1},)"_ba << -1 << QByteArray() << QByteArray();
    QTest::newRow("an object, not an array") << R"({"id":1})"_ba << -1 << QByteArray() << QByteArray();
    QTest::newRow("text after the array") << R"([{"id":1}] x)"_ba << -1 << QByteArray() << QByteArray();
    // A trailing comma makes the text no whole array, so it is rejected instead of counted as one
    // element.
    QTest::newRow("a comma too many") << R"([{"id":1},])"_ba << -1 << QByteArray() << QByteArray();
    QTest::newRow("nothing") << ""_ba << -1 << QByteArray() << QByteArray();
}

// Whenever outlineArray rejects a body, pageRowsOf must throw BackendError too, so both readers
// agree on what counts as a page.
void ClientParsing::arrayOutlines()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    QFETCH(QByteArray, last);
    QFETCH(QByteArray, first);
    const std::optional<ArrayOutline> o = outlineArray(body);
    QCOMPARE(o.has_value(), count >= 0);
    if (!o) {
        QVERIFY_THROWS_EXCEPTION(BackendError, pageRowsOf(body));
        return;
    }
    QCOMPARE(o->count, count);
    // Spans are half-open (end minus begin gives the length) and are checked only when there is at
    // least one element, since an empty array has none.
    if (count > 0) {
        QCOMPARE(body.sliced(o->lastBegin, o->lastEnd - o->lastBegin), last);
        QCOMPARE(body.sliced(o->firstBegin, o->firstEnd - o->firstBegin), first);
    }
    // A page's rows: the whole array parsed; text that is not one throws.
    QCOMPARE(pageRowsOf(body).size(), count);
}

// Pages long enough for the scan's 64-byte steps: shifted a byte at a time, each quote, escape and
// bracket of the rows lands at every place of a step, strings with brackets in them cross steps,
// and a page cut short anywhere is never taken as whole.
void ClientParsing::outlinesOfLongPages()
{
    // The filler holds braces, brackets, a comma and a colon, so each row's text value is full of
    // structural characters that the scan must skip as string content.
    const QByteArray filler = "ab{c}d[e]f,g:h"_ba;
    for (int shift = 0; shift < 72; ++shift) {
        QByteArray body = "[";
        for (int r = 0; r < 6; ++r) {
            QByteArray text;
            // Row r's text has shift + 9*r characters, so rows differ in length; with shift 5 they
            // have 5, 14, 23, 32, 41 and 50 characters.
            for (int i = 0; i < shift + 9 * r; ++i)
                text += filler.at(i % filler.size());
            if (r > 0)
                body += ", \n ";
            // Each row also nests a string of brackets and an escaped quote, and odd rows add "w"
            // holding a single escaped backslash, whose closing quote must end the string and not
            // count as escaped.
            body += "{\"id\":" + QByteArray::number(r) + ",\"t\":\"" + text + "\",\"u\":[1,{\"v\":\"}]\\\"{[\"},[]],"
                    + (r % 2 ? "\"w\":\"\\\\\"," : "") + "\"x\":null}";
        }
        body += "]";
        // Qt's full parse through pageRowsOf is the reference: the outline must count as many
        // rows, and its first and last spans must parse to the same objects.
        const QJsonArray rows = pageRowsOf(body);
        const std::optional<ArrayOutline> o = outlineArray(body);
        QVERIFY2(o, body.constData());
        QCOMPARE(o->count, rows.size());
        const auto element = [&](qsizetype begin, qsizetype end) {
            return QJsonDocument::fromJson(body.sliced(begin, end - begin)).object();
        };
        QCOMPARE(element(o->firstBegin, o->firstEnd), rows.first().toObject());
        QCOMPARE(element(o->lastBegin, o->lastEnd), rows.last().toObject());
        // Every proper prefix must be rejected, down to the one that lacks only the final "]", so
        // a page cut short is never counted.
        for (qsizetype cut = 1; cut < body.size(); ++cut)
            QVERIFY2(!outlineArray(body.first(cut)), body.first(cut).constData());
    }
}

// A page's rows as the server wrote them: each element's text as it came (blanks outside its
// strings dropped), or the read's error wherever the parsed page fails too.
void ClientParsing::pageRowTexts_data()
{
    QTest::addColumn<QByteArray>("body");
    // For a failing row, both pageRowTextsOf and pageRowsOf must throw BackendError; for a passing
    // row, the expected texts are listed in order.
    QTest::addColumn<QList<QByteArray>>("rows");   // empty with `fails`
    QTest::addColumn<bool>("fails");

    using Rows = QList<QByteArray>;
    // The ", \n " between elements never enters a row's text.
    QTest::newRow("as json_agg writes it") << "[{\"id\":1,\"w\":\"a\"}, \n {\"id\":2,\"w\":null}]"_ba
                                            << Rows{R"({"id":1,"w":"a"})", R"({"id":2,"w":null})"} << false;
    QTest::newRow("empty") << " [ ] \n"_ba << Rows{} << false;
    QTest::newRow("escapes as they came")
        << R"([{"d":"kutip \" garis \\ \/ \n \u00e9 \ud83d\ude00","k\"y":1}])"_ba
        << Rows{R"({"d":"kutip \" garis \\ \/ \n \u00e9 \ud83d\ude00","k\"y":1})"} << false;
    // The blanks around colons, commas and brackets are dropped, but the space and "}" inside the
    // string "x y\" }" stay, and -0.5e+3 keeps its written form.
    QTest::newRow("blanks inside a row, not inside its strings")
        << "[ {\"a\" : [ 1 , { \"b\" : \"x y\\\" }\" } ] ,\t\"c\":-0.5e+3 } ]"_ba
        << Rows{R"({"a":[1,{"b":"x y\" }"}],"c":-0.5e+3})"} << false;
    QTest::newRow("unicode") << "[{\"d\":\"café ❌ 😀\"}]"_ba << Rows{"{\"d\":\"café ❌ 😀\"}"} << false;
    QTest::newRow("cut off mid-row") << R"([{"id":1},{"id":2,"t":"x)"_ba << Rows{} << true;
    QTest::newRow("a comma too many") << R"([{"id":1},])"_ba << Rows{} << true;
    QTest::newRow("a missing comma inside a row") << R"([{"id":1 "t":2}])"_ba << Rows{} << true;
    QTest::newRow("a bare word") << R"([{"id":nul}])"_ba << Rows{} << true;
    // A number too large for a double must be rejected by both readers, not kept as text.
    QTest::newRow("a number out of range") << R"([{"id":1e999}])"_ba << Rows{} << true;
    QTest::newRow("a broken escape") << R"([{"id":"\u12g4"}])"_ba << Rows{} << true;
    QTest::newRow("broken UTF-8") << "[{\"id\":\"\xc3\x28\"}]"_ba << Rows{} << true;
    QTest::newRow("text after the array") << R"([{"id":1}] x)"_ba << Rows{} << true;
    QTest::newRow("an object, not an array") << R"({"id":1})"_ba << Rows{} << true;
    QTest::newRow("nothing") << ""_ba << Rows{} << true;
}

// Each text that passes must parse back to the object that the full parse gives at the same index,
// so a row stored as text reads back as the same row.
void ClientParsing::pageRowTexts()
{
    QFETCH(QByteArray, body);
    QFETCH(QList<QByteArray>, rows);
    QFETCH(bool, fails);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(BackendError, pageRowTextsOf(body));
        QVERIFY_THROWS_EXCEPTION(BackendError, pageRowsOf(body));
        return;
    }
    const QList<QByteArray> got = pageRowTextsOf(body);
    QCOMPARE(got, rows);
    const QJsonArray parsed = pageRowsOf(body);
    QCOMPARE(got.size(), parsed.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        QCOMPARE(QJsonDocument::fromJson(got.at(i)).object(), parsed.at(i).toObject());
    // Elements that are no rows fail the read.
    QVERIFY_THROWS_EXCEPTION(BackendError, pageRowTextsOf("[1]"_ba));
}

// Pages broken at random places: whatever the scan passes, Qt reads as the same rows, so a row
// kept as text always reads back whole.
void ClientParsing::pageRowTextsAcceptNoMoreThanQt()
{
    // The base page mixes escapes, raw UTF-8, an exponent number, nested literals and arrays, null
    // and an empty string, so random edits reach many kinds of tokens.
    const QByteArray page = "[{\"id\":7301,\"detail\":\"Baris \\\"1\\\" caf\xc3\xa9 \\u00e9\",\"n\":-12.5e-3,"
                            "\"a\":[true,false,null,{\"x\":[]}],\"waktu\":null}, \n {\"id\":2,\"detail\":\"\"}]"_ba;
    // The alphabet holds structural characters, digits, the letters of true, false and null, and a
    // few high bytes, so an edit can form or break tokens and UTF-8 sequences.
    const QByteArray alphabet = "[]{}\",:\\ 0123456789.eE+-tfnulrsa\x80\xc3\xa9\xf0"_ba;
    // The fixed seed makes the 20000 mutated pages the same on every run, so any failure can be
    // reproduced.
    QRandomGenerator random(7);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray body = page;
        // bounded(3) gives 0 to 2, so each page gets 1 to 3 edits.
        for (int edits = 1 + random.bounded(3); edits > 0; --edits) {
            // at lies in [0, size), so a removal or replacement always hits an existing byte, and
            // an insertion never appends at the very end.
            const int at = random.bounded(int(body.size()));
            const char c = alphabet.at(random.bounded(int(alphabet.size())));
            // 0 deletes the byte, 1 inserts c before it, and 2 overwrites it.
            switch (random.bounded(3)) {
            case 0: body.remove(at, 1); break;
            case 1: body.insert(at, c); break;
            default: body[at] = c; break;
            }
        }
        QList<QByteArray> texts;
        // Rejected pages are skipped: only acceptances are checked, which proves the scan accepts
        // no more than Qt, not that it accepts everything Qt does.
        try {
            texts = pageRowTextsOf(body);
        } catch (const BackendError &) {
            continue;
        }
        ++accepted;
        QJsonParseError error{};
        // Every page the scan accepted must also parse in Qt without error, as an array of the
        // same length.
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        QVERIFY2(error.error == QJsonParseError::NoError && doc.isArray(), body.constData());
        QCOMPARE(texts.size(), doc.array().size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // Each kept text must parse alone as an object equal to Qt's element at that index.
            const QJsonDocument row = QJsonDocument::fromJson(texts.at(i), &error);
            QVERIFY2(error.error == QJsonParseError::NoError && row.isObject(), texts.at(i).constData());
            QCOMPARE(row.object(), doc.array().at(i).toObject());
        }
    }
    QVERIFY(accepted > 100);   // the mutations leave enough pages whole to say something
}

void ClientParsing::contentRangeTotals_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("total");   // -1: unknown
    QTest::newRow("page of many") << "0-999/2500"_ba << qint64(2500);
    QTest::newRow("empty") << "*/0"_ba << qint64(0);
    QTest::newRow("no count") << "0-14/*"_ba << qint64(-1);
    QTest::newRow("missing") << ""_ba << qint64(-1);
}

void ClientParsing::contentRangeTotals()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, total);
    // value_or(-1) folds an empty optional into the column's -1.
    QCOMPARE(totalOfContentRange(header).value_or(-1), total);
}

// An empty list gives an empty optional and one row gives that row; three rows throw a
// PostgrestException with code PGRST116 and status 406, and its details name the count ("3 rows").
void ClientParsing::atMostOneRow()
{
    // The :: prefix reaches the free function, because an unqualified name inside this member
    // would find the slot of the same name.
    QVERIFY(!::atMostOneRow({}));
    QCOMPARE(::atMostOneRow({QJsonObject{{u"a"_s, 1}}})->value(u"a"), QJsonValue(1));
    try {
        ::atMostOneRow({QJsonObject{}, QJsonObject{}, QJsonObject{}});
        QFAIL("several rows accepted");
    } catch (const PostgrestException &e) {
        QCOMPARE(e.code, u"PGRST116"_s);
        QCOMPARE(e.status, 406);
        QVERIFY(e.details.contains(u"3 rows"));
    }
}

// The storage key is "sb-", then the host's first dot-separated part (abcd, 127, localhost), then
// "-auth-token"; http maps to ws and https to wss, with the port kept.
void ClientParsing::endpoints_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("storageKey");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("realtime");
    QTest::newRow("hosted") << u"https://abcd.supabase.co"_s << u"sb-abcd-auth-token"_s
                            << u"https://abcd.supabase.co/rest/v1"_s << u"wss://abcd.supabase.co/realtime/v1"_s;
    // The trailing slash of the project URL is not doubled when /rest/v1 is joined.
    QTest::newRow("local with port and slash") << u"http://127.0.0.1:54321/"_s << u"sb-127-auth-token"_s
                                               << u"http://127.0.0.1:54321/rest/v1"_s
                                               << u"ws://127.0.0.1:54321/realtime/v1"_s;
    QTest::newRow("localhost") << u"http://localhost:9000"_s << u"sb-localhost-auth-token"_s
                               << u"http://localhost:9000/rest/v1"_s << u"ws://localhost:9000/realtime/v1"_s;
}

// The free helpers are checked first, then a Backend built from the same URL must give the same
// key and the auth, storage and functions paths; the options use an in-memory store and no session
// restore.
void ClientParsing::endpoints()
{
    QFETCH(QString, project);
    const QUrl url(project);
    QTEST(defaultStorageKey(url), "storageKey");
    QTEST(endpointUrl(url, u"/rest/v1"_s).toString(), "rest");
    QTEST(realtimeEndpoint(url).toString(), "realtime");

    BackendOptions o;
    o.url = project;
    o.anonKey = u"k"_s;
    o.secretStore = std::make_shared<MemoryStore>();
    o.restoreSession = false;
    Backend db(o);
    QTEST(db.storageKey(), "storageKey");
    QCOMPARE(db.authUrl().path(), u"/auth/v1"_s);
    QCOMPARE(db.storageUrl().path(), u"/storage/v1"_s);
    QCOMPARE(db.functionsUrl().path(), u"/functions/v1"_s);
    // anonKey "k" appears as the apikey query item after the websocket path, followed by vsn.
    QVERIFY(db.realtime().socketUrl().toString().endsWith(u"/realtime/v1/websocket?apikey=k&vsn=1.0.0"_s));
    // A non-empty storageKeyOverride replaces the derived key.
    o.storageKeyOverride = u"mine"_s;
    QCOMPARE(Backend(o).storageKey(), u"mine"_s);
}

void ClientParsing::sessions()
{
    const QJsonObject answer = QJsonDocument::fromJson(R"({"access_token":"at","token_type":"bearer",
        "expires_in":3600,"refresh_token":"rt","user":{"id":"u1","email":"a@b.c",
        "user_metadata":{"nama":"Sari","role":"staff"}}})")
                                   .object();
    // The second argument acts as the current time: expiresAt = 1000 + expires_in 3600 = 4600.
    const std::optional<Session> s = Session::fromJson(answer, 1000);
    QVERIFY(s);
    QCOMPARE(s->expiresAt, 4600);
    QCOMPARE(s->raw.value(u"expires_at").toInteger(), 4600);   // persisted with its expiry
    QCOMPARE(s->user.id, u"u1"_s);
    QCOMPARE(s->user.email, u"a@b.c"_s);
    QCOMPARE(s->user.userMetadata.value(u"nama").toString(), u"Sari"_s);

    QJsonObject withExpiry = answer;
    withExpiry.insert(u"expires_at"_s, 5000);
    // An explicit expires_at of 5000 is taken instead of 1000 + 3600.
    QCOMPARE(Session::fromJson(withExpiry, 1000)->expiresAt, 5000);

    QJsonObject noRefresh = answer;
    noRefresh.remove(u"refresh_token"_s);
    // A session without refresh_token is rejected, as is an object with none of the session
    // fields.
    QVERIFY(!Session::fromJson(noRefresh, 1000));
    QVERIFY(!Session::fromJson(QJsonObject{{u"id"_s, u"u1"_s}}, 1000));
}

void ClientParsing::pkce()
{
    // base64url(SHA-256) without padding, as computed by an independent implementation.
    QCOMPARE(codeChallenge(u"lorenta-verifier-0123456789-abcdefghijklmnopqrstuv"_s),
             u"_la2fOk-tIzrZD8fR7M1XJ2_kvMX1Px7NPuPGKC6lvI"_s);
    // Two fresh verifiers must differ, be 43 to 128 characters long, and use only letters, digits,
    // "_" and "-".
    const QString a = makeCodeVerifier(), b = makeCodeVerifier();
    QVERIFY(a != b);
    QVERIFY(a.size() >= 43 && a.size() <= 128);
    QVERIFY(QRegularExpression(u"^[A-Za-z0-9_-]+$"_s).match(a).hasMatch());
}

void ClientParsing::changePayloads()
{
    const QJsonObject data = QJsonDocument::fromJson(R"({"schema":"public","table":"bahan_pokok",
        "commit_timestamp":"2026-03-01T10:00:00.000Z","type":"UPDATE","columns":[],
        "record":{"id":3,"nama":"Gula"},"old_record":{"id":3},"errors":null})")
                                 .object();
    // "type":"UPDATE" maps to ChangeEvent::Update, and schema, table, commit_timestamp, record and
    // old_record are copied as they are.
    const PostgresChange c = parsePostgresChange(data);
    // The enum is compared as int values.
    QCOMPARE(int(c.type), int(ChangeEvent::Update));
    QCOMPARE(c.schema, u"public"_s);
    QCOMPARE(c.table, u"bahan_pokok"_s);
    QCOMPARE(c.commitTimestamp, u"2026-03-01T10:00:00.000Z"_s);
    QCOMPARE(c.record.value(u"nama").toString(), u"Gula"_s);
    QCOMPARE(c.oldRecord.value(u"id").toInt(), 3);

    using namespace std::chrono_literals;
    // Only these four points are checked: attempts 1, 2 and 3 give 1 s, 2 s and 5 s, and attempt 9
    // gives 10 s.
    QCOMPARE(reconnectDelay(1), 1000ms);
    QCOMPARE(reconnectDelay(2), 2000ms);
    QCOMPARE(reconnectDelay(3), 5000ms);
    QCOMPARE(reconnectDelay(9), 10000ms);
}

// Rows are matched on the "id" column: an insert or update of a known key replaces that row in
// place, an unknown key is appended, and a delete finds its row through old_record.
void ClientParsing::mergeRules()
{
    const QStringList pk{u"id"_s};
    const auto row = [](int id, const QString &v) { return QJsonObject{{u"id"_s, id}, {u"v"_s, v}}; };
    const auto change = [](ChangeEvent t, QJsonObject rec, QJsonObject old) {
        PostgresChange c;
        c.type = t;
        c.record = std::move(rec);
        c.oldRecord = std::move(old);
        return c;
    };
    QList<QJsonObject> rows{row(1, u"a"_s), row(2, u"b"_s)};
    applyChange(rows, change(ChangeEvent::Insert, row(3, u"c"_s), {}), pk);
    QCOMPARE(rows.size(), 3);
    applyChange(rows, change(ChangeEvent::Insert, row(3, u"c2"_s), {}), pk);   // a repeated insert replaces
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[2].value(u"v").toString(), u"c2"_s);
    // The update replaces row 0 in place, so the row keeps its position instead of moving to the
    // end.
    applyChange(rows, change(ChangeEvent::Update, row(1, u"a2"_s), QJsonObject{{u"id"_s, 1}}), pk);
    QCOMPARE(rows[0].value(u"v").toString(), u"a2"_s);
    applyChange(rows, change(ChangeEvent::Update, row(9, u"z"_s), {}), pk);    // unknown row: added
    QCOMPARE(rows.size(), 4);
    applyChange(rows, change(ChangeEvent::Delete, {}, QJsonObject{{u"id"_s, 2}}), pk);   // key columns only
    QCOMPARE(rows.size(), 3);
    QVERIFY(std::none_of(rows.cbegin(), rows.cend(), [](const QJsonObject &o) { return o[u"id"].toInt() == 2; }));
    applyChange(rows, change(ChangeEvent::Delete, {}, QJsonObject{{u"id"_s, 42}}), pk);  // unknown: no-op
    QCOMPARE(rows.size(), 3);

    // Composite keys compare every column; 1 and 1.0 are the same number.
    const QStringList both{u"a"_s, u"b"_s};
    QVERIFY(samePrimaryKey(QJsonObject{{u"a"_s, 1}, {u"b"_s, u"x"_s}}, QJsonObject{{u"a"_s, 1.0}, {u"b"_s, u"x"_s}},
                           both));
    QVERIFY(!samePrimaryKey(QJsonObject{{u"a"_s, 1}, {u"b"_s, u"x"_s}}, QJsonObject{{u"a"_s, 1}, {u"b"_s, u"y"_s}},
                            both));
    // With "b" missing from both objects they do not match, so a missing key column never makes
    // two rows equal.
    QVERIFY(!samePrimaryKey(QJsonObject{{u"a"_s, 1}}, QJsonObject{{u"a"_s, 1}}, both));   // key missing
}

void ClientParsing::sortRules()
{
    // tag identifies each row after sorting; w mixes timestamp texts, numbers and a null.
    const auto r = [](const QJsonValue &w, int tag) { return QJsonObject{{u"w"_s, w}, {u"tag"_s, tag}}; };
    QList<QJsonObject> rows{r(u"2026-03-01T08:00:00"_s, 1), r(10, 2), r(u"2026-03-02T08:00:00"_s, 3), r(2, 4),
                            r(QJsonValue(), 5)};
    // With false, the later timestamp text (tag 3) must come before the earlier one (tag 1), and
    // 10 (tag 2) before 2 (tag 4).
    sortRows(rows, u"w"_s, false);
    QList<int> tags;
    for (const QJsonObject &o : rows)
        tags << o[u"tag"].toInt();
    // Texts by characters, numbers as numbers; mixed and missing pairs are equal, so the
    // relative order of the two families is only constrained within each family.
    QVERIFY(tags.indexOf(3) < tags.indexOf(1));
    QVERIFY(tags.indexOf(2) < tags.indexOf(4));
    // With true, both pairs swap order.
    sortRows(rows, u"w"_s, true);
    tags.clear();
    for (const QJsonObject &o : rows)
        tags << o[u"tag"].toInt();
    QVERIFY(tags.indexOf(1) < tags.indexOf(3));
    QVERIFY(tags.indexOf(4) < tags.indexOf(2));
}

// The macro supplies main() with a core application and no GUI; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(ClientParsing)
#include "client_parsing.moc"
