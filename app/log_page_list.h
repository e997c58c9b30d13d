#pragma once
// The activity-log list: a delegate that paints the cards, and the view that keeps the reading
// position, shows the empty text and turns an overscroll at the top into a refresh.

#include "log_page_model.h"
#include "model/log_tile.h"

#include <QElapsedTimer>
#include <QFont>
#include <QListView>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <array>
#include <optional>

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
    // The fonts and line heights of the current type, measured once for every card.
    struct Measures
    {
        bool compact = false;
        double scale = 0;
        QFont title, detail, time;
        int titleHeight = 0, timeHeight = 0, detailLine = 0;
        mutable std::array<float, 256> latin{};   // detail advances of Latin-1 characters, 0: not yet
    };
    const Measures &_measures() const;
    void _drawCardBack(QPainter *painter, const QRect &card) const;
    int _detailHeight(const QString &detail, int width) const;
    quint64 _layoutKey(int width) const;

    bool _compact = false;
    mutable Measures _m;
    mutable QPixmap _back;   // the card's back, to stretch
    mutable int _backRadius = 0;
};

class LogListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogListView)
public:
    explicit LogListView(QWidget *parent = nullptr);

    LogListModel *cards() const { return _model; }
    LogTileDelegate *tileDelegate() const { return _delegate; }
    // Replace the cards (a whole list), or change them in place: either way the card at the top
    // of the view stays where it is, unless the view was at its top, where new cards show.
    void setRows(const QList<QJsonObject> &rows);
    void setRows(const OrderedRows &rows);
    void applyEdits(const QList<RowEdit> &edits);
    // The rows from `from` on below the cards held (a later page of a read): no card above moves.
    void appendRows(const OrderedRows &rows, int from);
    void setTiles(const QList<log_tile::Tile> &tiles);   // cards of these texts (tests, screenshots)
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
    // The card at the top of the view and how far down its top is; none at the top of the list.
    struct Anchor
    {
        int row = -1;
        int offset = 0;
        int value = 0;   // the scroll bar's value then
    };
    Anchor _anchor() const;
    void _keep(const Anchor &anchor, int row);
    template <typename Rows> void _replace(const Rows &rows);

    LogListModel *_model;
    LogTileDelegate *_delegate;
    int _wheelPull = 0;
    QElapsedTimer _lastWheel;
    std::optional<int> _dragStartY;
};
