// The net-profit report's logic: gathering rent and office service on the latest day, the totals,
// sorting, the period label, the cells and the texts of its log rows and PDF recap.
#include "model/laba_bersih_report.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace laba_bersih_report;

namespace {

// Only the date, rent, office service and net profit vary. The other amounts stay at 1000, 100,
// 900, 50 and 10, so cells and totals are checked against known numbers.
QJsonObject viewRow(const QJsonValue &tanggal, const QJsonValue &sewa, const QJsonValue &servis,
                    const QJsonValue &labaBersih = 0)
{
    return {{u"tanggal"_s, tanggal}, {u"penjualan"_s, 1000}, {u"hpp"_s, 100}, {u"laba_kotor"_s, 900},
            {u"beban_usaha"_s, 50}, {u"sewa_penyusutan"_s, sewa}, {u"servis_kantor"_s, servis},
            {u"biaya_lain"_s, 10}, {u"laba_bersih"_s, labaBersih}};
}

// "day sewa servis net" per row, in row order.
QStringList gathered(const QJsonArray &view)
{
    // The rows are gathered in place after reading, so the strings show the amounts after the
    // move.
    QList<Row> rows = readRows(view);
    gatherFixedCosts(rows);
    QStringList out;
    for (const Row &r : rows)
        out << u"%1 %2 %3 %4"_s.arg(r.tanggal, r.sewaPenyusutan.toPlain(), r.servisKantor.toPlain(),
                                    r.labaBersih.toPlain());
    return out;
}

// Three days as the view gives them: sales as numeric text and as a number, two equal costs.
QList<Row> threeDays()
{
    // The dates come out of order as 2, 3, 1. Sales of "10" and "9" are text, so a text comparison
    // would rank 9 above 10. hpp is 100 on the first two rows and 200 on the third, which gives
    // the stable-sort case its tie.
    QJsonObject a = viewRow(u"2025-12-02"_s, 0, 0), b = viewRow(u"2025-12-03"_s, 0, 0), c = viewRow(u"2025-12-01"_s, 0, 0);
    a[u"penjualan"_s] = u"10"_s;
    b[u"penjualan"_s] = u"9"_s;
    c[u"penjualan"_s] = 5;
    c[u"hpp"_s] = 200;
    return readRows({a, b, c});
}

QStringList daysOf(const QList<Row> &rows)
{
    QStringList out;
    // The last two characters of each date name the day, so 2025-12-02 shows as 02.
    for (const Row &r : rows)
        out << r.tanggal.right(2);
    return out;
}

std::optional<int> optInt(int v)
{
    // Negative entries in the sort table stand for none and become nullopt.
    return v < 0 ? std::nullopt : std::optional<int>(v);
}

} // namespace

