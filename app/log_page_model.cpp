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

void LogListModel::setRows(const QList<QJsonObject> &rows)
{
    beginResetModel();
    _cards.clear();
    _cards.reserve(rows.size());
    for (const QJsonObject &r : rows)
        _cards.append(Card{r});
    makeRoomAtFront(_cards);   // new cards come on top
    endResetModel();
}

void LogListModel::applyEdits(const QList<RowEdit> &edits)
{
    for (const RowEdit &e : edits) {
        switch (e.kind) {
        case RowEdit::Kind::Insert:
            beginInsertRows({}, e.row, e.row);
            _cards.insert(e.row, Card{e.record});
            endInsertRows();
            break;
        case RowEdit::Kind::Remove:
            beginRemoveRows({}, e.row, e.row);
            _cards.removeAt(e.row);
            endRemoveRows();
            break;
        case RowEdit::Kind::Replace:
            _cards[e.row] = Card{e.record};
            emit dataChanged(index(e.row), index(e.row));
            break;
        }
    }
}

QList<Tile> LogListModel::tiles() const
{
    QList<Tile> out;
    out.reserve(_cards.size());
    for (const Card &c : _cards)
        out.append(log_tile::tileOf(c.row));
    return out;
}

QJsonArray LogListModel::rows() const
{
    QJsonArray out;
    for (const Card &c : _cards)
        out.append(c.row);
    return out;
}

int LogListModel::rowOf(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < _cards.size(); ++i)
        if (log_tile::keyOf(_cards.at(i).row) == key)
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
