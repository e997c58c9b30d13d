#pragma once

#include "model/transaksi_report.h"

#include <QAbstractTableModel>
#include <QSet>

// The transaction report's rows as the wide table shows them: column 0 ticks a day in select
// mode, 1-5 are the report's columns, 6 holds the detail and note buttons. With no rows (and no
// load running) one placeholder row of dashes stands in.
class LaporanTransaksiModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kColumns = 7;
    static inline const QString kDetail = QStringLiteral("detail");
    static inline const QString kEdit = QStringLiteral("edit");

    using QAbstractTableModel::QAbstractTableModel;

    void setState(const QList<transaksi_report::DayRow> &rows, const QSet<QString> &selected, bool loading,
                  const transaksi_report::SortState &sort);
    bool isPlaceholder() const { return !_loading && _rows.isEmpty(); }
    const transaksi_report::DayRow *rowAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<transaksi_report::DayRow> _rows;
    QSet<QString> _selected;
    bool _loading = false;
    transaksi_report::SortState _sort;
};
