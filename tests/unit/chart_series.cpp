/*
 * Tests the chart helpers, using Qt Test's data-driven slots. The helpers cover turning JSON rows
 * into one point per day, picking axis ranges and grid steps, thinning labels, sizing the chart by
 * window, and shortening money amounts. Most slots pair a _data table with a body that fetches
 * each column and compares one helper's result. Later slots chain the helpers: applyDateFilter
 * feeds sumByDay, and sumByDay feeds adminChart. seriesOfAnswer is checked against the
 * filter-then-sum path, so a change in one helper can fail several slots. Date bounds arrive as
 * QDateTime and become std::optional, with an invalid QDateTime meaning no bound.
 */
#include "model/chart_series.h"

#include <QJsonObject>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace chart_series;

namespace {

// Builds one input row holding the value under key, which defaults to total_omzet. A tanggal field
// is added only when tanggal is not undefined, so QJsonValue::Undefined gives a row with no date
// at all. A null QJsonValue still inserts tanggal as null.
QJsonObject row(const QJsonValue &tanggal, const QJsonValue &value, const QString &key = u"total_omzet"_s)
{
    QJsonObject o{{key, value}};
    if (!tanggal.isUndefined())
        o.insert(u"tanggal"_s, tanggal);
    return o;
}

// Local date-time with seconds at zero; hour and minute default to midnight, the form the
// picked-day bounds take below.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

// Qt Test runs each slot once per row of the _data slot with the same name, and the QFETCH names
// and types must match the addColumn calls.
class ChartSeriesTest : public QObject
{
    Q_OBJECT
private slots:
    void shortMoney_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("below a thousand") << 999.0 << u"Rp 999"_s;
        // 999999 is 999.999 thousand, which rounds to 1000 yet keeps the rb unit, so the unit
        // follows the unrounded value.
        QTest::newRow("just below a million rounds up in rb") << 999999.0 << u"Rp 1000 rb"_s;
        QTest::newRow("half a thousand rounds away from zero") << 1500.0 << u"Rp 2 rb"_s;
        // 2500 gives 3 rb and 1500 gives 2 rb, so halves go away from zero rather than to the even
        // number.
        QTest::newRow("tie rounds up, not to even") << 2500.0 << u"Rp 3 rb"_s;
        // From a million on, two decimals are kept: 1500000 is written 1.50 jt, and 1250000 is
        // written 1.25 jt.
        QTest::newRow("millions") << 1500000.0 << u"Rp 1.50 jt"_s;
        QTest::newRow("millions, two decimals") << 1250000.0 << u"Rp 1.25 jt"_s;
        QTest::newRow("negative thousands") << -2000.0 << u"Rp -2 rb"_s;
        QTest::newRow("negative millions") << -2500000.0 << u"Rp -2.50 jt"_s;
        QTest::newRow("billions") << 3e9 << u"Rp 3.00 M"_s;
        QTest::newRow("zero") << 0.0 << u"Rp 0"_s;
        // -0.4 rounds to zero and is printed with no minus sign.
        QTest::newRow("tiny loss carries no sign") << -0.4 << u"Rp 0"_s;
        QTest::newRow("fraction below a thousand") << 12.5 << u"Rp 13"_s;
    }
    void shortMoney()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(fmtShort(value), text);
    }

    void niceStep_data()
    {
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("step");
        // A range of zero or less gives a step of 1 rather than a zero or negative one.
        QTest::newRow("no range") << 0.0 << 1.0;
        QTest::newRow("negative range") << -5.0 << 1.0;
        // The expected steps split each range into four to six parts: 1e6 into 5 of 200000, 40
        // into 4 of 10, and 0.3 into 6 of 0.05.
        QTest::newRow("a million") << 1e6 << 200000.0;
        // 2 is the span spreadAxis gives a flat day (value ± 1), and it gets a step of 0.5.
        QTest::newRow("flat day widened to 2") << 2.0 << 0.5;
        QTest::newRow("below one") << 0.3 << 0.05;
        QTest::newRow("exact power of ten") << 5.0 << 1.0;
        QTest::newRow("rounds up to ten") << 40.0 << 10.0;
    }
    void niceStep()
    {
        QFETCH(double, range);
        QFETCH(double, step);
        // qFuzzyCompare is relative, which suits these nonzero steps; on failure the message
        // prints the step actually returned.
        QVERIFY2(qFuzzyCompare(niceInterval(range), step), qPrintable(QString::number(niceInterval(range))));
    }

    void labelSteps_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<int>("step");
        // Ten days on a desktop keep every second label and fifty on a phone every ninth. Eight
        // days still fit a desktop, and zero or one day give 1 rather than 0.
        QTest::newRow("10 days on a desktop") << 10 << false << 2;
        QTest::newRow("50 days on a phone") << 50 << true << 9;
        QTest::newRow("one day") << 1 << false << 1;
        QTest::newRow("eight days fit a desktop") << 8 << false << 1;
        QTest::newRow("no days") << 0 << true << 1;
    }
    void labelSteps()
    {
        QFETCH(int, days);
        QFETCH(bool, phone);
        QFETCH(int, step);
        QCOMPARE(labelStep(days, phone), step);
    }

    void labelsFollowTheStep()
    {
        // With step 2, the labels at indices 0, 2 and 4 are kept and 1 and 3 are empty strings, so
        // the list keeps one entry per day.
        const QStringList days{u"2024-05-01"_s, u"2024-05-02"_s, u"2024-05-03"_s, u"2024-08-17"_s, u"2024-12-31"_s};
        QCOMPARE(axisLabels(days, 2), (QStringList{u"01 Mei"_s, {}, u"03 Mei"_s, {}, u"31 Des"_s}));
        // The tooltip title adds the year that the axis label leaves out.
        QCOMPARE(tipTitles(days).at(3), u"17 Agu 2024"_s);
        // A key that is no date is shown as it is rather than as nothing.
        QCOMPARE(axisLabels({u""_s, u"kemarin"_s}, 1), (QStringList{{}, u"kemarin"_s}));
    }

    void widths()
    {
        // The expected widths fit days × spacing + 80: 40 × 34 + 80 = 1440, and 30 × 34 + 80 =
        // 1100.
        QCOMPARE(neededWidth(40, adminSizes({1280, 800}).daySpacing), 1440.0);
        // 30 dates on a desktop need 1,100 px: a narrower block scrolls.
        QCOMPARE(neededWidth(30, staffSizes({1280, 800}).daySpacing), 1100.0);
    }

    void sizes_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<int>("height");
        QTest::newRow("admin phone portrait") << false << QSize(390, 844) << true << 46.0 << 260;
        // A landscape phone keeps the phone flag but narrows the spacing from 46 to 38; the height
        // stays 260.
        QTest::newRow("admin phone landscape") << false << QSize(590, 380) << true << 38.0 << 260;
        // The admin table has no tablet case: 600 wide is already a desktop at spacing 34 and
        // height 320.
        QTest::newRow("admin desktop") << false << QSize(600, 900) << false << 34.0 << 320;
        // The staff rows probe both sides of 600 and 1024 wide, where the phone flag, spacing and
        // height change together.
        QTest::newRow("staff 599 is a phone") << true << QSize(599, 900) << true << 46.0 << 300;
        QTest::newRow("staff 600 is a tablet") << true << QSize(600, 900) << false << 38.0 << 320;
        QTest::newRow("staff 1023 is a tablet") << true << QSize(1023, 700) << false << 38.0 << 320;
        QTest::newRow("staff 1024 is a desktop") << true << QSize(1024, 700) << false << 34.0 << 360;
    }
    void sizes()
    {
        QFETCH(bool, staff);
        QFETCH(QSize, window);
        QFETCH(bool, phone);
        QFETCH(double, spacing);
        QFETCH(int, height);
        // staff chooses which sizing rule is under test; both return the same ChartSizes fields.
        const ChartSizes s = staff ? staffSizes(window) : adminSizes(window);
        QCOMPARE(s.phone, phone);
        QCOMPARE(s.daySpacing, spacing);
        QCOMPARE(s.height, height);
    }

    void spreadRange_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // One value, or equal values, get ±1 so the axis has a nonzero span. Otherwise min and max
        // are the data's own, with no padding and no forced zero.
        QTest::newRow("one day is flat: value ± 1") << QList<double>{250000} << 249999.0 << 250001.0;
        QTest::newRow("equal days") << QList<double>{7, 7, 7} << 6.0 << 8.0;
        QTest::newRow("losses start the axis below zero") << QList<double>{-50000, 120000, 30000} << -50000.0
                                                          << 120000.0;
        QTest::newRow("all negative") << QList<double>{-3000, -1000} << -3000.0 << -1000.0;
        QTest::newRow("no padding otherwise") << QList<double>{100, 900} << 100.0 << 900.0;
    }
    void spreadRange()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, min);
        QFETCH(double, max);
        const YAxis a = spreadAxis(values);
        QCOMPARE(a.min, min);
        QCOMPARE(a.max, max);
        // The axis step must equal niceInterval of the span; for the flat day, 250001 − 249999 = 2
        // gives 0.5.
        QCOMPARE(a.step, niceInterval(max - min));
    }

    void staffRange_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // With all values above zero, the axis runs from a fifth of the smallest to 1.2 times the
        // largest: 100000 gives 20000 and 500000 gives 600000. A negative smallest is stretched by
        // 1.2 instead, and with no value above zero the top is 0.
        QTest::newRow("all positive: a fifth to 1.2 times") << QList<double>{100000, 500000} << 20000.0 << 600000.0;
        QTest::newRow("single positive") << QList<double>{50000} << 10000.0 << 60000.0;
        // A lone 0 gets −1 to 1, so the span is never zero.
        QTest::newRow("a new employee's single 0") << QList<double>{0} << -1.0 << 1.0;
        QTest::newRow("single negative") << QList<double>{-195000} << -234000.0 << 0.0;
        QTest::newRow("all negative") << QList<double>{-300, -100} << -360.0 << 0.0;
        QTest::newRow("mixed") << QList<double>{-100, 0, 400} << -120.0 << 480.0;
    }
    void staffRange()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, min);
        QFETCH(double, max);
        const YAxis a = staffAxis(values);
        // qFuzzyCompare cannot match a value against 0.0, so both sides are shifted by 1e6 first.
        // The shift also absorbs rounding from factors such as 1.2.
        QVERIFY(qFuzzyCompare(a.min + 1e6, min + 1e6));
        QVERIFY(qFuzzyCompare(a.max + 1e6, max + 1e6));
        for (double v : values)
            QVERIFY2(v >= a.min && v <= a.max, "every amount lies inside the range");
        // The step is a fifth of the span, floored at 1: −1 to 1 gives max(1, 0.4) = 1, and 20000
        // to 600000 gives 116000.
        QCOMPARE(a.step, std::max(1.0, (a.max - a.min) / 5));
    }

    void grid()
    {
        // Grid values are the multiples of the step between min and max, ends included: −50000 is
        // a multiple, while 150000 lies past 120000 and is left out. A span of 1e12 at step 1
        // would be a trillion lines, and the expected result is none.
        QCOMPARE(gridValues({-50000, 120000, 50000}), (QList<double>{-50000, 0, 50000, 100000}));
        QCOMPARE(gridValues({249999, 250001, 0.5}), (QList<double>{249999, 249999.5, 250000, 250000.5, 250001}));
        QVERIFY(gridValues({0, 1e12, 1}).isEmpty());
    }

    void sumsOneDaysRows()
    {
        const QJsonArray rows{row(u"2024-05-03"_s, 1000), row(u"2024-05-01"_s, 250), row(u"2024-05-03"_s, 500),
                              row(u"2024-05-01"_s, QJsonValue()), row(QJsonValue::Undefined, 7)};
        // The rows are out of order and repeat days. 05-03 sums 1000 + 500, and ISO day strings
        // sort as text in calendar order.
        const Series s = sumByDay(rows, u"total_omzet"_s);
        // The absent date sorts first as the empty text; absent values count 0.
        QCOMPARE(s.days, (QStringList{u""_s, u"2024-05-01"_s, u"2024-05-03"_s}));
        QCOMPARE(s.values, (QList<double>{7, 250, 1500}));
    }

    void daysApartStandSideBySide()
    {
        const QJsonArray rows{row(u"2024-01-31"_s, 1), row(u"2024-03-15"_s, 2)};
        // Empty optionals mean no bounds. The days 01-31 and 03-15 stay two neighbouring points,
        // with no empty days filled in between.
        const Series s = sumByDay(applyDateFilter(rows, {}, {}), u"total_omzet"_s);
        QCOMPARE(s.days.size(), 2);
        QCOMPARE(s.values, (QList<double>{1, 2}));
    }

    void badValuesCountZero()
    {
        const QJsonArray rows{row(u"2024-05-01"_s, u"12500"_s), row(u"2024-05-01"_s, true),
                              row(u"2024-05-02"_s, u"1e999"_s)};
        // A numeric string counts as its number, so "12500" gives 12500, while true counts 0.
        // "1e999" overflows a double and counts 0, yet its day 05-02 still gets a point.
        QCOMPARE(sumByDay(rows, u"total_omzet"_s).values, (QList<double>{12500, 0}));
    }

    void dateFilter_data()
    {
        QTest::addColumn<QJsonValue>("tanggal");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("kept");
        // A default QDateTime is invalid and stands for no bound.
        const QDateTime none;
        QTest::newRow("no bounds") << QJsonValue(u"2024-05-10"_s) << none << none << true;
        // Start and end both at 00:00 of 05-10 still keep a row stamped 23:59:59 that day, since
        // only the row's date is compared.
        QTest::newRow("a timestamp is cut to its day") << QJsonValue(u"2024-05-10T23:59:59"_s) << at(2024, 5, 10)
                                                       << at(2024, 5, 10) << true;
        QTest::newRow("not a date") << QJsonValue(u"10/05/2024"_s) << none << none << false;
        // 2024-02-30 has the right shape yet names no day, and is dropped like text that is no
        // date.
        QTest::newRow("no such day") << QJsonValue(u"2024-02-30"_s) << none << none << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << none << none << false;
        // A JSON number is dropped even though its digits spell a date.
        QTest::newRow("a number") << QJsonValue(20240510) << none << none << false;
        QTest::newRow("first day of picked dates") << QJsonValue(u"2024-05-01"_s) << at(2024, 5, 1)
                                                   << at(2024, 5, 31) << true;
        QTest::newRow("last day of the month") << QJsonValue(u"2024-05-31"_s) << at(2024, 5, 1) << at(2024, 5, 31)
                                               << true;
        QTest::newRow("after the end") << QJsonValue(u"2024-06-01"_s) << at(2024, 5, 1) << at(2024, 5, 31) << false;
        // "100 Hari Terakhir" tapped at 14:30: the start keeps its time, so its own day drops.
        QTest::newRow("start day with a time of day") << QJsonValue(u"2024-02-22"_s) << at(2024, 2, 22, 14, 30)
                                                      << at(2024, 5, 31, 14, 30) << false;
        QTest::newRow("the day after that start") << QJsonValue(u"2024-02-23"_s) << at(2024, 2, 22, 14, 30)
                                                  << at(2024, 5, 31, 14, 30) << true;
        // An end at 14:30 still keeps its own day, while a start at 14:30 drops its day (two rows
        // up), so the two bounds are not handled alike.
        QTest::newRow("today under that end") << QJsonValue(u"2024-05-31"_s) << at(2024, 2, 22, 14, 30)
                                              << at(2024, 5, 31, 14, 30) << true;
        // Reversed bounds are not swapped; they keep no row.
        QTest::newRow("start after the end keeps nothing") << QJsonValue(u"2024-05-10"_s) << at(2024, 5, 20)
                                                           << at(2024, 5, 1) << false;
    }
    void dateFilter()
    {
        QFETCH(QJsonValue, tanggal);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, kept);
        // A valid QDateTime becomes a bound and an invalid one becomes std::nullopt; the later
        // slots repeat this lambda.
        const auto bound = [](const QDateTime &d) { return d.isValid() ? std::optional(d) : std::nullopt; };
        // One row with value 1 goes through the filter, and only whether it survives is checked.
        const QJsonArray out = applyDateFilter({row(tanggal, 1)}, bound(start), bound(end));
        QCOMPARE(out.size(), kept ? 1 : 0);
    }

    // A chart read's answer draws what the date filter and the sum by day draw of the same days and
    // totals as rows, one after the other: for days out of order, equal days, dates it cannot read
    // and bounds with a time.
    void answerAsFilterAndSum_data()
    {
        // Each row of bounds is applied to the same rows on both paths, covering midnight edges,
        // an end alone, a single day and reversed bounds.
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        const QDateTime none;
        QTest::newRow("no bounds") << none << none;
        QTest::newRow("picked days at 00:00") << at(2024, 5, 1) << at(2024, 5, 31);
        QTest::newRow("a start with a time of day drops its day") << at(2024, 5, 1, 14, 30) << at(2024, 5, 31, 14, 30);
        QTest::newRow("a start a minute after midnight") << at(2024, 5, 31, 0, 1) << none;
        QTest::newRow("an end alone, at 00:00 of its day") << none << at(2024, 5, 1);
        QTest::newRow("an end late in its day keeps it") << none << at(2024, 5, 31, 23, 59);
        QTest::newRow("one day") << at(2024, 5, 31) << at(2024, 5, 31);
        QTest::newRow("start after the end") << at(2024, 6, 2) << at(2024, 5, 1);
    }
    void answerAsFilterAndSum()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        // The rows mix repeated and unordered days, a timestamp, an impossible day, a word, null
        // and numeric dates, a numeric string, a null value, a negative total, a leading plus and
        // a "NaN" string. Both paths must treat every one of them alike.
        const QJsonArray rows{row(u"2024-05-31"_s, 10),          row(u"2024-05-01"_s, 250),
                              row(u"2024-05-31"_s, 5),           row(u"2024-04-30"_s, 1),
                              row(u"2024-05-01T23:59:59"_s, 7), row(u"2024-06-01"_s, 3),
                              row(u"2024-02-30"_s, 99),          row(u"kemarin"_s, 99),
                              row(QJsonValue::Null, 99),         row(20240510, 99),
                              row(u"2024-05-15"_s, u"12500"_s),  row(u"2024-05-15"_s, QJsonValue()),
                              row(u"2024-05-01"_s, -40),         row(u"+2024-05-10"_s, 99),
                              row(u"2024-05-20"_s, u"NaN"_s)};
        const auto bound = [](const QDateTime &d) { return d.isValid() ? std::optional(d) : std::nullopt; };
        // Recasts the rows into column form: a tanggal list and a nilai list of equal length,
        // where index i of each comes from row i in the rows' order.
        const auto answerOf = [](const QJsonArray &rows) {
            QJsonArray tanggal, nilai;
            for (const QJsonValue &r : rows) {
                tanggal.append(r.toObject().value(u"tanggal"_s));
                nilai.append(r.toObject().value(u"total_omzet"_s));
            }
            return QJsonObject{{u"tanggal"_s, tanggal}, {u"nilai"_s, nilai}};
        };
        // The expected series comes from the row path: filter by the same bounds, then sum by day.
        const Series expected = sumByDay(applyDateFilter(rows, bound(start), bound(end)), u"total_omzet"_s);
        const auto s = seriesOfAnswer(answerOf(rows), bound(start), bound(end));
        // A well-formed answer must give a series, even when the bounds leave no day.
        QVERIFY(s);
        QCOMPARE(s->days, expected.days);
        QCOMPARE(s->values, expected.values);
        // The functions' own answer: each day once, in order.
        QJsonArray ordered;
        for (const QString &day : {u"2024-05-01"_s, u"2024-05-02"_s, u"2024-05-31"_s})
            ordered.append(row(day, 1));
        QCOMPARE(seriesOfAnswer(answerOf(ordered), bound(start), bound(end))->days,
                 sumByDay(applyDateFilter(ordered, bound(start), bound(end)), u"total_omzet"_s).days);
    }

    // What is not two lists of one length is no answer (and draws nothing, rather than days
    // shifted against their totals).
    void malformedAnswers_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        const QJsonArray two{u"2024-05-01"_s, u"2024-05-02"_s};
        // A bare array of row objects, the shape a table read gives, is rejected even though it
        // carries tanggal.
        QTest::newRow("rows of a table read") << QJsonValue(QJsonArray{QJsonObject{{u"tanggal"_s, u"2024-05-01"_s}}});
        QTest::newRow("null") << QJsonValue();
        QTest::newRow("no totals") << QJsonValue(QJsonObject{{u"tanggal"_s, two}});
        QTest::newRow("totals not a list") << QJsonValue(QJsonObject{{u"tanggal"_s, two}, {u"nilai"_s, 3}});
        // Two dates against one total: the lengths differ, so no series is made.
        QTest::newRow("one total short") << QJsonValue(QJsonObject{{u"tanggal"_s, two}, {u"nilai"_s, QJsonArray{1}}});
    }
    void malformedAnswers()
    {
        QFETCH(QJsonValue, answer);
        // Both bounds are absent, so a rejection comes from the answer's shape alone.
        QVERIFY(!seriesOfAnswer(answer, std::nullopt, std::nullopt));
    }

    void emptyAnswerIsNoDays()
    {
        // Two empty lists are a valid answer and give an empty series, unlike the malformed
        // shapes, which give none.
        const auto s = seriesOfAnswer(QJsonObject{{u"tanggal"_s, QJsonArray()}, {u"nilai"_s, QJsonArray()}}, {}, {});
        QVERIFY(s && s->days.isEmpty() && s->values.isEmpty());
    }

    void adminChartOfRows_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("width");
        // The widths fit days × spacing + 80 (40 × 34 + 80 = 1440, 50 × 46 + 80 = 2380, 34 + 80 =
        // 114). The steps match labelStep for the same day counts.
        QTest::newRow("40 days on a desktop") << 40 << QSize(1280, 800) << 5 << 1440.0;
        QTest::newRow("10 days on a desktop") << 10 << QSize(1280, 800) << 2 << 420.0;
        QTest::newRow("50 days on a phone") << 50 << QSize(390, 844) << 9 << 2380.0;
        QTest::newRow("one day") << 1 << QSize(1280, 800) << 1 << 114.0;
    }
    void adminChartOfRows()
    {
        QFETCH(int, days);
        QFETCH(QSize, window);
        QFETCH(int, step);
        QFETCH(double, width);
        QJsonArray rows;
        // The totals cycle through −2500, −1500 and so on up to 3500, so every run holds −2500 as
        // its lowest total, which the y.min check relies on.
        for (int i = 0; i < days; ++i)   // every other calendar day, newest first as a server might send
            rows.prepend(row(QDate(2024, 1, 1).addDays(2 * i).toString(Qt::ISODate), 1000 * (i % 7) - 2500));
        const AdminChart c = adminChart(sumByDay(rows, u"total_omzet"_s), window);
        QCOMPARE(c.series.days.size(), days);
        // sumByDay reorders the prepended rows, so the oldest date comes first.
        QCOMPARE(c.series.days.first(), u"2024-01-01"_s);
        QCOMPARE(c.neededWidth, width);
        for (int i = 0; i < days; ++i)
            QCOMPARE(c.labels.at(i).isEmpty(), i % step != 0);
        // The tooltip title writes the day without the leading zero that an axis label such as "01
        // Mei" keeps.
        QCOMPARE(tipTitle(c.series.days.first()), u"1 Jan 2024"_s);
        QCOMPARE(c.y.min, days == 1 ? -2501.0 : -2500.0);   // one day: value − 1
        // The ticks must equal gridValues of the axis the chart chose.
        QCOMPARE(c.ticks, gridValues(c.y));
    }

    void profileFallback_data()
    {
        QTest::addColumn<QJsonObject>("profile");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("tanggal");   // empty: no point
        QTest::addColumn<double>("total");
        const QDateTime none;
        // updated_at carries milliseconds; only its date, 2024-02-22, is expected back as tanggal.
        const QJsonObject edited{{u"total_hasil"_s, -195000}, {u"updated_at"_s, u"2024-02-22T09:15:00.123"_s}};
        QTest::newRow("no bounds") << edited << none << none << u"2024-02-22"_s << -195000.0;
        // A period that misses the edit day gives an empty array, not a point with total 0.
        QTest::newRow("period misses the day") << edited << at(2024, 3, 1) << at(2024, 3, 31) << QString() << 0.0;
        // A start at 14:30 drops its own day here, just as applyDateFilter drops a row.
        QTest::newRow("100 days from 14:30: its start day is out")
            << edited << at(2024, 2, 22, 14, 30) << at(2024, 5, 31, 14, 30) << QString() << 0.0;
        QTest::newRow("month includes its last day")
            << QJsonObject{{u"total_hasil"_s, 10}, {u"updated_at"_s, u"2024-02-29T23:00:00"_s}} << at(2024, 2, 1)
            << at(2024, 2, 29) << u"2024-02-29"_s << 10.0;
        // With both fields null, the point falls on the day of the now passed in (2024-06-03) with
        // total 0.
        QTest::newRow("never edited: today and 0")
            << QJsonObject{{u"total_hasil"_s, QJsonValue()}, {u"updated_at"_s, QJsonValue()}} << none << none
            << u"2024-06-03"_s << 0.0;
    }
    void profileFallback()
    {
        QFETCH(QJsonObject, profile);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, tanggal);
        QFETCH(double, total);
        const auto bound = [](const QDateTime &d) { return d.isValid() ? std::optional(d) : std::nullopt; };
        // The fixed now, 2024-06-03 at 08:00, keeps the never-edited case from depending on the
        // day the test runs.
        const QJsonArray out = profilePoint(profile, at(2024, 6, 3, 8, 0), bound(start), bound(end));
        if (tanggal.isEmpty()) {
            QVERIFY(out.isEmpty());
            return;
        }
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.at(0)[u"tanggal"_s].toString(), tanggal);
        // The output row names its total total_hasil, the key the profile used.
        QCOMPARE(out.at(0)[u"total_hasil"_s].toDouble(), total);
    }
};

// Runs the slots without creating an application object, which these helpers do not need.
QTEST_APPLESS_MAIN(ChartSeriesTest)
#include "chart_series.moc"
