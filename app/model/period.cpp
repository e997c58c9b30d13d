/*
 * Defines the report presets, the range picker's bounds and the date texts, plus the dashboards'
 * date-time bounds. Report presets resolve to whole days through a static table of captureless
 * lambdas that pick looks up by key; the dashboards resolve the same keys separately in
 * dashboardBounds, with a chip list that repeats the keys and labels.
 */
#include "model/period.h"

#include "format.h"

namespace period {

Period monthOf(QDate day)
{
    const QDate first(day.year(), day.month(), 1);
    // The day before the next month's first is the last day whatever the month's length, so in a
    // leap year's February it gives the 29th.
    return {first, first.addMonths(1).addDays(-1)};
}

const Presets &reportPresets()
{
    static const Presets table{
        {QStringLiteral("all"), QStringLiteral("Semua Data"), [](QDate today) { return Period{pickerFirstDate(), today}; }},
        {QStringLiteral("month"), QStringLiteral("Bulan Ini"), [](QDate today) { return monthOf(today); }},
        // calendar days: no daylight-saving slip
        {QStringLiteral("100"), QStringLiteral("100 Hari Terakhir"), [](QDate today) { return Period{today.addDays(-99), today}; }},
    };
    return table;
}

std::optional<Period> pick(const Presets &presets, const QString &key, QDate today)
{
    for (const Preset &p : presets)
        if (p.key == key)
            return p.pick(today);
    return std::nullopt;
}

QDate pickerFirstDate()
{
    return QDate(2020, 1, 1);
}

QDate pickerLastDate(QDate today)
{
    // The year after today's, so a range may end in next year's December.
    return QDate(today.year() + 1, 12, 31);
}

QString dateLabel(QDate day)
{
    return formatTanggal(day, QStringLiteral("d MMM yyyy"));
}

QString dateLabel(const QString &storedDay)
{
    const QDate d = dayOfIsoText(storedDay);
    return d.isValid() ? dateLabel(d) : storedDay;
}

QString periodLabel(const Period &period)
{
    return dateLabel(period.start) + QStringLiteral(" \u2014 ") + dateLabel(period.end);
}

const QList<Chip> &dashboardChips()
{
    static const QList<Chip> chips{{QStringLiteral("all"), QStringLiteral("Semua Data")},
                                   {QStringLiteral("month"), QStringLiteral("Bulan Ini")},
                                   {QStringLiteral("100"), QStringLiteral("100 Hari Terakhir")}};
    return chips;
}

std::optional<Bounds> dashboardBounds(const QString &key, const QDateTime &now)
{
    if (key == QStringLiteral("all"))
        return Bounds{};
    if (key == QStringLiteral("month")) {
        const Period m = monthOf(now.date());
        // Both ends are midnight, so the end bound is the start of the month's last day, not its
        // close.
        return Bounds{m.start.startOfDay(), m.end.startOfDay()};
    }
    if (key == QStringLiteral("100"))
        // Calendar days rather than 99 × 86,400 s: a daylight-saving change keeps the time of day.
        return Bounds{now.addDays(-99), now};
    // An unknown key gives nullopt while "all" gives Bounds with both sides absent, so the two
    // cases stay distinguishable.
    return std::nullopt;
}

QString pillText(const std::optional<QDateTime> &bound)
{
    return bound ? formatTanggal(bound->date(), QStringLiteral("dd MMM yyyy")) : QStringLiteral("Pilih tanggal");
}

} // namespace period
