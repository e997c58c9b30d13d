/*
 * Shared sort handling of the reports: applying a header click to the sort state, the badge text,
 * the date used to order rows, and whether every selectable row is selected.
 */
#include "model/report_sort.h"

#include "format.h"

using namespace Qt::StringLiterals;

namespace report_sort {

bool request(SortState &state, const QList<ColSpec> &cols, std::optional<int> column, std::optional<bool> ascending)
{
    if (!column)
        return true;
    if (*column < 0 || *column >= cols.size())
        return false;
    // A repeated click on the sort column flips the direction; a new column starts ascending for a
    // date and descending otherwise, unless a direction is given.
    if (column == state.column) {
        state.ascending = ascending.value_or(!state.ascending);
    } else {
        state.column = column;
        state.ascending = ascending.value_or(cols.at(*column).type == ColType::Date);
    }
    return true;
}

QString badgeText(const SortState &state, const QList<ColSpec> &cols)
{
    if (!state.column || *state.column < 0 || *state.column >= cols.size())
        return {};
    return u"Urut: "_s + cols.at(*state.column).label + u" \u2022 "_s
        + (state.ascending ? u"Terendah \u2192 Tertinggi"_s : u"Tertinggi \u2192 Terendah"_s);
}

QDate sortDate(const QString &text)
{
    const QDate d = dayOfIsoText(text);
    return d.isValid() ? d : QDate(1970, 1, 1);
}

bool allKeysSelected(const QStringList &keys, const QSet<QString> &selected)
{
    bool any = false;
    for (const QString &k : keys) {
        // Rows with an empty key cannot be selected and are skipped; a list without any non-empty
        // key counts as not all selected.
        if (k.isEmpty())
            continue;
        if (!selected.contains(k))
            return false;
        any = true;
    }
    return any;
}

} // namespace report_sort
