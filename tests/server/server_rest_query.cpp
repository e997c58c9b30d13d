// The REST query-string grammar.
#include "rest_query.h"

#include <QTest>

using namespace lorenta::rest;

// Registered so FilterOp can be a QTest data column and be compared with QFETCH.
Q_DECLARE_METATYPE(FilterOp)

namespace {
// Unwraps a parse result. On a QueryError it first logs the message and details so the failure
// explains itself, and std::get then throws std::bad_variant_access, which fails the test.
template <typename T> T expectOk(std::variant<T, QueryError> v)
{
    if (auto *e = std::get_if<QueryError>(&v))
        qWarning("unexpected error: %s / %s", qPrintable(e->message), qPrintable(e->details));
    return std::get<T>(std::move(v));
}
} // namespace

class ServerRestQueryTest final : public QObject
{
    Q_OBJECT

private slots:
    void decodesPlusAndPercent()
    {
        // Covers %2C to a comma, '+' to a space, %2B to a literal plus, a key with no '=', and a
        // three-byte UTF-8 sequence decoding to one character.
        const QueryParams p = decodeQueryString("select=id%2Cname&b=eq.two+words&c=eq.a%2Bb&flag&d=eq.%E2%82%AC");
        QCOMPARE(p.size(), size_t(5));
        QCOMPARE(p[0], std::pair(u"select"_qs, u"id,name"_qs));
        QCOMPARE(p[1].second, u"eq.two words"_qs);
        QCOMPARE(p[2].second, u"eq.a+b"_qs);   // an encoded plus stays a plus
        // A key with no '=' gets a null QString value, not an error.
        QCOMPARE(p[3], std::pair(u"flag"_qs, QString()));
        QCOMPARE(p[4].second, u"eq.€"_qs);
    }

