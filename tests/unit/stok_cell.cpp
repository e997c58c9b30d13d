// The typing rule of the stock page's editable cells, edit by edit, and the number a cell means.
#include "model/stok_cell.h"

#include <QTest>

class StokCellTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the cell's text before an edit and the text the edit proposes. It also gives
    // whether the cell may be negative, the text the cell keeps and that text's value in
    // thousandths.
    void edit_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<bool>("signedCell");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<qint64>("milli");

        // Leading zeros collapse, so the fresh 0 gives way to the typed digit.
        QTest::newRow("typing after a fresh 0 replaces it") << "0" << "07" << false << "7" << qint64(7000);
        QTest::newRow("007 is 7") << "0" << "007" << false << "7" << qint64(7000);
        QTest::newRow("all zeros are one") << "0" << "000" << false << "0" << qint64(0);
        QTest::newRow("cleared is 0") << "12" << "" << false << "0" << qint64(0);
        // A value carried in with a decimal point can be extended normally.
        QTest::newRow("a carried 2.5 then a typed 3") << "2.5" << "2.53" << false << "2.53" << qint64(2530);
        QTest::newRow("a decimal comma") << "0" << "0,5" << false << "0,5" << qint64(500);
        QTest::newRow("zeros before the separator keep one") << "0" << "00,5" << false << "0,5" << qint64(500);
        // A lone separator gains a leading zero, and "0." is worth 0.
        QTest::newRow("a separator typed first gains its zero") << "" << "." << false << "0." << qint64(0);
        QTest::newRow("a separator typed last") << "2" << "2," << false << "2," << qint64(2000);
        // A refused edit keeps the whole previous text, unlike stray characters, which are
        // filtered out of the proposed text.
        QTest::newRow("a second separator is refused") << "2.5" << "2.5." << false << "2.5" << qint64(2500);
        QTest::newRow("a second separator of the other kind is refused") << "2,5" << "2,5.1" << false << "2,5" << qint64(2500);
        QTest::newRow("three decimals") << "0.12" << "0.125" << false << "0.125" << qint64(125);
        // Three decimals is the limit, which is what makes thousandths exact: 0.125 is 125.
        QTest::newRow("a fourth decimal is refused") << "0.125" << "0.1255" << false << "0.125" << qint64(125);
        // Blanks, letters and a minus are removed, and the digits 1, 2 and 3 stay in order.
        QTest::newRow("other characters are dropped") << "0" << "1 2a3-" << false << "123" << qint64(123000);
        QTest::newRow("usage drops a minus") << "0" << "-5" << false << "5" << qint64(5000);
        QTest::newRow("opening stock keeps a carried minus") << "-6" << "-61" << true << "-61" << qint64(-61000);
        // A lone minus in a signed cell is kept so a negative number can follow, and it is worth
        // 0.
        QTest::newRow("opening stock typed negative") << "0" << "-" << true << "-" << qint64(0);
        // Zeros after the minus collapse like leading zeros: -007,5 becomes -7,5, worth -7500.
        QTest::newRow("opening stock, zeros after the minus") << "-" << "-007,5" << true << "-7,5" << qint64(-7500);
        QTest::newRow("opening stock, a minus inside is dropped") << "6" << "6-" << true << "6" << qint64(6000);
        // A number too large is refused as a whole, so the previous "9" stays.
        QTest::newRow("a number too large is refused") << "9" << "99999999999999999" << false << "9" << qint64(9000);
    }
    void edit()
    {
        QFETCH(QString, previous);
        QFETCH(QString, proposed);
        QFETCH(bool, signedCell);
        QFETCH(QString, kept);
        QFETCH(qint64, milli);
        const QString text = stok_cell::edit(previous, proposed, signedCell);
        QCOMPARE(text, kept);
        // The kept text is also read back, and its value is checked in thousandths.
        QCOMPARE(stok_cell::value(text).milli(), milli);
    }

    void value_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("milli");

        QTest::newRow("plain form of a carried value") << "2.5" << qint64(2500);
        QTest::newRow("negative carried stock") << "-6" << qint64(-6000);
        // Surrounding blanks are ignored.
        QTest::newRow("blanks around") << " 4 " << qint64(4000);
        QTest::newRow("empty") << "" << qint64(0);
        // Text that cannot be read is worth 0, like empty text.
        QTest::newRow("unreadable") << "1.2.3" << qint64(0);
    }
    void value()
    {
        QFETCH(QString, text);
        QFETCH(qint64, milli);
        QCOMPARE(stok_cell::value(text).milli(), milli);
    }
};

QTEST_APPLESS_MAIN(StokCellTest)
#include "stok_cell.moc"
