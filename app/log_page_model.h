#pragma once
// The activity-log cards: the rows in the order the live stream keeps them, changed in place by
// its edits, each card's height kept until the width or the type changes.

#include "backend/table_stream.h"
#include "model/log_tile.h"

#include <QAbstractListModel>
#include <QJsonArray>
#include <QJsonObject>

class LogListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogListModel)
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setRows(const QList<QJsonObject> &rows);   // a whole new list
    void applyEdits(const QList<RowEdit> &edits);   // each step in place, the rest untouched

    const QJsonObject &row(int i) const { return _cards.at(i).row; }
    log_tile::Tile tile(int i) const { return log_tile::tileOf(_cards.at(i).row); }
    QList<log_tile::Tile> tiles() const;
    QJsonArray rows() const;
    int rowOf(const QString &key) const;   // -1 when no card has it

    // A card's height as last measured under `layout` (the width and the type it was laid out
    // with), or 0; and keeping one.
    int cachedHeight(int i, quint64 layout) const;
    void cacheHeight(int i, quint64 layout, int height) const;

private:
    struct Card
    {
        QJsonObject row;
        mutable quint64 layout = 0;
        mutable int height = 0;
    };
    QList<Card> _cards;
};
