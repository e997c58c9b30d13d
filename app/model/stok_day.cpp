/*
 * Builds the stock page's day presets on period::Presets and its picker bounds. Every preset is
 * one calendar day, clamped to today through day.
 */
#include "model/stok_day.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace stok_day {

namespace {

period::Period day(QDate d, QDate today)
{
    // Clamping is why "Akhir Bulan" on 10 March gives 10 March, not 31 March.
    const QDate kept = std::min(d, today);
    return {kept, kept};
}

} // namespace

const period::Presets &presets()
{
    static const period::Presets table{
        {u"today"_s, u"Hari Ini"_s, [](QDate today) { return day(today, today); }},
        {u"yesterday"_s, u"Kemarin"_s, [](QDate today) { return day(today.addDays(-1), today); }},
        {u"bom"_s, u"Awal Bulan"_s, [](QDate today) { return day(period::monthOf(today).start, today); }},
        {u"eom"_s, u"Akhir Bulan"_s, [](QDate today) { return day(period::monthOf(today).end, today); }},
    };
    return table;
}

std::optional<QDate> presetDay(const QString &key, const QDateTime &now)
{
    // Only now's calendar date reaches the table, so the time of day has no effect.
    const auto picked = period::pick(presets(), key, now.date());
    if (!picked)
        return std::nullopt;
    return picked->start;
}

QDate pickerFirstDate()
{
    return period::pickerFirstDate();
}

QDate pickerInitialDate(const std::optional<QDate> &chosen, QDate today)
{
    // An invalid or future choice falls back to today, which keeps the picker inside its upper
    // bound.
    if (!chosen || !chosen->isValid() || *chosen > today)
        return today;
    return *chosen;
}

} // namespace stok_day