class LabaBersihReportTest : public QObject
{
    Q_OBJECT

private slots:
    void gatheringOnTheLatestDay_data()
    {
        QTest::addColumn<QJsonArray>("view");
        QTest::addColumn<QStringList>("rows");
        // Rent of 500,000 + 500,000 and service of 100,000 + 100,000 move to December 2, the
        // latest day, which leaves zeros on December 1. Net profit is not recomputed and stays
        // -600,000 and 7.
        QTest::newRow("two days: the later one takes both sums, net profit as stored")
            << QJsonArray{viewRow(u"2025-12-01"_s, 500000, 100000, -600000), viewRow(u"2025-12-02"_s, 500000, 100000, 7)}
            << QStringList{u"2025-12-01 0 0 -600000"_s, u"2025-12-02 1000000 200000 7"_s};
        // The latest date, December 9, appears twice. The first of these in input order takes rent
        // of 1 + 2 + 4 = 7 and service of 8, and the rows keep their input order.
        QTest::newRow("order on screen does not matter; the first of equal days wins")
            << QJsonArray{viewRow(u"2025-12-03"_s, 1, 0), viewRow(u"2025-12-09"_s, 2, 0), viewRow(u"2025-12-09"_s, 4, 8),
                          viewRow(u"2025-12-05"_s, 0, 0)}
            << QStringList{u"2025-12-03 0 0 0"_s, u"2025-12-09 7 8 0"_s, u"2025-12-09 0 0 0"_s, u"2025-12-05 0 0 0"_s};
        // Rows dated kemarin or 20251231 still pass their amounts on, giving 1 + 2 + 4 = 7 on
        // December 1. The numeric date reads as an empty day, hence the leading space.
        QTest::newRow("unreadable dates take no part")
            << QJsonArray{viewRow(u"2025-12-01"_s, 1, 0), viewRow(u"kemarin"_s, 2, 0), viewRow(20251231, 4, 0)}
            << QStringList{u"2025-12-01 7 0 0"_s, u"kemarin 0 0 0"_s, u" 0 0 0"_s};
        // With no readable date, the first row takes rent of 1 + "3" = 4 and service of 2, since
        // "abc" counts 0.
        QTest::newRow("every date unreadable: the first row takes the sums")
            << QJsonArray{viewRow(u"x"_s, 1, 2), viewRow(QJsonValue::Null, u"3"_s, u"abc"_s)}
            << QStringList{u"x 4 2 0"_s, u" 0 0 0"_s};
        QTest::newRow("no rows") << QJsonArray{} << QStringList{};
    }
    void gatheringOnTheLatestDay()
    {
        QFETCH(QJsonArray, view);
        QFETCH(QStringList, rows);
        QCOMPARE(gathered(view), rows);
    }

    void totalsAreTheSumsShown()
    {
        // Net profit of "13750.123" as text plus 986,249.877 gives exactly 1,000,000. Sales are
        // two rows of 1000.
        const QJsonArray view{viewRow(u"2025-12-01"_s, 500000, 100000, u"13750.123"_s),
                              viewRow(u"2025-12-02"_s, 500000, 100000, 986249.877)};
        QList<Row> rows = readRows(view);
        const Totals before = sumTotals(rows);
        gatherFixedCosts(rows);
        QCOMPARE(sumTotals(rows), before);   // gathering moves amounts, never changes a sum
        QCOMPARE(before.labaBersih, Decimal::fromWhole(1000000));
        QCOMPARE(before.sewa, Decimal::fromWhole(1000000));
        QCOMPARE(before.penjualan, Decimal::fromWhole(2000));
    }

