/*
 * Checks how figuresFrom turns one staff profile row, read from JSON, into the figures shown for
 * income. Each data row of figures_data is run through figures, which compares seven amounts in a
 * fixed order, the score text and the last-update text. The final test checks that the card's
 * amounts add up to the stored take-home pay.
 */
#include "model/staff_income.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace staff_income;

namespace {

// Malformed JSON gives an empty object here instead of failing, so a broken literal shows up as
// all-default figures.
QJsonObject row(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class StaffIncomeTest : public QObject
{
    Q_OBJECT
private slots:
    void figures_data()
    {
        // Amounts, in order: P on the card, P in the breakdown, D, H, T on the card, T in the
        // breakdown, W.
        QTest::addColumn<QJsonObject>("profile");
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QString>("skor");
        QTest::addColumn<QString>("lastUpdate");
        // With every amount null, each amount reads as 0. The ISO timestamp with fractional
        // seconds is shown only to the minute.
        QTest::newRow("never edited")
            << row(R"({"skor_mato": 7, "nilai_per_mata": null, "pendapatan": null, "hasil": null,
                       "total_hasil": null, "total_mingguan": null, "pinjaman": null, "bon_makan": null,
                       "bon_gudang": null, "pot_absen": null, "uang_servis": null, "absen": null,
                       "updated_at": "2024-05-31T14:07:09.123456"})")
            << QList<double>{0, 0, 0, 0, 0, 0, 0} << u"7"_s << u"31 Mei 2024 14:07"_s;
        // The card keeps 0 for the gross and the take-home pay, while the breakdown falls back on
        // 10 x 5000 = 50000. A missing updated_at gives the dash.
        QTest::newRow("only points and value per mato")
            << row(R"({"skor_mato": 10, "nilai_per_mata": 5000})")
            << QList<double>{0, 50000, 0, 50000, 0, 50000, 50000} << u"10"_s << u"\u2014"_s;
        // The admin's save: 500,000 - (100,000 + 20,000 + 0 + 3 x 50,000) = 230,000, plus 25,000.
        QTest::newRow("every absence deducted")
            << row(R"({"skor_mato": 10, "nilai_per_mata": 50000, "pendapatan": 500000, "pinjaman": 100000,
                       "bon_makan": 20000, "bon_gudang": 0, "pot_absen": 50000, "absen": 3,
                       "uang_servis": 25000, "hasil": 230000, "total_hasil": 255000,
                       "total_mingguan": 525000, "updated_at": "2024-06-01 08:00:00"})")
            << QList<double>{500000, 500000, 270000, 230000, 255000, 255000, 525000} << u"10"_s
            << u"01 Jun 2024 08:00"_s;
        // The stored totals win even though they do not follow from the other amounts: gross minus
        // deductions would be 1000 - 300 = 700, not 1.
        QTest::newRow("stored totals used as stored")
            << row(R"({"pendapatan": 1000, "pinjaman": 300, "uang_servis": 50, "hasil": 1, "total_hasil": 2,
                       "total_mingguan": 3})")
            << QList<double>{1000, 1000, 300, 1, 2, 2, 3} << u"0"_s << u"\u2014"_s;
        // Deductions are 300 + 2 x 100 = 500. Result is 1000 - 500 = 500, take-home is 500 + 50 =
        // 550 and weekly is 1000 + 50 = 1050.
        QTest::newRow("totals missing: computed from the stored gross")
            << row(R"({"pendapatan": 1000, "pinjaman": 300, "pot_absen": 100, "absen": 2, "uang_servis": 50})")
            << QList<double>{1000, 1000, 500, 500, 550, 550, 1050} << u"0"_s << u"\u2014"_s;
        // 2.5 x 1000 = 2500, the score text keeps its fraction, and the unparseable date gives the
        // dash.
        QTest::newRow("a fraction stays a fraction")
            << row(R"({"skor_mato": 2.5, "nilai_per_mata": 1000, "updated_at": "kemarin"})")
            << QList<double>{0, 2500, 0, 2500, 0, 2500, 2500} << u"2.5"_s << u"\u2014"_s;
    }
    void figures()
    {
        QFETCH(QJsonObject, profile);
        QFETCH(QList<double>, amounts);
        QFETCH(QString, skor);
        QFETCH(QString, lastUpdate);
        const Figures f = figuresFrom(profile);
        // This order must match the amounts column and the comment above its data.
        const QList<double> got{f.pendapatanCard, f.pendapatan, f.potongan, f.hasil,
                                f.totalHasilCard, f.totalHasil, f.totalMingguan};
        QCOMPARE(got, amounts);
        QCOMPARE(f.skorMatoText, skor);
        QCOMPARE(f.lastUpdate, lastUpdate);
    }

    void cardAddsUpToTheStoredTakeHome()
    {
        const Figures f = figuresFrom(row(R"({"pendapatan": 500000, "pinjaman": 100000, "bon_makan": 20000,
            "pot_absen": 50000, "absen": 3, "uang_servis": 25000, "total_hasil": 255000})"));
        // 500000 - 270000 + 25000 = 255000, so the card agrees with the stored total_hasil.
        QCOMPARE(f.pendapatanCard - f.potongan + f.uangServis, f.totalHasilCard);
        QCOMPARE(f.potAbsen, 50000.0);   // "Potongan Absen" stays the amount per absence
    }
};

QTEST_APPLESS_MAIN(StaffIncomeTest)
#include "staff_income.moc"
