#pragma once
// The staff dashboard's period: two optional bounds as date-times and the key of the marked preset
// chip. The presets set both; a picked day moves one bound (and the other where they would cross)
// and leaves the key. No widgets, no I/O.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace staff_period {

struct State
{
    std::optional<QDateTime> start;   // none: no lower bound
    std::optional<QDateTime> end;     // none: no upper bound
    QString preset = QStringLiteral("all");
    bool operator==(const State &) const = default;
};

// The chips are the dashboards' own (period::dashboardChips()), and so are their bounds
// (period::dashboardBounds()). A key the chips do not hold changes nothing.
State applyPreset(const State &state, const QString &key, const QDateTime &now);
// The picked day at 00:00 becomes that bound; the other one follows when they would cross.
State pickStart(const State &state, QDate day);
State pickEnd(const State &state, QDate day);
// "Clear": no bounds, "all".
State cleared();

// Where the picker opens: the start at the start, else today; the end at the end, else the start,
// else today.
QDate initialStart(const State &state, QDate today);
QDate initialEnd(const State &state, QDate today);

// A pill's text: "5 Jan 2025", or "—" without a bound.
QString pillText(const std::optional<QDateTime> &bound);

} // namespace staff_period
