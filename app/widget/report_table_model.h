#pragma once
// The rows of a period report as its wide table shows them: column 0 ticks a row in select mode,
// then one column per sortable column (its cell texts), then, when the report has one, a column
// of the same action buttons on every row. With no rows (and no load running) one placeholder row
// of dashes stands in. The header shows each sortable column's label, its sort arrow beside it
// (WideTable::SortArrowRole).

#include "model/report_sort.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <optional>

class ReportTableModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct ActionColumn
    {
        QString label;          // "Aksi"
        QVariantList actions;   // WideTable::ActionsRole entries
    };
    // sortable false: the header shows the bare labels, without arrows or the sort tip.
    ReportTableModel(QList<report_sort::ColSpec> columns, std::optional<ActionColumn> actions,
                     QObject *parent = nullptr, bool sortable = true);

    // cells: one list of texts per row, one text per sortable column; keys: one per row.
    void setState(QList<QStringList> cells, QStringList keys, QSet<QString> selected, bool loading,
                  report_sort::SortState sort);
    bool isPlaceholder() const { return !_loading && _cells.isEmpty(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const QList<report_sort::ColSpec> _columns;
    const std::optional<ActionColumn> _actions;
    const bool _sortable;
    QList<QStringList> _cells;
    QStringList _keys;
    QSet<QString> _selected;
    bool _loading = false;
    report_sort::SortState _sort;
};
