/*
 * Serves a snapshot of report rows to a wide table. setState replaces the whole snapshot at once.
 * View columns are laid out as the tick column 0, then columns 1 to n for the ColSpecs, then the
 * optional action column. data and headerData subtract 1 to reach a _columns index. While loading
 * the model reports no rows. When loading is finished and there are no cells, it reports one
 * placeholder row whose cells show only an en dash.
 */
#include "widget/report_table_model.h"

#include "widget/theme.h"
#include "widget/wide_table.h"

#include <QFont>

using namespace Qt::StringLiterals;

// Columns, the action column and the sortable flag are fixed for the model's life; only setState
// changes later.
ReportTableModel::ReportTableModel(QList<report_sort::ColSpec> columns, std::optional<ActionColumn> actions,
                                   QObject *parent, bool sortable)
    : QAbstractTableModel(parent), _columns(std::move(columns)), _actions(std::move(actions)), _sortable(sortable)
{
}

void ReportTableModel::setState(QList<QStringList> cells, QStringList keys, QSet<QString> selected, bool loading,
                                report_sort::SortState sort)
{
    // A full reset makes views drop every index and re-query counts and data; the header signal is
    // sent separately so arrows and colours follow the new sort.
    beginResetModel();
    _cells = std::move(cells);
    _keys = std::move(keys);
    _selected = std::move(selected);
    _loading = loading;
    _sort = sort;
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || _loading)
        return 0;
    // Example: not loading with 0 rows gives 1 placeholder row; 3 rows give 3.
    return _cells.isEmpty() ? 1 : int(_cells.size());
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    // Example: 4 ColSpecs plus an action column give 6 columns (tick, 4 data, action).
    return parent.isValid() ? 0 : int(_columns.size()) + 1 + (_actions ? 1 : 0);
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // In the placeholder row every column, the tick column included, shows an en dash and answers
    // no other role, so no checkbox appears.
    if (isPlaceholder())
        return role == Qt::DisplayRole ? QVariant(u"\u2013"_s) : QVariant();
    const int col = index.column() - 1;   // index into the sortable columns
    if (index.column() == 0) {
        if (_keys.value(index.row()).isEmpty())
            return {};   // a row without a key cannot be ticked: no box
        // Selection is keyed by the row's key, not by row number.
        const bool ticked = _selected.contains(_keys.value(index.row()));
        if (role == Qt::CheckStateRole)
            return ticked ? Qt::Checked : Qt::Unchecked;
        if (role == WideTable::SelectedRole)
            return ticked;
        return {};
    }
    // Any column past the data columns is the action column; it answers only ActionsRole, with the
    // same list on every row.
    if (col >= _columns.size())
        return role == WideTable::ActionsRole && _actions ? QVariant(_actions->actions) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // value(col) yields an empty text when a row has fewer texts than columns; at(row) is in range
    // because rowCount equals _cells.size() outside the placeholder case.
    return _cells.at(index.row()).value(col);
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const int col = section - 1;
    // Section 0 gives col -1 and the action section gives col == _columns.size(); neither counts
    // as sortable.
    const bool sortable = col >= 0 && col < _columns.size();
    const bool current = sortable && _sort.column == col;
    switch (role) {
    case Qt::DisplayRole:
        if (section == 0)
            return u" "_s;
        if (!sortable)
            return _actions ? _actions->label : QString();
        return _columns.at(col).label;
    case WideTable::SortArrowRole: {
        // The arrow follows the label: up or down for the sort column, both ways for the others.
        using Arrow = WideTable::SortArrow;
        // None is used for the tick and action columns and on a model built with sortable false.
        if (!sortable || !_sortable)
            return QVariant::fromValue(Arrow::None);
        return QVariant::fromValue(current ? (_sort.ascending ? Arrow::Up : Arrow::Down) : Arrow::Both);
    }
    case Qt::ForegroundRole:
        // Only the current sort column on a sortable model gets the accent colour.
        return current && _sortable ? theme::accent() : theme::ink();
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ToolTipRole:
        return sortable && _sortable ? u"Ketuk untuk mengurutkan; tahan untuk pilihan urutan"_s : QVariant();
    }
    return {};
}
