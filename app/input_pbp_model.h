#pragma once

// The stock page's table as the wide table shows and edits it: column 0 is the (unused) select
// column, 1-7 are "Nama", "Stok Awal", "Pembelian", "Pemakaian", "Stok Akhir", "Total Harga" and
// "Satuan". "Stok Awal" and "Pemakaian" are edited through setData, which keeps the cell's typing
// rule; "Stok Akhir" and "Total Harga" follow at once. The search narrows what is shown, never what
// is saved. With nothing to show, one placeholder row of dashes stands in.

#include "model/decimal.h"
#include "model/stok_fifo.h"
#include "model/stok_simpan.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class StokTableModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    enum Column { Nama = 1, StokAwal, Pembelian, Pemakaian, StokAkhir, TotalHarga, Satuan };

    using QAbstractTableModel::QAbstractTableModel;

    static const QStringList &headers();
    static const QList<qreal> &baseWidths();

    // A day's rows with their cells as they open, and the opening state their value comes from.
    void setDay(QList<stok_fifo::Row> rows, QHash<QString, stok_fifo::Opening> openings);
    void clear();
    // A save's versions: each row stored moves on to the version the save gave it, where it still
    // has the one the save was sent with.
    void rebase(const QHash<QString, stok_simpan::Rebase> &moves);
    // The trimmed, lower-case search text; rows whose item ID or name contains it are shown.
    void setSearch(const QString &query);

    const QList<stok_fifo::Row> &rows() const { return _rows; }
    const QHash<QString, stok_fifo::Opening> &openings() const { return _openings; }
    qsizetype shownCount() const { return _shown.size(); }
    // The row a shown line stands for; -1 for the placeholder.
    int rowOf(int shownRow) const;
    QString awalText(int row) const { return _awal.value(row); }
    QString ambilText(int row) const { return _ambil.value(row); }
    QList<decimal::Decimal> awalValues() const;
    QList<decimal::Decimal> ambilValues() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A cell's text changed by an edit (not by setDay).
    void edited(int row);

private:
    void _applySearch();
    QString _cellText(int row, int column) const;

    QList<stok_fifo::Row> _rows;
    QHash<QString, stok_fifo::Opening> _openings;
    QStringList _awal, _ambil;
    QString _search;
    QList<int> _shown;
};
