// The REST requests the backend client builds, read without a server.
#include "backend/backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

using Recipe = std::function<void(QueryBuilder &)>;
// Registering the std::function type lets it be a QTest data column, so each row carries a recipe
// that is applied to a fresh builder.
Q_DECLARE_METATYPE(Recipe)

namespace {
// Options aimed at a local address, with an in-memory secret store and no session restore; the
// tests here only read the requests the builder produces.
BackendOptions offline()
{
    BackendOptions o;
    o.url = u"http://127.0.0.1:54321"_s;
    o.anonKey = u"anon.key.value"_s;
    o.secretStore = std::make_shared<MemoryStore>();
    o.restoreSession = false;
    return o;
}
// With scheme, authority and path removed, toEncoded leaves "?query" in its percent-encoded form,
// and mid(1) drops the "?"; a URL without a query gives an empty array, as the insert row expects.
QByteArray queryOf(const RestRequest &r)
{
    return r.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemovePath).mid(1);
}
} // namespace

// Each slot builds requests from a Backend made with offline() and compares method, encoded query,
// headers and body.
class ClientRestRequest final : public QObject
{
    Q_OBJECT
private slots:
    void readQueries_data();
    void readQueries();
    void writes_data();
    void writes();
    void pageRequests();
    void objectShapeAndProfiles();
    void builderIsAValue();
};

void ClientRestRequest::readQueries_data()
{
    QTest::addColumn<Recipe>("recipe");
    QTest::addColumn<QByteArray>("query");

    // A select with no columns becomes select=*, encoded as %2A.
    QTest::newRow("bare select") << Recipe([](QueryBuilder &) {}) << "select=%2A"_ba;
    // Blanks outside quotes are dropped, so "nama, role,  usaha:id_usaha" becomes
    // nama,role,usaha:id_usaha before "," and ":" are encoded.
    QTest::newRow("columns, aliases, blanks dropped")
        << Recipe([](QueryBuilder &q) { q.select(u"nama, role,  usaha:id_usaha"_s); })
        << "select=nama%2Crole%2Cusaha%3Aid_usaha"_ba;
    QTest::newRow("blank inside quotes kept")
        << Recipe([](QueryBuilder &q) { q.select(u"\"a b\", c"_s); }) << "select=%22a%20b%22%2Cc"_ba;
    QTest::newRow("comparisons")
        << Recipe([](QueryBuilder &q) {
               q.select(u"id"_s).eq(u"a"_s, 1).neq(u"b"_s, u"x"_s).gt(u"c"_s, 2.5).gte(u"d"_s, 3).lt(u"e"_s, 4).lte(
                   u"f"_s, 5);
           })
        << "select=id&a=eq.1&b=neq.x&c=gt.2.5&d=gte.3&e=lt.4&f=lte.5"_ba;
    // "+", "&", "=", ",", "(" and ")" in a value are percent-encoded, so they cannot split the
    // query or be read as list syntax; the eq. prefix stays plain.
    QTest::newRow("reserved characters in a value")
        << Recipe([](QueryBuilder &q) { q.select(u"id"_s).eq(u"nama"_s, u"a+b & c=d, (e)"_s); })
        << "select=id&nama=eq.a%2Bb%20%26%20c%3Dd%2C%20%28e%29"_ba;
    QTest::newRow("non-ASCII value")
        << Recipe([](QueryBuilder &q) { q.select(u"id"_s).eq(u"nama"_s, u"Soto Ayam ❤"_s); })
        << "select=id&nama=eq.Soto%20Ayam%20%E2%9D%A4"_ba;
    // true becomes "true", a date becomes yyyy-MM-dd, and a date-time keeps its milliseconds, with
    // ":" encoded and no zone added.
    QTest::newRow("bool, date and time values")
        << Recipe([](QueryBuilder &q) {
               q.select(u"id"_s)
                   .eq(u"aktif"_s, true)
                   .gte(u"tanggal"_s, QDate(2026, 3, 1))
                   .lte(u"waktu"_s, QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)));
           })
        << "select=id&aktif=eq.true&tanggal=gte.2026-03-01&waktu=lte.2026-03-01T23%3A59%3A59.000"_ba;
    // A null QVariant turns eq into is.null and neq into not.is.null.
    QTest::newRow("null value means is null")
        << Recipe([](QueryBuilder &q) { q.select(u"id"_s).eq(u"x"_s, QVariant()).neq(u"y"_s, QVariant()); })
        << "select=id&x=is.null&y=not.is.null"_ba;
    QTest::newRow("in-list quotes and escapes every member")
        << Recipe([](QueryBuilder &q) {
               q.select(u"id"_s).in(u"k"_s, {u"plain"_s, u"a,b"_s, u"q\"r"_s, u"back\\slash"_s, 7});
           })
        // ("plain","a,b","q\"r","back\\slash","7")
        << "select=id&k=in.%28%22plain%22%2C%22a%2Cb%22%2C%22q%5C%22r%22%2C%22back%5C%5Cslash%22%2C%227%22%29"_ba;
    QTest::newRow("empty in-list") << Recipe([](QueryBuilder &q) { q.select(u"id"_s).in(u"k"_s, {}); })
                                   << "select=id&k=in.%28%29"_ba;
    QTest::newRow("is null, not null")
        << Recipe([](QueryBuilder &q) { q.select(u"id"_s).isNull(u"a"_s).notNull(u"b"_s); })
        << "select=id&a=is.null&b=not.is.null"_ba;
    // The query lists a before b, not in the order written.
    QTest::newRow("match is one eq per column")
        << Recipe([](QueryBuilder &q) { q.select(u"id"_s).match({{u"b"_s, u"two words"_s}, {u"a"_s, 1}}); })
        << "select=id&a=eq.1&b=eq.two%20words"_ba;
    QTest::newRow("order without direction is descending, nulls last")
        << Recipe([](QueryBuilder &q) { q.select(u"id"_s).order(u"tanggal"_s); })
        << "select=id&order=tanggal.desc.nullslast"_ba;
    // The orders join into one order parameter with an encoded comma; the third argument asks for
    // nulls first, and with false (column c) nullslast remains.
    QTest::newRow("order with directions and nulls")
        << Recipe([](QueryBuilder &q) {
               q.select(u"id"_s).order(u"a"_s, true).order(u"b"_s, false, true).order(u"c"_s, true, false);
           })
        << "select=id&order=a.asc.nullslast%2Cb.desc.nullsfirst%2Cc.asc.nullslast"_ba;
    QTest::newRow("limit") << Recipe([](QueryBuilder &q) { q.select(u"id"_s).limit(20); })
                           << "select=id&limit=20"_ba;
}

