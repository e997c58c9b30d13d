// Exact three-place decimals: reading text, typed quantities and backend values, arithmetic
// without drift that refuses to leave its range, whole-unit rounding, the two text forms and the
// JSON the saves send.
#include "model/decimal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;
using decimal::Decimal;

using Operation = std::function<void()>;

// Registration lets the optional, Decimal and callable types travel through QTest data columns.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(decimal::Decimal)
Q_DECLARE_METATYPE(Operation)

namespace {

// Shorthand that builds a Decimal from a raw count of thousandths, so m(2200) is 2.2.
Decimal m(qint64 milli)
{
    return Decimal::fromMilli(milli);
}

// How a value travels in a request body.
QByteArray wireText(const QJsonValue &v)
{
    // QJsonDocument cannot serialise a bare value, so the value is wrapped in a one-element array.
    // The brackets are then cut off, and "[0.375]" becomes "0.375".
    const QByteArray doc = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return doc.mid(1, doc.size() - 2);
}

} // namespace

class DecimalTest : public QObject
{
    Q_OBJECT

private slots:
    // Decimal::parse takes the decimal separator as an argument and accepts only that one. Blanks
    // around the text and one sign are allowed. A fourth decimal and beyond round to thousandths,
    // half away from zero.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("point");
        QTest::addColumn<std::optional<qint64>>("milli");

