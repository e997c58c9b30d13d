/*
 * Tests the dashboard date-range presets and the date pill text. dashboardBounds maps a key and
 * the current time to optional start and end bounds, and returns no value at all for an unknown
 * key. "all" gives no bounds, "month" gives midnight on the first and last day of the current
 * month, and "100" starts 99 calendar days back at the same time of day. dashboardChips lists the
 * keys in display order, and each one must be accepted by dashboardBounds.
 */
#include "model/period.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace period;

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    // A QDateTime built without a zone is in local time.
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

class PeriodTest : public QObject
{
    Q_OBJECT
private slots:
    void dashboardPresets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("start");   // invalid: absent
        QTest::addColumn<QDateTime>("end");
        // An invalid QDateTime marks a bound that must be absent.
        const QDateTime none;
        QTest::newRow("all has no bounds") << u"all"_s << at(2024, 5, 31, 14, 30) << none << none;
        QTest::newRow("month at 14:30: both ends at midnight")
            << u"month"_s << at(2024, 5, 31, 14, 30) << at(2024, 5, 1) << at(2024, 5, 31);
        QTest::newRow("month ends after today") << u"month"_s << at(2024, 5, 10, 14, 30) << at(2024, 5, 1)
                                                << at(2024, 5, 31);
        QTest::newRow("leap February") << u"month"_s << at(2024, 2, 10, 14, 30) << at(2024, 2, 1) << at(2024, 2, 29);
        QTest::newRow("December") << u"month"_s << at(2024, 12, 31, 14, 30) << at(2024, 12, 1) << at(2024, 12, 31);
        // Feb 22 to May 31 is 7 + 31 + 30 + 31 = 99 days, so today counts as the hundredth day.
        QTest::newRow("100 at 14:30 keeps the time of day")
            << u"100"_s << at(2024, 5, 31, 14, 30) << at(2024, 2, 22, 14, 30) << at(2024, 5, 31, 14, 30);
        // Across the change to summer time, 99 × 86,400 s would give 13:30; calendar days keep 14:30.
        const QTimeZone ams("Europe/Amsterdam");
        // The zone may be missing from the system's time zone database, and then the row is
        // skipped.
        if (ams.isValid())
            QTest::newRow("100 across a clock change")
                << u"100"_s << QDateTime(QDate(2024, 5, 31), QTime(14, 30), ams)
                << QDateTime(QDate(2024, 2, 22), QTime(14, 30), ams) << QDateTime(QDate(2024, 5, 31), QTime(14, 30), ams);
    }
    void dashboardPresets()
    {
        QFETCH(QString, key);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        const auto b = dashboardBounds(key, now);
        QVERIFY(b);
        // Presence is checked on its own, so a missing bound is never dereferenced.
        QCOMPARE(b->start.has_value(), start.isValid());
        QCOMPARE(b->end.has_value(), end.isValid());
        if (start.isValid()) {
            QCOMPARE(*b->start, start);
            // QDateTime equality compares instants only, so the wall-clock time is checked too,
            // which catches a bound landing in another zone.
            QCOMPARE(b->start->time(), start.time());
        }
        if (end.isValid()) {
            QCOMPARE(*b->end, end);
            QCOMPARE(b->end->time(), end.time());
        }
    }

    // An unknown key yields nullopt rather than a default range.
    void unknownPresetChangesNothing() { QVERIFY(!dashboardBounds(u"7"_s, at(2024, 5, 31)).has_value()); }

    void chipsInOrder()
    {
        QStringList labels;
        for (const Chip &c : dashboardChips())
            labels << c.key + u'=' + c.label;
        QCOMPARE(labels, (QStringList{u"all=Semua Data"_s, u"month=Bulan Ini"_s, u"100=100 Hari Terakhir"_s}));
        for (const Chip &c : dashboardChips())
            QVERIFY2(dashboardBounds(c.key, at(2024, 5, 31)), qPrintable(c.key));
    }

    void pills()
    {
        // No date shows a prompt; a date shows day, month abbreviation and year, and the time of
        // day is dropped.
        QCOMPARE(pillText(std::nullopt), u"Pilih tanggal"_s);
        QCOMPARE(pillText(at(2024, 8, 5, 14, 30)), u"05 Agu 2024"_s);
    }
};

QTEST_APPLESS_MAIN(PeriodTest)
#include "period.moc"
