#pragma once
// The activity-log list: a model of cards, a delegate that paints them, and the view that keeps
// the reading position, shows the empty text and turns an overscroll at the top into a refresh.

#include "model/log_tile.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <QStyledItemDelegate>

#include <optional>

class LogListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogListModel)
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setTiles(QList<log_tile::Tile> tiles);
    const QList<log_tile::Tile> &tiles() const { return _tiles; }
    int rowOf(const QString &key) const;   // -1 when no card has it

private:
    QList<log_tile::Tile> _tiles;
};

// Where a card's parts sit inside its row rectangle (its top-left at 0,0).
struct LogCardGeometry
{
    QRect card;
    QRect dot;
    QRect title;
    QRect detail;   // empty when the card has no detail
    QRect time;
    int rowHeight = 0;   // the card and the gap under it
};

class LogTileDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogTileDelegate)
public:
    explicit LogTileDelegate(QObject *parent = nullptr);

    void setCompact(bool compact);
    bool compact() const { return _compact; }
    log_tile::Metrics metrics() const { return log_tile::metricsFor(_compact); }

    QFont titleFont() const;
    QFont detailFont() const;
    QFont timeFont() const;
    LogCardGeometry geometry(const log_tile::Tile &tile, int width) const;
    QString shownTitle(const log_tile::Tile &tile, int width) const;   // elided to one line

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool _compact = false;
};

class LogListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogListView)
public:
    explicit LogListView(QWidget *parent = nullptr);

    LogListModel *cards() const { return _model; }
    LogTileDelegate *tileDelegate() const { return _delegate; }
    // Replaces the cards; the card at the top of the view stays where it is, unless the view
    // was at its top, where new cards show.
    void setTiles(QList<log_tile::Tile> tiles);
    bool showsEmptyText() const { return _model->rowCount() == 0; }

    static constexpr int kWheelPull = 360;   // three notches past the top
    static constexpr int kDragPull = 80;     // pixels dragged down from the top

signals:
    void refreshRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool _atTop() const;

    LogListModel *_model;
    LogTileDelegate *_delegate;
    int _wheelPull = 0;
    QElapsedTimer _lastWheel;
    std::optional<int> _dragStartY;
};
