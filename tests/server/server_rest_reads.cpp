// Reads through the REST interface: filters, orders, selects, pages and counts, the single object,
// JSON paths and rows written as json_agg writes them.
#include "rest_fixture.h"

#include <QJsonDocument>

// Data-driven QtTest cases that send requests through RestFixture::call and check the status,
// headers and JSON body. The expected values are either id lists or the text the database itself
// writes for the same rows. The tables they read are shared by every slot, so only singleObject
// sends writes, and it checks afterwards that they were undone.
class ServerRestReadsTest final : public QObject, RestFixture
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase before every other slot, so the server started here under this
    // database name serves all the cases below.
    void initTestCase() { startRest(u"srvtest_rest_reads"_qs); }

    // Each row is a query fragment appended after select=id&order=id, with the ids it must return
    // in ascending order. Read together, the rows show five items with qty null only for id 2 and
    // note null only for id 1.
    void filters_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("eq") << u"qty=eq.3"_qs << QList<int>{1};
        // neq.3 drops id 1, whose qty is 3, and also id 2. Its qty is null, and a SQL comparison
        // with null is never true, so the row fails the filter too.
        QTest::newRow("neq skips nulls") << u"qty=neq.3"_qs << QList<int>{3, 4, 5};
        // Two filters on the same column both apply, joined with and: qty above 1 and at most 7
        // leaves ids 1 and 5.
        QTest::newRow("gt gte lt lte") << u"qty=gt.1&qty=lte.7"_qs << QList<int>{1, 5};
        // Only the first dot after the operator separates it from the value, so the value is 3.25
        // whole, not 3 followed by another part.
        QTest::newRow("numeric coerced") << u"price=gte.3.25"_qs << QList<int>{3, 4, 5};
        // In like patterns a star stands for any run of characters; the SQL test shows it bound as
        // % in the parameter.
        QTest::newRow("like with stars") << u"name=like.*an*"_qs << QList<int>{2};
        // ilike is the case-insensitive form of like, with the same star wildcard.
        QTest::newRow("ilike") << u"name=ilike.d*"_qs << QList<int>{4};
        // A list member that no row has, 9 here, simply matches nothing and raises no error.
        QTest::newRow("in") << u"id=in.(1,3,9)"_qs << QList<int>{1, 3};
        // %22 is a double quote, so "a,b" is one member with a comma inside it, not two members.
        QTest::newRow("in quoted comma") << u"note=in.(%22a,b%22,x)"_qs << QList<int>{2, 3};
        // A quote that does not open a member and a dot inside a member are both kept as plain
        // characters of the value.
        QTest::newRow("in bare quote and dot") << u"note=in.(q%22r,p.q)"_qs << QList<int>{4, 5};
        // An empty list matches no row rather than failing the request.
        QTest::newRow("in empty") << u"id=in.()"_qs << QList<int>{};
        QTest::newRow("is null") << u"qty=is.null"_qs << QList<int>{2};
        // not. negates the whole operator after it; only id 1 has a null note, so the other four
        // come back.
        QTest::newRow("not is null") << u"note=not.is.null"_qs << QList<int>{2, 3, 4, 5};
        // is.not_null is the positive form; with id below 3 it keeps id 1 and drops id 2, whose
        // qty is null.
        QTest::newRow("is not_null") << u"qty=is.not_null&id=lt.3"_qs << QList<int>{1};
        QTest::newRow("not in") << u"id=not.in.(1,2)"_qs << QList<int>{3, 4, 5};
        // or= takes a parenthesised list of column.operator.value terms: qty null gives id 2 and
        // the name cherry gives id 3.
        QTest::newRow("or") << u"or=(qty.is.null,name.eq.cherry)"_qs << QList<int>{2, 3};
        // A nested and(...) groups its own terms, so id 5 comes in through qty between 5 and 9,
        // both bounds exclusive.
        QTest::newRow("or with and") << u"or=(id.eq.1,and(qty.gt.5,qty.lt.9))"_qs << QList<int>{1, 5};
        // not.or negates the whole group: ids 1 and 2 are excluded, and the rest are returned.
        QTest::newRow("not.or") << u"not.or=(id.eq.1,id.eq.2)"_qs << QList<int>{3, 4, 5};
        // Inside or, a quoted value keeps its comma, so the group splits into two terms, not
        // three.
        QTest::newRow("or quoted value") << u"or=(note.eq.%22a,b%22,id.eq.5)"_qs << QList<int>{3, 5};
        // In the query string + decodes to a space, so the compared value is "two words", which no
        // name matches.
        QTest::newRow("plus is space") << u"name=eq.two+words"_qs << QList<int>{};
        // %7B and %7D are braces; cs tests that the tags array contains every element of {red}.
        QTest::newRow("array contains") << u"tags=cs.%7Bred%7D"_qs << QList<int>{1};
        // The quote, semicolons and comment marks reach the database as one bound value, so the
        // filter matches no name. filters() then confirms the table still holds five rows.
        QTest::newRow("sql text stays a value") << u"name=eq.x'%3B+drop+table+srvrest_items%3B--"_qs << QList<int>{};
    }

    // Every query carries select=id&order=id so the ids come back sorted and can be compared with
    // the list. QVERIFY2 prints the body on a failed status, and the final count shows no filter
    // changed the table.
    void filters()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        const auto r = call("GET", u"srvrest_items?select=id&order=id&"_qs + query);
        QVERIFY2(r.status == 200, r.body.constData());
        QCOMPARE(ids(r.json()), expected);
        QCOMPARE(scalar("select count(*) from srvrest_items"), QByteArray("5"));
    }

    // Expected ids in the order they are returned. Because id 2 has a null qty, each row shows
    // where nulls land for that direction and modifier.
    void ordersAndSelects_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("expected");
        // A bare column sorts ascending with nulls last, the database's default for ascending
        // order, so id 2 ends the list.
        QTest::newRow("bare column ascending, nulls last") << u"order=qty"_qs << QList<int>{4, 1, 5, 3, 2};
        // Descending reverses both the values and the default place of nulls, so id 2 now leads.
        QTest::newRow("desc puts nulls first") << u"order=qty.desc"_qs << QList<int>{2, 3, 5, 1, 4};
        // nullslast overrides the descending default: id 2 moves from first to last, and the other
        // four keep their descending order.
        QTest::newRow("desc nullslast") << u"order=qty.desc.nullslast"_qs << QList<int>{3, 5, 1, 4, 2};
        // nullsfirst puts id 2 ahead of the ascending values 4, 1, 5, 3.
        QTest::newRow("asc nullsfirst") << u"order=qty.asc.nullsfirst"_qs << QList<int>{2, 4, 1, 5, 3};
        // Keys apply left to right. Note ascending with nulls first puts id 1, the only null note,
        // first; id desc only orders rows whose notes are equal.
        QTest::newRow("two keys") << u"order=note.asc.nullsfirst,id.desc"_qs << QList<int>{1, 3, 5, 4, 2};
    }

    // The order comes only from the query fragment, so each expected list checks that key alone.
    void ordersAndSelects()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        const auto r = call("GET", u"srvrest_items?select=id&"_qs + query);
        QCOMPARE(r.status, 200);
        QCOMPARE(ids(r.json()), expected);
    }

    // The answer is checked field by field: label:name renames a column and price::text casts it.
    // The keys follow the select list, and the price arrives as a JSON string.
    void selectShapesRows()
    {
        const auto r = call("GET", u"srvrest_items?select=id,label:name,price::text&id=eq.1"_qs);
        QCOMPARE(r.status, 200);
        QVERIFY(r.header("content-type").startsWith("application/json"));
        const QJsonObject row = r.json().toArray().at(0).toObject();
        QCOMPARE(row.keys(), (QStringList{u"id"_qs, u"label"_qs, u"price"_qs}));
        QCOMPARE(row.value(u"label").toString(), u"apple"_qs);
        // Cast to text, the price reaches JSON as a string with both decimals, so toString returns
        // "2.00".
        QCOMPARE(row.value(u"price").toString(), u"2.00"_qs);

        const auto all = call("GET", u"srvrest_items?id=eq.2"_qs);
        // With no select every column comes back; the six keys are all the columns of
        // srvrest_items.
        QCOMPARE(all.json().toArray().at(0).toObject().keys().size(), 6);
    }

    // Each row gives the extra query, the Range header, the Prefer header, the status, the ids and
    // Content-Range. srvrest_many holds twelve rows, and an answer carries at most five.
    void pagesAndCounts_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<QByteArray>("prefer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QByteArray>("contentRange");
        // With no limit only the first five of twelve rows come back. No count was asked, so the
        // total is * and the status stays 200.
        QTest::newRow("capped at max rows") << QString() << QByteArray() << QByteArray() << 200
                                            << QList<int>{1, 2, 3, 4, 5} << QByteArray("0-4/*");
        // Asking for an exact count fills in the total 12; with 5 of 12 rows returned, the same
        // page is answered 206 instead of 200.
        QTest::newRow("cap with count") << QString() << QByteArray() << QByteArray("count=exact") << 206
                                        << QList<int>{1, 2, 3, 4, 5} << QByteArray("0-4/12");
        // offset 10 skips ids 1 to 10, and limit 2 takes 11 and 12: range 10-11 of 12, still
        // partial, so 206.
        QTest::newRow("limit offset") << u"limit=2&offset=10"_qs << QByteArray() << QByteArray("count=exact") << 206
                                      << QList<int>{11, 12} << QByteArray("10-11/12");
        // limit 50 is above the cap, but only ids 10 to 12 remain after offset 9, so the range is
        // 9-11.
        QTest::newRow("limit above cap") << u"limit=50&offset=9"_qs << QByteArray() << QByteArray() << 200
                                         << QList<int>{10, 11, 12} << QByteArray("9-11/*");
        // A Range header of 2-3 is zero-based and inclusive: the third and fourth rows, ids 3 and
        // 4.
        QTest::newRow("range header") << QString() << QByteArray("2-3") << QByteArray() << 200 << QList<int>{3, 4}
                                      << QByteArray("2-3/*");
        // An open range 10- starts at zero-based row 10 and runs to the end: ids 11 and 12.
        QTest::newRow("open range") << QString() << QByteArray("10-") << QByteArray() << 200 << QList<int>{11, 12}
                                    << QByteArray("10-11/*");
        // When no row matches, the range part is * and the total 0, and the status is 200 even
        // with a count asked.
        QTest::newRow("empty page") << u"id=gt.100"_qs << QByteArray() << QByteArray("count=exact") << 200
                                    << QList<int>{} << QByteArray("*/0");
        // offset 20 lies beyond the twelve rows, so the answer is 416 with an error object instead
        // of rows.
        QTest::newRow("offset past the end") << u"offset=20"_qs << QByteArray() << QByteArray("count=exact") << 416
                                             << QList<int>{} << QByteArray();
    }

    // pageHeaders is given the Range and Prefer values of the data row. The status is checked
    // first, because a 416 body has no rows to compare.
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
        // A 416 answer is an error object, so ids and Content-Range are not compared for it; only
        // its code is.
        if (status == 416) {
            QCOMPARE(r.json().toObject().value(u"code").toString(), u"PGRST103"_qs);
            return;
        }
        QCOMPARE(ids(r.json()), expected);
        QCOMPARE(r.header("content-range"), contentRange);
    }

    // HEAD runs the same counted read as GET: ids 1 and 2 match, so Content-Range reports 0-1 of 2
    // while the body stays empty.
    void headAnswersWithoutBody()
    {
        const auto r = call("HEAD", u"srvrest_many?id=lt.3"_qs, {}, {{"Prefer", "count=exact"}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.isEmpty());
        QCOMPARE(r.header("content-range"), QByteArray("0-1/2"));
    }

    // The object Accept type asks for exactly one row as a bare JSON object. Zero rows or more
    // than one answer 406, and a write under it that touches two rows is undone.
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

        // id above 100 gives no row and id below 3 gives two, so both break the exactly-one rule.
        // The details text begins "The result contains ", followed by the count.
        for (const QString &q : {u"id=gt.100"_qs, u"id=lt.3"_qs}) {
            const auto r = call("GET", u"srvrest_items?"_qs + q, {}, single);
            QCOMPARE(r.status, 406);
            const QJsonObject e = r.json().toObject();
            QCOMPARE(e.value(u"code").toString(), u"PGRST116"_qs);
            QVERIFY(e.value(u"details").toString().startsWith(u"The result contains "_qs));
        }

        // A write under single-object that touches two rows is rolled back.
        const auto patch = call("PATCH", u"srvrest_items?id=in.(1,2)"_qs, R"({"note":"changed"})", single);
        // The PATCH matched ids 1 and 2, so it answers 406. No row holding the new note shows that
        // neither update was kept.
        QCOMPARE(patch.status, 406);
        QCOMPARE(scalar("select count(*) from srvrest_items where note = 'changed'"), QByteArray("0"));
        // id above 0 matches all five rows; the count is still five afterwards, so the delete was
        // undone as well.
        const auto del = call("DELETE", u"srvrest_items?id=gt.0"_qs, {}, single);
        QCOMPARE(del.status, 406);
        QCOMPARE(scalar("select count(*) from srvrest_items"), QByteArray("5"));
    }

    // Reads are prepared once per connection; a table changed under them (a column's type, a
    // column added, as migrations do) still answers with what it now holds.
    void aPreparedReadFollowsASchemaChange()
    {
        // Each call sends the identical GET, so answers before and after the change come from the
        // same query text.
        auto v = [this] { return call("GET", u"srvrest_shape?select=v&id=eq.1"_qs).json().toArray(); };
        for (int i = 0; i < 3; ++i)   // every connection of the pool has it prepared
            QCOMPARE(v(), (QJsonArray{QJsonObject{{u"v"_qs, 7}}}));
        // v changes from the int 7 to the text "x7", and a column w with default 5 is added, after
        // the reads above have already run.
        _db->execScript("alter table srvrest_shape alter column v type text using 'x' || v; "
                        "alter table srvrest_shape add column w int default 5");
        for (int i = 0; i < 3; ++i)
            QCOMPARE(v(), (QJsonArray{QJsonObject{{u"v"_qs, u"x7"_qs}}}));
        // The added column can be selected at once, and row 1 shows w as 5 from its default.
        QCOMPARE(call("GET", u"srvrest_shape?select=id,w"_qs).json().toArray(),
                 (QJsonArray{QJsonObject{{u"id"_qs, 1}, {u"w"_qs, 5}}}));
        // Now of a type whose text the server does not write as JSON itself.
        _db->execScript("alter table srvrest_shape alter column v type jsonb using jsonb_build_object('t', v)");
        // The jsonb value must arrive as a nested object {"t":"x7"}, not as a string holding its
        // text.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(v(), (QJsonArray{QJsonObject{{u"v"_qs, QJsonObject{{u"t"_qs, u"x7"_qs}}}}}));
    }

    // The rows come as the database's json_agg writes them, as PostgREST answers, whatever the
    // columns' types: those the server writes as JSON from their text and those it reads as JSON.
    void rowsAreWrittenAsJsonAgg_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<QByteArray>("rows");   // the same rows in SQL
        // With no select, the REST rows are compared with select * of the same table in id order.
        QTest::newRow("every column") << u"srvrest_kinds?order=id"_qs << QByteArray()
                                      << QByteArray("select * from srvrest_kinds order by id");
        // Each REST piece has its SQL counterpart: label:t is t as label, and j->a is to_jsonb(j)
        // -> 'a' named a. arr->0 takes the first array element as JSON under the alias first.
        QTest::newRow("aliases, casts and paths")
            << u"srvrest_kinds?select=id,label:t,n::text,j->a,j->>b,first:arr->0,d::text&order=id.desc"_qs << QByteArray()
            << QByteArray("select id, t as label, n::text as n, to_jsonb(j) -> 'a' as a, to_jsonb(j) ->> 'b' as b, "
                          "to_jsonb(arr) -> 0 as first, d::text as d from srvrest_kinds order by id desc");
        // No row: the REST answer must equal json_agg's null turned into [] by coalesce.
        QTest::newRow("no row") << u"srvrest_kinds?id=eq.0"_qs << QByteArray()
                                << QByteArray("select * from srvrest_kinds where id = 0");
        // With the object Accept type, the body must equal the first element json_agg writes.
        QTest::newRow("one object") << u"srvrest_kinds?id=eq.2"_qs << QByteArray("application/vnd.pgrst.object+json")
                                    << QByteArray("select * from srvrest_kinds where id = 2");
    }

    // The table is dropped and recreated for each data row, so every case sees the same three
    // rows. They hold text that needs escapes, NaN and infinities, infinite and BC dates, nulls,
    // an enum, a domain, json with odd spacing and a large negative bigint.
    void rowsAreWrittenAsJsonAgg()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, accept);
        QFETCH(QByteArray, rows);
        // drop if exists lets the script run again for every data row; the grant lets the anon
        // role read the new table.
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
        // The database produces the expected body itself: coalesce turns json_agg's null for no
        // rows into [], and -> 0 picks the first row for the object form.
        const QByteArray want = accept.isEmpty()
                                    ? scalar("select coalesce(json_agg(agg_rows), '[]')::text from (" + rows + ") agg_rows")
                                    : scalar("select (json_agg(agg_rows) -> 0)::text from (" + rows + ") agg_rows");
        // The bodies are compared as bytes, not as parsed JSON, so spacing, number text and
        // escapes must match exactly.
        QCOMPARE(r.body, want);
    }

    // "->" keeps JSON, "->>" gives text; a field is named by its alias, else by its path's last key.
    void jsonPaths_data()
    {
        // Each row is a query on srvrest_docs and the JSON rows it must return.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("rows");
        // j->a keeps JSON, an array here, while j->>b is text; the filter uses the same ->> path
        // as a column.
        QTest::newRow("aliases") << u"select=id,a:j->a,b:j->>b&j->>b=eq.two"_qs
                                 << QByteArray(R"([{"id":2,"a":[1,2],"b":"two"}])");
        // Without an alias, j->>b is named b and j->a->x is named x, after the path's last key.
        QTest::newRow("named by the last key") << u"select=j->>b,j->a->x&id=eq.1"_qs
                                               << QByteArray(R"([{"b":"one","x":1}])");
        // An index is not a name, so tags->0 keeps the name tags, and j->a->1 takes its name from
        // the key a.
        QTest::newRow("index keeps the column's name") << u"select=tags->0,j->a->1&id=eq.2"_qs
                                                       << QByteArray(R"([{"tags":"green","a":2}])");
        // Row 1's n is 5, which as text would sort after "10"; only id 2 comes back, so the values
        // are not compared as text.
        QTest::newRow("JSON compared as JSON") << u"select=id&j->n=gt.10"_qs << QByteArray(R"([{"id":2}])");
        // The cast applies to the path's text, giving the JSON number 5 under the alias n.
        QTest::newRow("cast of a path") << u"select=n:j->>n::int&id=eq.1"_qs << QByteArray(R"([{"n":5}])");
        // A path can stand as the column of a term inside or, like a plain column.
        QTest::newRow("in a logic tree") << u"select=id&or=(j->>b.eq.one,id.eq.3)&order=id"_qs
                                         << QByteArray(R"([{"id":1},{"id":3}])");
        // Ordered by the text at j->>b descending with nulls last: "two" (id 2) before "one" (id
        // 1), then id 3.
        QTest::newRow("order by a path") << u"select=id&order=j->>b.desc.nullslast"_qs
                                         << QByteArray(R"([{"id":2},{"id":1},{"id":3}])");
        // Everything after ->> is taken as one key name; no document has that key, so v is null
        // rather than an error.
        QTest::newRow("key is a value, not SQL") << u"select=id,v:j->>b';drop+table+srvrest_docs;--&id=eq.1"_qs
                                                 << QByteArray(R"([{"id":1,"v":null}])");
    }

    // The expected text is parsed and compared as JSON values, so the key order and spacing
    // written in it do not matter.
    void jsonPaths()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, rows);
        const auto r = call("GET", u"srvrest_docs?"_qs + query);
        QVERIFY2(r.status == 200, r.body.constData());
        QCOMPARE(r.json(), QJsonValue(QJsonDocument::fromJson(rows).array()));
    }
};

QTEST_GUILESS_MAIN(ServerRestReadsTest)
#include "server_rest_reads.moc"
