// The income-per-mato input's logic: shares and the value of one mato rounded once, the
// percentage field, the day count and its badge, the period's sums and the stored row.
#include "model/income_mato.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace income_mato;

// Registers std::optional<qint64> as a metatype so it can serve as a QTest column in
// rangeBadge_data.
Q_DECLARE_METATYPE(std::optional<qint64>)

class IncomeMatoTest : public QObject
{
    Q_OBJECT

private slots:
    void roundedOnce_data()
    {
        QTest::addColumn<QString>("laba");
        QTest::addColumn<int>("pctKaryawan");
        QTest::addColumn<qint64>("mato");
        // Shares holds, in order: the rounded net profit, the employees' share, the rest, the mato
        // count and the stored value of one mato. The rows show each share rounded on its own from
        // the exact decimal: 101 at 50 % gives 51 and 51, which sum to 102.
        QTest::addColumn<Shares>("stored");
        // Figures holds the on-screen employees' share, rest and value of one mato. The screen
        // value of one mato comes from the exact share, while the stored one divides the already
        // rounded share.
        QTest::addColumn<Figures>("shown");
        QTest::newRow("101 at 50 %: each share rounded on its own")
            << u"101"_s << 50 << qint64(10) << Shares{101, 51, 51, 10, 5} << Figures{51, 51, 5};
        QTest::newRow("-101 at 50 %: halves away from zero")
            << u"-101"_s << 50 << qint64(10) << Shares{-101, -51, -51, 10, -5} << Figures{-51, -51, -5};
        // The exact share is 1,5 for both halves, and both round to 2. On screen one mato is 1,5 /
        // 4 = 0,375, which rounds to 0. Stored, it is 2 / 4 = 0,5, which rounds to 1.
        QTest::newRow("3 at 50 % over 4 mato: 0,375 on screen, 2 and 1 stored")
            << u"3"_s << 50 << qint64(4) << Shares{3, 2, 2, 4, 1} << Figures{2, 2, 0};
        // In decimal, 50 × 29 / 100 is exactly 14,5, which rounds half away to 15. The rest, 35,5,
        // rounds to 36 on its own rather than being taken as 50 − 15.
        QTest::newRow("50 at 29 % is 15, not the 14 of doubles")
            << u"50"_s << 29 << qint64(1) << Shares{50, 15, 36, 1, 15} << Figures{15, 36, 15};
        // With 0 mato there is no division; the value of one mato is 0.
        QTest::newRow("no mato: no value per mato")
            << u"1000000"_s << 50 << qint64(0) << Shares{1000000, 500000, 500000, 0, 0} << Figures{500000, 500000, 0};
        // The net profit is kept exact for the shares: 500,25 each rounds to 500. Only the stored
        // total is rounded, to 1001. One mato is 500 / 3 = 166,67 stored and 500,25 / 3 = 166,75
        // on screen, both 167.
        QTest::newRow("a fractional net profit is rounded once, after multiplying")
            << u"1000.5"_s << 50 << qint64(3) << Shares{1001, 500, 500, 3, 167} << Figures{500, 500, 167};
        // The fifteen-digit profit must survive at 100 %. 999999999999999 / 7 is
        // 142857142857142,71…, which rounds up to …143.
        QTest::newRow("everything to the employees")
            << u"999999999999999"_s << 100 << qint64(7)
            << Shares{999999999999999, 999999999999999, 0, 7, 142857142857143} << Figures{999999999999999, 0, 142857142857143};
    }
    void roundedOnce()
    {
        QFETCH(QString, laba);
        QFETCH(int, pctKaryawan);
        QFETCH(qint64, mato);
        QFETCH(Shares, stored);
        QFETCH(Figures, shown);
        // Every laba in the table is expected to parse, so the optional is dereferenced directly.
        const Decimal l = *Decimal::parse(laba);
        QCOMPARE(shares(l, pctKaryawan, mato), stored);
        QCOMPARE(figures(l, pctKaryawan, mato), shown);
    }

    void percentageField_data()
    {
        QTest::addColumn<QString>("typed");
        // PctField holds the value to use and the text to put back into the field. That text is
        // nullopt when the typed text stays as it is.
        QTest::addColumn<PctField>("field");
        // Values above 100 are clamped, and the field is rewritten to "100".
        QTest::newRow("above 100") << u"150"_s << PctField{100, u"100"_s};
        QTest::newRow("emptied") << QString() << PctField{0, u"0"_s};
        // "07" reads as 7, and the field is rewritten without the leading zero.
        QTest::newRow("a leading zero") << u"07"_s << PctField{7, u"7"_s};
        QTest::newRow("letters") << u"abc"_s << PctField{0, u"0"_s};
        QTest::newRow("negative") << u"-5"_s << PctField{0, u"0"_s};
        // Text too long to read, like letters and negatives, falls back to 0 and rewrites the
        // field.
        QTest::newRow("too long to read") << u"99999999999999999999"_s << PctField{0, u"0"_s};
        QTest::newRow("as typed") << u"60"_s << PctField{60, std::nullopt};
        QTest::newRow("the upper end") << u"100"_s << PctField{100, std::nullopt};
    }
    void percentageField()
    {
        QFETCH(QString, typed);
        QFETCH(PctField, field);
        QCOMPARE(pctFieldEdit(typed), field);
    }

