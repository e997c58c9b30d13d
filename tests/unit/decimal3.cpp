// Exact three-place amounts: reading text and backend numbers, rounding once, and the sums that
// doubles get wrong.
#include "model/decimal3.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Registration lets optional expectations travel through QTest data columns.
Q_DECLARE_METATYPE(std::optional<qint64>)

class Decimal3Test : public QObject
{
    Q_OBJECT

private slots:
    // Decimal3::parse accepts only a point as the separator and an optional sign. A fourth place
    // rounds half away from zero. Unlike Decimal::parse, it takes no separator argument.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("milli");
        QTest::newRow("whole") << u"7"_s << std::optional<qint64>(7000);
        QTest::newRow("three places") << u"-13750.123"_s << std::optional<qint64>(-13750123);
        QTest::newRow("no leading digit") << u".5"_s << std::optional<qint64>(500);
        QTest::newRow("plus sign") << u"+2.25"_s << std::optional<qint64>(2250);
        // 0.0005 is half a thousandth, which rounds away from zero to 1. The negative row mirrors
        // it to -1.
        QTest::newRow("a fourth place of 5 rounds away from zero") << u"0.0005"_s << std::optional<qint64>(1);
        QTest::newRow("negative half rounds away from zero") << u"-0.0005"_s << std::optional<qint64>(-1);
        // Only the fourth place decides: 4 here, so the trailing 9s do not carry up.
        QTest::newRow("a fourth place below 5 drops") << u"1.23449999"_s << std::optional<qint64>(1234);
        QTest::newRow("largest amount") << u"999999999999999.999"_s << std::optional<qint64>(999999999999999999);
        // One thousandth past the qint64 maximum has no representation and must be refused.
        QTest::newRow("beyond 64 bits of thousandths") << u"9223372036854775.808"_s << std::optional<qint64>();
        QTest::newRow("exponent") << u"1e3"_s << std::optional<qint64>();
        QTest::newRow("grouping") << u"1.000.000"_s << std::optional<qint64>();
        // A leading blank is refused here, whereas Decimal::parse trims blanks.
        QTest::newRow("blank") << u" 5"_s << std::optional<qint64>();
        QTest::newRow("sign alone") << u"-"_s << std::optional<qint64>();
        QTest::newRow("empty") << QString() << std::optional<qint64>();
        QTest::newRow("arabic-indic digit") << u"\u0661"_s << std::optional<qint64>();
    }
    // A null expectation means nullopt. Otherwise the exact count of thousandths must match.
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, milli);
        const auto d = Decimal3::parse(text);
        QCOMPARE(d.has_value(), milli.has_value());
        if (d)
            QCOMPARE(d->milli(), *milli);
    }

    // The same backend rows as Decimal::fromJsonNumber, here through Decimal3::fromJson.
    void fromBackendNumbers_data()
    {
        QTest::addColumn<QByteArray>("json");   // one row {"v": …} as the server sends it
        QTest::addColumn<std::optional<qint64>>("milli");
        QTest::newRow("a fraction as the backend wrote it") << QByteArray("13750.123") << std::optional<qint64>(13750123);
        QTest::newRow("a half") << QByteArray("7500.5") << std::optional<qint64>(7500500);
        // 2^53 + 1 has no exact double, so the exact expectation shows that the integer is not
        // read through a double.
        QTest::newRow("a whole number beyond a double's exact range")
            << QByteArray("9007199254740993") << std::optional<qint64>(9007199254740993000);
        QTest::newRow("too large to count in thousandths") << QByteArray("9223372036854776") << std::optional<qint64>();
        QTest::newRow("the 15-digit cap of a typed amount") << QByteArray("999999999999999")
                                                            << std::optional<qint64>(999999999999999000);
        QTest::newRow("a number as text is no number") << QByteArray("\"1000\"") << std::optional<qint64>();
        QTest::newRow("null") << QByteArray("null") << std::optional<qint64>();
    }
    // A number too large for thousandths must throw overflow_error. Text and null must give
    // nullopt.
    void fromBackendNumbers()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, milli);
        // Wrapping the row in an object and reading it back follows the path of a response body.
        const QJsonValue v = QJsonDocument::fromJson("{\"v\":" + json + "}").object().value(u"v");
        if (!milli && v.isDouble()) {   // too large to count in thousandths: refused, never wrapped
            QVERIFY_THROWS_EXCEPTION(std::overflow_error, Decimal3::fromJson(v));
            return;
        }
        const auto d = Decimal3::fromJson(v);
        QCOMPARE(d.has_value(), milli.has_value());
        if (d)
            QCOMPARE(d->milli(), *milli);
    }

    // A default Decimal3 is zero. Summing ten 0.1 values gives exactly 1, and the JSON carries the
    // decimal itself, including 0 for a zero difference.
    void sumsStayExact()
    {
        // 1.000.000 − 13.750,123 in doubles is 986249.87699999998…; here it is the decimal itself,
        // and it goes back to the backend as that decimal.
        const Decimal3 sales = Decimal3::fromWhole(1000000);
        const Decimal3 cost = *Decimal3::parse(u"13750.123");
        const Decimal3 gross = sales - cost;
        QCOMPARE(gross.toString(), u"986249.877"_s);
        QCOMPARE(QJsonDocument(QJsonArray{gross.toJson(), (cost - cost).toJson(), (-cost).toJson()}).toJson(
                     QJsonDocument::Compact),
                 QByteArray("[986249.877,0,-13750.123]"));

        Decimal3 tenths;
        for (int i = 0; i < 10; ++i)
            tenths += *Decimal3::parse(u"0.1");
        QCOMPARE(tenths, Decimal3::fromWhole(1));
    }

    // lenient accepts numbers and text, including comma decimals and exponents. Unreadable or
    // oversized input gives zero instead of throwing.
    void lenient_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("milli");
        QTest::newRow("number") << QJsonValue(1250000) << qint64(1250000000);
        QTest::newRow("integer text") << QJsonValue(u" 1500 "_s) << qint64(1500000);
        QTest::newRow("decimal text with a comma") << QJsonValue(u"12,5"_s) << qint64(12500);
        QTest::newRow("exponent text") << QJsonValue(u"1e3"_s) << qint64(1000000);
        QTest::newRow("unreadable text") << QJsonValue(u"abc"_s) << qint64(0);
        // 1e300 is readable text but cannot be counted in thousandths, so it falls back to zero.
        QTest::newRow("text too large to count") << QJsonValue(u"1e300"_s) << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
        QTest::newRow("a list") << QJsonValue(QJsonArray{1}) << qint64(0);
    }
    void lenient()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, milli);
        QCOMPARE(Decimal3::lenient(value).milli(), milli);
    }

    // rounded rounds halves away from zero. truncated cuts toward zero: 2.5 gives 3 and 2, and
    // -2.5 gives -3 and -2.
    void wholeRupiah_data()
    {
        QTest::addColumn<qint64>("milli");
        QTest::addColumn<qint64>("rounded");
        QTest::addColumn<qint64>("truncated");
        QTest::newRow("half up") << qint64(2500) << qint64(3) << qint64(2);
        QTest::newRow("half down is away from zero") << qint64(-2500) << qint64(-3) << qint64(-2);
        QTest::newRow("just under half") << qint64(2499) << qint64(2) << qint64(2);
        QTest::newRow("negative fraction") << qint64(-375) << qint64(0) << qint64(0);
        QTest::newRow("whole") << qint64(-7000) << qint64(-7) << qint64(-7);
    }
    void wholeRupiah()
    {
        QFETCH(qint64, milli);
        QFETCH(qint64, rounded);
        QFETCH(qint64, truncated);
        QCOMPARE(Decimal3::fromMilli(milli).rounded(), rounded);
        QCOMPARE(Decimal3::fromMilli(milli).truncated(), truncated);
    }

    // mulDivRounded returns whole units of value × numerator / denominator, rounded once at the
    // end.
    void roundedOnceAfterMultiplying_data()
    {
        QTest::addColumn<qint64>("milli");
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<qint64>("result");
        QTest::newRow("29 % of 50 is 14.5, rounded to 15") << qint64(50000) << qint64(29) << qint64(100) << qint64(15);
        QTest::newRow("50 % of -101") << qint64(-101000) << qint64(50) << qint64(100) << qint64(-51);
        QTest::newRow("50 % of 3 over 4 mato is 0.375") << qint64(3000) << qint64(50) << qint64(400) << qint64(0);
        // kTop × 100 exceeds 64 bits, yet the result must be kTop / 1000 rounded up. The
        // intermediate must not overflow.
        QTest::newRow("no overflow in between") << std::numeric_limits<qint64>::max() << qint64(100) << qint64(100)
                                                << std::numeric_limits<qint64>::max() / 1000 + 1;
    }
    void roundedOnceAfterMultiplying()
    {
        QFETCH(qint64, milli);
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(qint64, result);
        QCOMPARE(Decimal3::fromMilli(milli).mulDivRounded(numerator, denominator), result);
    }

    // -5 / 2 is -2.5, which rounds away from zero to -3. Dividing by a zero Decimal3 throws
    // domain_error.
    void ratio()
    {
        QCOMPARE(ratioRounded(Decimal3::fromWhole(1500000), Decimal3::fromWhole(150)), qint64(10000));
        QCOMPARE(ratioRounded(Decimal3::fromWhole(-5), Decimal3::fromWhole(2)), qint64(-3));
        QVERIFY_THROWS_EXCEPTION(std::domain_error, ratioRounded(Decimal3::fromWhole(1), Decimal3()));
    }

    // The addition, the subtraction, construction from whole units and mulDivRounded must each
    // throw overflow_error at the range edge, never wrap.
    void overflowIsRefusedNotWrapped()
    {
        const Decimal3 top = Decimal3::fromMilli(std::numeric_limits<qint64>::max());
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, top + Decimal3::fromMilli(1));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, -top - Decimal3::fromMilli(2));
        // kTop / 999 whole units need more than kTop thousandths.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Decimal3::fromWhole(std::numeric_limits<qint64>::max() / 999));
        // kTop thousandths × 2000 is about 1.8e19 whole units, past 64 bits.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, top.mulDivRounded(2000, 1));
    }
};

// The guiless main creates a QCoreApplication but no GUI.
QTEST_GUILESS_MAIN(Decimal3Test)
#include "decimal3.moc"
