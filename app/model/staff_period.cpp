#include "model/staff_period.h"

#include "model/period.h"

using namespace Qt::StringLiterals;

namespace staff_period {

namespace {

// 99 days, not 100: the chip's first day is the 99th day back.
constexpr qint64 kHundredDaysSecs = 8'553'600;

} // namespace

const QList<Chip> &chips()
{
    static const QList<Chip> c{
        {u"all"_s, u"Semua Data"_s}, {u"month"_s, u"Bulan Ini"_s}, {u"100"_s, u"100 Hari Terakhir"_s}};
    return c;
}

State applyPreset(const State &state, const QString &key, const QDateTime &now)
{
    State s;
    s.preset = key;
    if (key == u"all"_s)
        return s;
    if (key == u"month"_s) {
        const period::Period m = period::monthOf(now.date());
        s.start = m.start.startOfDay();
        s.end = m.end.startOfDay();
        return s;
    }
    if (key == u"100"_s) {
        s.start = now.addSecs(-kHundredDaysSecs);
        s.end = now;
        return s;
    }
    return state;
}

State pickStart(const State &state, QDate day)
{
    State s = state;
    s.start = day.startOfDay();
    if (s.end && *s.end < *s.start)
        s.end = s.start;
    return s;
}

State pickEnd(const State &state, QDate day)
{
    State s = state;
    s.end = day.startOfDay();
    if (s.start && *s.start > *s.end)
        s.start = s.end;
    return s;
}

State cleared()
{
    return {};
}

QDate initialStart(const State &state, QDate today)
{
    return state.start ? state.start->date() : today;
}

QDate initialEnd(const State &state, QDate today)
{
    if (state.end)
        return state.end->date();
    return state.start ? state.start->date() : today;
}

QString pillText(const std::optional<QDateTime> &bound)
{
    return bound ? period::dateLabel(bound->date()) : u"\u2014"_s;
}

} // namespace staff_period
