#include "log_page_model.h"

#include "backend/front_room.h"
#include "widget/style_helpers.h"

using namespace Qt::StringLiterals;
using log_tile::Tile;

int LogListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_cards.size());
}

QVariant LogListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _cards.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return log_tile::title(tile(index.row()));
    if (role == Qt::ToolTipRole)
        return plainToolTip(log_tile::title(tile(index.row())));
    return {};
}

LogListModel::Card LogListModel::_cardOf(const QJsonObject &row)
{
    Card c{log_tile::storedTileOf(row)};
    // Each card would hold its own copy of the same few activity and page names.
    const auto shared = [this](QString &text) {
        if (text.size() > 40)
            return;
        const auto it = _words.constFind(text);
        if (it != _words.cend())
            text = *it;
        else if (_words.size() < 4096)
            _words.insert(text);
    };
    shared(c.tile.aktivitas);
    shared(c.tile.halaman);
    return c;
}

void LogListModel::setRows(const QList<QJsonObject> &rows)
{
    beginResetModel();
    _cards.clear();
    _cards.reserve(rows.size());
    for (const QJsonObject &r : rows)
        _cards.append(_cardOf(r));
    makeRoomAtFront(_cards);   // new cards come on top
    endResetModel();
}

void LogListModel::setRows(const OrderedRows &rows)
{
    beginResetModel();
    _cards.clear();
    _cards.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        _cards.append(_cardOf(rows.at(i)));
    makeRoomAtFront(_cards);   // new cards come on top
    endResetModel();
}

void LogListModel::appendRows(const OrderedRows &rows, int from)
{
    if (from >= rows.size())
        return;
    beginInsertRows({}, int(_cards.size()), int(_cards.size() + rows.size() - from - 1));
    for (qsizetype i = from; i < rows.size(); ++i)
        _cards.append(_cardOf(rows.at(i)));
    makeRoomAtFront(_cards);
    endInsertRows();
}

void LogListModel::applyEdits(const QList<RowEdit> &edits)
{
    for (const RowEdit &e : edits) {
        switch (e.kind) {
        case RowEdit::Kind::Insert:
            beginInsertRows({}, e.row, e.row);
            _cards.insert(e.row, _cardOf(e.record));
            endInsertRows();
            break;
        case RowEdit::Kind::Remove:
            beginRemoveRows({}, e.row, e.row);
            _cards.removeAt(e.row);
            endRemoveRows();
            break;
        case RowEdit::Kind::Replace:
            _cards[e.row] = _cardOf(e.record);
            emit dataChanged(index(e.row), index(e.row));
            break;
        }
    }
}

Tile LogListModel::tile(int i) const
{
    Tile t = _cards.at(i).tile;
    t.waktu = log_tile::formatWaktu(t.waktu);
    return t;
}

QList<Tile> LogListModel::tiles() const
{
    QList<Tile> out;
    out.reserve(_cards.size());
    for (int i = 0; i < _cards.size(); ++i)
        out.append(tile(i));
    return out;
}

QJsonObject LogListModel::row(int i) const
{
    const Tile &t = _cards.at(i).tile;
    return {{u"id"_s, t.key}, {u"aktivitas"_s, t.aktivitas}, {u"halaman"_s, t.halaman}, {u"detail"_s, t.detail}};
}

int LogListModel::rowOf(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < _cards.size(); ++i)
        if (_cards.at(i).tile.key == key)
            return i;
    return -1;
}

int LogListModel::cachedHeight(int i, quint64 layout) const
{
    const Card &c = _cards.at(i);
    return c.layout == layout ? c.height : 0;
}

void LogListModel::cacheHeight(int i, quint64 layout, int height) const
{
    const Card &c = _cards.at(i);
    c.layout = layout;
    c.height = height;
}
