/*
 * Computes what the dashboards' line charts need, without any widgets. It sums daily series from
 * recap rows or from a chart read's answer, filters them by date, and works out the y range and
 * grid, the date labels and the sizes for a window. seriesOfAnswer compares plain ISO days
 * directly against keptDays and sends any other text through rowDate and within, so it keeps the
 * same days applyDateFilter would. adminChart builds the axis and grid from the values, then the
 * sizes, and only then the label step, which needs the phone flag those sizes set.
 */
#include "chart_series.h"

#include "format.h"

#include <QJsonObject>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace chart_series {

namespace {

// A number or a bool is turned into text through QVariant, so a numeric `tanggal` becomes its
// digits.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isNull() || v.isUndefined())
        return {};
    return v.toVariant().toString();
}

// An unset bound leaves that side open; both bounds are inclusive.
bool within(const QDateTime &at, const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    return (!start || at >= *start) && (!end || at <= *end);
}

// For example, 2.5 with 0 decimals rounds to 3 and gives "3".
QString fixed(double magnitude, int decimals)
{
    // Half away from zero, which QString::number does not promise for ties.
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::round(magnitude * scale) / scale, 'f', decimals);
}

} // namespace

Series sumByDay(const QJsonArray &rows, const QString &valueKey)
{
    QMap<QString, double> byDay;   // keeps its keys sorted as texts
    for (const QJsonValue &row : rows) {
        const QJsonObject o = row.toObject();
        double v = lenientNumber(o.value(valueKey));
        if (!std::isfinite(v))
            v = 0;
        // Rows without a `tanggal` add up under the empty text, which sorts before every day.
        byDay[textOf(o.value(u"tanggal"_s))] += v;
    }
    // Keys and values come out in the same key order, so days[i] always pairs with values[i].
    return {byDay.keys(), byDay.values()};
}

