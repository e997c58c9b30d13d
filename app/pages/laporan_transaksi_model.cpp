/*
 * Backs the transaction report's wide table. setState swaps in the rows, the ticked days, the
 * loading flag and the sort in one model reset. The view then reads cells through data and headers
 * through headerData. Ticks are held as dates, so a day stays ticked whatever position sorting
 * gives it.
 */
#include "pages/laporan_transaksi_model.h"
#include "widget/theme.h"

#include "format.h"
#include "widget/icons.h"
#include "widget/wide_table.h"

#include <QFont>

#include <cmath>

using namespace transaksi_report;

void LaporanTransaksiModel::setState(const QList<DayRow> &rows, const QSet<QString> &selected, bool loading,
                                     const SortState &sort)
{
    // A full reset fits here because the row count can jump between zero (loading), one
    // placeholder and any number of days.
    beginResetModel();
    _rows = rows;
    _selected = selected;
    _loading = loading;
    _sort = sort;
    endResetModel();
    // Asks the view to re-read every header, so the sort arrow and colour follow the new sort.
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

const DayRow *LaporanTransaksiModel::rowAt(int row) const
{
    // Null while loading and for any row out of range. This includes row 0 of the placeholder,
    // because _rows is then empty.
    if (_loading || row < 0 || row >= _rows.size())
        return nullptr;
    return &_rows[row];
}

int LaporanTransaksiModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || _loading)
        return 0;
    // For example, 0 days give 1 placeholder row and 3 days give 3 rows.
    return _rows.isEmpty() ? 1 : int(_rows.size());
}

int LaporanTransaksiModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant LaporanTransaksiModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (isPlaceholder())
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("\u2013")) : QVariant();
    const DayRow &r = _rows.at(index.row());
    const bool ticked = _selected.contains(r.tanggal);
    switch (index.column()) {
    case 0:
        if (role == Qt::CheckStateRole)
            return ticked ? Qt::Checked : Qt::Unchecked;
        if (role == WideTable::SelectedRole)
            return ticked;
        return {};
    case 6:
        // The ids are what a triggered button reports, and they are compared against kDetail and
        // kEdit.
        if (role == WideTable::ActionsRole)
            return QVariantList{
                QVariantMap{{"id", kDetail}, {"icon", appIcon(AppIcon::Eye)}, {"tip", QStringLiteral("Lihat Detail")}},
                QVariantMap{{"id", kEdit}, {"icon", appIcon(AppIcon::Edit)}, {"tip", QStringLiteral("Edit Keterangan")}},
            };
        return {};
    default:
        break;
    }
    // Text columns give the same string as their tooltip, so a clipped cell can be read in full on
    // hover.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case 1: return dateLabel(r.tanggal);
    case 2: return formatRupiahReal(r.penjualan);
    case 3: return formatRupiahReal(r.bebanUsaha);
    case 4: return formatRupiahReal(r.labaKotor);
    case 5: return r.keterangan;
    }
    return {};
}

QVariant LaporanTransaksiModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // For example, section 3 maps to col 2, and that header is current when _sort.column is 2.
    // Sections past columns() are not sortable and read "Aksi".
    const int col = section - 1;   // index into the report's columns
    const bool sortable = col >= 0 && col < columns().size();
    const bool current = sortable && _sort.column == col;
    switch (role) {
    case Qt::DisplayRole:
        if (section == 0)
            return QStringLiteral(" ");
        if (!sortable)
            return QStringLiteral("Aksi");
        // The arrow follows the label: up or down for the sort column, both ways for the others.
        return columns().at(col).label
            + (current ? (_sort.ascending ? QStringLiteral("  \u2191") : QStringLiteral("  \u2193"))
                       : QStringLiteral("  \u21C5"));
    case Qt::ForegroundRole:
        // Only the sort column's header is tinted with the accent colour.
        return current ? theme::accent() : theme::ink();
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ToolTipRole:
        // Only sortable headers carry the hint about tapping and holding.
        return sortable ? QStringLiteral("Ketuk untuk mengurutkan; tahan untuk pilihan urutan") : QVariant();
    }
    return {};
}
