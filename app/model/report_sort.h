#pragma once
// The column layout and table rules the period reports share: which columns sort, how a tap or a
// menu entry changes the sort state, the badge text, a stable sort of any row type by a three-way
// comparison of one column, and whether a selection holds every listed row. No widgets, no I/O.

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace report_sort {

enum class ColType { Date, Number, Text };
struct ColSpec
{
    QString label;
    QString key;
    ColType type;
};

struct SortState
{
    std::optional<int> column;  // none: date order, no badge
    bool ascending = true;
    bool operator==(const SortState &) const = default;
};

// Applies a tap (no direction: the sort column flips, a new column starts descending, a date
// column ascending) or a menu entry (a direction) to the state. False, and the state unchanged,
// for a column outside cols; no column leaves the state as it is.
bool request(SortState &state, const QList<ColSpec> &cols, std::optional<int> column,
             std::optional<bool> ascending = {});

// "Urut: Penjualan • Tertinggi → Terendah"; empty when there is no sort column.
QString badgeText(const SortState &state, const QList<ColSpec> &cols);

// The day of a stored date text; a text that is no date counts as 1 January 1970.
QDate sortDate(const QString &text);

// Whether the selection holds every non-empty key; false when there is none.
bool allKeysSelected(const QStringList &keys, const QSet<QString> &selected);

template <typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Stable: rows that compare equal keep the order they had. compare(a, b, column) is three-way;
// column none means date order.
template <typename Row, typename Compare>
void sortRows(QList<Row> &rows, const SortState &state, Compare compare)
{
    const std::optional<int> col = state.column;
    const bool asc = state.ascending;
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        const int c = compare(a, b, col);
        return asc ? c < 0 : c > 0;
    });
}

} // namespace report_sort
