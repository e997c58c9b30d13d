// Exact three-place decimals: reading text and backend values, arithmetic without drift, the two
// text forms and the JSON the saves send.
#include "model/decimal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

using decimal::Decimal;

Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(decimal::Decimal)

namespace {

Decimal m(qint64 milli)
{
    return Decimal::fromMilli(milli);
}

} // namespace

class DecimalTest : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("a fourth decimal rounds up at 5") << "1.0005" << QChar(u'.') << std::optional<qint64>(1001);
        QTest::newRow("a fourth decimal below 5 goes") << "1.00049" << QChar(u'.') << std::optional<qint64>(1000);
        QTest::newRow("negative rounds away from zero") << "-0.0005" << QChar(u'.') << std::optional<qint64>(-1);
        QTest::newRow("the other separator") << "1,5" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("two points") << "1.2.3" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("empty") << "" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("a point alone") << "." << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("a sign alone") << "-" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("letters") << "12kg" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("exponent") << "1e3" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("largest value") << "9223372036854775.807" << QChar(u'.')
                                       << std::optional<qint64>(std::numeric_limits<qint64>::max());
        QTest::newRow("past the range") << "9223372036854776" << QChar(u'.') << std::optional<qint64>();
        QTest::newRow("far past the range") << "99999999999999999999999999" << QChar(u'.') << std::optional<qint64>();
    }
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

    void fromJson_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("milli");

        QTest::newRow("whole number") << QJsonValue(62500) << qint64(62500000);
        QTest::newRow("decimal number") << QJsonValue(2.5) << qint64(2500);
        QTest::newRow("binary fraction noise goes") << QJsonValue(0.1 + 0.2) << qint64(300);
        QTest::newRow("negative") << QJsonValue(-6) << qint64(-6000);
        QTest::newRow("text whole") << QJsonValue("12") << qint64(12000);
        QTest::newRow("text decimal with blanks") << QJsonValue(" 2.5 ") << qint64(2500);
        QTest::newRow("text with a decimal comma") << QJsonValue("1,5") << qint64(0);
        QTest::newRow("other text") << QJsonValue("banyak") << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("a bool") << QJsonValue(true) << qint64(0);
        QTest::newRow("too large a number") << QJsonValue(1e300) << qint64(0);
    }
    void fromJson()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, milli);
        QCOMPARE(Decimal::fromJson(value).milli(), milli);
    }

    void arithmetic_data()
    {
        QTest::addColumn<Decimal>("result");
        QTest::addColumn<qint64>("milli");

        QTest::newRow("2.2 - 1 is 1.2") << (m(2200) - 1) << qint64(1200);
        QTest::newRow("0.1 + 0.2 is 0.3") << (m(100) + m(200)) << qint64(300);
        QTest::newRow("2.5 x 12.345") << (m(2500) * 12345) << qint64(30862500);
        QTest::newRow("product rounds half away from zero") << (m(333) * m(500)) << qint64(167);
        QTest::newRow("negative product rounds away from zero") << (m(-333) * m(500)) << qint64(-167);
        QTest::newRow("negation") << -m(1500) << qint64(-1500);
        QTest::newRow("a sum past the range stops at its end")
            << (m(std::numeric_limits<qint64>::max()) + 1) << std::numeric_limits<qint64>::max();
        QTest::newRow("a product past the range stops at its end")
            << (Decimal::whole(4'000'000'000) * Decimal::whole(4'000'000'000)) << std::numeric_limits<qint64>::max();
        QTest::newRow("negating the lowest value stops at the top")
            << -m(std::numeric_limits<qint64>::min()) << std::numeric_limits<qint64>::max();
    }
    void arithmetic()
    {
        QFETCH(Decimal, result);
        QFETCH(qint64, milli);
        QCOMPARE(result.milli(), milli);
    }

    void texts_data()
    {
        QTest::addColumn<Decimal>("value");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("id");

        QTest::newRow("zero") << Decimal() << "0" << "0";
        QTest::newRow("whole") << Decimal(2000) << "2000" << "2.000";
        QTest::newRow("one decimal") << m(1234500) << "1234.5" << "1.234,5";
        QTest::newRow("three decimals, millions") << m(1234567125) << "1234567.125" << "1.234.567,125";
        QTest::newRow("trailing zero dropped") << m(2500) << "2.5" << "2,5";
        QTest::newRow("below one") << m(5) << "0.005" << "0,005";
        QTest::newRow("negative") << Decimal(-6) << "-6" << "-6";
        QTest::newRow("negative below one") << m(-500) << "-0.5" << "-0,5";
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
        QCOMPARE(Decimal::parse(plain), std::optional<Decimal>(value));
    }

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

QTEST_APPLESS_MAIN(DecimalTest)
#include "decimal.moc"