        QTest::newRow("whole") << "12" << QChar(u'.') << std::optional<qint64>(12000);
        QTest::newRow("blanks around, sign") << "  -3.5 " << QChar(u'.') << std::optional<qint64>(-3500);
        QTest::newRow("plus sign") << "+0.125" << QChar(u'.') << std::optional<qint64>(125);
        QTest::newRow("no whole digits") << ".5" << QChar(u'.') << std::optional<qint64>(500);
        QTest::newRow("no decimals after the point") << "5." << QChar(u'.') << std::optional<qint64>(5000);
        QTest::newRow("comma as the point") << "0,75" << QChar(u',') << std::optional<qint64>(750);
        // 1.0005 becomes 1000.5 thousandths, and the half rounds up to 1001.
        QTest::newRow("a fourth decimal rounds up at 5") << "1.0005" << QChar(u'.') << std::optional<qint64>(1001);
        QTest::newRow("a fourth decimal below 5 goes") << "1.00049" << QChar(u'.') << std::optional<qint64>(1000);
        QTest::newRow("negative rounds away from zero") << "-0.0005" << QChar(u'.') << std::optional<qint64>(-1);
        QTest::newRow("a fourth decimal of 5 rounds up from zero") << "0.0005" << QChar(u'.') << std::optional<qint64>(1);
        // Rounding looks only at the fourth decimal: 4 here, so 1.234 stays, with no second
        // rounding of the trailing 9s.
        QTest::newRow("only the fourth decimal decides") << "1.23449999" << QChar(u'.') << std::optional<qint64>(1234);
        QTest::newRow("three places, negative") << "-13750.123" << QChar(u'.') << std::optional<qint64>(-13750123);
        QTest::newRow("the other separator") << "1,5" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("two points") << "1.2.3" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("empty") << "" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("a point alone") << "." << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("a sign alone") << "-" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("letters") << "12kg" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("exponent") << "1e3" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("grouping") << "1.000.000" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("arabic-indic digit") << u"\u0661"_s << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("largest typed amount") << "999999999999999.999" << QChar(u'.')
                                              << std::optional<qint64>(999999999999999999);
        // The top of the range is the largest qint64 read as thousandths. One thousandth more must
        // be refused, not wrapped.
        QTest::newRow("largest value") << "9223372036854775.807" << QChar(u'.')
                                       << std::optional<qint64>(std::numeric_limits<qint64>::max());
        QTest::newRow("one thousandth past the range") << "9223372036854775.808" << QChar(u'.')
                                                       << std::optional<qint64>();
        QTest::newRow("past the range") << "9223372036854776" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("far past the range") << "99999999999999999999999999" << QChar(u'.') << std::optional<qint64>();
    }
    // An empty expectation means parse must return nullopt. Otherwise the exact count of
    // thousandths must match.
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QChar, point);
        QFETCH(std::optional<qint64>, milli);
        const auto d = Decimal::parse(text, point);
        QCOMPARE(d.has_value(), milli.has_value());
        if (milli)
            QCOMPARE(d->milli(), *milli);
    }

    // parseQuantity reads typed quantities. Either point or comma is accepted as the separator,
    // empty or blank text means zero, no sign is allowed, and more than three decimals are
    // rejected rather than rounded.
    void parseQuantity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("thousandths");
        QTest::newRow("whole") << "2" << true << qint64(2000);
        QTest::newRow("blanks around") << "  2 " << true << qint64(2000);
        QTest::newRow("empty is 0") << "" << true << qint64(0);
        QTest::newRow("blank is 0") << "   " << true << qint64(0);
        QTest::newRow("decimal point") << "1.5" << true << qint64(1500);
        QTest::newRow("decimal comma") << "1,5" << true << qint64(1500);
        QTest::newRow("three decimals") << "0,125" << true << qint64(125);
        QTest::newRow("point first") << ".5" << true << qint64(500);
        QTest::newRow("point last") << "5." << true << qint64(5000);
        QTest::newRow("leading zeros") << "007" << true << qint64(7000);
        // Exactly three decimals after a point still count as a fraction, so 1.000 is one, not a
        // thousand.
        QTest::newRow("three decimals are not thousands") << "1.000" << true << qint64(1000);
        QTest::newRow("four decimals") << "1.2345" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        QTest::newRow("point and comma") << "1.2,3" << false << qint64(0);
        QTest::newRow("point alone") << "." << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("negative") << "-5" << false << qint64(0);
        QTest::newRow("plus sign") << "+5" << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("inner blank") << "1 5" << false << qint64(0);
        QTest::newRow("arabic-indic digit") << u"\u0661"_s << false << qint64(0);
        // The largest whole quantity is the qint64 maximum divided by 1000. Its thousandths fit
        // with .807 to spare.
        QTest::newRow("largest whole") << "9223372036854775" << true << qint64(9223372036854775000);
        QTest::newRow("largest value") << "9223372036854775.807" << true << qint64(9223372036854775807);
        QTest::newRow("one past the largest") << "9223372036854775.808" << false << qint64(0);
        QTest::newRow("far too long") << "123456789012345678901234567890" << false << qint64(0);
    }
    void parseQuantity()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, thousandths);
        const std::optional<Decimal> q = Decimal::parseQuantity(text);
        QCOMPARE(q.has_value(), ok);
        if (ok)
            QCOMPARE(q->milli(), thousandths);
    }

    // fromJson never fails. Unreadable input becomes zero, numbers are rounded to thousandths, and
    // text is read only with a point as the separator.
    void fromJson_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("milli");

        QTest::newRow("whole number") << QJsonValue(62500) << qint64(62500000);
        QTest::newRow("decimal number") << QJsonValue(2.5) << qint64(2500);
        // In doubles 0.1 + 0.2 comes out just above 0.3; rounding to thousandths gives exactly
        // 300.
        QTest::newRow("binary fraction noise goes") << QJsonValue(0.1 + 0.2) << qint64(300);
        QTest::newRow("negative") << QJsonValue(-6) << qint64(-6000);
        QTest::newRow("text whole") << QJsonValue("12") << qint64(12000);
        QTest::newRow("text decimal with blanks") << QJsonValue(" 2.5 ") << qint64(2500);
        QTest::newRow("text with a decimal comma") << QJsonValue("1,5") << qint64(0);
        QTest::newRow("other text") << QJsonValue("banyak") << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("a bool") << QJsonValue(true) << qint64(0);
        // A number far past the range also comes back as zero from fromJson instead of throwing.
        QTest::newRow("too large a number") << QJsonValue(1e300) << qint64(0);
    }
    void fromJson()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, milli);
        QCOMPARE(Decimal::fromJson(value).milli(), milli);
    }

    // The rows go through QJsonDocument parsing, so the value arrives as Qt's JSON number type
    // exactly as the server wrote it.
    void fromJsonNumber_data()
    {
        QTest::addColumn<QByteArray>("json");   // one row {"v": …} as the server sends it
        QTest::addColumn<std::optional<qint64>>("milli");
        QTest::newRow("a fraction as the backend wrote it") << QByteArray("13750.123") << std::optional<qint64>(13750123);
        QTest::newRow("a half") << QByteArray("7500.5") << std::optional<qint64>(7500500);
        // 9007199254740993 is 2^53 + 1, which no double holds. The exact expected result shows
        // that the integer does not pass through a double.
        QTest::newRow("a whole number beyond a double's exact range")
            << QByteArray("9007199254740993") << std::optional<qint64>(9007199254740993000);
        QTest::newRow("too large to count in thousandths") << QByteArray("9223372036854776") << std::optional<qint64>();
        QTest::newRow("the 15-digit cap of a typed amount") << QByteArray("999999999999999")
                                                            << std::optional<qint64>(999999999999999000);
        // Text and null are not numbers here: fromJsonNumber returns nullopt for them instead of
        // reading them.
        QTest::newRow("a number as text is no number") << QByteArray("\"1000\"") << std::optional<qint64>();
        QTest::newRow("null") << QByteArray("null") << std::optional<qint64>();
    }
    void fromJsonNumber()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, milli);
        // The row is embedded in an object and read back, the same path a response body takes.
        const QJsonValue v = QJsonDocument::fromJson("{\"v\":" + json + "}").object().value(u"v");
        // A refused row that still parsed as a number must throw overflow_error. A refused
        // non-number must return nullopt.
        if (!milli && v.isDouble()) {   // too large to count in thousandths: refused, never wrapped
            QVERIFY_THROWS_EXCEPTION(std::overflow_error, Decimal::fromJsonNumber(v));
            return;
        }
        const auto d = Decimal::fromJsonNumber(v);
        QCOMPARE(d.has_value(), milli.has_value());
        if (d)
            QCOMPARE(d->milli(), *milli);
    }

    // fromJsonLenient accepts numbers and text, including comma decimals and exponents. Anything
    // unreadable or out of range gives zero.
    void fromJsonLenient_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("milli");
        QTest::newRow("number") << QJsonValue(1250000) << qint64(1250000000);
        QTest::newRow("integer text") << QJsonValue(u" 1500 "_s) << qint64(1500000);
        QTest::newRow("decimal text with a comma") << QJsonValue(u"12,5"_s) << qint64(12500);
        // The exponent form is accepted here, unlike in parse and parseQuantity: 1e3 gives 1000
        // whole units.
        QTest::newRow("exponent text") << QJsonValue(u"1e3"_s) << qint64(1000000);
        QTest::newRow("unreadable text") << QJsonValue(u"abc"_s) << qint64(0);
        QTest::newRow("text too large to count") << QJsonValue(u"1e300"_s) << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
        QTest::newRow("a list") << QJsonValue(QJsonArray{1}) << qint64(0);
    }
    void fromJsonLenient()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, milli);
        QCOMPARE(Decimal::fromJsonLenient(value).milli(), milli);
    }

    // A plain integer operand counts as whole units: m(2200) - 1 subtracts 1000 thousandths.
    void arithmetic_data()
    {
        QTest::addColumn<Decimal>("result");
        QTest::addColumn<qint64>("milli");

        QTest::newRow("2.2 - 1 is 1.2") << (m(2200) - 1) << qint64(1200);
        QTest::newRow("0.1 + 0.2 is 0.3") << (m(100) + m(200)) << qint64(300);
        // 2.5 × 12345 is 30862.5, which is 30862500 thousandths with nothing lost.
        QTest::newRow("2.5 x 12.345") << (m(2500) * 12345) << qint64(30862500);
        // 0.333 × 0.5 is 0.1665. The product is rounded once to thousandths, half away from zero,
        // giving 0.167 and -0.167 for the negative row.
        QTest::newRow("product rounds half away from zero") << (m(333) * m(500)) << qint64(167);
        QTest::newRow("negative product rounds away from zero") << (m(-333) * m(500)) << qint64(-167);
        QTest::newRow("negation") << -m(1500) << qint64(-1500);
    }
    void arithmetic()
    {
        QFETCH(Decimal, result);
        QFETCH(qint64, milli);
        QCOMPARE(result.milli(), milli);
    }

    // Every operation here would leave the qint64 range of thousandths, and each must throw
    // overflow_error rather than wrap.
    void overflowIsRefusedNotWrapped_data()
    {
        constexpr qint64 kTop = std::numeric_limits<qint64>::max();
        QTest::addColumn<Operation>("operation");
        QTest::newRow("a sum past the range") << Operation([] { (void)(m(kTop) + 1); });
        QTest::newRow("a sum of thousandths past the range") << Operation([] { (void)(m(kTop) + m(1)); });
        QTest::newRow("a difference below the range") << Operation([] { (void)(-m(kTop) - m(2)); });
        // 4e9 × 4e9 is 1.6e19 whole units, beyond even a plain qint64 before counting thousandths.
        QTest::newRow("a product past the range")
            << Operation([] { (void)(Decimal::fromWhole(4'000'000'000) * Decimal::fromWhole(4'000'000'000)); });
        // The lowest qint64 has no positive counterpart, so its negation must throw.
        QTest::newRow("negating the lowest value")
            << Operation([] { (void)-m(std::numeric_limits<qint64>::min()); });
        // kTop / 999 whole units times 1000 thousandths exceeds kTop.
        QTest::newRow("a whole number past the range") << Operation([] { (void)Decimal::fromWhole(kTop / 999); });
        // mulDivRounded returns whole units, and kTop thousandths × 2000 is about 1.8e19 whole
        // units, more than a qint64 holds.
        QTest::newRow("a share past 64 bits") << Operation([] { (void)m(kTop).mulDivRounded(2000, 1); });
    }
    // The lambda is invoked inside the macro so the exception is caught there.
    void overflowIsRefusedNotWrapped()
    {
        QFETCH(Operation, operation);
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, operation());
    }

    void sumsStayExact()
    {
        // 1.000.000 − 13.750,123 in doubles is 986249.87699999998…; here it is the decimal itself,
        // and it goes back to the backend as that decimal.
        const Decimal sales = Decimal::fromWhole(1000000);
        const Decimal cost = *Decimal::parse(u"13750.123");
        const Decimal gross = sales - cost;
        QCOMPARE(gross.toPlain(), u"986249.877"_s);
        QCOMPARE(QJsonDocument(QJsonArray{gross.toJson(), (cost - cost).toJson(), (-cost).toJson()}).toJson(
                     QJsonDocument::Compact),
                 QByteArray("[986249.877,0,-13750.123]"));

        // A default Decimal is zero. Ten additions of 0.1 land exactly on 1, where doubles drift.
        Decimal tenths;
        for (int i = 0; i < 10; ++i)
            tenths += *Decimal::parse(u"0.1");
        QCOMPARE(tenths, Decimal::fromWhole(1));
    }

    // times multiplies a quantity by a whole factor. toPlain is the exact text, and toJsonExact
    // gives a JSON number only when that number carries the value exactly.
    void timesAndText_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<qint64>("factor");
        QTest::addColumn<QString>("text");      // empty: out of range
        QTest::addColumn<QByteArray>("wire");   // empty: cannot travel exactly
        QTest::newRow("1.1 x 12500 is exact") << "1.1" << qint64(12500) << "13750" << QByteArray("13750");
        QTest::newRow("fraction kept") << "0,125" << qint64(3) << "0.375" << QByteArray("0.375");
        QTest::newRow("trailing zeros dropped") << "2.50" << qint64(1) << "2.5" << QByteArray("2.5");
        QTest::newRow("whole times whole") << "2" << qint64(6000) << "12000" << QByteArray("12000");
        QTest::newRow("times zero") << "1.5" << qint64(0) << "0" << QByteArray("0");
        // 999999999999.999 still has a JSON form, but 1000000000000.5 gets none while its plain
        // text stays exact.
        QTest::newRow("largest exact fraction") << "999999999999.999" << qint64(1) << "999999999999.999"
                                                << QByteArray("999999999999.999");
        QTest::newRow("fraction past 15 digits") << "1000000000000.5" << qint64(1) << "1000000000000.5" << QByteArray();
        // A whole value this large keeps a JSON form because it travels as an integer.
        QTest::newRow("large whole travels as an integer")
            << "9223372036854775" << qint64(1) << "9223372036854775" << QByteArray("9223372036854775");
        QTest::newRow("product out of range") << "1.5" << qint64(9000000000000000000) << "" << QByteArray();
        QTest::newRow("just out of range") << "9223372036854775.807" << qint64(2) << "" << QByteArray();
    }
    // parseQuantity must accept every quantity in the table, so a failure there is a table error,
    // not a times error.
    void timesAndText()
    {
        QFETCH(QString, quantity);
        QFETCH(qint64, factor);
        QFETCH(QString, text);
        QFETCH(QByteArray, wire);
        const std::optional<Decimal> q = Decimal::parseQuantity(quantity);
        QVERIFY(q);
        // An empty expected text marks a product outside the range, and times must throw instead
        // of returning.
        if (text.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::overflow_error, q->times(factor));
            return;
        }
        const Decimal product = q->times(factor);
        QCOMPARE(product.toPlain(), text);
        const std::optional<QJsonValue> json = product.toJsonExact();
        QCOMPARE(json.has_value(), !wire.isEmpty());
        if (json)
            QCOMPARE(wireText(*json), wire);
    }

    // rounded goes to the nearest whole unit with halves away from zero. truncated drops the
    // fraction toward zero.
    void wholeUnits_data()
    {
        QTest::addColumn<qint64>("milli");
        QTest::addColumn<qint64>("rounded");
        QTest::addColumn<qint64>("truncated");
        QTest::newRow("half up") << qint64(2500) << qint64(3) << qint64(2);
        QTest::newRow("half down is away from zero") << qint64(-2500) << qint64(-3) << qint64(-2);
        QTest::newRow("just under half") << qint64(2499) << qint64(2) << qint64(2);
        // -0.375 rounds and truncates to 0, not to -0 or -1.
        QTest::newRow("negative fraction") << qint64(-375) << qint64(0) << qint64(0);
        QTest::newRow("whole") << qint64(-7000) << qint64(-7) << qint64(-7);
    }
    void wholeUnits()
    {
        QFETCH(qint64, milli);
        QFETCH(qint64, rounded);
        QFETCH(qint64, truncated);
        QCOMPARE(m(milli).rounded(), rounded);
        QCOMPARE(m(milli).truncated(), truncated);
    }

    // mulDivRounded scales by numerator / denominator and rounds once, to whole units, only at the
    // end.
    void roundedOnceAfterMultiplying_data()
    {
        QTest::addColumn<qint64>("milli");
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<qint64>("result");
        // 50 × 29 / 100 is 14.5, which rounds away from zero to 15. Rounding 50 × 0.29 first would
        // add a second step.
        QTest::newRow("29 % of 50 is 14.5, rounded to 15") << qint64(50000) << qint64(29) << qint64(100) << qint64(15);
        QTest::newRow("50 % of -101") << qint64(-101000) << qint64(50) << qint64(100) << qint64(-51);
        // 3 × 50 / 400 is 0.375, which rounds to 0.
        QTest::newRow("50 % of 3 over 4 mato is 0.375") << qint64(3000) << qint64(50) << qint64(400) << qint64(0);
        // kTop × 100 would overflow 64 bits, yet the result must equal kTop / 1000 with .807
        // rounded up. The intermediate product therefore has to be held wider.
        QTest::newRow("no overflow in between") << std::numeric_limits<qint64>::max() << qint64(100) << qint64(100)
                                                << std::numeric_limits<qint64>::max() / 1000 + 1;
    }
    void roundedOnceAfterMultiplying()
    {
        QFETCH(qint64, milli);
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(qint64, result);
        QCOMPARE(m(milli).mulDivRounded(numerator, denominator), result);
    }

    // ratioRounded divides two amounts and rounds half away from zero: -5 / 2 is -2.5, giving -3.
    // A zero divisor throws domain_error.
    void ratio()
    {
        QCOMPARE(ratioRounded(Decimal::fromWhole(1500000), Decimal::fromWhole(150)), qint64(10000));
        QCOMPARE(ratioRounded(Decimal::fromWhole(-5), Decimal::fromWhole(2)), qint64(-3));
        QVERIFY_THROWS_EXCEPTION(std::domain_error, ratioRounded(Decimal::fromWhole(1), Decimal()));
    }

    // toPlain uses a point, no grouping and no trailing zeros. toId groups thousands with points
    // and uses a comma before the decimals.
    void texts_data()
    {
        QTest::addColumn<Decimal>("value");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("id");

        QTest::newRow("zero") << Decimal() << "0" << "0";
        // The integer constructor takes whole units, unlike fromMilli: Decimal(2000) is two
        // thousand.
        QTest::newRow("whole") << Decimal(2000) << "2000" << "2.000";
        QTest::newRow("one decimal") << m(1234500) << "1234.5" << "1.234,5";
        QTest::newRow("three decimals, millions") << m(1234567125) << "1234567.125" << "1.234.567,125";
        QTest::newRow("trailing zero dropped") << m(2500) << "2.5" << "2,5";
        QTest::newRow("below one") << m(5) << "0.005" << "0,005";
        QTest::newRow("negative") << Decimal(-6) << "-6" << "-6";
        QTest::newRow("negative below one") << m(-500) << "-0.5" << "-0,5";
        QTest::newRow("negative quarter") << m(-250) << "-0.25" << "-0,25";
        // The lowest value cannot be negated, yet both text forms must still print it exactly.
        QTest::newRow("lowest value") << m(std::numeric_limits<qint64>::min()) << "-9223372036854775.808"
                                      << "-9.223.372.036.854.775,808";
    }
    void texts()
    {
        QFETCH(Decimal, value);
        QFETCH(QString, plain);
        QFETCH(QString, id);
        QCOMPARE(value.toPlain(), plain);
        QCOMPARE(value.toId(), id);
        // Reading the plain text back must give the same value, so toPlain and parse round-trip.
        QCOMPARE(Decimal::parse(plain), std::optional<Decimal>(value));
    }

    // toJson writes the shortest exact decimal text as a JSON number, and fromJson must read that
    // text back to the same value.
    void jsonTextIsTheDecimal_data()
    {
        QTest::addColumn<Decimal>("value");
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("whole") << Decimal(62500) << QByteArray(R"({"v":62500})");
        QTest::newRow("1.2") << m(1200) << QByteArray(R"({"v":1.2})");
        QTest::newRow("30862.5") << m(30862500) << QByteArray(R"({"v":30862.5})");
        QTest::newRow("0.001") << m(1) << QByteArray(R"({"v":0.001})");
        QTest::newRow("negative") << m(-1750) << QByteArray(R"({"v":-1.75})");
        QTest::newRow("large with decimals") << m(987654321987) << QByteArray(R"({"v":987654321.987})");
    }
    void jsonTextIsTheDecimal()
    {
        QFETCH(Decimal, value);
        QFETCH(QByteArray, json);
        const QJsonObject o{{"v", value.toJson()}};
        QCOMPARE(QJsonDocument(o).toJson(QJsonDocument::Compact), json);
        QCOMPARE(Decimal::fromJson(QJsonDocument::fromJson(json).object().value("v")), value);
    }
};

// Decimal needs no application object, so the appless main suffices.
QTEST_APPLESS_MAIN(DecimalTest)
#include "decimal.moc"
