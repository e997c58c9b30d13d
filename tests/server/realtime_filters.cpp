// Parsing of a postgres_changes filter and its matching against change values.
#include "realtime/change_filter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

class RealtimeFilters final : public QObject
{
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void rejects_data();
    void rejects();
    void matches_data();
    void matches();
};

// Each row gives a filter text and what parseChangeFilter must produce from it: the column, the
// operator and the list of values. The operator goes through the table as an int, and parses
// compares it as an int too.
void RealtimeFilters::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("op");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("eq uuid") << u"id_usaha=eq.6f1c0c1e-0000-4000-8000-000000000001"_s << u"id_usaha"_s
                             << int(FilterOp::Eq) << QStringList{u"6f1c0c1e-0000-4000-8000-000000000001"_s};
    // The column ends at the first '=' and the operator at the first '.' after it; everything
    // after that dot is the value, so "nama=neq.a.b=c" gives column "nama", operator neq and the
    // single value "a.b=c".
    QTest::newRow("value keeps dots and equals") << u"nama=neq.a.b=c"_s << u"nama"_s << int(FilterOp::Neq)
                                                 << QStringList{u"a.b=c"_s};
    // An operator with nothing after its dot still yields one value, a null QString, not an empty
    // list.
    QTest::newRow("empty value") << u"nama=eq."_s << u"nama"_s << int(FilterOp::Eq) << QStringList{QString()};
    QTest::newRow("lt") << u"n=lt.5"_s << u"n"_s << int(FilterOp::Lt) << QStringList{u"5"_s};
    QTest::newRow("lte") << u"n=lte.5"_s << u"n"_s << int(FilterOp::Lte) << QStringList{u"5"_s};
    QTest::newRow("gt") << u"n=gt.5"_s << u"n"_s << int(FilterOp::Gt) << QStringList{u"5"_s};
    // The minus sign and the second dot belong to the value: only the dot that ends "gte" splits.
    QTest::newRow("gte") << u"n=gte.-5.5"_s << u"n"_s << int(FilterOp::Gte) << QStringList{u"-5.5"_s};
    QTest::newRow("in") << u"k=in.(a,b,c)"_s << u"k"_s << int(FilterOp::In)
                        << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // Double quotes group a member that holds a space, and are dropped from the value.
    QTest::newRow("in quoted members") << u"k=in.(\"a b\",c)"_s << u"k"_s << int(FilterOp::In)
                                       << QStringList{u"a b"_s, u"c"_s};
    QTest::newRow("in one") << u"k=in.(7)"_s << u"k"_s << int(FilterOp::In) << QStringList{u"7"_s};

    // The row below takes 100 members, the most the parser accepts; rejects_data has the row with
    // 101.
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred << QString::number(i);
    QTest::newRow("in 100 values") << u"k=in.(%1)"_s.arg(hundred.join(u',')) << u"k"_s << int(FilterOp::In)
                                   << hundred;
}

// QVERIFY2 returns from this slot on failure, printing the parser's error, so r.filter is
// dereferenced below only when it is set.
void RealtimeFilters::parses()
{
    QFETCH(QString, text);
    QFETCH(QString, column);
    QFETCH(int, op);
    QFETCH(QStringList, values);
    const FilterParseResult r = parseChangeFilter(text);
    QVERIFY2(r.filter, qPrintable(r.error));
    QCOMPARE(r.filter->column, column);
    QCOMPARE(int(r.filter->op), op);
    QCOMPARE(r.filter->values, values);
}

// Each row is text that parseChangeFilter must refuse.
void RealtimeFilters::rejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("no equals") << u"id.eq.1"_s;
    QTest::newRow("no column") << u"=eq.1"_s;
    // Without a dot after '=' there is no operator, so the text is refused rather than read as
    // equality.
    QTest::newRow("no operator") << u"id=1"_s;
    QTest::newRow("empty operator") << u"id=.1"_s;
    QTest::newRow("unknown operator") << u"id=like.a*"_s;
    // Operator names are matched case-sensitively.
    QTest::newRow("upper-case operator") << u"id=EQ.1"_s;
    // A "not." prefix is not read as negation; the whole text is refused.
    QTest::newRow("negation unsupported") << u"id=not.eq.1"_s;
    QTest::newRow("in without parentheses") << u"id=in.1,2"_s;
    // An in list needs both of its parentheses.
    QTest::newRow("in unclosed") << u"id=in.(1,2"_s;
    QStringList many;
    for (int i = 0; i < 101; ++i)
        many << QString::number(i);
    // One member more than the 100 that the parses test accepts.
    QTest::newRow("in 101 values") << u"k=in.(%1)"_s.arg(many.join(u','));
}

// A refusal must come with a non-empty message as well as an empty filter.
void RealtimeFilters::rejects()
{
    QFETCH(QString, text);
    const FilterParseResult r = parseChangeFilter(text);
    QVERIFY(!r.filter);
    QVERIFY(!r.error.isEmpty());
}

