// The stock page's single day: what each preset chip picks, in calendar days of the zone it is
// asked in, and where the date picker opens.
#include "model/stok_day.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

class StokDayTest : public QObject
{
    Q_OBJECT

private slots:
    void presetDay_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("day");

        const QTimeZone jakarta("Asia/Jakarta");
        const QTimeZone berlin("Europe/Berlin");
        // Builds a local time in the given zone, at 10:00 unless an hour is given.
        const auto at = [](int y, int m, int d, const QTimeZone &zone, int hour = 10) {
            return QDateTime(QDate(y, m, d), QTime(hour, 0), zone);
        };
        QTest::newRow("Hari Ini") << u"today"_s << at(2025, 3, 15, jakarta) << QDate(2025, 3, 15);
        QTest::newRow("Kemarin") << u"yesterday"_s << at(2025, 3, 15, jakarta) << QDate(2025, 3, 14);
        QTest::newRow("Kemarin on the 1st is the last day of the month before")
            << u"yesterday"_s << at(2025, 3, 1, jakarta) << QDate(2025, 2, 28);
        QTest::newRow("Kemarin on New Year's Day") << u"yesterday"_s << at(2025, 1, 1, jakarta) << QDate(2024, 12, 31);
        // In Berlin the clocks went forward on 30 Mar 2025, so that day lasted 23 hours. Stepping
        // back 24 hours from 00:00 on the 31st would land at 23:00 on the 29th, but the expected
        // answer is the calendar day before, the 30th.
        QTest::newRow("Kemarin just after midnight, the day after the clocks went forward")
            << u"yesterday"_s << at(2025, 3, 31, berlin, 0) << QDate(2025, 3, 30);
        // The 26th is the 25-hour day, and yesterday is still the 25th.
        QTest::newRow("Kemarin on the day the clocks go back")
            << u"yesterday"_s << at(2025, 10, 26, berlin, 0) << QDate(2025, 10, 25);
        QTest::newRow("Awal Bulan") << u"bom"_s << at(2025, 3, 15, jakarta) << QDate(2025, 3, 1);
        // On the 15th, the end-of-month chip gives today rather than the 31st.
        QTest::newRow("Akhir Bulan on the 15th is today") << u"eom"_s << at(2025, 3, 15, jakarta) << QDate(2025, 3, 15);
        QTest::newRow("Akhir Bulan on the last day") << u"eom"_s << at(2024, 2, 29, jakarta) << QDate(2024, 2, 29);
    }
    void presetDay()
    {
        QFETCH(QString, key);
        QFETCH(QDateTime, now);
        QFETCH(QDate, day);
        // presetDay returns an optional date, so the expected day is wrapped for the comparison.
        QCOMPARE(stok_day::presetDay(key, now), std::optional<QDate>(day));
    }

    void presetsInTheirOrder()
    {
        QStringList labels;
        for (const period::Preset &p : stok_day::presets())
            labels << p.label;
        QCOMPARE(labels, (QStringList{u"Hari Ini"_s, u"Kemarin"_s, u"Awal Bulan"_s, u"Akhir Bulan"_s}));
        // A key outside the four presets gives no day.
        QCOMPARE(stok_day::presetDay(u"week"_s, QDateTime(QDate(2024, 5, 31), QTime(14, 30))), std::nullopt);
    }

    void pickerOpensOnAChosenDayUpToToday()
    {
        const QDate today(2025, 3, 15);
        QCOMPARE(stok_day::pickerInitialDate(std::nullopt, today), today);
        QCOMPARE(stok_day::pickerInitialDate(QDate(2025, 3, 2), today), QDate(2025, 3, 2));
        // A chosen day after today opens the picker on today instead.
        QCOMPARE(stok_day::pickerInitialDate(QDate(2025, 3, 16), today), today);
        // The earliest date the picker offers.
        QCOMPARE(stok_day::pickerFirstDate(), QDate(2020, 1, 1));
    }
};

QTEST_APPLESS_MAIN(StokDayTest)
#include "stok_day.moc"