    void rangeBadge_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<std::optional<qint64>>("days");
        QTest::addColumn<bool>("ok");
        // Days are counted with both ends included, so 1 to 28 February is 28. That is below the
        // 30-day minimum, so the badge is not ok.
        QTest::newRow("February") << QDate(2025, 2, 1) << QDate(2025, 2, 28) << std::optional<qint64>(28) << false;
        QTest::newRow("a leap February") << QDate(2024, 2, 1) << QDate(2024, 2, 29) << std::optional<qint64>(29) << false;
        QTest::newRow("exactly 30 days") << QDate(2025, 4, 1) << QDate(2025, 4, 30) << std::optional<qint64>(30) << true;
        // Counting calendar days keeps March at 31, whatever clock change happens in it.
        QTest::newRow("March, with its change to summer time elsewhere")
            << QDate(2025, 3, 1) << QDate(2025, 3, 31) << std::optional<qint64>(31) << true;
        // Today minus 99 days, both ends included, is 100 days.
        QTest::newRow("100 days: today minus 99") << QDate(2025, 4, 10).addDays(-99) << QDate(2025, 4, 10)
                                                  << std::optional<qint64>(100) << true;
        QTest::newRow("one day") << QDate(2025, 4, 10) << QDate(2025, 4, 10) << std::optional<qint64>(1) << false;
        // A start after the end gives 0 days, not a negative count.
        QTest::newRow("start after end") << QDate(2025, 4, 11) << QDate(2025, 4, 10) << std::optional<qint64>(0) << false;
        // An invalid end gives no count at all, so the badge checks below are skipped.
        QTest::newRow("no end") << QDate(2025, 4, 11) << QDate() << std::optional<qint64>() << false;
    }
    void rangeBadge()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(std::optional<qint64>, days);
        QFETCH(bool, ok);
        QCOMPARE(rangeDays(start, end), days);
        if (days) {
            QCOMPARE(rangeBadgeOk(*days), ok);
            // The badge text always names the 30-day minimum, whether or not the range meets it.
            QCOMPARE(rangeBadgeText(*days), u"Rentang aktif: "_s + QString::number(*days) + u" hari • minimal 30 hari"_s);
        }
    }

    // The input's chips: its "Semua Data" starts in 2024, not 2020; day counts are calendar days.
    void presets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<qint64>("days");
        // 2024 (366) + 2025 (365) + 350 days up to 16 December 2026 gives 1081.
        QTest::newRow("Semua Data from 1 January 2024")
            << u"all"_s << QDate(2026, 12, 16) << QDate(2024, 1, 1) << QDate(2026, 12, 16) << qint64(1081);
        // "month" covers the whole calendar month, ending on its last day even when today is
        // earlier.
        QTest::newRow("Bulan Ini in a February: short")
            << u"month"_s << QDate(2026, 2, 10) << QDate(2026, 2, 1) << QDate(2026, 2, 28) << qint64(28);
        QTest::newRow("Bulan Ini in a March with summer time elsewhere")
            << u"month"_s << QDate(2026, 3, 29) << QDate(2026, 3, 1) << QDate(2026, 3, 31) << qint64(31);
        // 31 + 28 + 31 + 10 days from 1 January to 10 April gives the 100 days.
        QTest::newRow("100 Hari Terakhir across a change of clocks")
            << u"100"_s << QDate(2026, 4, 10) << QDate(2026, 1, 1) << QDate(2026, 4, 10) << qint64(100);
    }
    void presets()
    {
        QFETCH(QString, key);
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(qint64, days);
        const std::optional<period::Period> p = period::pick(income_mato::presets(), key, today);
        QVERIFY(p);
        QCOMPARE(*p, (period::Period{start, end}));
        QCOMPARE(rangeDays(p->start, p->end), std::optional<qint64>(days));
        // A key not among the presets yields no period.
        QVERIFY(!period::pick(income_mato::presets(), u"7"_s, today));
    }

    void periodSums()
    {
        const QJsonArray laba{QJsonObject{{u"total_laba_bersih"_s, 13750.123}},
                              QJsonObject{{u"total_laba_bersih"_s, u"100"_s}},
                              QJsonObject{{u"total_laba_bersih"_s, u"abc"_s}}, QJsonObject{}};
        // 13750.123 plus the text "100" gives 13850.123. Unreadable text and a missing key add
        // nothing, and toPlain writes the exact decimal.
        QCOMPARE(sumLabaBersih(laba).toPlain(), u"13850.123"_s);

        const QJsonArray mato{QJsonObject{{u"skor_mato"_s, 3}}, QJsonObject{{u"skor_mato"_s, 2.9}},
                              QJsonObject{{u"skor_mato"_s, QJsonValue::Null}}};
        // 3 + 2.9 sums to 5, so the fractional score counts as 2, and null counts as 0.
        QCOMPARE(sumMato(mato), qint64(5));
        // Unlike the net profit, a score given as text makes sumMato throw std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sumMato(QJsonArray{QJsonObject{{u"skor_mato"_s, u"5"_s}}}));
    }

    void storedRow()
    {
        // These are the shares of the "3 at 50 % over 4 mato" row: 3, 2, 2, 4 and 1.
        const Shares s = shares(*Decimal::parse(u"3"), 50, 4);
        const QJsonObject row = incomeRow(u"USH-AAA-AAA-001"_s, QDate(2025, 1, 1), QDate(2025, 1, 31), s,
                                          QDateTime(QDate(2025, 2, 1), QTime(8, 30, 0, 5)));
        // Compact QJsonDocument output lists keys in sorted order, so the expected text is
        // alphabetical. Dates are ISO days, and created_at is local ISO time with milliseconds
        // (".005").
        QCOMPARE(QJsonDocument(row).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"bagian_direksi":2,"bagian_karyawan":2,"created_at":"2025-02-01T08:30:00.005",)"
                            R"("id_usaha":"USH-AAA-AAA-001","income_per_mato":1,"tanggal_akhir":"2025-01-31",)"
                            R"("tanggal_awal":"2025-01-01","total_laba_bersih":3,"total_mato":4})"));
    }
};

QTEST_GUILESS_MAIN(IncomeMatoTest)
#include "income_mato.moc"
