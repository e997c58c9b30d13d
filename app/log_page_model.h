#pragma once
// The activity-log cards: the rows in the order the live stream keeps them, changed in place by
// its edits. A card holds its row's stored text, shared with the stream's rows (no second copy),
// and reads its texts from it when it is shown or measured.

#include "backend/ordered_rows.h"
#include "model/log_tile.h"

#include <QAbstractListModel>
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
    void setRows(const OrderedRows &rows);
    void applyEdits(const QList<RowEdit> &edits);   // each step in place, the rest untouched
    void appendRows(const OrderedRows &rows, int from);   // rows from `from` on after the cards held

    QJsonObject row(int i) const;   // the card's texts under their column names ("id" the key)
    log_tile::Tile tile(int i) const;   // its time formatted now: only the cards shown need it
    QString keyAt(int i) const;
    const QByteArray &textAt(int i) const { return _texts.at(i); }   // the row as stored
    QString detailAt(int i) const;
    QList<log_tile::Tile> tiles() const;
    int rowOf(const QString &key) const;   // -1 when no card has it

private:
    QList<QByteArray> _texts;   // each card's row as stored
};
