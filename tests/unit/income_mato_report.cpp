// The income-per-mato report's logic: which stored periods a range lists, the cells of a row, the
// PDF's totals row, the range title and the log texts.
#include "model/income_mato_report.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace income_mato_report;

namespace {

// Builds a row shaped like a stored income-per-mato record. total_laba_bersih is twice karyawan
// when karyawan is a JSON number and 0 otherwise, bagian_direksi repeats karyawan, and
// income_per_mato defaults to 0.
QJsonObject stored(const QJsonValue &id, const QString &awal, const QString &akhir, const QJsonValue &karyawan,
                   const QJsonValue &mato, const QJsonValue &perMato = 0)
{
    return {{u"id"_s, id},
            {u"tanggal_awal"_s, awal},
            {u"tanggal_akhir"_s, akhir},
            {u"total_laba_bersih"_s, karyawan.isDouble() ? karyawan.toDouble() * 2 : 0},
            {u"bagian_karyawan"_s, karyawan},
            {u"bagian_direksi"_s, karyawan},
            {u"total_mato"_s, mato},
            {u"income_per_mato"_s, perMato}};
}

} // namespace

class IncomeMatoReportTest : public QObject
{
    Q_OBJECT

private slots:
    // Both the stored period and the range are inclusive. A period that touches only the range's
    // first or last day is listed, one that ends or starts a day outside it is not, and a null
    // start or end leaves that side open.
    void listedPeriods_data()
    {
        QTest::addColumn<QDate>("awal");
        QTest::addColumn<QDate>("akhir");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("listed");
        const QDate s(2025, 3, 1), e(2025, 3, 31);
        QTest::newRow("ends on the range's first day") << QDate(2025, 2, 1) << s << s << e << true;
        QTest::newRow("begins on its last day") << e << QDate(2025, 4, 30) << s << e << true;
        QTest::newRow("encloses the whole range") << QDate(2025, 1, 1) << QDate(2025, 12, 31) << s << e << true;
        QTest::newRow("inside it") << QDate(2025, 3, 10) << QDate(2025, 3, 12) << s << e << true;
        QTest::newRow("ends the day before") << QDate(2025, 2, 1) << QDate(2025, 2, 28) << s << e << false;
        QTest::newRow("begins the day after") << QDate(2025, 4, 1) << QDate(2025, 4, 30) << s << e << false;
        QTest::newRow("no start: open to the past") << QDate(2019, 1, 1) << QDate(2019, 1, 31) << QDate() << e << true;
        QTest::newRow("no end: open to the future") << QDate(2030, 1, 1) << QDate(2030, 1, 31) << s << QDate() << true;
    }
    void listedPeriods()
    {
        QFETCH(QDate, awal);
        QFETCH(QDate, akhir);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(bool, listed);
        QCOMPARE(overlaps(awal, akhir, start, end), listed);
    }

    void pdfTotals_data()
    {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<QStringList>("totals");
        // Per mato is the 1,500,000 employee share over 150 mato, which is 10,000, so the stored
        // 999 and 1 are ignored. The profit total is 2,000,000 + 1,000,000, from the doubled
        // shares.
        QTest::newRow("the quotient of the sums, not of the stored values")
            << QJsonArray{stored(1, u"2025-01-01"_s, u"2025-01-31"_s, 1000000, 100, 999),
                          stored(2, u"2025-02-01"_s, u"2025-02-28"_s, 500000, 50, 1)}
            << QStringList{u"TOTAL"_s, u"Rp 3.000.000"_s, u"Rp 1.500.000"_s, u"Rp 1.500.000"_s, u"150"_s, u"Rp 10.000"_s};
        // A zero mato sum yields Rp 0 rather than a division.
        QTest::newRow("no mato") << QJsonArray{stored(1, u"2025-01-01"_s, u"2025-01-31"_s, 1000000, 0)}
                                 << QStringList{u"TOTAL"_s, u"Rp 2.000.000"_s, u"Rp 1.000.000"_s, u"Rp 1.000.000"_s,
                                                u"0"_s, u"Rp 0"_s};
        // Shares of 1 + 2 = 3 over mato of 3 + 1 = 4 give 0.75, shown as Rp 1.
        QTest::newRow("rounded once at the end")
            << QJsonArray{stored(1, u"2025-01-01"_s, u"2025-01-31"_s, 1, 3), stored(2, u"2025-02-01"_s, u"2025-02-28"_s, 2, 1)}
            << QStringList{u"TOTAL"_s, u"Rp 6"_s, u"Rp 3"_s, u"Rp 3"_s, u"4"_s, u"Rp 1"_s};
        // The texts "1500" and "2.5" are read as numbers while "abc" and null count 0, so per mato
        // is 1,500 / 2.5 = 600. The profit total is Rp 0 because the helper stores 0 when the
        // share is text.
        QTest::newRow("numbers as text, and text that is none")
            << QJsonArray{stored(u"7"_s, u"2025-01-01"_s, u"2025-01-31"_s, u"1500"_s, u"2.5"_s),
                          stored(u"8"_s, u"2025-02-01"_s, u"2025-02-28"_s, u"abc"_s, QJsonValue::Null)}
            << QStringList{u"TOTAL"_s, u"Rp 0"_s, u"Rp 1.500"_s, u"Rp 1.500"_s, u"2,5"_s, u"Rp 600"_s};
    }
    void pdfTotals()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(QStringList, totals);
        QCOMPARE(totalsRow(sumTotals(readRecords(rows))), totals);
    }

    void cellsOfARow()
    {
        // A numeric id becomes its text, and the unreadable start kemarin shows as an en dash.
        // Amounts get Rp and dot groups, mato gets the groups without Rp, the unreadable mato x
        // shows 0, and the negative text -3 puts the minus before Rp.
        const QList<Record> records = readRecords(
            QJsonArray{stored(42, u"2025-01-01"_s, u"2025-01-31"_s, 1250000, 1500, 833),
                       stored(u"43"_s, u"kemarin"_s, u"2025-02-28"_s, u"1500"_s, u"x"_s, u"-3"_s)});
        QCOMPARE(records[0].id, u"42"_s);
        QCOMPARE(cells(records[0]), (QStringList{u"1 Jan - 31 Jan 2025"_s, u"Rp 2.500.000"_s, u"Rp 1.250.000"_s,
                                                 u"Rp 1.250.000"_s, u"1.500"_s, u"Rp 833"_s}));
        QCOMPARE(records[1].id, u"43"_s);
        QCOMPARE(cells(records[1]), (QStringList{u"– - 28 Feb 2025"_s, u"Rp 0"_s, u"Rp 1.500"_s, u"Rp 1.500"_s,
                                                 u"0"_s, u"-Rp 3"_s}));
    }

    void titleAndLogTexts()
    {
        // Months take Indonesian abbreviations and are joined by an em dash. A null date prints
        // Semua, and the delete-log details embed the title after their fixed prefixes.
        const QString title = rangeTitle(QDate(2025, 12, 1), QDate(2025, 12, 31));
        QCOMPARE(title, u"1 Des 2025 — 31 Des 2025"_s);
        QCOMPARE(rangeTitle(QDate(), QDate()), u"Semua — Semua"_s);
        QCOMPARE(selectedDeleteLogDetail(2, title), u"Delete Selected | Jumlah: 2 | Periode: 1 Des 2025 — 31 Des 2025"_s);
        QCOMPARE(allDeleteLogDetail(title), u"Delete All | Periode: 1 Des 2025 — 31 Des 2025"_s);
    }
};

// A QCoreApplication is created without a GUI. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(IncomeMatoReportTest)
#include "income_mato_report.moc"
