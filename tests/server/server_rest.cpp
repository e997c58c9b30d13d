// The REST interface over HTTP against a server process of the test's own.
#include "pg.h"
#include "server_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using lorenta::PgConnection;

namespace {
// Two fixed user ids used as the token subject. The same literals appear in the seed rows of
// srvrest_notes, so user A owns notes a1 and a2 and user B owns b1; the two must stay in step.
const QString kUserA = u"0a0a0a0a-0000-4000-8000-00000000000a"_qs;
const QString kUserB = u"0b0b0b0b-0000-4000-8000-00000000000b"_qs;

// Takes the "id" field of each element of a JSON array, in order. A value that is not an array
// gives an empty list, and an element without an id gives 0, since QJsonValue::toInt falls back to
// 0.
QList<int> ids(const QJsonValue &v)
{
    QList<int> out;
    for (const QJsonValue &row : v.toArray())
        out << row.toObject().value(u"id").toInt();
    return out;
}
} // namespace

// Runs one server process with a five-row cap against a private database, plus a direct connection
// used to seed tables and to check their state behind the HTTP answers. QTest runs the private
// slots in declaration order against the same tables. Slots that add rows to srvrest_items first
// clear their own id range (100, 300 or 400 and up). The checks that the table still holds five
// rows run before any such rows are added.
class ServerRestTest final : public QObject
{
    Q_OBJECT

    ServerProcess _server;
    // Kept after setup so aLockedRowDoesNotHoldUpOthers can open a second connection that holds a
    // transaction of its own.
    QByteArray _conninfo;
    // Goes to the database directly rather than through the server, so table contents can be
    // checked independently of what the REST answers claim.
    std::unique_ptr<PgConnection> _db;

    // The path and query are appended as given. Test data therefore writes characters that need it
    // already percent-encoded, such as %22 for a double quote and %7B/%7D for braces.
    QString url(const QString &pathAndQuery) const { return _server.url + u"/rest/v1/"_qs + pathAndQuery; }

    // Appends the apikey header and a bearer token after any headers the caller passed. With no
    // token, the anon key itself is sent as the bearer, so the request runs as anon; whoami
    // confirms this with "nobody/anon".
    ServerHttpReply call(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
                         ServerHeaders headers = {}, const QByteArray &token = {})
    {
        headers.append({"apikey", _server.anonKey});
        headers.append({"Authorization", "Bearer " + (token.isEmpty() ? _server.anonKey : token)});
        return serverHttp(method, url(pathAndQuery), body, headers);
    }

    // The token's sub becomes what auth.uid() returns on the server side, as srvrest_whoami and
    // the notes policies show. Its role and aud make the request run as the authenticated role.
    static QByteArray userToken(const QString &id)
    {
        return ServerProcess::token(QJsonObject{{u"sub"_qs, id}, {u"role"_qs, u"authenticated"_qs},
                                                {u"aud"_qs, u"authenticated"_qs}});
    }

    // Returns the first column of the first row as raw text bytes. This is why counts are compared
    // with QByteArray("5") rather than with numbers.
    QByteArray scalar(const QByteArray &sql) { return _db->exec(sql).value(0, 0); }