namespace {

// The day of an ISO text's first 10 characters when they are plain digits in "yyyy-MM-dd" (what the
// recaps send); nothing otherwise, for rowDate to decide.
std::optional<QDate> plainIsoDay(QStringView text)
{
    // Checks only the shape. Day 30 of month 02 passes here and comes back as an invalid QDate,
    // which the caller drops.
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
    for (int k = 0; k < 3; ++k) {
        for (int i = from[k]; i < to[k]; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            parts[k] = parts[k] * 10 + (c - u'0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);   // invalid for a day that does not exist
}

} // namespace

// With a start at 10:30, the first day kept is the next one; with a start at exactly 00:00, it is
// that day itself.
DayRange keptDays(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    DayRange r;
    if (start)
        r.first = start->date().startOfDay() >= *start ? start->date() : start->date().addDays(1);
    if (end)
        r.last = end->date().startOfDay() <= *end ? end->date() : end->date().addDays(-1);
    return r;
}

std::optional<Series> seriesOfAnswer(const QJsonValue &answer, const std::optional<QDateTime> &start,
                                     const std::optional<QDateTime> &end)
{
    const QJsonObject o = answer.toObject();
    const QJsonValue daysValue = o.value(u"tanggal"_s), totalsValue = o.value(u"nilai"_s);
    if (!daysValue.isArray() || !totalsValue.isArray())
        return std::nullopt;
    const QJsonArray days = daysValue.toArray(), totals = totalsValue.toArray();
    if (days.size() != totals.size())
        return std::nullopt;
    // Computed once, so a plain ISO day costs only a comparison of dates and no date-time work.
    const DayRange kept = keptDays(start, end);

    // The answer comes ordered by day, each once: equal days are neighbours, and a sort only when
    // they are not.
    QList<std::pair<QString, double>> byDay;
    byDay.reserve(days.size());
    bool ordered = true;
    for (qsizetype i = 0; i < days.size(); ++i) {
        const QJsonValue tanggal = days.at(i);
        const QString text = textOf(tanggal);
        bool keep = false;
        // Only texts that are not plain "yyyy-MM-dd" take the slower rowDate path and the
        // date-time bounds.
        if (const auto day = plainIsoDay(text)) {
            keep = day->isValid() && (!kept.first || *day >= *kept.first) && (!kept.last || *day <= *kept.last);
        } else {
            const auto at = rowDate(tanggal);
            keep = at && within(*at, start, end);
        }
        if (!keep)
            continue;
        double v = lenientNumber(totals.at(i));
        if (!std::isfinite(v))
            v = 0;
        // A text equal to the last kept one is added into it. `ordered` stays true only while the
        // texts rise strictly.
        if (!byDay.isEmpty() && byDay.last().first == text) {
            byDay.last().second += v;
            continue;
        }
        ordered = ordered && (byDay.isEmpty() || byDay.last().first < text);
        byDay.append({text, v});
    }
    // For example, days "b" then "a" clear `ordered`. The stable sort then brings equal texts
    // together, and the loop sums each run into one point.
    if (!ordered) {
        std::stable_sort(byDay.begin(), byDay.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<std::pair<QString, double>> merged;
        for (auto &d : byDay) {
            if (!merged.isEmpty() && merged.last().first == d.first)
                merged.last().second += d.second;
            else
                merged.append(std::move(d));
        }
        byDay = std::move(merged);
    }
    Series s;
    s.days.reserve(byDay.size());
    s.values.reserve(byDay.size());
    for (auto &[day, value] : byDay) {
        s.days.append(std::move(day));
        s.values.append(value);
    }
    return s;
}

std::optional<QDateTime> rowDate(const QJsonValue &tanggal)
{
    // Only the first 10 characters are parsed, so "2020-01-01T08:00" and "2020-01-01" give the
    // same day.
    const QDate d = QDate::fromString(textOf(tanggal).left(10), Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d.startOfDay();
}

QJsonArray applyDateFilter(const QJsonArray &rows, const std::optional<QDateTime> &start,
                           const std::optional<QDateTime> &end)
{
    QJsonArray kept;
    for (const QJsonValue &row : rows) {
        const auto at = rowDate(row.toObject().value(u"tanggal"_s));
        if (at && within(*at, start, end))
            kept.append(row);
    }
    return kept;
}

QJsonArray profilePoint(const QJsonObject &profile, const QDateTime &now,
                        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    const QJsonValue updated = profile.value(u"updated_at"_s);
    // An absent or null `updated_at` dates the point on today's date.
    const QString day = (updated.isNull() || updated.isUndefined() ? isoDate(now.date()) : textOf(updated)).left(10);
    const QJsonValue total = profile.value(u"total_hasil"_s);
    const auto at = rowDate(day);
    if (!at || !within(*at, start, end))
        return {};
    // A null or absent total becomes 0; any other value, even a string, is passed on unchanged.
    return {QJsonObject{{u"tanggal"_s, day},
                        {u"total_hasil"_s, total.isNull() || total.isUndefined() ? QJsonValue(0) : total}}};
}

QString fmtShort(double value)
{
    if (!std::isfinite(value))
        return u"Rp 0"_s;
    // For example, -1499 gives m = 1499, so 1.499 is rounded to "1" with " rb", giving "Rp -1 rb".
    // -0.4 rounds to "0" and gives "Rp 0".
    const double m = std::fabs(value);
    QString digits;
    QString unit;
    if (m >= 1e9) {
        digits = fixed(m / 1e9, 2);
        unit = u" M"_s;
    } else if (m >= 1e6) {
        digits = fixed(m / 1e6, 2);
        unit = u" jt"_s;
    } else if (m >= 1e3) {
        digits = fixed(m / 1e3, 0);
        unit = u" rb"_s;
    } else {
        digits = fixed(m, 0);
    }
    // A value that rounds to nothing carries no sign.
    const bool negative = value < 0 && digits != u"0"_s;
    return u"Rp "_s + (negative ? u"-"_s : QString()) + digits + unit;
}

double niceInterval(double range)
{
    // NaN, infinity, zero and negative ranges all give a step of 1.
    if (!(range > 0) || !std::isfinite(range))
        return 1;
    const double raw = range / 5;
    // For example, a range of 730 gives raw 146, magnitude 100 and f 1.46, so the step is 100. A
    // range of 1000 gives f 2 and a step of 200.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    const double nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    return nice * magnitude;
}

namespace {

// Flat (or unusable) ranges open up by 1 each way so the line sits in the middle.
YAxis widenedIfFlat(double lo, double hi)
{
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return {-1, 1};
    // For example, lo = hi = 5 becomes 4 to 6.
    if (hi - lo < 1e-9)
        return {lo - 1, hi + 1};
    return {lo, hi};
}

std::pair<double, double> extremes(const QList<double> &values)
{
    // An empty list gives NaN, which widenedIfFlat turns into -1 to 1.
    if (values.isEmpty())
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return {*lo, *hi};
}

} // namespace

YAxis spreadAxis(const QList<double> &values)
{
    const auto [lo, hi] = extremes(values);
    YAxis a = widenedIfFlat(lo, hi);
    a.step = niceInterval(a.max - a.min);
    return a;
}

YAxis staffAxis(const QList<double> &values)
{
    const auto [lo, hi] = extremes(values);
    // For example, values 50 and 200 give 10 to 240 and a step of 46. A lowest value of -100
    // lowers the bottom to -120, and when nothing is above 0, the top is 0. The step is not
    // rounded; it is only held at 1 or more.
    YAxis a = widenedIfFlat(lo >= 0 ? 0.2 * lo : 1.2 * lo, hi > 0 ? 1.2 * hi : 0);
    a.step = std::max(1.0, (a.max - a.min) / 5);
    return a;
}

QList<double> gridValues(const YAxis &axis)
{
    if (!(axis.step > 0) || !std::isfinite(axis.min) || !std::isfinite(axis.max))
        return {};
    // The 1e-9 lets a bound that is a multiple of the step, up to rounding, still get its line.
    // For example, -1 to 1 with a step of 0.5 gives -1, -0.5, 0, 0.5 and 1.
    const double first = std::ceil(axis.min / axis.step - 1e-9);
    const double last = std::floor(axis.max / axis.step + 1e-9);
    if (last - first > 1000)   // a step far too small for the range: draw no grid rather than hang
        return {};
    QList<double> out;
    for (double k = first; k <= last; ++k)
        out.append(k * axis.step);
    return out;
}

int labelStep(int days, bool phone)
{
    const int per = phone ? 6 : 8;
    // This is the ceiling of days over per: 20 days give 4 on a phone and 3 otherwise, and 0 days
    // give 1.
    return std::max(1, (days + per - 1) / per);
}

double neededWidth(int days, double spacing)
{
    // The 80 is the room kept for the axis strip.
    return days * spacing + 80;
}

namespace {

QString dayText(const QString &day, const QString &pattern)
{
    const QDate d = QDate::fromString(day.left(10), Qt::ISODate);
    // Text that does not parse as a date is shown unchanged.
    return d.isValid() ? formatTanggal(d, pattern) : day;
}

} // namespace

QStringList axisLabels(const QStringList &days, int step)
{
    QStringList out;
    for (qsizetype i = 0; i < days.size(); ++i)
        out.append(i % std::max(1, step) == 0 ? dayText(days.at(i), u"dd MMM"_s) : QString());
    return out;
}

QString tipTitle(const QString &day)
{
    return dayText(day, u"d MMM yyyy"_s);
}

QStringList tipTitles(const QStringList &days)
{
    QStringList out;
    for (const QString &day : days)
        out.append(tipTitle(day));
    return out;
}

ChartSizes adminSizes(QSize window)
{
    ChartSizes s;
    s.phone = window.width() < 600;
    const bool landscape = window.width() > window.height();
    // Landscape changes the spacing only on a phone.
    s.daySpacing = !s.phone ? 34 : landscape ? 38 : 46;
    s.height = s.phone ? 260 : 320;
    s.valueStrip = s.phone ? 64 : 68;
    s.dateStrip = s.phone ? 36 : 38;
    return s;
}

ChartSizes staffSizes(QSize window)
{
    ChartSizes s;
    s.phone = window.width() < 600;
    // A tablet is at least 600 and below 1024 wide; anything wider is a desktop.
    const bool tablet = !s.phone && window.width() < 1024;
    s.daySpacing = s.phone ? 46 : tablet ? 38 : 34;
    s.height = s.phone ? 300 : tablet ? 320 : 360;
    s.valueStrip = 72;
    s.dateStrip = 38;
    return s;
}

AdminChart adminChart(Series series, QSize window)
{
    AdminChart c;
    c.series = std::move(series);
    c.y = spreadAxis(c.series.values);
    c.ticks = gridValues(c.y);
    c.sizes = adminSizes(window);
    // The same day count sets both the label step and the width needed.
    const int n = int(c.series.days.size());
    c.labels = axisLabels(c.series.days, labelStep(n, c.sizes.phone));
    c.neededWidth = neededWidth(n, c.sizes.daySpacing);
    return c;
}

} // namespace chart_series
