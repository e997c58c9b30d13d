#pragma once

// Pure logic of the dashboards' line charts: daily series from recap rows, the short money text,
// the grid step, the y ranges, the label step and the sizes. No widgets, no I/O.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace chart_series {

// One point per recorded day: x is the index into days, so days without rows leave no gap.
struct Series
{
    QStringList days;      // distinct `tanggal` texts, ascending ("yyyy-MM-dd" sorts as dates)
    QList<double> values;  // sum of the value column over each day's rows
};

// Sums `valueKey` per `tanggal` text (absent date: the empty text; absent, non-numeric or
// non-finite value: 0).
Series sumByDay(const QJsonArray &rows, const QString &valueKey);

// A row's `tanggal` read as a day at 00:00 local time: the text's first 10 characters as an
// ISO date. Nothing when it does not parse.
std::optional<QDateTime> rowDate(const QJsonValue &tanggal);

// The rows whose date parses and lies within the optional bounds, compared as date-times (so a
// start that keeps a time of day drops the rows of its own day).
QJsonArray applyDateFilter(const QJsonArray &rows, const std::optional<QDateTime> &start,
                           const std::optional<QDateTime> &end);

// The days applyDateFilter keeps: a day is kept when its 00:00 lies within the bounds, so a start
// that keeps a time of day begins on the day after. Unset: that side is open.
struct DayRange
{
    std::optional<QDate> first;
    std::optional<QDate> last;
};
DayRange keptDays(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);

// The series of a chart read's answer, {"tanggal": [day texts], "nilai": [totals]}: what sumByDay
// of the rows applyDateFilter keeps would give, the rows being the answer's days with their totals,
// in one pass (a day costs a date parse and a comparison of days). Nothing when the answer is not
// two lists of one length.
std::optional<Series> seriesOfAnswer(const QJsonValue &answer, const std::optional<QDateTime> &start,
                                     const std::optional<QDateTime> &end);

// The history fallback of the staff chart: one point {tanggal, total_hasil} from the profile's
// `total_hasil` (0 when null) dated by the first 10 characters of `updated_at` (of now when null),
// kept only when that day at 00:00 lies within the bounds.
QJsonArray profilePoint(const QJsonObject &profile, const QDateTime &now,
                        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);

// "Rp 1.50 jt", "Rp 2 rb", "Rp -2.50 jt", "Rp 3.00 M": the axis and tooltip text of both charts.
QString fmtShort(double value);

// A round grid step for a value range: about a fifth of it, as 1, 2 or 5 times a power of ten.
double niceInterval(double range);

struct YAxis
{
    double min = 0;
    double max = 0;
    double step = 1;   // one grid line and value label at every multiple of it
};

// The admin charts: from the smallest to the largest value, widened by 1 each way when flat.
YAxis spreadAxis(const QList<double> &values);
// The staff chart: a fifth of the smallest value up to 1.2 times the largest, widened so that a
// negative amount stays inside; flat ranges widened by 1 each way.
YAxis staffAxis(const QList<double> &values);
// The multiples of the step within the range, bottom to top.
QList<double> gridValues(const YAxis &axis);

// Every step-th day carries a date label on the admin charts.
int labelStep(int days, bool phone);
// Width a series needs at the given spacing per day, axis strip included.
double neededWidth(int days, double spacing);

// Bottom-axis text of each day ("dd MMM"), empty where the step skips a day.
QStringList axisLabels(const QStringList &days, int step);
// First tooltip line of a day ("d MMM yyyy"), and of each day.
QString tipTitle(const QString &day);
QStringList tipTitles(const QStringList &days);

// Sizes of a chart for a window.
struct ChartSizes
{
    bool phone = false;
    double daySpacing = 34;
    int height = 320;
    int valueStrip = 68;   // width of the value labels at the left
    int dateStrip = 38;    // height of the date labels at the bottom
    bool operator==(const ChartSizes &) const = default;
};
// The admin charts: phone below 600 wide, portrait unless wider than high.
ChartSizes adminSizes(QSize window);
// The staff chart: phone below 600, tablet below 1024, desktop from there.
ChartSizes staffSizes(QSize window);

// Everything the admin dashboard draws for a daily series (of the rows kept by the date filter),
// in a window of the given size. The tooltips' titles are made by tipTitle when one shows.
struct AdminChart
{
    Series series;
    YAxis y;
    QList<double> ticks;   // grid lines and value labels
    QStringList labels;    // date label of each day, empty where the step skips it
    ChartSizes sizes;
    double neededWidth = 0;
};
AdminChart adminChart(Series series, QSize window);

} // namespace chart_series