    // A request on rows as a load left them (sorted by the state they had); -1 is "none".
    void sorting_data()
    {
        QTest::addColumn<int>("startColumn");
        QTest::addColumn<bool>("startAscending");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("ascending");
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<QString>("badge");
        const QString high = u"Tertinggi → Terendah"_s, low = u"Terendah → Tertinggi"_s;
        // Tapping Penjualan orders the sales 10, 9, 5 by value, which gives days 02, 03, 01.
        QTest::newRow("first tap on a number sorts descending, texts as numbers")
            << -1 << true << 1 << -1 << QStringList{u"02"_s, u"03"_s, u"01"_s} << u"Urut: Penjualan • "_s + high;
        // The start state is Penjualan descending, and a tap on the same column turns it
        // ascending: 5, 9, 10.
        QTest::newRow("second tap flips") << 1 << false << 1 << -1 << QStringList{u"01"_s, u"03"_s, u"02"_s}
                                          << u"Urut: Penjualan • "_s + low;
        QTest::newRow("first tap on Tanggal sorts ascending")
            << -1 << true << 0 << -1 << QStringList{u"01"_s, u"02"_s, u"03"_s} << u"Urut: Tanggal • "_s + low;
        // A menu direction is taken as given and moves the sort to Tanggal.
        QTest::newRow("menu DESC on Tanggal, whatever the sort column was")
            << 1 << true << 0 << 0 << QStringList{u"03"_s, u"02"_s, u"01"_s} << u"Urut: Tanggal • "_s + high;
        QTest::newRow("menu ASC on the sort column") << 1 << false << 1 << 1 << QStringList{u"01"_s, u"03"_s, u"02"_s}
                                                     << u"Urut: Penjualan • "_s + low;
        // Beban Pokok descending puts 200 (day 01) first. The tie at 100 keeps 02 before 03, as
        // the date-ordered start left them.
        QTest::newRow("stable: equal costs keep their date order")
            << -1 << true << 2 << -1 << QStringList{u"01"_s, u"02"_s, u"03"_s} << u"Urut: Beban Pokok • "_s + high;
        // Every net profit is 0 here, so sorting by Laba Bersih keeps the load order. A request
        // with no column and no direction keeps the state and its badge.
        QTest::newRow("kept across a load") << 8 << false << -1 << -1 << QStringList{u"02"_s, u"03"_s, u"01"_s}
                                            << u"Urut: Laba Bersih • "_s + high;
        // With no sort column, the rows are in date order and the badge is empty.
        QTest::newRow("reset to the date order") << -1 << true << -1 << -1 << QStringList{u"01"_s, u"02"_s, u"03"_s}
                                                 << QString();
    }
    void sorting()
    {
        QFETCH(int, startColumn);
        QFETCH(bool, startAscending);
        QFETCH(int, column);
        QFETCH(int, ascending);
        QFETCH(QStringList, days);
        QFETCH(QString, badge);
        QList<Row> rows = threeDays();
        SortState state{optInt(startColumn), startAscending};
        // The first call replays the saved state the way a load does, and the second applies the
        // tap or menu request. Both must report success.
        QVERIFY(applySort(rows, state));
        // The table codes the direction as -1 for none, 1 for ascending and 0 for descending.
        const std::optional<bool> asc = ascending < 0 ? std::nullopt : std::optional<bool>(ascending == 1);
        QVERIFY(applySort(rows, state, optInt(column), asc));
        QCOMPARE(daysOf(rows), days);
        QCOMPARE(sortBadgeText(state), badge);
    }

    void sortStateWithoutRowsAndOutOfRange()
    {
        QList<Row> none;
        SortState state;
        QVERIFY(applySort(none, state, 1));   // an empty period keeps the tap
        // A first tap on a number column leaves the state at column 1 descending.
        QCOMPARE(state, (SortState{1, false}));
        QList<Row> rows = threeDays();
        // Columns 9 and -1 lie outside the table, so applySort returns false and leaves both the
        // state and the rows unchanged.
        QVERIFY(!applySort(rows, state, 9));
        QVERIFY(!applySort(rows, state, -1));
        QCOMPARE(state, (SortState{1, false}));
        QCOMPARE(daysOf(rows), (QStringList{u"02"_s, u"03"_s, u"01"_s}));   // untouched
    }

    void serverOrderAndCells()
    {
        // No state and the date column both map to periode; the other columns map to their server
        // column names.
        QCOMPARE(orderColumn({}), u"periode"_s);
        QCOMPARE(orderColumn({0, false}), u"periode"_s);
        QCOMPARE(orderColumn({2, true}), u"beban_pokok"_s);
        QCOMPARE(orderColumn({7, true}), u"nilai_biaya_lain"_s);
        QCOMPARE(orderColumn({8, true}), u"laba_bersih"_s);
        // columns() must give as many entries as kBaseWidths has widths.
        QCOMPARE(columns().size(), kBaseWidths.size());

        // The unreadable service "abc" shows Rp 0, and a negative net profit puts the minus before
        // Rp. An unreadable date is shown as stored and also serves as the row key.
        const QList<Row> rows = readRows({viewRow(u"2025-12-02"_s, 500000, u"abc"_s, -1250000), viewRow(u"kemarin"_s, 0, 0)});
        QCOMPARE(cellTexts(rows[0]), (QStringList{u"2 Des 2025"_s, u"Rp 1.000"_s, u"Rp 100"_s, u"Rp 900"_s, u"Rp 50"_s,
                                                  u"Rp 500.000"_s, u"Rp 0"_s, u"Rp 10"_s, u"-Rp 1.250.000"_s}));
        QCOMPARE(cellTexts(rows[1]).first(), u"kemarin"_s);
        QCOMPARE(rowKeys(rows), (QStringList{u"2025-12-02"_s, u"kemarin"_s}));
    }

