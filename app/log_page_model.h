#pragma once
// The activity-log cards: the rows in the order the live stream keeps them, changed in place by
// its edits, each card's height kept until the width or the type changes. A card keeps the texts
// it shows and nothing else of its row.

#include "backend/table_stream.h"
#include "model/log_tile.h"

#include <QAbstractListModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

class LogListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogListModel)
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setRows(const QList<QJsonObject> &rows);   // a whole new list
    void setRows(const OrderedRows &rows);
    void applyEdits(const QList<RowEdit> &edits);   // each step in place, the rest untouched
    void appendRows(const OrderedRows &rows, int from);   // rows from `from` on after the cards held

    QJsonObject row(int i) const;   // the card's texts under their column names ("id" the key)
    log_tile::Tile tile(int i) const;   // its time formatted now: only the cards shown need it
    const QString &keyAt(int i) const { return _cards.at(i).tile.key; }
    const QString &detailAt(int i) const { return _cards.at(i).tile.detail; }
    QList<log_tile::Tile> tiles() const;
    int rowOf(const QString &key) const;   // -1 when no card has it

    // A card's height as last measured under `layout` (the width and the type it was laid out
    // with), or 0; and keeping one.
    int cachedHeight(int i, quint64 layout) const;
    void cacheHeight(int i, quint64 layout, int height) const;

private:
    struct Card
    {
        log_tile::Tile tile;   // waktu as stored
        mutable quint64 layout = 0;
        mutable int height = 0;
    };
    Card _cardOf(const QJsonObject &row);
    QList<Card> _cards;
    QSet<QString> _words;   // the texts many cards repeat (activity, page), held once
};
