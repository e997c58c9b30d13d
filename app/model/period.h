#pragma once
// A period of days and the presets a report offers for it. Each page keeps one preset table of its
// own; picking from it, the range picker's bounds and the texts are the same for every page.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace period {

struct Period
{
    QDate start;
    QDate end;
    bool operator==(const Period &) const = default;
};

// The calendar month that holds day.
Period monthOf(QDate day);

// One chip of a filter bar: its key, its label and the period it stands for on a given day.
struct Preset
{
    QString key;
    QString label;
    Period (*pick)(QDate today);
};
using Presets = QList<Preset>;

// The chips of the transaction and net-profit reports: "all" (1 January 2020 to today), "month"
// and "100" (today and the 99 calendar days before it).
const Presets &reportPresets();

// The period of the preset named key on today; none for a key the table does not hold.
std::optional<Period> pick(const Presets &presets, const QString &key, QDate today);

// Bounds of the range picker: the first day any report reaches back to, and the end of next year.
QDate pickerFirstDate();
QDate pickerLastDate(QDate today);

QString dateLabel(QDate day);                  // "5 Jan 2025"
QString dateLabel(const QString &storedDay);   // of a "yyyy-MM-dd" text; the text itself when it is no date
QString periodLabel(const Period &period);     // "1 Jan 2025 — 31 Jan 2025"

// The dashboards' period: date-time bounds, either of them absent ("Semua Data" has neither).
struct Bounds
{
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    bool operator==(const Bounds &) const = default;
};

// The dashboards' chips, in order: "all", "month", "100".
struct Chip
{
    QString key;
    QString label;
};
const QList<Chip> &dashboardChips();

// The bounds of a dashboard chip at now: "all" none; "month" the month's first and last day at
// 00:00; "100" now less 99 calendar days (the time of day kept, so that day's rows fall outside)
// to now. Nothing for a key the table does not hold.
std::optional<Bounds> dashboardBounds(const QString &key, const QDateTime &now);

// A bound on a dashboard pill: "dd MMM yyyy", or "Pilih tanggal" when absent.
QString pillText(const std::optional<QDateTime> &bound);

} // namespace period
