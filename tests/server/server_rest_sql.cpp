// The SQL built from parsed queries: identifiers quoted, every value a parameter.
#include "rest_sql.h"

#include <QTest>

using namespace lorenta;
using namespace lorenta::rest;

namespace {
// The table name and one column name hold a double quote, so every identifier in the built SQL
// shows quote doubling; all three columns are text.
TableInfo weirdTable()
{
    TableInfo t;
    t.schema = u"public"_qs;
    t.name = u"we\"ird"_qs;
    for (const QString &name : {u"id"_qs, u"na\"me"_qs, u"tags"_qs})
        t.columns.push_back(ColumnInfo{name, u"text"_qs, {}, false});
    return t;
}

// Decodes and parses the query, taking the parse to have succeeded; std::get throws
// std::bad_variant_access if parseQuery returned anything else.
ParsedQuery parsed(const QByteArray &query)
{
    return std::get<ParsedQuery>(parseQuery(decodeQueryString(query)));
}

// Reduces a Built result to the SQL text, or to "error " plus the failure code, so a single string
// column can hold either outcome.
QString built(const Built<QString> &b)
{
    if (const auto *f = std::get_if<RestFailure>(&b))
        return u"error "_qs + f->code;
    return std::get<QString>(b);
}
} // namespace

// Compares the SQL pieces built from parsed queries with exact text. Identifiers are quoted with
// doubled inner quotes, and filter values are bound as numbered $n parameters.
class ServerRestSqlTest final : public QObject
{
    Q_OBJECT

private slots:
    void quotesIdentifiers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << u"id_usaha"_qs << u"\"id_usaha\""_qs;
        // Even an empty name is quoted, giving just the two quote marks.
        QTest::newRow("empty") << QString() << u"\"\""_qs;
        // An inner quote is doubled and the whole name wrapped: a"b becomes "a""b".
        QTest::newRow("quote inside") << u"a\"b"_qs << u"\"a\"\"b\""_qs;
        // Quotes at the ends are content too, so each is doubled inside the outer pair.
        QTest::newRow("quotes at both ends") << u"\"a\""_qs << u"\"\"\"a\"\"\""_qs;
        QTest::newRow("quotes only") << u"\"\""_qs << u"\"\"\"\"\"\""_qs;
        QTest::newRow("not ASCII") << u"lokasi_ü"_qs << u"\"lokasi_ü\""_qs;
    }

    void quotesIdentifiers()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(quoteIdent(name), quoted);
    }

    void buildsWhereClauses_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArrayList>("params");
        // Columns are qualified by the quoted table name, so "we"ird".id is written as
        // "we""ird"."id".
        const QString id = u"\"we\"\"ird\".\"id\""_qs;
        QTest::newRow("no filter") << QByteArray("select=id") << QString() << QByteArrayList{};
        // The stars of like become % in the bound value, not in the SQL text.
        QTest::newRow("like") << QByteArray("id=like.*a*") << u"("_qs + id + u" like $1)"_qs << QByteArrayList{"%a%"};
        // is binds no parameter, and NULL in upper case is written as lowercase is null.
        QTest::newRow("is") << QByteArray("id=is.NULL") << u"("_qs + id + u" is null)"_qs << QByteArrayList{};
        // An in list is one array parameter compared with = any. Its members are quoted in array
        // text, so the comma inside a,b survives.
        QTest::newRow("negated in") << QByteArray("id=not.in.(1,%22a,b%22)") << u"(not ("_qs + id + u" = any($1)))"_qs
                                    << QByteArrayList{"{\"1\",\"a,b\"}"};
        // Parameters are numbered across filters in the order given: $1 for id, $2 for tags.
        QTest::newRow("two filters") << QByteArray("id=gt.1&tags=cs.{a}")
                                     << u"("_qs + id + u" > $1) and (\"we\"\"ird\".\"tags\" @> $2)"_qs
                                     << QByteArrayList{"1", "{a}"};
        // Every level of nesting keeps its parentheses, and the values are numbered left to right
        // through the tree: 1, 5, 3.
        QTest::newRow("logic tree") << QByteArray("not.or=(id.eq.1,and(id.lt.5,not.id.eq.3))")
                                    << u"(not (("_qs + id + u" = $1) or (("_qs + id + u" < $2) and (not ("_qs + id
                                           + u" = $3)))))"_qs
                                    << QByteArrayList{"1", "5", "3"};
        // A column missing from TableInfo yields a failure instead of SQL.
        QTest::newRow("unknown column") << QByteArray("nope=eq.2") << u"error 42703"_qs << QByteArrayList{};
    }

    void buildsWhereClauses()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, sql);
        QFETCH(QByteArrayList, params);
        SqlParams p;
        // p collects the values bound while building; a null value is shown as NULL so it can sit
        // in the same list.
        QCOMPARE(built(whereSql(weirdTable(), parsed(query).where, p)), sql);
        QByteArrayList values;
        for (const auto &v : p.values)
            values << v.value_or("NULL");
        QCOMPARE(values, params);
    }

    void buildsSelectLists_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("sql");
        const QString q = u"\"we\"\"ird\""_qs;
        // Without select every column of TableInfo is listed in order, with no aliases.
        QTest::newRow("every column") << QByteArray() << q + u".\"id\", "_qs + q + u".\"na\"\"me\", "_qs + q + u".\"tags\""_qs;
        // The cast is looked up in CastTypes and written as the qualified type name. A selected
        // column gets an alias, either given or its own name.
        QTest::newRow("alias and cast") << QByteArray("select=a:id::text,tags")
                                        << q + u".\"id\"::\"pg_catalog\".\"text\" as \"a\", "_qs + q + u".\"tags\" as \"tags\""_qs;
        // A star after a column adds all the columns again, so tags appears twice.
        QTest::newRow("star after a column") << QByteArray("select=tags,*")
                                             << q + u".\"tags\" as \"tags\", "_qs + q + u".\"id\", "_qs + q
                                                    + u".\"na\"\"me\", "_qs + q + u".\"tags\""_qs;
        QTest::newRow("unknown column") << QByteArray("select=nope") << u"error 42703"_qs;
        // int4 is not among the CastTypes given, so the cast is refused.
        QTest::newRow("unknown cast") << QByteArray("select=id::int4") << u"error PGRST100"_qs;
    }

    void buildsSelectLists()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, sql);
        const TableInfo t = weirdTable();
        const CastTypes casts{{u"text"_qs, u"\"pg_catalog\".\"text\""_qs}};
        SqlParams params;
        QCOMPARE(built(selectListSql(t, parsed(query).select, quoteIdent(t.name), params, casts)), sql);
    }

    void buildsOrder()
    {
        const TableInfo t = weirdTable();
        SqlParams params;
        // Each key becomes column, direction and nulls placement; a key with no direction is
        // written without one.
        QCOMPARE(built(orderSql(t, parsed("order=id.desc.nullslast,tags.nullsfirst").order, params)),
                 u"\"we\"\"ird\".\"id\" desc nulls last, \"we\"\"ird\".\"tags\" nulls first"_qs);
        QCOMPARE(built(orderSql(t, parsed("order=nope").order, params)), u"error 42703"_qs);
    }
};

QTEST_GUILESS_MAIN(ServerRestSqlTest)
#include "server_rest_sql.moc"