// Every read is a GET to /rest/v1/ plus the table name, with no body.
void ClientRestRequest::readQueries()
{
    QFETCH(Recipe, recipe);
    QFETCH(QByteArray, query);
    Backend db(offline());
    QueryBuilder q = db.from(u"transaksi_harian"_s);
    recipe(q);
    const RestRequest r = q.request();
    QCOMPARE(r.method, "GET"_ba);
    QCOMPARE(r.url.toString(QUrl::RemoveQuery), u"http://127.0.0.1:54321/rest/v1/transaksi_harian"_s);
    QCOMPARE(queryOf(r), query);
    QVERIFY(r.body.isEmpty());
}

void ClientRestRequest::writes_data()
{
    QTest::addColumn<Recipe>("recipe");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("insert one row")
        << Recipe([](QueryBuilder &q) { q.insert(QJsonObject{{u"a"_s, 1}}); }) << "POST"_ba << ""_ba
        << "return=minimal"_ba << R"({"a":1})"_ba;
    // columns= lists the union of the rows' keys, each quoted; inside the body, the second row's
    // keys come out as a then b, in QJsonObject's sorted order.
    QTest::newRow("insert rows names the union of their keys")
        << Recipe([](QueryBuilder &q) {
               q.insert(QJsonArray{QJsonObject{{u"a"_s, 1}}, QJsonObject{{u"b"_s, 2}, {u"a"_s, 3}}});
           })
        << "POST"_ba << "columns=%22a%22%2C%22b%22"_ba << "return=minimal"_ba << R"([{"a":1},{"a":3,"b":2}])"_ba;
    // Adding select() switches Prefer from return=minimal to return=representation and adds
    // select=*.
    QTest::newRow("insert then select returns the rows")
        << Recipe([](QueryBuilder &q) { q.insert(QJsonObject{{u"a"_s, 1}}).select(); }) << "POST"_ba
        << "select=%2A"_ba << "return=representation"_ba << R"({"a":1})"_ba;
    // An upsert puts resolution=merge-duplicates before the return setting and lists the conflict
    // columns unquoted in on_conflict.
    QTest::newRow("upsert merges on the conflict columns")
        << Recipe([](QueryBuilder &q) {
               q.upsert(QJsonObject{{u"a"_s, 1}}, {u"id_usaha"_s, u"tanggal"_s, u"id_bahan"_s});
           })
        << "POST"_ba << "on_conflict=id_usaha%2Ctanggal%2Cid_bahan"_ba
        << "resolution=merge-duplicates, return=minimal"_ba << R"({"a":1})"_ba;
    // The third argument true switches to ignore-duplicates; an empty conflict list adds no
    // on_conflict item.
    QTest::newRow("upsert ignoring duplicates")
        << Recipe([](QueryBuilder &q) { q.upsert(QJsonArray{QJsonObject{{u"a"_s, 1}}}, {}, true).select(u"a"_s); })
        << "POST"_ba << "select=a&columns=%22a%22"_ba << "resolution=ignore-duplicates, return=representation"_ba
        << R"([{"a":1}])"_ba;
    QTest::newRow("update with filters")
        << Recipe([](QueryBuilder &q) { q.update(QJsonObject{{u"nama"_s, u"x"_s}}).eq(u"id"_s, 5); })
        << "PATCH"_ba << "id=eq.5"_ba << "return=minimal"_ba << R"({"nama":"x"})"_ba;
    // remove() sends no body, and numbers in an in-list are quoted like texts.
    QTest::newRow("delete with filters")
        << Recipe([](QueryBuilder &q) { q.remove().eq(u"id_usaha"_s, u"USH-A"_s).in(u"id"_s, {1, 2}); })
        << "DELETE"_ba << "id_usaha=eq.USH-A&id=in.%28%221%22%2C%222%22%29"_ba << "return=minimal"_ba << ""_ba;
}

