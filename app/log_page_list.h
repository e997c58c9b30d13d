#pragma once
// The activity-log list: the view that lays the cards out in one column, keeps the reading
// position, shows the empty text and turns an overscroll at the top into a refresh.

#include "log_page_card.h"
#include "log_page_model.h"
#include "model/log_tile.h"

#include <QAbstractItemView>
#include <QElapsedTimer>

#include <optional>

// A column of cards scrolled by the pixel. It keeps each card's height and top itself, so a card
// put in or taken out measures that card alone: the others keep theirs.
class LogListView final : public QAbstractItemView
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

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void doItemsLayout() override;
    void reset() override;

    static constexpr int kWheelPull = 360;   // three notches past the top
    static constexpr int kDragPull = 80;     // pixels dragged down from the top

signals:
    void refreshRequested();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection &) const override { return {}; }
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex &parent, int first, int last) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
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
    // Measures the cards not yet measured (all of them when the width or the type changed) and
    // sets each card's top; true when a top moved.
    bool _layOut() const;
    int _measure(int row, int width) const;
    void _forget(int first, int count);   // cards put in at first: not yet measured
    int _rowAtY(int y) const;             // the card at y of the whole column, -1 past its end
    int _contentHeight() const;

    LogListModel *_model;
    LogTileDelegate *_delegate;
    mutable QList<int> _heights;     // each card's height with the gap under it; 0: not yet measured
    mutable QList<float> _advances;  // each card's detail on one line, as detailAdvance gives it; NaN: not yet
    mutable QList<int> _tops;        // each card's top in the column, and the column's end last
    mutable quint64 _typeKey = 0;    // the type the advances were measured in
    mutable int _width = -1;         // the width the heights were measured at
    mutable bool _unmeasured = false;
    mutable bool _topsStale = false;
    int _wheelPull = 0;
    QElapsedTimer _lastWheel;
    std::optional<int> _dragStartY;
};
