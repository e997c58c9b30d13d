// The net-profit report's logic: gathering rent and office service on the latest day, the totals,
// the period label and the texts of its log rows and PDF recap.
#include "model/laba_bersih_report.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace laba_bersih_report;

namespace {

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
    QList<Row> rows = readRows(view);
    gatherFixedCosts(rows);
    QStringList out;
    for (const Row &r : rows)
        out << u"%1 %2 %3 %4"_s.arg(r.tanggal, r.sewaPenyusutan.toPlain(), r.servisKantor.toPlain(),
                                    r.labaBersih.toPlain());
    return out;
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
        QTest::newRow("two days: the later one takes both sums, net profit as stored")
            << QJsonArray{viewRow(u"2025-12-01"_s, 500000, 100000, -600000), viewRow(u"2025-12-02"_s, 500000, 100000, 7)}
            << QStringList{u"2025-12-01 0 0 -600000"_s, u"2025-12-02 1000000 200000 7"_s};
        QTest::newRow("order on screen does not matter; the first of equal days wins")
            << QJsonArray{viewRow(u"2025-12-03"_s, 1, 0), viewRow(u"2025-12-09"_s, 2, 0), viewRow(u"2025-12-09"_s, 4, 8),
                          viewRow(u"2025-12-05"_s, 0, 0)}
            << QStringList{u"2025-12-03 0 0 0"_s, u"2025-12-09 7 8 0"_s, u"2025-12-09 0 0 0"_s, u"2025-12-05 0 0 0"_s};
        QTest::newRow("unreadable dates take no part")
            << QJsonArray{viewRow(u"2025-12-01"_s, 1, 0), viewRow(u"kemarin"_s, 2, 0), viewRow(20251231, 4, 0)}
            << QStringList{u"2025-12-01 7 0 0"_s, u"kemarin 0 0 0"_s, u" 0 0 0"_s};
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

    void label_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("label");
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
        QVERIFY(pdfRecapRow(label, t).last() == u"-Rp 310.000"_s);
    }
};

QTEST_GUILESS_MAIN(LabaBersihReportTest)
#include "laba_bersih_report.moc"