    void parsesFilters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<FilterOp>("op");
        QTest::addColumn<bool>("negate");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("eq") << u"eq.5"_qs << FilterOp::Eq << false << u"5"_qs << QStringList();
        // Only the first dot ends the operator. Commas, later dots and quotes in the value stay as
        // written.
        QTest::newRow("value taken literally") << u"eq.a,b.c\"d"_qs << FilterOp::Eq << false << u"a,b.c\"d"_qs << QStringList();
        QTest::newRow("empty value") << u"neq."_qs << FilterOp::Neq << false << QString() << QStringList();
        // A leading "not." sets negate and leaves op as the operator that follows.
        QTest::newRow("not") << u"not.gte.3"_qs << FilterOp::Gte << true << u"3"_qs << QStringList();
        // The stars are kept at parse time rather than turned into SQL wildcards here.
        QTest::newRow("like keeps stars") << u"ilike.*ab*"_qs << FilterOp::Ilike << false << u"*ab*"_qs << QStringList();
        // The is value is lowercased, so "NULL" and "null" parse the same.
        QTest::newRow("is null any case") << u"is.NULL"_qs << FilterOp::Is << false << u"null"_qs << QStringList();
        QTest::newRow("not is not_null") << u"not.is.not_null"_qs << FilterOp::Is << true << u"not_null"_qs << QStringList();
        QTest::newRow("in plain") << u"in.(1,2,3)"_qs << FilterOp::In << false << QString() << QStringList{u"1"_qs, u"2"_qs, u"3"_qs};
        // Quotes group an element so it can hold commas and parens. A quote inside an unquoted
        // element, as in q"r, stays literal.
        QTest::newRow("in quoted") << u"in.(x,\"y,z\",q\"r,\"a(b)\",p.q)"_qs << FilterOp::In << false << QString()
                                   << QStringList{u"x"_qs, u"y,z"_qs, u"q\"r"_qs, u"a(b)"_qs, u"p.q"_qs};
        QTest::newRow("in escapes") << u"in.(\"a\\\"b\",\"c\\\\d\")"_qs << FilterOp::In << false << QString()
                                    << QStringList{u"a\"b"_qs, u"c\\d"_qs};
        QTest::newRow("in empty matches nothing") << u"in.()"_qs << FilterOp::In << false << QString() << QStringList();
        // A trailing comma adds an empty element rather than being dropped.
        QTest::newRow("in empty element") << u"in.(a,)"_qs << FilterOp::In << false << QString()
                                          << QStringList{u"a"_qs, QString()};
    }

    void parsesFilters()
    {
        QFETCH(QString, text);
        QFETCH(FilterOp, op);
        QFETCH(bool, negate);
        QFETCH(QString, value);
        QFETCH(QStringList, list);
        // "col" is a plain column name, so only the filter text under test can cause a failure.
        const Filter f = expectOk(parseFilter(u"col"_qs, text));
        QCOMPARE(f.op, op);
        QCOMPARE(f.negate, negate);
        QCOMPARE(f.value, value);
        QCOMPARE(f.list, list);
    }

    void rejectsFilters_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown operator") << u"a"_qs << u"eqq.1"_qs;
        QTest::newRow("no operator") << u"a"_qs << u"5"_qs;
        QTest::newRow("operator without dot") << u"a"_qs << u"eq"_qs;
        QTest::newRow("bad is value") << u"a"_qs << u"is.maybe"_qs;
        QTest::newRow("in without parens") << u"a"_qs << u"in.1,2"_qs;
        QTest::newRow("in unterminated quote") << u"a"_qs << u"in.(\"x)"_qs;
        QTest::newRow("in stray paren") << u"a"_qs << u"in.(a)b)"_qs;
        // A double quote in the column name is refused, so the name cannot break out of identifier
        // quoting.
        QTest::newRow("column with quote") << u"a\"b"_qs << u"eq.1"_qs;
        // A "not." prefix with no operator after it is refused.
        QTest::newRow("not alone") << u"a"_qs << u"not."_qs;
    }

    void rejectsFilters()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        const auto r = parseFilter(column, text);
        QVERIFY(std::holds_alternative<QueryError>(r));
        // Every filter rejection uses the same PGRST100 code.
        QCOMPARE(std::get<QueryError>(r).code, u"PGRST100"_qs);
    }

    void parsesLogicTrees()
    {
        // Leaves use column.op.value form. A nested and(...) becomes a child node, and "not."
        // before a column negates only that leaf.
        const Condition c = expectOk(parseLogic(Condition::Kind::Or, false,
                                                u"(a.eq.1,b.not.in.(2,3),and(c.is.null,not.d.gt.4),e.eq.\"x,y\")"_qs));
        QCOMPARE(c.kind, Condition::Kind::Or);
        QCOMPARE(c.children.size(), size_t(4));
        QCOMPARE(c.children[0].leaf.column, u"a"_qs);
        QCOMPARE(c.children[0].leaf.value, u"1"_qs);
        QCOMPARE(c.children[1].leaf.op, FilterOp::In);
        QVERIFY(c.children[1].leaf.negate);
        QCOMPARE(c.children[1].leaf.list, (QStringList{u"2"_qs, u"3"_qs}));
        const Condition &inner = c.children[2];
        QCOMPARE(inner.kind, Condition::Kind::And);
        QCOMPARE(inner.children.size(), size_t(2));
        QVERIFY(inner.children[1].leaf.negate);
        QCOMPARE(inner.children[1].leaf.op, FilterOp::Gt);
        QCOMPARE(c.children[3].leaf.value, u"x,y"_qs);   // quoted to hold the comma

        // The second argument sets negate on the root node itself.
        const Condition negated = expectOk(parseLogic(Condition::Kind::And, true, u"(a.eq.1)"_qs));
        QVERIFY(negated.negate);
        // A "not." before a nested or(...) negates that child node.
        const Condition notOr = expectOk(parseLogic(Condition::Kind::Or, false, u"(not.or(a.eq.1,b.eq.2))"_qs));
        QVERIFY(notOr.children[0].negate);
        QCOMPARE(notOr.children[0].kind, Condition::Kind::Or);
    }

    void rejectsLogicTrees_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no parens") << u"a.eq.1"_qs;
        QTest::newRow("empty") << u"()"_qs;
        QTest::newRow("unbalanced") << u"(a.eq.1,and(b.eq.2)"_qs;
        QTest::newRow("no operator") << u"(a)"_qs;
        QTest::newRow("bad operator") << u"(a.zz.1)"_qs;
        QTest::newRow("open quote") << u"(a.eq.\"x)"_qs;
        // Each level is a stack frame of the answering thread: thousands of them overflowed it.
        QTest::newRow("nested 5000 deep") << u'(' + u"or("_qs.repeated(5000) + u"a.eq.1"_qs + u")"_qs.repeated(5001);
        // With 31 nested groups inside the outer list accepted below and 33 refused here, the
        // depth bound lies between them.
        QTest::newRow("nested 33 deep") << u'(' + u"and("_qs.repeated(33) + u"a.eq.1"_qs + u")"_qs.repeated(34);
    }

    void acceptsLogicTreesUpToTheDepthBound()
    {
        // Outer '(' plus 31 "and(" gives 32 opening parens, matched by 32 ")".
        const QString deep = u'(' + u"and("_qs.repeated(31) + u"a.eq.1"_qs + u")"_qs.repeated(32);
        QVERIFY(std::holds_alternative<Condition>(parseLogic(Condition::Kind::Or, false, deep)));
    }

    void rejectsLogicTrees()
    {
        QFETCH(QString, text);
        QVERIFY(std::holds_alternative<QueryError>(parseLogic(Condition::Kind::Or, false, text)));
    }

    void parsesOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("ascending");    // -1 none, 0 desc, 1 asc
        QTest::addColumn<int>("nullsFirst");   // -1 none, 0 last, 1 first
        QTest::newRow("bare column") << u"tanggal"_qs << u"tanggal"_qs << -1 << -1;
        QTest::newRow("asc") << u"a.asc"_qs << u"a"_qs << 1 << -1;
        QTest::newRow("desc nullslast") << u"a.desc.nullslast"_qs << u"a"_qs << 0 << 0;
        QTest::newRow("nullsfirst only") << u"a.nullsfirst"_qs << u"a"_qs << -1 << 1;
    }

    void parsesOrder()
    {
        QFETCH(QString, text);
        QFETCH(QString, column);
        QFETCH(int, ascending);
        QFETCH(int, nullsFirst);
        const auto terms = expectOk(parseOrder(text));
        QCOMPARE(terms.size(), size_t(1));
        QCOMPARE(terms[0].column, column);
        // Maps the optional bool to 1, 0 or -1 so one int column can also express "not given".
        QCOMPARE(terms[0].ascending.has_value() ? int(*terms[0].ascending) : -1, ascending);
        QCOMPARE(terms[0].nullsFirst.has_value() ? int(*terms[0].nullsFirst) : -1, nullsFirst);
    }

    void rejectsOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("typo") << u"id.asc.nullslasttt"_qs;
        QTest::newRow("direction twice") << u"id.asc.desc"_qs;
        // Direction must come before the nulls modifier, so the reverse order is refused.
        QTest::newRow("direction after nulls") << u"id.nullsfirst.asc"_qs;
        QTest::newRow("empty column") << u".asc"_qs;
    }

    void rejectsOrder()
    {
        QFETCH(QString, text);
        QVERIFY(std::holds_alternative<QueryError>(parseOrder(text)));
    }

    void parsesSelect()
    {
        // Covers a space after a comma, alias:column, a ::cast, a bare star, and a quoted name
        // containing a space.
        const auto fields = expectOk(parseSelect(u"id, n:name,amount::text,*,\"odd col\""_qs));
        QCOMPARE(fields.size(), size_t(5));
        QCOMPARE(fields[0].column, u"id"_qs);
        QCOMPARE(fields[1].alias, u"n"_qs);
        QCOMPARE(fields[1].column, u"name"_qs);
        QCOMPARE(fields[2].cast, u"text"_qs);
        QVERIFY(fields[3].star);
        QCOMPARE(fields[4].column, u"odd col"_qs);
    }

    // A field's path as text: ">k" for ->k, ">>k" for ->>k, "#" marks an index.
    void parsesJsonPaths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("path");
        QTest::newRow("plain column") << u"data"_qs << u"data"_qs << QStringList();
        QTest::newRow("dash in a name") << u"a-b"_qs << u"a-b"_qs << QStringList();
        QTest::newRow("json then text") << u"data->phones->>number"_qs << u"data"_qs
                                        << QStringList{u">phones"_qs, u">>number"_qs};
        // Keys made of digits, including a negative one, become array indexes.
        QTest::newRow("indexes") << u"tags->0->>-1"_qs << u"tags"_qs << QStringList{u">#0"_qs, u">>#-1"_qs};
        // A quoted key may contain "->" without starting a new step.
        QTest::newRow("quoted key") << u"data->\"a->b\""_qs << u"data"_qs << QStringList{u">a->b"_qs};
        QTest::newRow("quoted column") << u"\"odd col\"->k"_qs << u"odd col"_qs << QStringList{u">k"_qs};
    }

    void parsesJsonPaths()
    {
        QFETCH(QString, text);
        QFETCH(QString, column);
        QFETCH(QStringList, path);
        const auto field = parseField(text);
        QVERIFY(field);
        QCOMPARE(field->column, column);
        QStringList got;
        for (const JsonStep &step : field->path)
            got << (step.asText ? u">>"_qs : u">"_qs) + (step.index ? u"#"_qs : QString()) + step.key;
        QCOMPARE(got, path);
        // Refused: a trailing arrow, a missing column, an empty quoted key, and a dotted column
        // before a path.
        for (const QString &bad : {u"data->"_qs, u"->k"_qs, u"data->>\"\""_qs, u"a.b->k"_qs})
            QVERIFY2(!parseField(bad), qPrintable(bad));
    }

    void namesJsonFields()
    {
        const auto fields = expectOk(parseSelect(u"j->a->>b,j->a->0,tags->1,x:j->>c"_qs));
        // A field is named after its last key step, an index step falls back to the key before it
        // or to the column, and an alias wins over both.
        QCOMPARE(outputName(fields[0]), u"b"_qs);
        QCOMPARE(outputName(fields[1]), u"a"_qs);
        QCOMPARE(outputName(fields[2]), u"tags"_qs);
        QCOMPARE(outputName(fields[3]), u"x"_qs);
        // Filters and order terms split a path off the column the same way select does.
        const Filter f = expectOk(parseFilter(u"j->>b"_qs, u"eq.x"_qs));
        QCOMPARE(f.column, u"j"_qs);
        QCOMPARE(f.path.size(), size_t(1));
        const auto order = expectOk(parseOrder(u"j->n.desc"_qs));
        QCOMPARE(order[0].column, u"j"_qs);
        QCOMPARE(order[0].path.front().key, u"n"_qs);
        QCOMPARE(order[0].ascending, std::optional<bool>(false));
    }

    void rejectsSelect_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("cast with symbols") << u"a::int);drop table x;--"_qs << u"PGRST100"_qs;
        // Embedding another resource gets PGRST200, a different code from the syntax errors here.
        QTest::newRow("embed") << u"id,profiles(*)"_qs << u"PGRST200"_qs;
        QTest::newRow("open quote") << u"\"abc"_qs << u"PGRST100"_qs;
        QTest::newRow("empty alias") << u":name"_qs << u"PGRST100"_qs;
    }

    void rejectsSelect()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        const auto r = parseSelect(text);
        QVERIFY(std::holds_alternative<QueryError>(r));
        QCOMPARE(std::get<QueryError>(r).code, code);
    }

    void parsesWholeQueries()
    {
        // The %22 quotes in columns decode to quoted names that parse into a plain list. where
        // holds the a filter and the or tree, in query order.
        const auto q = expectOk(parseQuery(decodeQueryString(
            "select=a,b&a=eq.1&or=(b.eq.2,b.eq.3)&order=a.desc,b&limit=10&offset=20&columns=%22a%22,%22b%22&on_conflict=a")));
        QCOMPARE(q.select.size(), size_t(2));
        QCOMPARE(q.where.size(), size_t(2));
        QCOMPARE(q.where[1].kind, Condition::Kind::Or);
        QCOMPARE(q.order.size(), size_t(2));
        QCOMPARE(q.limit, std::optional<qint64>(10));
        QCOMPARE(q.offset, std::optional<qint64>(20));
        QCOMPARE(*q.columns, (QStringList{u"a"_qs, u"b"_qs}));
        QCOMPARE(*q.onConflict, QStringList{u"a"_qs});

        // A function called with GET: values naming an operator filter its rows, the rest are arguments.
        const auto rpc = expectOk(parseQuery(decodeQueryString("n=5&select=x&day=2026-03-01&x=gt.2&y=not.is.null"), true));
        QCOMPARE(rpc.where.size(), size_t(2));
        QCOMPARE(rpc.where[0].leaf.column, u"x"_qs);
        QCOMPARE(rpc.other.size(), size_t(2));
        QCOMPARE(rpc.other[0].second, u"5"_qs);
        QCOMPARE(rpc.other[1].second, u"2026-03-01"_qs);
    }

    void rejectsWholeQueries_data()
    {
        QTest::addColumn<QByteArray>("query");
        // A negative limit is refused, not clamped.
        QTest::newRow("negative limit") << QByteArray("limit=-1");
        QTest::newRow("text offset") << QByteArray("offset=ten");
        // A dotted key is taken as an order for an embedded resource, which is refused.
        QTest::newRow("embedded order") << QByteArray("items.order=id");
        QTest::newRow("bad filter") << QByteArray("a=1");
        QTest::newRow("bad or") << QByteArray("or=a.eq.1");
        // The database would see the text up to U+0000 only, and match a prefix.
        QTest::newRow("U+0000 in a filter") << QByteArray("name=eq.ab%00cd");
        QTest::newRow("U+0000 in a key") << QByteArray("na%00me=eq.ab");
        QTest::newRow("U+0000 in a logic tree") << QByteArray("or=(name.eq.a%00b)");
    }

    void rejectsWholeQueries()
    {
        QFETCH(QByteArray, query);
        QVERIFY(std::holds_alternative<QueryError>(parseQuery(decodeQueryString(query))));
    }

    void quotesArrayLiterals()
    {
        // Each element is double-quoted, with quote and backslash escaped by a backslash. "NULL"
        // is quoted so PostgreSQL reads it as text and not as a null element.
        QCOMPARE(toArrayLiteral({u"a"_qs, u"b,c"_qs, u"d\"e"_qs, u"f\\g"_qs, u"NULL"_qs}),
                 u"{\"a\",\"b,c\",\"d\\\"e\",\"f\\\\g\",\"NULL\"}"_qs);
        QCOMPARE(toArrayLiteral({}), u"{}"_qs);
    }
};

// A main() with a QCoreApplication and no GUI, running the parser tests without starting a server.
QTEST_GUILESS_MAIN(ServerRestQueryTest)
#include "server_rest_query.moc"
