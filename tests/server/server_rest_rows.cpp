// Rows the server writes as JSON from the database's text answer: byte for byte what json_agg
// writes for the same rows, whatever their values.
#include "pg.h"
#include "rest_rows.h"
#include "server_fixture.h"

#include <QTest>

using lorenta::PgConnection;

// Calls lorenta::rest::rowsAsJson directly on results from one connection. It checks that the
// output matches json_agg's text byte for byte, or that rowsAsJson returns nullopt for types it
// does not write.
class ServerRestRowsTest final : public QObject
{
    Q_OBJECT

    std::unique_ptr<PgConnection> _c;

private slots:
    // Skips without a test database. isoDates must hold, because the rows below are written with
    // true for that argument and include dates.
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_TEST_PG (scripts/test.sh)");
        _c = std::make_unique<PgConnection>(serverPrivateDatabase(u"srvtest_rows"_qs));
        QVERIFY(_c->isoDates());
    }

    void writtenAsJsonAggWrites_data()
    {
        QTest::addColumn<QByteArray>("rows");   // a query of the rows, each item of a type written from text or json
        // Quotes, backslashes, control characters, characters beyond ASCII and a null, each
        // compared with how json_agg escapes them.
        QTest::newRow("text that must be escaped")
            << QByteArray("select * from (values ('plain'), (''), (E'q\"b\\\\s'), (E'\\b\\f\\n\\r\\t'), "
                          "(E'\\x01\\x1f\\x7f'), ('é 漢 😀'), (null)) v(s)");
        QTest::newRow("other text types")
            << QByteArray("select 'ab'::varchar(5) v, 'ab'::char(5) c, 'n'::name n, "
                          "'0a0a0a0a-0000-4000-8000-00000000000a'::uuid u");
        // The smallest and largest values of each integer width must come out as plain JSON
        // numbers.
        QTest::newRow("integers") << QByteArray("select * from (values (0::int2, 0, 0::int8), ((-32768)::int2, "
                                                "2147483647, (-9223372036854775808)::int8)) v(a, b, c)");
        // NaN and the infinities have no JSON number, so json_agg writes them as strings. The
        // writer must do the same, and keep -0.0 and long numerics digit for digit.
        QTest::newRow("numbers JSON has no number for")
            << QByteArray("select * from (values ('NaN'::numeric, 'NaN'::float8, 'Infinity'::float4), "
                          "('Infinity', 'Infinity', '-Infinity'), ('-Infinity', '-Infinity', 'NaN'), "
                          "(1.50, -0.0, 1e-7), (123456789012345678901234567890.123, 1e100, 3.4e38)) v(n, d, r)");
        QTest::newRow("booleans and dates")
            << QByteArray("select * from (values (true, '2026-12-17'::date), (false, 'infinity'), (null, '-infinity'), "
                          "(true, '0044-03-15 BC')) v(b, d)");
        QTest::newRow("values as JSON")
            << QByteArray("select to_json('{\"a\": [1, 2.50]}'::jsonb) j, to_json(array['x', null]) a, "
                          "to_json('2026-12-17 08:00:00.125'::timestamp) t, to_json(row(1, 'x')) r, "
                          "'[1,  2]'::json raw");
        // Column names containing a quote, a backslash and é become JSON keys and must be escaped
        // the same way.
        QTest::newRow("keys that must be escaped") << QByteArray("select 1 as \"a\"\"b\", 2 as \"c\\d\", 3 as \"é\"");
        // With no row, the expected array text is [] from coalesce, and the single-object form is
        // the empty string.
        QTest::newRow("no row") << QByteArray("select 1 as a where false");
        // Rows without columns must come out as empty objects, one per row.
        QTest::newRow("no column") << QByteArray("select from generate_series(1, 2)");
    }

    // rowsAsJson takes the result, whether to write only the first row, and whether dates are in
    // ISO style. The array form is compared first, then the first-row form.
    void writtenAsJsonAggWrites()
    {
        QFETCH(QByteArray, rows);
        const lorenta::PgResult got = _c->exec(rows);
        const std::optional<QByteArray> array = lorenta::rest::rowsAsJson(got, false, true);
        QVERIFY(array);
        const QByteArray want = _c->exec("select coalesce(json_agg(agg_rows), '[]')::text from (" + rows + ") agg_rows").value(0, 0);
        QCOMPARE(*array, want);
        // The first row alone, as a single object is answered.
        const QByteArray first =
            _c->exec("select coalesce((json_agg(agg_rows) -> 0)::text, '') from (" + rows + ") agg_rows").value(0, 0);
        // With true as its second argument, the same result yields only the first row's object, or
        // the empty string when there is none, matching the coalesce above.
        QCOMPARE(*lorenta::rest::rowsAsJson(got, true, true), first);
    }

    // A type neither written from text nor json: the caller reads the rows the database's way.
    void otherTypesAreNotWritten_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<bool>("isoDates");
        // jsonb, arrays and timestamps are written neither from text nor as json, so nullopt comes
        // back even with ISO dates.
        QTest::newRow("jsonb") << QByteArray("select '{}'::jsonb j") << true;
        QTest::newRow("an array") << QByteArray("select array['a'] a") << true;
        QTest::newRow("a timestamp") << QByteArray("select now()::timestamp t") << true;
        // The same date type is refused when the dates are not in ISO style.
        QTest::newRow("a date of another style") << QByteArray("select current_date d") << false;
    }

    void otherTypesAreNotWritten()
    {
        QFETCH(QByteArray, rows);
        QFETCH(bool, isoDates);
        // Each query gets a leading int column that can be written, so the nullopt comes from the
        // other column's type.
        QVERIFY(!lorenta::rest::rowsAsJson(_c->exec("select 1 as id, * from (" + rows + ") t"), false, isoDates));
    }
};

QTEST_GUILESS_MAIN(ServerRestRowsTest)
#include "server_rest_rows.moc"