// Each row pairs a filter with one column value and the column's type name, and says whether
// changeFilterMatches accepts it; the type decides whether the compare is numeric, textual, by
// uuid, by bool or by date.
void RealtimeFilters::matches_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArray>("value");   // JSON, as row_to_json writes the column
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("expected");

    // Numbers compare as numbers, not as text ("10" < "9" as text).
    QTest::newRow("int eq") << u"n=eq.10"_s << "10"_ba << u"int4"_s << true;
    QTest::newRow("int eq other") << u"n=eq.10"_s << "11"_ba << u"int4"_s << false;
    QTest::newRow("int gt numeric order") << u"n=gt.9"_s << "10"_ba << u"int8"_s << true;
    QTest::newRow("int lt numeric order") << u"n=lt.9"_s << "10"_ba << u"int8"_s << false;
    // Numeric compare: "1.50" and 1.5 are the same number, though different text.
    QTest::newRow("numeric eq 1.50 vs 1.5") << u"n=eq.1.50"_s << "1.5"_ba << u"numeric"_s << true;
    QTest::newRow("lte equal") << u"n=lte.5"_s << "5"_ba << u"int4"_s << true;
    QTest::newRow("gte less") << u"n=gte.5"_s << "4"_ba << u"int4"_s << false;
    QTest::newRow("neq") << u"n=neq.5"_s << "4"_ba << u"int4"_s << true;
    QTest::newRow("neq same") << u"n=neq.5"_s << "5"_ba << u"int4"_s << false;
    // 9007199254740000 lies just under 2^53, so it is still an integer a double holds exactly; the
    // row checks that a large int8 amount still compares equal.
    QTest::newRow("big rupiah") << u"jumlah=eq.9007199254740000"_s << "9007199254740000"_ba << u"int8"_s << true;
    // A filter value that is no number for a numeric column matches nothing; the next row shows
    // neq is no exception, so such a filter never lets every row through.
    QTest::newRow("not a number passes nothing") << u"n=eq.abc"_s << "0"_ba << u"int4"_s << false;
    QTest::newRow("not a number, neq too") << u"n=neq.abc"_s << "0"_ba << u"int4"_s << false;
    QTest::newRow("in numbers") << u"n=in.(1,2,3)"_s << "2"_ba << u"int4"_s << true;
    QTest::newRow("in numbers miss") << u"n=in.(1,2,3)"_s << "4"_ba << u"int4"_s << false;
    // The space after the comma does not stop "2" from matching.
    QTest::newRow("in with spaces") << u"n=in.(1, 2)"_s << "2"_ba << u"int4"_s << true;

    // NULL compares to nothing, not even with neq.
    QTest::newRow("null eq") << u"s=eq.null"_s << "null"_ba << u"text"_s << false;
    // A null column value fails neq as well as eq.
    QTest::newRow("null neq") << u"s=neq.x"_s << "null"_ba << u"text"_s << false;
    QTest::newRow("null in") << u"n=in.(1)"_s << "null"_ba << u"int4"_s << false;

    QTest::newRow("text eq") << u"s=eq.Nasi Goreng"_s << R"("Nasi Goreng")"_ba << u"text"_s << true;
    QTest::newRow("text case matters") << u"s=eq.nasi goreng"_s << R"("Nasi Goreng")"_ba << u"text"_s << false;
    QTest::newRow("text order") << u"s=lt.b"_s << R"("a")"_ba << u"varchar"_s << true;
    // For a text column "10" > "9" is false, since text order compares '1' with '9' first.
    QTest::newRow("text number-like compares as text") << u"s=gt.9"_s << R"("10")"_ba << u"text"_s << false;
    QTest::newRow("text in") << u"s=in.(pagi,malam)"_s << R"("malam")"_ba << u"text"_s << true;
    QTest::newRow("text in quoted comma") << u"s=in.(\"a,b\",c)"_s << R"("a,b")"_ba << u"text"_s << false;

    // The uuid matches with its hex digits in either case.
    QTest::newRow("uuid case-insensitive") << u"id=eq.6F1C0C1E-0000-4000-8000-00000000000A"_s
                                           << R"("6f1c0c1e-0000-4000-8000-00000000000a")"_ba << u"uuid"_s << true;
    QTest::newRow("bool true") << u"b=eq.true"_s << "true"_ba << u"bool"_s << true;
    // "t" counts as true, as postgres writes it.
    QTest::newRow("bool t") << u"b=eq.t"_s << "true"_ba << u"bool"_s << true;
    QTest::newRow("bool false vs true") << u"b=eq.false"_s << "true"_ba << u"bool"_s << false;
    // A filter value that is no bool matches nothing.
    QTest::newRow("bool garbage") << u"b=eq.maybe"_s << "true"_ba << u"bool"_s << false;
    QTest::newRow("date gte") << u"tanggal=gte.2026-01-31"_s << R"("2026-02-01")"_ba << u"date"_s << true;
    QTest::newRow("date lt") << u"tanggal=lt.2026-01-31"_s << R"("2026-02-01")"_ba << u"date"_s << false;
    // A space between date and time in the filter equals the 'T' that row_to_json writes.
    QTest::newRow("timestamp with space") << u"t=eq.2026-01-31 08:00:00"_s << R"("2026-01-31T08:00:00")"_ba
                                          << u"timestamp"_s << true;
}

void RealtimeFilters::matches()
{
    QFETCH(QString, filter);
    QFETCH(QByteArray, value);
    QFETCH(QString, type);
    QFETCH(bool, expected);
    const FilterParseResult r = parseChangeFilter(filter);
    QVERIFY2(r.filter, qPrintable(r.error));
    // Wrapping the value as {"v": value} lets QJsonDocument, which parses only an object or array
    // at top level, read scalars and null; value("v") then takes it back out.
    const QJsonValue v = QJsonDocument::fromJson("{\"v\":" + value + "}").object().value("v"_L1);
    QCOMPARE(changeFilterMatches(*r.filter, v, type), expected);
}

QTEST_GUILESS_MAIN(RealtimeFilters)
#include "realtime_filters.moc"