// Every write sends a JSON Content-Type and Content-Profile "public" and leaves Accept-Profile
// unset, unlike reads, which carry Accept-Profile instead.
void ClientRestRequest::writes()
{
    QFETCH(Recipe, recipe);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, prefer);
    QFETCH(QByteArray, body);
    Backend db(offline());
    QueryBuilder q = db.from(u"bahan_pokok"_s);
    recipe(q);
    const RestRequest r = q.request();
    QCOMPARE(r.method, method);
    QCOMPARE(queryOf(r), query);
    QCOMPARE(r.header("Prefer"), prefer);
    QCOMPARE(r.body, body);
    QCOMPARE(r.header("Content-Type"), "application/json"_ba);
    QCOMPARE(r.header("Content-Profile"), "public"_ba);
    QVERIFY(r.header("Accept-Profile").isEmpty());
}

// The second argument of request() describes one page of a larger read; the tests fill its fields
// by position and check only their effect on the query.
void ClientRestRequest::pageRequests()
{
    Backend db(offline());
    QueryBuilder q = db.from(u"log_aktivitas"_s);
    q.select(u"id"_s).order(u"waktu"_s).limit(2500);
    // A later page by offset: rows already read are skipped, the limit shrinks, the key breaks ties.
    const RestRequest later = q.request(QueryBuilder::Shape::Array, {1000, std::nullopt, {u"id.asc"_s}, {}, {}, {}});
    // The limit shrinks by the rows already skipped: 2500 - 1000 = 1500, and the tie-break id.asc
    // is appended after the caller's order.
    QCOMPARE(queryOf(later), "select=id&order=waktu.desc.nullslast%2Cid.asc&limit=1500&offset=1000"_ba);
    // A later page by key: the range after the last row, widened columns, a page's own limit.
    const RestRequest keyed = q.request(QueryBuilder::Shape::Array,
                                        {0, 1000, {u"id.asc"_s}, {{u"waktu"_s, u"lte.2026-03-01"_s}}, u"id,waktu"_s, {}});
    // The page's select replaces id, its filter is placed before the order, and its limit of 1000
    // replaces 2500.
    QCOMPARE(queryOf(keyed),
             "select=id%2Cwaktu&waktu=lte.2026-03-01&order=waktu.desc.nullslast%2Cid.asc&limit=1000"_ba);
    QVERIFY(keyed.header("Prefer").isEmpty());
    // The far end of a read: the caller's filters under an order of the page's own, no limit of the caller's.
    const RestRequest farEnd = q.request(QueryBuilder::Shape::Array,
                                         {0, 1, {}, {{u"waktu"_s, u"not.is.null"_s}}, u"waktu"_s, QStringList{u"waktu.asc"_s}});
    // The page's own order replaces waktu.desc and the tie-break, and its limit of 1 is used
    // instead of the caller's.
    QCOMPARE(queryOf(farEnd), "select=waktu&waktu=not.is.null&order=waktu.asc&limit=1"_ba);
}

// The Object shape asks for a single object in Accept; a read sends Accept-Profile and neither
// Content-Type nor Prefer, and the default shape asks for plain JSON.
void ClientRestRequest::objectShapeAndProfiles()
{
    Backend db(offline());
    const RestRequest one = db.from(u"profiles"_s).select(u"nama"_s).eq(u"id"_s, u"u1"_s).request(
        QueryBuilder::Shape::Object);
    QCOMPARE(one.header("Accept"), "application/vnd.pgrst.object+json"_ba);
    QCOMPARE(one.header("Accept-Profile"), "public"_ba);
    QVERIFY(one.header("Content-Type").isEmpty());
    QVERIFY(one.header("Prefer").isEmpty());
    QCOMPARE(db.from(u"profiles"_s).request().header("Accept"), "application/json"_ba);
}

// Copying a QueryBuilder copies its state, so a filter added to the copy does not reach the
// original.
void ClientRestRequest::builderIsAValue()
{
    Backend db(offline());
    QueryBuilder base = db.from(u"usaha"_s);
    base.select(u"id_usaha"_s);
    QueryBuilder narrowed = base;
    narrowed.eq(u"id_usaha"_s, u"USH-A"_s);
    QCOMPARE(queryOf(base.request()), "select=id_usaha"_ba);
    QCOMPARE(queryOf(narrowed.request()), "select=id_usaha&id_usaha=eq.USH-A"_ba);
}

QTEST_GUILESS_MAIN(ClientRestRequest)
#include "client_rest_request.moc"