    void label_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("label");
        // Both ends missing collapse to a single Semua, while one missing end shows Semua on its
        // side only.
        QTest::newRow("a month") << QDate(2025, 12, 1) << QDate(2025, 12, 31) << u"1 Des 2025 — 31 Des 2025"_s;
        QTest::newRow("no period") << QDate() << QDate() << u"Semua"_s;
        QTest::newRow("no start") << QDate() << QDate(2025, 5, 9) << u"Semua — 9 Mei 2025"_s;
        QTest::newRow("no end") << QDate(2020, 1, 1) << QDate() << u"1 Jan 2020 — Semua"_s;
    }
    void label()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, label);
        QCOMPARE(periodLabel(start, end), label);
    }

    void logAndPdfTexts()
    {
        const QString label = periodLabel(QDate(2025, 12, 1), QDate(2025, 12, 31));
        QCOMPARE(selectedDeleteLogDetail(3, label), u"Delete Selected | Jumlah: 3 | Periode: 1 Des 2025 — 31 Des 2025"_s);

        // hpp of 400,000.5 shows as Rp 400.001 and gross of 849,999.5 as Rp 850.000. Net is
        // 849,999.5 - 150,000 - 300,000 - 30,000 - 60,000 = 309,999.5, shown as Rp 310.000.
        Totals t;
        t.penjualan = Decimal::fromWhole(1250000);
        t.hpp = *Decimal::parse(u"400000.5");
        t.labaKotor = t.penjualan - t.hpp;
        t.bebanUsaha = Decimal::fromWhole(150000);
        t.sewa = Decimal::fromWhole(300000);
        t.servis = Decimal::fromWhole(30000);
        t.biayaLain = Decimal::fromWhole(60000);
        t.labaBersih = t.labaKotor - t.bebanUsaha - t.sewa - t.servis - t.biayaLain;
        QCOMPARE(allDeleteLogDetail(label, t),
                 u"Delete All | Periode: 1 Des 2025 — 31 Des 2025 | Penjualan: Rp 1.250.000 | HPP: Rp 400.001 | "
                 u"Laba Kotor: Rp 850.000 | Beban Usaha: Rp 150.000 | Sewa&Peny: Rp 300.000 | Servis: Rp 30.000 | "
                 u"Biaya Lain: Rp 60.000 | Laba Bersih: Rp 310.000"_s);
        QCOMPARE(pdfRecapRow(label, t),
                 (QStringList{u"1 Des 2025 — 31 Des 2025"_s, u"Rp 1.250.000"_s, u"Rp 400.001"_s, u"Rp 850.000"_s,
                              u"Rp 150.000"_s, u"Rp 300.000"_s, u"Rp 30.000"_s, u"Rp 60.000"_s, u"Rp 310.000"_s}));
        t.labaBersih = -t.labaBersih;
        // Negated, -309,999.5 shows as -Rp 310.000, so the half rounds away from zero rather than
        // upward.
        QVERIFY(pdfRecapRow(label, t).last() == u"-Rp 310.000"_s);
        // The delete questions state the count, or embed the period label, before the fixed
        // warning.
        QCOMPARE(deleteSelectedQuestion(3), u"3 data harian akan dihapus permanen."_s);
        QCOMPARE(deleteAllQuestion(label), u"Semua data harian pada periode 1 Des 2025 — 31 Des 2025 akan dihapus permanen."_s);
    }
};

// A QCoreApplication is created without a GUI, and the moc include serves the Q_OBJECT class
// declared in this .cpp.
QTEST_GUILESS_MAIN(LabaBersihReportTest)
#include "laba_bersih_report.moc"
