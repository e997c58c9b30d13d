/*
 * Tests qty's fixed-point quantity, held as qint64 thousandths. parse accepts plain ASCII digits
 * with at most one point or comma and three decimals, reads blank as 0, and rejects signs,
 * exponents, other digits and anything past qint64. times multiplies by an integer and returns
 * nothing on overflow. toString drops trailing zeros, and toJson gives no value for fractions too
 * long to travel exactly.
 */
#include "model/qty.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using qty::Qty;

namespace {

// How the value travels in a request body.
QByteArray wireText(const QJsonValue &v)
{
    // A bare value cannot be a JSON document, so it is wrapped in an array and the brackets are
    // cut off: "[13750]" becomes "13750".
    const QByteArray doc = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return doc.mid(1, doc.size() - 2);
}

} // namespace

class QtyTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("thousandths");
        // "2" is 2000 thousandths.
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
        // The point is always a decimal mark, never thousands grouping, so "1.000" is 1.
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
        // Only ASCII digits count.
        QTest::newRow("arabic-indic digit") << u"\u0661"_s << false << qint64(0);
        QTest::newRow("largest whole") << "9223372036854775" << true << qint64(9223372036854775000);
        // 9223372036854775.807 is exactly qint64 max in thousandths; one more thousandth
        // overflows.
        QTest::newRow("largest value") << "9223372036854775.807" << true << qint64(9223372036854775807);
        QTest::newRow("one past the largest") << "9223372036854775.808" << false << qint64(0);
        QTest::newRow("far too long") << "123456789012345678901234567890" << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, thousandths);
        const std::optional<Qty> q = qty::parse(text);
        QCOMPARE(q.has_value(), ok);
        if (ok)
            QCOMPARE(q->thousandths(), thousandths);
    }

    void timesAndText_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<qint64>("factor");
        QTest::addColumn<QString>("text");      // empty: out of range
        QTest::addColumn<QByteArray>("wire");   // empty: cannot travel exactly
        // 1100 thousandths × 12500 = 13,750,000 thousandths, which is exactly 13750 with no
        // floating-point error.
        QTest::newRow("1.1 x 12500 is exact") << "1.1" << qint64(12500) << "13750" << QByteArray("13750");
        QTest::newRow("fraction kept") << "0,125" << qint64(3) << "0.375" << QByteArray("0.375");
        QTest::newRow("trailing zeros dropped") << "2.50" << qint64(1) << "2.5" << QByteArray("2.5");
        QTest::newRow("whole times whole") << "2" << qint64(6000) << "12000" << QByteArray("12000");
        QTest::newRow("times zero") << "1.5" << qint64(0) << "0" << QByteArray("0");
        // Fractions travel while the thousandths fit in 15 digits: 999999999999999 does, and
        // 1000000000000500 does not.
        QTest::newRow("largest exact fraction") << "999999999999.999" << qint64(1) << "999999999999.999"
                                                << QByteArray("999999999999.999");
        QTest::newRow("fraction past 15 digits") << "1000000000000.5" << qint64(1) << "1000000000000.5" << QByteArray();
        // Whole values go out as integers, whatever their size.
        QTest::newRow("large whole travels as an integer")
            << "9223372036854775" << qint64(1) << "9223372036854775" << QByteArray("9223372036854775");
        // 1500 × 9e18 overflows qint64, and so does max × 2 below.
        QTest::newRow("product out of range") << "1.5" << qint64(9000000000000000000) << "" << QByteArray();
        QTest::newRow("just out of range") << "9223372036854775.807" << qint64(2) << "" << QByteArray();
    }
    void timesAndText()
    {
        QFETCH(QString, quantity);
        QFETCH(qint64, factor);
        QFETCH(QString, text);
        QFETCH(QByteArray, wire);
        const std::optional<Qty> q = qty::parse(quantity);
        QVERIFY(q);
        const std::optional<Qty> product = qty::times(*q, factor);
        QCOMPARE(product.has_value(), !text.isEmpty());
        if (!product)
            return;
        QCOMPARE(product->toString(), text);
        const std::optional<QJsonValue> json = product->toJson();
        QCOMPARE(json.has_value(), !wire.isEmpty());
        if (json)
            QCOMPARE(wireText(*json), wire);
    }

    void negativeText()
    {
        QCOMPARE(Qty::fromThousandths(-250).toString(), u"-0.25"_s);
        // Prints qint64 min, whose magnitude has no positive qint64 counterpart.
        QCOMPARE(Qty::fromThousandths(std::numeric_limits<qint64>::min()).toString(), u"-9223372036854775.808"_s);
    }
};

QTEST_APPLESS_MAIN(QtyTest)
#include "qty.moc"
