/*
 * Tests the period filter for staff data, a State with an optional start, an optional end and the
 * key of its marked preset chip. applyPreset replaces both bounds from a key and a "now".
 * pickStart and pickEnd set one bound from a picked day, pushing the other bound if they would
 * cross, and they keep the chip. initialStart and initialEnd choose where the date pickers open,
 * and pillText formats a bound. A fixed kNow makes every preset give exact values.
 */
#include "model/staff_period.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace staff_period;

namespace {

// The seconds in kNow show which presets keep the time of day.
const QDateTime kNow(QDate(2025, 3, 14), QTime(14, 30, 5));

// Wrapped in std::optional so it compares directly with State's optional bounds.
std::optional<QDateTime> at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

class StaffPeriodTest : public QObject
{
    Q_OBJECT
private slots:
    void presets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QDateTime>>("start");
        QTest::addColumn<std::optional<QDateTime>>("end");
        // For "100": 14 Mar 2025 less 99 days is 5 Dec 2024 (14 days to 28 Feb, 28 to 31 Jan, 31
        // to 31 Dec, 26 to 5 Dec), with 14:30:05 kept.
        QTest::newRow("all: no bounds") << u"all"_s << std::optional<QDateTime>() << std::optional<QDateTime>();
        // The end is 00:00 on the last day, not the end of that day.
        QTest::newRow("month: first to last day at 00:00") << u"month"_s << at(2025, 3, 1) << at(2025, 3, 31);
        // 99 days back, keeping the time of day.
        QTest::newRow("100: now less 99 days") << u"100"_s << at(2024, 12, 5, 14, 30, 5) << std::optional(kNow);
    }
    void presets()
    {
        QFETCH(QString, key);
        QFETCH(std::optional<QDateTime>, start);
        QFETCH(std::optional<QDateTime>, end);
        // The starting state holds manual picks from May 2021, so each preset must overwrite both
        // bounds. "all" must clear them.
        State picked = pickStart(pickEnd({}, QDate(2021, 5, 5)), QDate(2021, 5, 1));
        const State s = applyPreset(picked, key, kNow);
        QCOMPARE(s.preset, key);
        QCOMPARE(s.start, start);
        QCOMPARE(s.end, end);
    }

    void monthOfFebruaryInALeapYear()
    {
        // 2024 is a leap year, so the month ends on the 29th.
        const State s = applyPreset({}, u"month"_s, QDateTime(QDate(2024, 2, 10), QTime(9, 0)));
        QCOMPARE(s.end, at(2024, 2, 29));
    }

    void unknownKeyChangesNothing()
    {
        const State before = applyPreset({}, u"month"_s, kNow);
        // "7" is not a key here, and the whole state compares equal through State's operator==.
        QCOMPARE(applyPreset(before, u"7"_s, kNow), before);
    }

    void pickedDays_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("pickingStart");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<std::optional<QDateTime>>("start");
        QTest::addColumn<std::optional<QDateTime>>("end");
        // From "month" (1 to 31 March).
        QTest::newRow("start after the end moves the end") << u"month"_s << true << QDate(2025, 4, 2)
                                                           << at(2025, 4, 2) << at(2025, 4, 2);
        // Picking an end before the start pulls the start to that same day at 00:00.
        QTest::newRow("end before the start moves the start") << u"month"_s << false << QDate(2025, 2, 20)
                                                               << at(2025, 2, 20) << at(2025, 2, 20);
        QTest::newRow("start inside the period") << u"month"_s << true << QDate(2025, 3, 10) << at(2025, 3, 10)
                                                 << at(2025, 3, 31);
        // A start on the end's day is not after it, so the end stays.
        QTest::newRow("start on the end day") << u"month"_s << true << QDate(2025, 3, 31) << at(2025, 3, 31)
                                              << at(2025, 3, 31);
        // From "all": the other bound stays open.
        QTest::newRow("only a start") << u"all"_s << true << QDate(2025, 1, 9) << at(2025, 1, 9)
                                      << std::optional<QDateTime>();
        // From "all", picking an end leaves the start open.
        QTest::newRow("only an end") << u"all"_s << false << QDate(2025, 1, 9) << std::optional<QDateTime>()
                                     << at(2025, 1, 9);
        // From "100": today's start of day is not after the end, which keeps its time.
        QTest::newRow("end keeps its time") << u"100"_s << true << QDate(2025, 3, 14) << at(2025, 3, 14)
                                            << std::optional(kNow);
    }
    void pickedDays()
    {
        QFETCH(QString, preset);
        QFETCH(bool, pickingStart);
        QFETCH(QDate, day);
        QFETCH(std::optional<QDateTime>, start);
        QFETCH(std::optional<QDateTime>, end);
        const State from = applyPreset({}, preset, kNow);
        // The state starts from a preset, and then one bound is picked.
        const State s = pickingStart ? pickStart(from, day) : pickEnd(from, day);
        QCOMPARE(s.start, start);
        QCOMPARE(s.end, end);
        QCOMPARE(s.preset, preset);   // the marked chip stays
    }

    void initialDates_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("start");
        QTest::addColumn<std::optional<QDateTime>>("end");
        QTest::addColumn<QDate>("initialStart");
        QTest::addColumn<QDate>("initialEnd");
        const QDate today = kNow.date();
        // With no bounds, both pickers open on today.
        QTest::newRow("neither: today") << std::optional<QDateTime>() << std::optional<QDateTime>() << today << today;
        // With only a start, the end picker opens on the start's day rather than today.
        QTest::newRow("only a start: the end opens there")
            << at(2025, 1, 9) << std::optional<QDateTime>() << QDate(2025, 1, 9) << QDate(2025, 1, 9);
        QTest::newRow("only an end") << std::optional<QDateTime>() << at(2025, 2, 1) << today << QDate(2025, 2, 1);
        // The pickers get dates only, so the start's 14:30 is dropped.
        QTest::newRow("both") << at(2024, 12, 5, 14, 30) << at(2025, 2, 1) << QDate(2024, 12, 5) << QDate(2025, 2, 1);
    }
    void initialDates()
    {
        QFETCH(std::optional<QDateTime>, start);
        QFETCH(std::optional<QDateTime>, end);
        QFETCH(QDate, initialStart);
        QFETCH(QDate, initialEnd);
        State s;
        s.start = start;
        s.end = end;
        QCOMPARE(staff_period::initialStart(s, kNow.date()), initialStart);
        QCOMPARE(staff_period::initialEnd(s, kNow.date()), initialEnd);
    }

    void clearReturnsToAll()
    {
        const State s = cleared();
        // The state being cleared had the "100" preset and a picked end. Cleared must equal "all"
        // applied on top of it, with nothing of the picks left.
        QCOMPARE(s, applyPreset(pickEnd(applyPreset({}, u"100"_s, kNow), QDate(2025, 1, 1)), u"all"_s, kNow));
        QCOMPARE(s.preset, u"all"_s);
        QVERIFY(!s.start && !s.end);
    }

    void pillTexts()
    {
        QCOMPARE(pillText(std::nullopt), u"\u2014"_s);
        // The day has no leading zero and the time of day is dropped.
        QCOMPARE(pillText(at(2025, 1, 5, 14, 30)), u"5 Jan 2025"_s);
    }
};

QTEST_APPLESS_MAIN(StaffPeriodTest)
#include "staff_period.moc"