    // An empty range or prefer adds no header, so data rows can pass empty values to mean "not
    // sent".
    static ServerHeaders pageHeaders(const QByteArray &range, const QByteArray &prefer)
    {
        ServerHeaders h;
        if (!range.isEmpty())
            h.append({"Range", range});
        if (!prefer.isEmpty())
            h.append({"Prefer", prefer});
        return h;
    }

private slots:
    // Skips unless the environment provides both the server binary and a test database. It builds
    // all fixtures before the server is started.
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_SERVER_BIN and LORENTA_TEST_PG (scripts/test.sh)");
        _conninfo = serverPrivateDatabase(u"srvtest_rest"_qs);
        _db = std::make_unique<PgConnection>(_conninfo);
        // The drops with cascade let a rerun start from clean tables. In srvrest_items, row 2 has
        // a null qty and row 1 a null note, so null handling in filters and ordering is visible.
        // Notes such as 'a,b', 'q"r' and 'p.q' exercise quoting in lists. srvrest_many holds ids 1
        // to 12 for paging. srvrest_notes only has policies for the authenticated role, so anon
        // sees none of its rows. srvrest_calls counts how often srvrest_counted runs.
        _db->execScript(
            "drop table if exists srvrest_items, srvrest_notes, srvrest_many, srvrest_docs, srvrest_calls cascade; "
            "create table srvrest_items (id int primary key, name text unique, qty int, note text, "
            "price numeric(10,2) default 1.50, tags text[]); "
            "insert into srvrest_items values "
            "(1, 'apple', 3, null, 2.00, '{red}'), (2, 'banana', null, 'x', 1.00, null), "
            "(3, 'cherry', 10, 'a,b', 5.00, null), (4, 'Date', 1, 'q\"r', 3.25, null), "
            "(5, 'elder', 7, 'p.q', 9.99, null); "
            "create table srvrest_many (id int primary key); "
            "insert into srvrest_many select generate_series(1, 12); "
            "create table srvrest_notes (id serial primary key, owner uuid not null default auth.uid(), body text); "
            "alter table srvrest_notes enable row level security; "
            "create policy own_select on srvrest_notes for select to authenticated using (owner = auth.uid()); "
            "create policy own_insert on srvrest_notes for insert to authenticated with check (owner = auth.uid()); "
            "grant select, insert, update, delete on srvrest_items, srvrest_many, srvrest_notes to anon, authenticated; "
            "grant usage on sequence srvrest_notes_id_seq to authenticated; "
            "insert into srvrest_notes (owner, body) values "
            "('0a0a0a0a-0000-4000-8000-00000000000a', 'a1'), ('0a0a0a0a-0000-4000-8000-00000000000a', 'a2'), "
            "('0b0b0b0b-0000-4000-8000-00000000000b', 'b1'); "
            "create or replace function srvrest_add(a int, b int default 1) returns int language sql immutable "
            "as $$ select a + b $$; "
            "create or replace function srvrest_over(min_qty int) returns setof srvrest_items language sql stable "
            "as $$ select * from srvrest_items where qty > min_qty and id < 100 order by id $$; "
            "create or replace function srvrest_touch(names text[], extra jsonb) returns void language sql "
            "as $$ update srvrest_items set note = extra ->> 'note' where name = any(names) $$; "
            "create or replace function srvrest_whoami() returns text language sql stable "
            "as $$ select coalesce(auth.uid()::text, 'nobody') || '/' || current_user $$; "
            "create or replace function srvrest_fail() returns int language plpgsql "
            "as $$ begin raise exception 'nope' using hint = 'try later'; end $$; "
            "create or replace function srvrest_series(upto int) returns table (n int, label text) language sql stable "
            "as $$ select g, 'n' || g from generate_series(1, upto) g $$; "
            "create or replace function srvrest_words() returns setof text language sql immutable "
            "as $$ select unnest(array['pear', 'fig', 'plum', 'kiwi']) $$; "
            "create table srvrest_calls (n int not null); insert into srvrest_calls values (0); "
            "grant select, update on srvrest_calls to anon; "
            "create or replace function srvrest_counted(upto int) returns setof int language sql volatile "
            "as $$ update srvrest_calls set n = n + 1; select generate_series(1, upto) $$; "
            "create or replace function srvrest_trig() returns trigger language plpgsql "
            "as $$ begin return new; end $$; "
            "create table srvrest_docs (id int primary key, j jsonb, tags text[]); "
            "insert into srvrest_docs values (1, '{\"a\":{\"x\":1},\"b\":\"one\",\"n\":5}', '{red,blue}'), "
            "(2, '{\"a\":[1,2],\"b\":\"two\",\"n\":20}', '{green}'), (3, null, null); "
            "grant select on srvrest_docs to anon; "
            "drop table if exists srvrest_shape; "
            "create table srvrest_shape (id int primary key, v int); insert into srvrest_shape values (1, 7); "
            "grant select on srvrest_shape to anon; ");
        // Caps every read at five rows. This is why an unbounded read of srvrest_many's twelve
        // rows returns only ids 1 to 5.
        const QString error = _server.start({u"--max-rows"_qs, u"5"_qs}, _conninfo);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Each query is appended to "select=id&order=id&", and the ids of the matching rows are
    // listed. The seed qty values are 3, null, 10, 1, 7 for ids 1 to 5, and the prices are 2.00,
    // 1.00, 5.00, 3.25, 9.99.
    void filters_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("eq") << u"qty=eq.3"_qs << QList<int>{1};
        // With qty=neq.3, ids 3, 4 and 5 (qty 10, 1, 7) match. Id 2 drops out because comparing a
        // null with 3 is not true in SQL.
        QTest::newRow("neq skips nulls") << u"qty=neq.3"_qs << QList<int>{3, 4, 5};
        // The two filters on qty are combined with AND: qty > 1 and qty <= 7 keeps id 1 (3) and id
        // 5 (7). Id 4's qty of 1 fails the strict gt.
        QTest::newRow("gt gte lt lte") << u"qty=gt.1&qty=lte.7"_qs << QList<int>{1, 5};
        // Everything after the first dot is the value, so "3.25" stays one number. Prices 5.00,
        // 3.25 and 9.99 give ids 3, 4 and 5.
        QTest::newRow("numeric coerced") << u"price=gte.3.25"_qs << QList<int>{3, 4, 5};
        // A star stands for the SQL wildcard, and only "banana" contains "an".
        QTest::newRow("like with stars") << u"name=like.*an*"_qs << QList<int>{2};
        // The pattern ignores case, so "Date" matches d*. Only id 4 starts with a d.
        QTest::newRow("ilike") << u"name=ilike.d*"_qs << QList<int>{4};
        QTest::newRow("in") << u"id=in.(1,3,9)"_qs << QList<int>{1, 3};
        // A double-quoted item keeps its comma: the list is "a,b" and x, matching the notes of ids
        // 3 and 2.
        QTest::newRow("in quoted comma") << u"note=in.(%22a,b%22,x)"_qs << QList<int>{2, 3};
        // An unquoted item may hold a quote mark or a dot: q"r is id 4's note and p.q is id 5's.
        QTest::newRow("in bare quote and dot") << u"note=in.(q%22r,p.q)"_qs << QList<int>{4, 5};
        // An empty list matches no row; the case still has to answer 200.
        QTest::newRow("in empty") << u"id=in.()"_qs << QList<int>{};
        QTest::newRow("is null") << u"qty=is.null"_qs << QList<int>{2};
        // Every row except id 1 has a note, so the negation keeps ids 2 to 5.
        QTest::newRow("not is null") << u"note=not.is.null"_qs << QList<int>{2, 3, 4, 5};
        // is.not_null keeps ids 1, 3, 4 and 5. id=lt.3 then leaves only id 1.
        QTest::newRow("is not_null") << u"qty=is.not_null&id=lt.3"_qs << QList<int>{1};
        QTest::newRow("not in") << u"id=not.in.(1,2)"_qs << QList<int>{3, 4, 5};
        // qty is null only for id 2, and name is cherry only for id 3.
        QTest::newRow("or") << u"or=(qty.is.null,name.eq.cherry)"_qs << QList<int>{2, 3};
        // The nested and() needs 5 < qty < 9, which only id 5 (7) satisfies. Cherry's 10 fails,
        // and id 1 joins through id.eq.1.
        QTest::newRow("or with and") << u"or=(id.eq.1,and(qty.gt.5,qty.lt.9))"_qs << QList<int>{1, 5};
        QTest::newRow("not.or") << u"not.or=(id.eq.1,id.eq.2)"_qs << QList<int>{3, 4, 5};
        // Inside or=(...), the quoted "a,b" keeps its comma, so it stays one value matching id 3.
        QTest::newRow("or quoted value") << u"or=(note.eq.%22a,b%22,id.eq.5)"_qs << QList<int>{3, 5};
        // The plus sign is read as a space, so the value is the two-word name "two words". No row
        // has that name; the case checks that the answer is still 200.
        QTest::newRow("plus is space") << u"name=eq.two+words"_qs << QList<int>{};
        // The encoded braces make the array literal {red}, and cs keeps rows whose tags contain
        // it, which is only apple.
        QTest::newRow("array contains") << u"tags=cs.%7Bred%7D"_qs << QList<int>{1};
        // Quote, semicolon and comment marks stay part of a compared value. No name matches, and
        // filters() checks afterwards that the table still has its five rows.
        QTest::newRow("sql text stays a value") << u"name=eq.x'%3B+drop+table+srvrest_items%3B--"_qs << QList<int>{};
    }

    // The count after each case shows that no filter string changed srvrest_items.
    void filters()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        const auto r = call("GET", u"srvrest_items?select=id&order=id&"_qs + query);
        QVERIFY2(r.status == 200, r.body.constData());
        QCOMPARE(ids(r.json()), expected);
        QCOMPARE(scalar("select count(*) from srvrest_items"), QByteArray("5"));
    }

    // Same data as for filters: qty is 3, null, 10, 1, 7 for ids 1 to 5. Ascending gives 1, 3, 7,
    // 10, then the null, so ids 4, 1, 5, 3, 2. Descending puts the null first.
    void ordersAndSelects_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("bare column ascending, nulls last") << u"order=qty"_qs << QList<int>{4, 1, 5, 3, 2};
        QTest::newRow("desc puts nulls first") << u"order=qty.desc"_qs << QList<int>{2, 3, 5, 1, 4};
        QTest::newRow("desc nullslast") << u"order=qty.desc.nullslast"_qs << QList<int>{3, 5, 1, 4, 2};
        QTest::newRow("asc nullsfirst") << u"order=qty.asc.nullsfirst"_qs << QList<int>{2, 4, 1, 5, 3};
        // The null note (id 1) comes first. Then 'a,b' (3), 'p.q' (5), 'q"r' (4) and 'x' (2)
        // follow in text order. The notes are all different, so id.desc never breaks a tie.
        QTest::newRow("two keys") << u"order=note.asc.nullsfirst,id.desc"_qs << QList<int>{1, 3, 5, 4, 2};
    }

    void ordersAndSelects()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        const auto r = call("GET", u"srvrest_items?select=id&"_qs + query);
        QCOMPARE(r.status, 200);
        QCOMPARE(ids(r.json()), expected);
    }

    // QJsonObject::keys() returns keys sorted. The comparison therefore checks which keys are
    // present, and "id", "label", "price" happen to be in order already. The alias label renames
    // name. The ::text cast returns price as the string "2.00" with its scale kept, rather than as
    // a number.
    void selectShapesRows()
    {
        const auto r = call("GET", u"srvrest_items?select=id,label:name,price::text&id=eq.1"_qs);
        QCOMPARE(r.status, 200);
        QVERIFY(r.header("content-type").startsWith("application/json"));
        const QJsonObject row = r.json().toArray().at(0).toObject();
        QCOMPARE(row.keys(), (QStringList{u"id"_qs, u"label"_qs, u"price"_qs}));
        QCOMPARE(row.value(u"label").toString(), u"apple"_qs);
        QCOMPARE(row.value(u"price").toString(), u"2.00"_qs);

        // Without select, all six columns of srvrest_items come back.
        const auto all = call("GET", u"srvrest_items?id=eq.2"_qs);
        QCOMPARE(all.json().toArray().at(0).toObject().keys().size(), 6);
    }

    // Paging over srvrest_many's ids 1 to 12 with the five-row cap. In these rows, 206 appears
    // only with count=exact on a partial result, and "*" stands in the total when no count is
    // asked for. Example: limit 50 from offset 9 is cut to five, but only 10, 11 and 12 remain, so
    // the range is 9-11. A Range of 2-3 is zero-based and gives ids 3 and 4.
    void pagesAndCounts_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<QByteArray>("prefer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::newRow("capped at max rows") << QString() << QByteArray() << QByteArray() << 200
                                            << QList<int>{1, 2, 3, 4, 5} << QByteArray("0-4/*");
        QTest::newRow("cap with count") << QString() << QByteArray() << QByteArray("count=exact") << 206
                                        << QList<int>{1, 2, 3, 4, 5} << QByteArray("0-4/12");
        QTest::newRow("limit offset") << u"limit=2&offset=10"_qs << QByteArray() << QByteArray("count=exact") << 206
                                      << QList<int>{11, 12} << QByteArray("10-11/12");
        QTest::newRow("limit above cap") << u"limit=50&offset=9"_qs << QByteArray() << QByteArray() << 200
                                         << QList<int>{10, 11, 12} << QByteArray("9-11/*");
        QTest::newRow("range header") << QString() << QByteArray("2-3") << QByteArray() << 200 << QList<int>{3, 4}
                                      << QByteArray("2-3/*");
        QTest::newRow("open range") << QString() << QByteArray("10-") << QByteArray() << 200 << QList<int>{11, 12}
                                    << QByteArray("10-11/*");
        QTest::newRow("empty page") << u"id=gt.100"_qs << QByteArray() << QByteArray("count=exact") << 200
                                    << QList<int>{} << QByteArray("*/0");
        // An offset beyond the twelve rows with count=exact is refused with 416 and no rows, so no
        // content range is expected.
        QTest::newRow("offset past the end") << u"offset=20"_qs << QByteArray() << QByteArray("count=exact") << 416
                                             << QList<int>{} << QByteArray();
    }

    // A 416 answer has an error object instead of rows, so only its code is checked.
    void pagesAndCounts()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, range);
        QFETCH(QByteArray, prefer);
        QFETCH(int, status);
        QFETCH(QList<int>, expected);
        QFETCH(QByteArray, contentRange);
        const auto r = call("GET", u"srvrest_many?order=id&"_qs + query, {}, pageHeaders(range, prefer));
        QCOMPARE(r.status, status);
        if (status == 416) {
            QCOMPARE(r.json().toObject().value(u"code").toString(), u"PGRST103"_qs);
            return;
        }
        QCOMPARE(ids(r.json()), expected);
        QCOMPARE(r.header("content-range"), contentRange);
    }

    // HEAD returns the headers of the equivalent GET, including the counted range 0-1/2 for ids 1
    // and 2, but no body.
    void headAnswersWithoutBody()
    {
        const auto r = call("HEAD", u"srvrest_many?id=lt.3"_qs, {}, {{"Prefer", "count=exact"}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.isEmpty());
        QCOMPARE(r.header("content-range"), QByteArray("0-1/2"));
    }

    // The single-object Accept type returns a bare object. It is refused with 406 and PGRST116
    // when the result has zero or two and more rows.
    void singleObject()
    {
        const ServerHeaders single{{"Accept", "application/vnd.pgrst.object+json"}};
        const auto one = call("GET", u"srvrest_items?id=eq.3&select=id,name"_qs, {}, single);
        QCOMPARE(one.status, 200);
        QVERIFY(one.header("content-type").startsWith("application/vnd.pgrst.object+json"));
        QCOMPARE(one.json().toObject().value(u"name").toString(), u"cherry"_qs);
        // The same query asked for as rows again: an array, not the object asked for before.
        const auto rows = call("GET", u"srvrest_items?id=eq.3&select=id,name"_qs);
        QCOMPARE(rows.json(), QJsonValue(QJsonArray{QJsonObject{{u"id"_qs, 3}, {u"name"_qs, u"cherry"_qs}}}));

        for (const QString &q : {u"id=gt.100"_qs, u"id=lt.3"_qs}) {
            const auto r = call("GET", u"srvrest_items?"_qs + q, {}, single);
            QCOMPARE(r.status, 406);
            const QJsonObject e = r.json().toObject();
            QCOMPARE(e.value(u"code").toString(), u"PGRST116"_qs);
            QVERIFY(e.value(u"details").toString().startsWith(u"The result contains "_qs));
        }

        // A write under single-object that touches two rows is rolled back.
        const auto patch = call("PATCH", u"srvrest_items?id=in.(1,2)"_qs, R"({"note":"changed"})", single);
        QCOMPARE(patch.status, 406);
        QCOMPARE(scalar("select count(*) from srvrest_items where note = 'changed'"), QByteArray("0"));
        // All five rows match the delete. The count of five afterwards shows the whole delete was
        // undone.
        const auto del = call("DELETE", u"srvrest_items?id=gt.0"_qs, {}, single);
        QCOMPARE(del.status, 406);
        QCOMPARE(scalar("select count(*) from srvrest_items"), QByteArray("5"));
    }

    // The delete from id 100 upward lets the slot rerun on the same database.
    void inserts()
    {
        _db->exec("delete from srvrest_items where id >= 100");
        const ServerHeaders rep{{"Prefer", "return=representation"}};
        const auto one = call("POST", u"srvrest_items?select=id,price"_qs, R"({"id":100,"name":"fig"})", rep);
        QCOMPARE(one.status, 201);
        // The body leaves price out, so the column default of 1.50 applies.
        QCOMPARE(one.json().toArray().at(0).toObject().value(u"price").toDouble(), 1.5);   // default applied

        // Without return=representation, a created row is answered with 201 and an empty body.
        const auto minimal = call("POST", u"srvrest_items"_qs, R"({"id":101,"name":"grape"})");
        QCOMPARE(minimal.status, 201);
        QVERIFY(minimal.body.isEmpty());

        // Bulk with columns: a missing key is NULL, or the default with missing=default.
        const auto bulkNull = call("POST", u"srvrest_items?columns=%22id%22,%22name%22,%22price%22&select=id,price"_qs,
                                   R"([{"id":102,"name":"h1"},{"id":103,"name":"h2","price":4}])", rep);
        QCOMPARE(bulkNull.status, 201);
        QVERIFY(bulkNull.json().toArray().at(0).toObject().value(u"price").isNull());
        // missing=default turns the missing price of id 104 into the 1.50 default, while id 105's
        // explicit 4 stays. The applied preference is echoed in the Preference-Applied header.
        const auto bulkDefault = call("POST", u"srvrest_items?columns=%22id%22,%22name%22,%22price%22&select=id,price"_qs,
                                      R"([{"id":104,"name":"i1"},{"id":105,"name":"i2","price":4}])",
                                      {{"Prefer", "missing=default, return=representation"}});
        QCOMPARE(bulkDefault.status, 201);
        QCOMPARE(bulkDefault.json().toArray().at(0).toObject().value(u"price").toDouble(), 1.5);
        QCOMPARE(bulkDefault.json().toArray().at(1).toObject().value(u"price").toDouble(), 4.0);
        QVERIFY(bulkDefault.header("preference-applied").contains("missing=default"));
        // Ids 100 to 105 are all stored: six rows.
        QCOMPARE(scalar("select count(*) from srvrest_items where id >= 100"), QByteArray("6"));
    }

    // The five-character codes are PostgreSQL SQLSTATEs passed through: unique violation, invalid
    // text representation, undefined column, and a raised exception. PGRST codes come from the
    // server itself. The insert ids 200 to 202 are reused by writeErrors to check that nothing
    // stayed.
    void writeErrors_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("duplicate key") << QByteArray("POST") << u"srvrest_items"_qs << QByteArray(R"({"id":1,"name":"z"})")
                                       << 409 << u"23505"_qs;
        QTest::newRow("invalid json") << QByteArray("POST") << u"srvrest_items"_qs << QByteArray("{\"id\":") << 400
                                      << u"PGRST102"_qs;
        QTest::newRow("empty body") << QByteArray("POST") << u"srvrest_items"_qs << QByteArray() << 400 << u"PGRST102"_qs;
        // Without columns, a bulk insert needs the same keys in every object. Here the second
        // object adds name, so the body is refused.
        QTest::newRow("keys differ") << QByteArray("POST") << u"srvrest_items"_qs
                                     << QByteArray(R"([{"id":200},{"id":201,"name":"x"}])") << 400 << u"PGRST102"_qs;
        QTest::newRow("unknown column") << QByteArray("POST") << u"srvrest_items"_qs << QByteArray(R"({"id":202,"nope":1})")
                                        << 400 << u"PGRST204"_qs;
        QTest::newRow("bad value type") << QByteArray("POST") << u"srvrest_items"_qs
                                        << QByteArray(R"({"id":"abc"})") << 400 << u"22P02"_qs;
        QTest::newRow("patch array") << QByteArray("PATCH") << u"srvrest_items?id=eq.1"_qs << QByteArray("[{}]") << 400
                                     << u"PGRST102"_qs;
        QTest::newRow("patch unknown column") << QByteArray("PATCH") << u"srvrest_items?id=eq.1"_qs
                                              << QByteArray(R"({"nope":1})") << 400 << u"PGRST204"_qs;
        QTest::newRow("unknown table") << QByteArray("GET") << u"srvrest_nothing"_qs << QByteArray() << 404
                                       << u"PGRST205"_qs;
        QTest::newRow("unknown filter column") << QByteArray("GET") << u"srvrest_items?nope=eq.1"_qs << QByteArray()
                                               << 400 << u"42703"_qs;
        QTest::newRow("unknown select column") << QByteArray("GET") << u"srvrest_items?select=id,nope"_qs << QByteArray()
                                               << 400 << u"42703"_qs;
        QTest::newRow("bad filter") << QByteArray("GET") << u"srvrest_items?id=equals.1"_qs << QByteArray() << 400
                                    << u"PGRST100"_qs;
        QTest::newRow("bad order") << QByteArray("GET") << u"srvrest_items?order=id.asc.nullslasttt"_qs << QByteArray()
                                   << 400 << u"PGRST100"_qs;
        QTest::newRow("bad cast value") << QByteArray("GET") << u"srvrest_items?id=eq.one"_qs << QByteArray() << 400
                                        << u"22P02"_qs;
        QTest::newRow("raise") << QByteArray("POST") << u"rpc/srvrest_fail"_qs << QByteArray("{}") << 400 << u"P0001"_qs;
    }

    // Each error body must carry a code and a non-empty message, and must also have details and
    // hint keys, even if they are null. The last check shows that no failed insert left a row
    // behind.
    void writeErrors()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        const auto r = call(method, path, body);
        QVERIFY2(r.status == status, r.body.constData());
        const QJsonObject e = r.json().toObject();
        QCOMPARE(e.value(u"code").toString(), code);
        QVERIFY(!e.value(u"message").toString().isEmpty());
        QVERIFY(e.contains(u"details") && e.contains(u"hint"));
        QCOMPARE(scalar("select count(*) from srvrest_items where id between 200 and 202"), QByteArray("0"));
    }

    // Clears ids 300 and up so the first merge really inserts. An insert answers 201; a merge of
    // an existing id answers 200 with the new values.
    void upserts()
    {
        _db->exec("delete from srvrest_items where id >= 300");
        const ServerHeaders merge{{"Prefer", "resolution=merge-duplicates, return=representation"}};
        const auto inserted = call("POST", u"srvrest_items?select=id,qty"_qs, R"({"id":300,"name":"u1","qty":1})", merge);
        QCOMPARE(inserted.status, 201);
        const auto updated = call("POST", u"srvrest_items?select=id,qty"_qs, R"({"id":300,"name":"u1","qty":2})", merge);
        QCOMPARE(updated.status, 200);
        QCOMPARE(updated.json().toArray().at(0).toObject().value(u"qty").toInt(), 2);
        // Conflict on another unique column.
        const auto byName = call("POST", u"srvrest_items?on_conflict=name&columns=%22id%22,%22name%22,%22qty%22"_qs,
                                 R"([{"id":301,"name":"u1","qty":5},{"id":302,"name":"u2","qty":6}])",
                                 {{"Prefer", "resolution=merge-duplicates"}});
        QCOMPARE(byName.status, 201);
        QCOMPARE(scalar("select string_agg(id || ':' || qty, ',' order by id) from srvrest_items where id >= 300"),
                 QByteArray("301:5,302:6"));
        // Id 302 exists, so ignore-duplicates skips it. The representation is an empty array and
        // qty stays 6.
        const auto ignored = call("POST", u"srvrest_items"_qs, R"({"id":302,"name":"u2","qty":99})",
                                  {{"Prefer", "resolution=ignore-duplicates, return=representation"}});
        QCOMPARE(ignored.status, 201);
        QCOMPARE(ignored.json().toArray().size(), 0);
        QCOMPARE(scalar("select qty from srvrest_items where id = 302"), QByteArray("6"));
    }

    void patchesAndDeletes()
    {
        // Rows 400 and 401 have qty 1 and row 402 has qty 2, so only the first two match the patch
        // below.
        _db->execScript("delete from srvrest_items where id >= 400;"
                  "insert into srvrest_items (id, name, qty) values (400, 'p1', 1), (401, 'p2', 1), (402, 'p3', 2)");
        const auto patched = call("PATCH", u"srvrest_items?qty=eq.1&id=gte.400&select=id,note"_qs,
                                  R"({"note":"n","qty":5})", {{"Prefer", "return=representation"}});
        QCOMPARE(patched.status, 200);
        QCOMPARE(ids(patched.json()).size(), 2);
        // A patched representation also carries a content range, 0-1 for the two rows.
        QCOMPARE(patched.header("content-range"), QByteArray("0-1/*"));
        const auto minimal = call("PATCH", u"srvrest_items?id=eq.402"_qs, R"({"note":"m"})");
        QCOMPARE(minimal.status, 204);
        // Rows 400 and 401 became note n with qty 5. Row 402 kept qty 2 and only got note m,
        // giving "n5,n5,m2".
        QCOMPARE(scalar("select string_agg(note || qty, ',' order by id) from srvrest_items where id >= 400"),
                 QByteArray("n5,n5,m2"));
        // An empty object is accepted as a patch and answers 204 like any minimal update.
        const auto nothing = call("PATCH", u"srvrest_items?id=eq.402"_qs, "{}");
        QCOMPARE(nothing.status, 204);

        const auto deleted = call("DELETE", u"srvrest_items?id=in.(400,401)"_qs, {}, {{"Prefer", "return=representation"}});
        QCOMPARE(deleted.status, 200);
        QCOMPARE(ids(deleted.json()), (QList<int>{400, 401}));
        const auto quiet = call("DELETE", u"srvrest_items?id=eq.402"_qs);
        QCOMPARE(quiet.status, 204);
        QCOMPARE(scalar("select count(*) from srvrest_items where id >= 400"), QByteArray("0"));
    }

    // srvrest_add returns a + b, so 40 + 2 gives 42. With b missing, its default of 1 gives 2. A
    // GET passes arguments in the query, so a=5 gives 6.
    void functions()
    {
        const auto scalarCall = call("POST", u"rpc/srvrest_add"_qs, R"({"a":40,"b":2})");
        QCOMPARE(scalarCall.status, 200);
        QCOMPARE(scalarCall.body.trimmed(), QByteArray("42"));
        QCOMPARE(call("POST", u"rpc/srvrest_add"_qs, R"({"a":1})").body.trimmed(), QByteArray("2"));   // default arg
        QCOMPARE(call("GET", u"rpc/srvrest_add?a=5"_qs).body.trimmed(), QByteArray("6"));

        // srvrest_over keeps qty above 5, which is cherry (10, id 3) and elder (7, id 5).
        const auto set = call("POST", u"rpc/srvrest_over"_qs, R"({"min_qty":5})");
        QCOMPARE(set.status, 200);
        QCOMPARE(ids(set.json()), (QList<int>{3, 5}));

        // A void function answers 204. Its effect shows in the table: notes of apple and banana
        // become "t".
        const auto voidCall = call("POST", u"rpc/srvrest_touch"_qs, R"({"names":["apple","banana"],"extra":{"note":"t"}})");
        QCOMPARE(voidCall.status, 204);
        QCOMPARE(scalar("select string_agg(note, ',' order by id) from srvrest_items where id in (1, 2)"), QByteArray("t,t"));
        // Puts back the seed notes of rows 1 and 2 (null and 'x'), which later slots read.
        _db->execScript("update srvrest_items set note = null where id = 1; update srvrest_items set note = 'x' where id = 2");

        // No srvrest_add takes an argument named x, so the call is answered like an unknown
        // function: 404 and PGRST202.
        const auto missing = call("POST", u"rpc/srvrest_add"_qs, R"({"x":1})");
        QCOMPARE(missing.status, 404);
        QCOMPARE(missing.json().toObject().value(u"code").toString(), u"PGRST202"_qs);
        QCOMPARE(call("POST", u"rpc/srvrest_nothing"_qs, "{}").status, 404);
        // Arguments must be a JSON object; a JSON array body is refused with 400.
        QCOMPARE(call("POST", u"rpc/srvrest_add"_qs, "[1]").status, 400);

        // The function sees the caller's identity.
        QCOMPARE(call("POST", u"rpc/srvrest_whoami"_qs, "{}").json().toString(), u"nobody/anon"_qs);
        QCOMPARE(call("POST", u"rpc/srvrest_whoami"_qs, "{}", {}, userToken(kUserA)).json().toString(),
                 kUserA + u"/authenticated"_qs);
    }

    // A function returning rows is read as a table is: select, filters, order, limit and offset,
    // Range, counts and the max-rows cap apply to its rows, called by POST or by GET.
    void functionRowsReadAsTables_data()
    {
        // Function calls go under rpc/, and a function's rows are filtered and paged exactly as
        // table rows are. srvrest_series(upto) yields n from 1 to upto with label "n" followed by
        // n. An empty value in a data row means no body or no header.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<QByteArray>("prefer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QByteArray>("contentRange");
        const QByteArray none;
        QTest::newRow("filter, order, limit") << QByteArray("POST") << u"srvrest_series?n=gt.2&order=n.desc&limit=1"_qs
                                              << QByteArray(R"({"upto":6})") << none << none << 200
                                              << QByteArray(R"([{"n":6,"label":"n6"}])") << QByteArray("0-0/*");
        // On GET, upto is taken as the function's argument while n=lte.3 filters its result.
        QTest::newRow("GET arguments beside filters") << QByteArray("GET") << u"srvrest_series?upto=6&n=lte.3&select=n"_qs
                                                      << none << none << none << 200
                                                      << QByteArray(R"([{"n":1},{"n":2},{"n":3}])") << QByteArray("0-2/*");
        QTest::newRow("or and alias") << QByteArray("POST") << u"srvrest_series?select=k:n&or=(n.eq.2,n.eq.4)"_qs
                                      << QByteArray(R"({"upto":6})") << none << none << 200
                                      << QByteArray(R"([{"k":2},{"k":4}])") << QByteArray("0-1/*");
        QTest::newRow("capped at max rows") << QByteArray("POST") << u"srvrest_series?select=n"_qs
                                            << QByteArray(R"({"upto":12})") << none << none << 200
                                            << QByteArray(R"([{"n":1},{"n":2},{"n":3},{"n":4},{"n":5}])")
                                            << QByteArray("0-4/*");
        QTest::newRow("cap with count") << QByteArray("POST") << u"srvrest_series?select=n"_qs
                                        << QByteArray(R"({"upto":12})") << none << QByteArray("count=exact") << 206
                                        << QByteArray(R"([{"n":1},{"n":2},{"n":3},{"n":4},{"n":5}])")
                                        << QByteArray("0-4/12");
        QTest::newRow("offset and count") << QByteArray("POST") << u"srvrest_series?select=n&offset=10"_qs
                                          << QByteArray(R"({"upto":12})") << none << QByteArray("count=exact") << 206
                                          << QByteArray(R"([{"n":11},{"n":12}])") << QByteArray("10-11/12");
        QTest::newRow("range header") << QByteArray("POST") << u"srvrest_series?select=n"_qs << QByteArray(R"({"upto":12})")
                                      << QByteArray("2-3") << none << 200 << QByteArray(R"([{"n":3},{"n":4}])")
                                      << QByteArray("2-3/*");
        QTest::newRow("offset past the end") << QByteArray("POST") << u"srvrest_series?offset=20"_qs
                                             << QByteArray(R"({"upto":12})") << none << QByteArray("count=exact") << 416
                                             << none << none;
        // A set of bare text values is exposed as one column named after the function. like.p*
        // keeps pear and plum, and the descending order gives plum first.
        QTest::newRow("bare values") << QByteArray("GET") << u"srvrest_words?srvrest_words=like.p*&order=srvrest_words.desc"_qs
                                     << none << none << none << 200 << QByteArray(R"(["plum","pear"])") << QByteArray("0-1/*");
        QTest::newRow("unknown column") << QByteArray("POST") << u"srvrest_series?nope=eq.1"_qs << QByteArray(R"({"upto":3})")
                                        << none << none << 400 << none << none;
    }

    // Only two error cases exist in the data, so 416 maps to PGRST103 and any other error to
    // undefined column.
    void functionRowsReadAsTables()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, range);
        QFETCH(QByteArray, prefer);
        QFETCH(int, status);
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, contentRange);
        const auto r = call(method, u"rpc/"_qs + path, body, pageHeaders(range, prefer));
        QVERIFY2(r.status == status, r.body.constData());
        if (status >= 400) {
            QCOMPARE(r.json().toObject().value(u"code").toString(), status == 416 ? u"PGRST103"_qs : u"42703"_qs);
            return;
        }
        QCOMPARE(r.json(), QJsonValue(QJsonDocument::fromJson(rows).array()));
        QCOMPARE(r.header("content-range"), contentRange);
    }

    // Counting reads the function's rows once more: a function that writes still runs once.
    void aCountedCallRunsOnce()
    {
        // Every run of srvrest_counted adds one to srvrest_calls.n. With upto 7 and limit 2, rows
        // 1 and 2 come back with a total of 7. The counter must grow by exactly one even though
        // the count reads the rows again.
        const QByteArray before = scalar("select n from srvrest_calls");
        const auto r = call("POST", u"rpc/srvrest_counted?limit=2"_qs, R"({"upto":7})", {{"Prefer", "count=exact"}});
        QCOMPARE(r.status, 206);
        QCOMPARE(r.header("content-range"), QByteArray("0-1/7"));
        QCOMPARE(scalar("select n from srvrest_calls").toInt(), before.toInt() + 1);
    }

    // A read runs without a transaction block of its own; its settings make it read only, so a
    // function that writes is refused on a GET, and nothing it did stays.
    void aReadCannotWrite_data()
    {
        // Both shapes, rows and a single object, call the writing function by GET.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("single");
        QTest::newRow("rows") << u"rpc/srvrest_counted?upto=2"_qs << false;
        QTest::newRow("one object") << u"rpc/srvrest_counted?upto=1"_qs << true;
    }

    void aReadCannotWrite()
    {
        QFETCH(QString, path);
        QFETCH(bool, single);
        const QByteArray before = scalar("select n from srvrest_calls");
        ServerHeaders h;
        if (single)
            h.append(qMakePair(QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")));
        const auto r = call("GET", path, {}, h);
        // The refusal is 405 with SQLSTATE 25006, the code PostgreSQL gives for a write in a
        // read-only transaction. The unchanged counter shows the increment did not stay.
        QCOMPARE(r.status, 405);
        QCOMPARE(r.json().toObject().value(u"code").toString(), u"25006"_qs);
        QCOMPARE(scalar("select n from srvrest_calls"), before);
        // The same connections serve the next read as usual.
        QCOMPARE(call("GET", u"srvrest_items?select=id&id=eq.3"_qs).json().toArray(), (QJsonArray{QJsonObject{{u"id"_qs, 3}}}));
    }

    // Reads are prepared once per connection; a table changed under them (a column's type, a
    // column added, as migrations do) still answers with what it now holds.
    void aPreparedReadFollowsASchemaChange()
    {
        // Each call goes through the server, which may answer from any pooled connection, so three
        // rounds are made.
        auto v = [this] { return call("GET", u"srvrest_shape?select=v&id=eq.1"_qs).json().toArray(); };
        for (int i = 0; i < 3; ++i)   // every connection of the pool has it prepared
            QCOMPARE(v(), (QJsonArray{QJsonObject{{u"v"_qs, 7}}}));
        // v turns from int 7 into the text 'x7', and a new column w defaults to 5. The same read
        // must now return the string, and the new column must be selectable at once.
        _db->execScript("alter table srvrest_shape alter column v type text using 'x' || v; "
                        "alter table srvrest_shape add column w int default 5");
        for (int i = 0; i < 3; ++i)
            QCOMPARE(v(), (QJsonArray{QJsonObject{{u"v"_qs, u"x7"_qs}}}));
        QCOMPARE(call("GET", u"srvrest_shape?select=id,w"_qs).json().toArray(),
                 (QJsonArray{QJsonObject{{u"id"_qs, 1}, {u"w"_qs, 5}}}));
        // Now of a type whose text the server does not write as JSON itself.
        _db->execScript("alter table srvrest_shape alter column v type jsonb using jsonb_build_object('t', v)");
        for (int i = 0; i < 3; ++i)
            QCOMPARE(v(), (QJsonArray{QJsonObject{{u"v"_qs, QJsonObject{{u"t"_qs, u"x7"_qs}}}}}));
    }

    // The rows come as the database's json_agg writes them, as PostgREST answers, whatever the
    // columns' types: those the server writes as JSON from their text and those it reads as JSON.
    void rowsAreWrittenAsJsonAgg_data()
    {
        // The rows column holds SQL that selects the same rows and columns. The expected body is
        // that SQL's json_agg text.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<QByteArray>("rows");   // the same rows in SQL
        QTest::newRow("every column") << u"srvrest_kinds?order=id"_qs << QByteArray()
                                      << QByteArray("select * from srvrest_kinds order by id");
        // A path such as j->a is named by its last key a, so the SQL equivalent aliases
        // to_jsonb(j) -> 'a' as a.
        QTest::newRow("aliases, casts and paths")
            << u"srvrest_kinds?select=id,label:t,n::text,j->a,j->>b,first:arr->0,d::text&order=id.desc"_qs << QByteArray()
            << QByteArray("select id, t as label, n::text as n, to_jsonb(j) -> 'a' as a, to_jsonb(j) ->> 'b' as b, "
                          "to_jsonb(arr) -> 0 as first, d::text as d from srvrest_kinds order by id desc");
        // json_agg of no rows is null, which the coalesce below turns into "[]".
        QTest::newRow("no row") << u"srvrest_kinds?id=eq.0"_qs << QByteArray()
                                << QByteArray("select * from srvrest_kinds where id = 0");
        // With the single-object type, the body is compared with the first element of the
        // aggregate alone.
        QTest::newRow("one object") << u"srvrest_kinds?id=eq.2"_qs << QByteArray("application/vnd.pgrst.object+json")
                                    << QByteArray("select * from srvrest_kinds where id = 2");
    }

    void rowsAreWrittenAsJsonAgg()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, accept);
        QFETCH(QByteArray, rows);
        // The table is dropped and rebuilt for each data row, so every case sees the same
        // contents. The values cover awkward cases for each type: special floats, infinite dates,
        // escapes and control characters, empty strings, nulls, an enum, a domain and plain json
        // with its own spacing.
        _db->execScript(
            "drop table if exists srvrest_kinds; drop type if exists srvrest_level; drop domain if exists srvrest_code; "
            "create type srvrest_level as enum ('satu', 'dua'); "
            "create domain srvrest_code as text check (value <> ''); "
            "create table srvrest_kinds (id int primary key, t text, vc varchar(5), ch char(3), n numeric(10,2), "
            "f float8, b boolean, d date, ts timestamp, tz timestamptz, j jsonb, arr text[], code srvrest_code, "
            "lvl srvrest_level, u uuid, iv interval, big bigint, js json, nx numeric); "
            "insert into srvrest_kinds values "
            "(1, E'a\"b\\\\c\\n\\x01', 'xy', 'z', 1.50, 'NaN', true, '2026-12-17', '2026-12-17 08:00:00.125', "
            "'2026-12-17 08:00:00+07', '{\"a\": {\"x\": [1, 2.50]}, \"b\": \"one\"}', '{red,\"with space\",NULL}', 'kode', "
            "'satu', '0a0a0a0a-0000-4000-8000-00000000000a', '1 day 02:00', -9007199254740993, '[1,  {\"k\":2}]', 'Infinity'), "
            "(2, 'é 漢', null, null, 'NaN', '-Infinity', false, 'infinity', 'infinity', '-infinity', 'null', '{}', "
            "null, 'dua', null, null, 0, 'null', '-Infinity'), "
            "(3, '', '', '', -0.01, 1e100, null, '0044-03-15 BC', null, null, '[]', null, 'x', null, null, null, null, null, 1e-20); "
            "grant select on srvrest_kinds to anon");
        ServerHeaders headers;
        if (!accept.isEmpty())
            headers.append({"Accept", accept});
        const auto r = call("GET", query, {}, headers);
        QVERIFY2(r.status == 200, r.body.constData());
        // The comparison is byte for byte, so the server must match json_agg's output exactly,
        // spacing and number formatting included.
        const QByteArray want = accept.isEmpty()
                                    ? scalar("select coalesce(json_agg(agg_rows), '[]')::text from (" + rows + ") agg_rows")
                                    : scalar("select (json_agg(agg_rows) -> 0)::text from (" + rows + ") agg_rows");
        QCOMPARE(r.body, want);
    }

    // A function returning trigger cannot be called over rpc/; it is answered as unknown with 404
    // and PGRST202.
    void triggerFunctionsAreNotExposed()
    {
        const auto r = call("POST", u"rpc/srvrest_trig"_qs, "{}");
        QCOMPARE(r.status, 404);
        QCOMPARE(r.json().toObject().value(u"code").toString(), u"PGRST202"_qs);
    }

    // "->" keeps JSON, "->>" gives text; a field is named by its alias, else by its path's last key.
    void jsonPaths_data()
    {
        // srvrest_docs row 1 has j {"a":{"x":1},"b":"one","n":5} and tags {red,blue}. Row 2 has j
        // {"a":[1,2],"b":"two","n":20} and tags {green}. Row 3 has nulls.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("rows");
        QTest::newRow("aliases") << u"select=id,a:j->a,b:j->>b&j->>b=eq.two"_qs
                                 << QByteArray(R"([{"id":2,"a":[1,2],"b":"two"}])");
        QTest::newRow("named by the last key") << u"select=j->>b,j->a->x&id=eq.1"_qs
                                               << QByteArray(R"([{"b":"one","x":1}])");
        // An index step does not name the field. tags->0 stays "tags", and j->a->1 is named by its
        // last key a, giving 2.
        QTest::newRow("index keeps the column's name") << u"select=tags->0,j->a->1&id=eq.2"_qs
                                                       << QByteArray(R"([{"tags":"green","a":2}])");
        // j->n keeps JSON, so the comparison is between JSON values. Only row 2's 20 is above 10;
        // row 1's 5 is not.
        QTest::newRow("JSON compared as JSON") << u"select=id&j->n=gt.10"_qs << QByteArray(R"([{"id":2}])");
        QTest::newRow("cast of a path") << u"select=n:j->>n::int&id=eq.1"_qs << QByteArray(R"([{"n":5}])");
        QTest::newRow("in a logic tree") << u"select=id&or=(j->>b.eq.one,id.eq.3)&order=id"_qs
                                         << QByteArray(R"([{"id":1},{"id":3}])");
        // Descending text order puts "two" (id 2) before "one" (id 1). Row 3's null j goes last.
        QTest::newRow("order by a path") << u"select=id&order=j->>b.desc.nullslast"_qs
                                         << QByteArray(R"([{"id":2},{"id":1},{"id":3}])");
        // Everything after ->> is one key, quote and semicolon included. No document has that key,
        // so v is null and the table stays.
        QTest::newRow("key is a value, not SQL") << u"select=id,v:j->>b';drop+table+srvrest_docs;--&id=eq.1"_qs
                                                 << QByteArray(R"([{"id":1,"v":null}])");
    }

    // The expected rows are compared as JSON values rather than bytes, so key order and spacing do
    // not matter here.
    void jsonPaths()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, rows);
        const auto r = call("GET", u"srvrest_docs?"_qs + query);
        QVERIFY2(r.status == 200, r.body.constData());
        QCOMPARE(r.json(), QJsonValue(QJsonDocument::fromJson(rows).array()));
    }

    void tokens_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // exp 1000 and iat 900 are seconds since the Unix epoch, long past, so the token is
        // expired but validly signed.
        const QByteArray expired = ServerProcess::token(QJsonObject{{u"role"_qs, u"authenticated"_qs},
                                                                    {u"exp"_qs, 1000}, {u"iat"_qs, 900}});
        // Swapping the last two characters for "xx" changes the signature part of the token while
        // its claims stay readable.
        QByteArray forged = userToken(kUserA);
        forged.chop(2);
        forged += "xx";
        QTest::newRow("expired") << QByteArray("Bearer " + expired) << 401 << u"PGRST303"_qs;
        QTest::newRow("bad signature") << QByteArray("Bearer " + forged) << 401 << u"PGRST301"_qs;
        QTest::newRow("garbage") << QByteArray("Bearer abc") << 401 << u"PGRST301"_qs;
        // The scheme word is matched without regard to case.
        QTest::newRow("lower-case bearer") << QByteArray("bearer " + userToken(kUserA)) << 200 << QString();
        QTest::newRow("no header is anon") << QByteArray() << 200 << QString();
    }

    // Builds headers itself instead of using call(), because call() always adds an Authorization
    // header. This is what lets the last case send none. Each 401 must also carry a
    // WWW-Authenticate header naming Bearer.
    void tokens()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        QFETCH(QString, code);
        ServerHeaders h{{"apikey", _server.anonKey}};
        if (!authorization.isEmpty())
            h.append({"Authorization", authorization});
        const auto r = serverHttp("GET", url(u"srvrest_items?select=id&limit=1"_qs), {}, h);
        QCOMPARE(r.status, status);
        if (status == 401) {
            QCOMPARE(r.json().toObject().value(u"code").toString(), code);
            QVERIFY(r.header("www-authenticate").startsWith("Bearer"));
        }
    }

    void otherSchemaIsRefused()
    {
        // Asking for the auth schema through Accept-Profile is answered 406 with PGRST106, instead
        // of serving tables from it.
        const auto r = call("GET", u"srvrest_items"_qs, {}, {{"Accept-Profile", "auth"}});
        QCOMPARE(r.status, 406);
        QCOMPARE(r.json().toObject().value(u"code").toString(), u"PGRST106"_qs);
    }

    // User A sees notes a1 and a2, and user B sees only b1. Anon sees no rows, since both policies
    // only apply to the authenticated role.
    void rowLevelSecurity()
    {
        const auto a = call("GET", u"srvrest_notes?select=body&order=body"_qs, {}, {}, userToken(kUserA));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.json().toArray().size(), 2);
        const auto b = call("GET", u"srvrest_notes?select=body"_qs, {}, {}, userToken(kUserB));
        QCOMPARE(b.json().toArray(), (QJsonArray{QJsonObject{{u"body"_qs, u"b1"_qs}}}));
        QCOMPARE(call("GET", u"srvrest_notes"_qs).json().toArray().size(), 0);   // anon: no policy

        // The default owner comes from the token's sub; writing another's row is refused.
        const auto own = call("POST", u"srvrest_notes?select=owner,body"_qs, R"({"body":"b2"})",
                              {{"Prefer", "return=representation"}}, userToken(kUserB));
        QCOMPARE(own.status, 201);
        QCOMPARE(own.json().toArray().at(0).toObject().value(u"owner").toString(), kUserB);
        // The insert policy's check needs owner to equal the caller's id. B writing a row owned by
        // A is refused with 403 and SQLSTATE 42501.
        const auto foreign = call("POST", u"srvrest_notes"_qs, QByteArray(R"({"owner":")" + kUserA.toUtf8() + R"(","body":"x"})"),
                                  {}, userToken(kUserB));
        QCOMPARE(foreign.status, 403);
        QCOMPARE(foreign.json().toObject().value(u"code").toString(), u"42501"_qs);
        // Anon has no insert policy, and the refusal comes as 401 rather than 403.
        const auto anon = call("POST", u"srvrest_notes"_qs, R"({"body":"x"})");
        QCOMPARE(anon.status, 401);
        // Three seeded notes plus B's b2 make four. The two refused inserts left nothing.
        QCOMPARE(scalar("select count(*) from srvrest_notes"), QByteArray("4"));
    }

    // A second connection holds row 5 locked in an open transaction. The PATCH is sent
    // asynchronously through QNetworkAccessManager, so the test can keep issuing requests while
    // that PATCH waits on the lock.
    void aLockedRowDoesNotHoldUpOthers()
    {
        PgConnection locker(_conninfo);
        locker.exec("begin");
        locker.exec("select * from srvrest_items where id = 5 for update");

        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(url(u"srvrest_items?id=eq.5"_qs)));
        req.setRawHeader("apikey", _server.anonKey);
        req.setRawHeader("Authorization", "Bearer " + _server.anonKey);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *blocked = nam.sendCustomRequest(req, "PATCH", R"({"note":"after lock"})");

        // Requests on other connections are answered while the PATCH waits for the lock.
        for (int i = 0; i < 3; ++i) {
            const auto r = call("GET", u"srvrest_items?id=eq.1&select=id"_qs);
            QCOMPARE(r.status, 200);
        }
        // The PATCH has not finished, and row 5 still holds its seed note, so it is still waiting
        // on the lock.
        QVERIFY(!blocked->isFinished());
        QCOMPARE(scalar("select note from srvrest_items where id = 5"), QByteArray("p.q"));

        locker.exec("commit");
        // QTRY_VERIFY_WITH_TIMEOUT runs the event loop while polling for up to 20 seconds. This
        // lets the reply complete once the lock is released.
        QTRY_VERIFY_WITH_TIMEOUT(blocked->isFinished(), 20000);
        QCOMPARE(blocked->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
        blocked->deleteLater();
        QCOMPARE(scalar("select note from srvrest_items where id = 5"), QByteArray("after lock"));
        // Puts back the seed note of row 5.
        _db->exec("update srvrest_items set note = 'p.q' where id = 5");
    }
};

// A core application without a GUI still provides the event loop that QNetworkAccessManager and
// QTRY_VERIFY_WITH_TIMEOUT need.
QTEST_GUILESS_MAIN(ServerRestTest)
#include "server_rest.moc"
