#include "model/period.h"

#include "format.h"

namespace period {

Period monthOf(QDate day)
{
    const QDate first(day.year(), day.month(), 1);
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
    return QDate(today.year() + 1, 12, 31);
}

QString dateLabel(QDate day)
{
    return formatTanggal(day, QStringLiteral("d MMM yyyy"));
}

QString dateLabel(const QString &storedDay)
{
    const QDate d = QDate::fromString(storedDay, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? dateLabel(d) : storedDay;
}

QString periodLabel(const Period &period)
{
    return dateLabel(period.start) + QStringLiteral(" \u2014 ") + dateLabel(period.end);
}

} // namespace period
