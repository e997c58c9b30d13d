/*
 * Holds the pure transitions of the dashboard period. Each function takes a State and returns a
 * changed copy. Presets replace both bounds and the key together; picks move one bound, clamp the
 * other and keep the key.
 */
#include "model/staff_period.h"

#include "model/period.h"

using namespace Qt::StringLiterals;

namespace staff_period {

State applyPreset(const State &state, const QString &key, const QDateTime &now)
{
    const auto bounds = period::dashboardBounds(key, now);
    // A key dashboardBounds does not know returns the state as it was, preset key included.
    if (!bounds)
        return state;
    return State{bounds->start, bounds->end, key};
}

State pickStart(const State &state, QDate day)
{
    State s = state;
    s.start = day.startOfDay();
    // Example: end on 3 Jan, start picked on 5 Jan: end becomes 5 Jan 00:00 too.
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
    // Without an end, the end picker opens on the start day so the range begins as one day.
    return state.start ? state.start->date() : today;
}

QString pillText(const std::optional<QDateTime> &bound)
{
    return bound ? period::dateLabel(bound->date()) : u"\u2014"_s;
}

} // namespace staff_period
