/*
 * Serves the stock rows of one day to a table view. It keeps the editable Stok Awal and Pemakaian
 * texts in two lists that run parallel to _rows. _shown maps each view row to an index in _rows
 * after the search filter. Stok Akhir and Total Harga are computed from these texts on every read.
 * Column 0 of the view carries no data, so header n shows headers()[n-1].
 */
#include "input_pbp_model.h"

#include "model/stok_cell.h"
#include "widget/theme.h"

#include <QFont>

#include <stdexcept>

using namespace Qt::StringLiterals;
using decimal::Decimal;

namespace {

// Filled into every cell of the single placeholder row shown when no row matches or none is
// loaded.
const QString kDash = u"\u2013"_s;

// A sum out of the countable range shows as such instead of a wrong number.
template <typename F>
QString guarded(F &&compute)
{
    try {
        return compute();
    } catch (const std::exception &) {
        return u"Di luar batas"_s;
    }
}

} // namespace

const QStringList &StokTableModel::headers()
{
    static const QStringList h{u"Nama"_s,       u"Stok Awal"_s,   u"Pembelian"_s, u"Pemakaian"_s,
                               u"Stok Akhir"_s, u"Total Harga"_s, u"Satuan"_s};
    return h;
}

const QList<qreal> &StokTableModel::baseWidths()
{
    // One width per entry of headers(), in the same order.
    static const QList<qreal> w{220, 130, 130, 130, 150, 170, 140};
    return w;
}

// The cell texts start from each row's own awalText and ambilText, so the parallel lists match
// _rows in length and order.
void StokTableModel::setDay(QList<stok_fifo::Row> rows, QHash<QString, stok_fifo::Opening> openings)
{
    beginResetModel();
    _rows = std::move(rows);
    _openings = std::move(openings);
    _awal.clear();
    _ambil.clear();
    for (const stok_fifo::Row &r : std::as_const(_rows)) {
        _awal.append(r.awalText);
        _ambil.append(r.ambilText);
    }
    _applySearch();
    endResetModel();
}

void StokTableModel::clear()
{
    setDay({}, {});
}

// A row moves only while its version still equals the move's starting version. Applying the same
// moves twice therefore changes nothing the second time.
void StokTableModel::rebase(const QHash<QString, stok_simpan::Rebase> &moves)
{
    for (stok_fifo::Row &r : _rows) {
        const auto it = moves.constFind(r.idBahan);
        if (it != moves.cend() && r.versi == it->dari)
            r.versi = it->ke;
    }
}

void StokTableModel::setSearch(const QString &query)
{
    // An unchanged query skips the model reset, so the view keeps its selection and scroll
    // position.
    if (query == _search)
        return;
    beginResetModel();
    _search = query;
    _applySearch();
    endResetModel();
}

void StokTableModel::_applySearch()
{
    _shown.clear();
    for (int i = 0; i < _rows.size(); ++i) {
        const stok_fifo::Row &r = _rows[i];
        // The query is matched as given against the lowercased item ID and name; an empty query
        // keeps every row.
        if (_search.isEmpty() || r.idBahan.toLower().contains(_search) || r.namaBahan.toLower().contains(_search))
            _shown.append(i);
    }
}

int StokTableModel::rowOf(int shownRow) const
{
    // View rows beyond _shown, including the placeholder row, map to -1.
    return _shown.value(shownRow, -1);
}

QList<Decimal> StokTableModel::awalValues() const
{
    QList<Decimal> out;
    for (const QString &t : _awal)
        out.append(stok_cell::value(t));
    return out;
}

QList<Decimal> StokTableModel::ambilValues() const
{
    QList<Decimal> out;
    for (const QString &t : _ambil)
        out.append(stok_cell::value(t));
    return out;
}

int StokTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // An empty _shown still reports one row: the dash placeholder. rowOf gives -1 for it, so it is
    // never editable.
    return _shown.isEmpty() ? 1 : int(_shown.size());
}

int StokTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QString StokTableModel::_cellText(int row, int column) const
{
    const stok_fifo::Row &r = _rows[row];
    switch (column) {
    case Nama:
        return r.namaBahan;
    case StokAwal:
        return _awal[row];
    case Pembelian:
        return r.beli.toPlain();
    case Pemakaian:
        return _ambil[row];
    case StokAkhir:
        return guarded([&] {
            return stok_fifo::stokAkhir(stok_cell::value(_awal[row]), r.beli, stok_cell::value(_ambil[row])).toPlain();
        });
    case TotalHarga:
        return guarded([&] { return stok_fifo::rowValue(r, _openings, stok_cell::value(_ambil[row])).toId(); });
    case Satuan:
        return r.satuan.isEmpty() ? u"-"_s : r.satuan;
    default:
        return {};
    }
}

QVariant StokTableModel::data(const QModelIndex &index, int role) const
{
    // Column 0 carries no data in any role.
    if (!index.isValid() || index.column() == 0)
        return {};
    const int row = rowOf(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row < 0 ? kDash : _cellText(row, index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

bool StokTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = rowOf(index.row());
    // Only the edit role on the Stok Awal and Pemakaian columns of a real row is accepted.
    if (role != Qt::EditRole || row < 0 || (index.column() != StokAwal && index.column() != Pemakaian))
        return false;
    QString &cell = index.column() == StokAwal ? _awal[row] : _ambil[row];
    // "Stok Awal" opens with a carried closing stock, which may be negative.
    const QString kept = stok_cell::edit(cell, value.toString(), index.column() == StokAwal);
    if (kept == cell) {
        // Refused or unchanged: the editor still shows the text the cell keeps.
        emit dataChanged(index, index, {Qt::EditRole});
        return true;
    }
    cell = kept;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    // Stok Akhir and Total Harga depend on the edited text, so their cells in the same view row
    // are refreshed too.
    emit dataChanged(this->index(index.row(), StokAkhir), this->index(index.row(), TotalHarga), {Qt::DisplayRole});
    // The signal carries the index into _rows, not the view row, so it stays correct while a
    // search is active.
    emit edited(row);
    return true;
}

Qt::ItemFlags StokTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (rowOf(index.row()) >= 0 && (index.column() == StokAwal || index.column() == Pemakaian))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant StokTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Section 0 gets a blank title; section n shows headers()[n-1].
        return section == 0 ? u" "_s : headers().value(section - 1);
    case Qt::FontRole: {
        QFont f = theme::shownFont(16, QFont::Bold);
        return f;
    }
    case Qt::ForegroundRole:
        return theme::ink();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    }
    return {};
}
