/*
 * Keeps each card as its row's stored bytes and builds titles, tiles, JSON objects and single
 * fields from those bytes only when asked, with nothing cached. Rows arrive in three ways: a full
 * reset from JSON objects or an OrderedRows, an append of an OrderedRows tail, or a list of
 * single-row edits applied in order. Each path sends the matching model signals, so attached views
 * update only the rows that moved.
 */
#include "log_page_model.h"

#include "widget/style_helpers.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using log_tile::Tile;

int LogListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows, and child indexes report none.
    return parent.isValid() ? 0 : int(_texts.size());
}

QVariant LogListModel::data(const QModelIndex &index, int role) const
{
    // An index past the held rows, such as one kept from before a reset, yields an empty variant
    // instead of reading out of range.
    if (!index.isValid() || index.row() >= _texts.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return log_tile::title(tile(index.row()));
    if (role == Qt::ToolTipRole)
        return plainToolTip(log_tile::title(tile(index.row())));
    return {};
}

void LogListModel::setRows(const QList<QJsonObject> &rows)
{
    beginResetModel();
    _texts.clear();
    _texts.reserve(rows.size());
    for (const QJsonObject &r : rows)
        _texts.append(storedText(r));
    endResetModel();
}

void LogListModel::setRows(const OrderedRows &rows)
{
    beginResetModel();
    _texts = rows.texts();
    endResetModel();
}

void LogListModel::appendRows(const OrderedRows &rows, int from)
{
    if (from >= rows.size())
        return;
    // The new rows go after the held cards: with 4 held, rows.size() 10 and from 4, rows 4 to 9
    // are announced, which is six rows.
    beginInsertRows({}, int(_texts.size()), int(_texts.size() + rows.size() - from - 1));
    // An empty model that takes the list from its start gets the whole list at once instead of a
    // sliced append.
    if (_texts.isEmpty() && from == 0)
        _texts = rows.texts();
    else
        _texts.append(rows.texts().sliced(from));
    endInsertRows();
}

void LogListModel::applyEdits(const QList<RowEdit> &edits)
{
    // Edits are applied one after another, so each edit's row index refers to the list as the
    // earlier edits left it.
    for (const RowEdit &e : edits) {
        switch (e.kind) {
        case RowEdit::Kind::Insert:
            beginInsertRows({}, e.row, e.row);
            // A null text means the edit carries only a record, which is encoded here.
            _texts.insert(e.row, e.text.isNull() ? storedText(e.record) : e.text);
            endInsertRows();
            break;
        case RowEdit::Kind::Remove:
            beginRemoveRows({}, e.row, e.row);
            _texts.removeAt(e.row);
            endRemoveRows();
            break;
        case RowEdit::Kind::Replace:
            _texts[e.row] = e.text.isNull() ? storedText(e.record) : e.text;
            // Replace keeps the row count, so only that row is reported as changed.
            emit dataChanged(index(e.row), index(e.row));
            break;
        }
    }
}

Tile LogListModel::tile(int i) const
{
    return log_tile::tileOf(storedRow(_texts.at(i)));
}

QList<Tile> LogListModel::tiles() const
{
    QList<Tile> out;
    out.reserve(_texts.size());
    for (int i = 0; i < _texts.size(); ++i)
        out.append(tile(i));
    return out;
}

QJsonObject LogListModel::row(int i) const
{
    const Tile t = log_tile::storedTileOf(storedRow(_texts.at(i)));
    return {{u"id"_s, t.key}, {u"aktivitas"_s, t.aktivitas}, {u"halaman"_s, t.halaman}, {u"detail"_s, t.detail}};
}

QString LogListModel::keyAt(int i) const
{
    return log_tile::cellText(storedValue(_texts.at(i), "id"_L1));
}

QString LogListModel::detailAt(int i) const
{
    return log_tile::cellText(storedValue(_texts.at(i), "detail"_L1));
}

int LogListModel::rowOf(const QString &key) const
{
    // An empty key never matches a card.
    if (key.isEmpty())
        return -1;
    // Only a text that holds the key's characters can be its row: read back those alone (a key
    // that JSON writes escaped is looked for in every row).
    const bool plain = std::none_of(key.cbegin(), key.cend(), [](QChar c) { return c < u' ' || c == u'"' || c == u'\\'; });
    // A non-plain key gives an empty needle, which every text contains, so each row falls through
    // to keyAt; for a plain key the byte search only filters, and keyAt confirms an exact match so
    // that "A1" does not hit a row keyed "A12".
    const QByteArray needle = plain ? key.toUtf8() : QByteArray();
    for (int i = 0; i < _texts.size(); ++i)
        if (_texts.at(i).contains(needle) && keyAt(i) == key)
            return i;
    return -1;
}
