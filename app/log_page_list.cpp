/*
 * A one-column item view over LogListModel that keeps its own per-row heights, detail advances and
 * running tops, and uses them for hit-testing, scrolling and painting only the cards a repaint
 * reaches. Model signals mark rows as unmeasured (height 0, advance NaN), and _layOut, called
 * lazily from the geometry queries and paintEvent, measures just those rows and then re-sums the
 * tops. A width or type change makes it measure every row again. Row replacements and edits record
 * the card at the top of the view before the model changes and put it back at the same offset
 * afterwards. At the top, a wheel or drag overscroll past a threshold emits refreshRequested.
 */
#include "log_page_list.h"

#include "widget/theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using log_tile::Tile;

namespace {

// Colour and text that paintEvent draws when the model has no rows.
const QColor kEmpty = theme::hint();
const QString kEmptyText = u"Belum ada log aktivitas"_s;

} // namespace

LogListView::LogListView(QWidget *parent)
    : QAbstractItemView(parent), _model(new LogListModel(this)), _delegate(new LogTileDelegate(this))
{
    setModel(_model);
    setItemDelegate(_delegate);
    // Cards differ in height, so scrolling is by pixel; updateGeometries sets the range from the
    // summed heights.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(NoFrame);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(u"LogListView { background: transparent; }"_s);
    verticalScrollBar()->setSingleStep(24);
}

void LogListView::_forget(int first, int count)
{
    // Inserting at first keeps both lists in step with the model's rows; the flags make the next
    // _layOut measure the new rows and re-sum the tops.
    _heights.insert(first, count, 0);
    _advances.insert(first, count, std::numeric_limits<float>::quiet_NaN());
    _unmeasured = true;
    _topsStale = true;
}

// The advance is fetched once per row and survives width changes. rowHeightByAdvance answers from
// it alone when it can; its 0 means only laying out the detail can tell, so rowHeight gets the
// text.
int LogListView::_measure(int row, int width) const
{
    float &advance = _advances[row];
    QString detail;
    if (std::isnan(advance)) {
        detail = _model->detailAt(row);
        advance = _delegate->detailAdvance(detail);
    }
    if (const int h = _delegate->rowHeightByAdvance(advance, width))
        return h;
    // Still null when the advance was cached, so the detail is read from the model only on this
    // path.
    if (detail.isNull())
        detail = _model->detailAt(row);
    return _delegate->rowHeight(detail, width);
}

bool LogListView::_layOut() const
{
    const int width = viewport()->width();
    const quint64 typeKey = _delegate->layoutKey();
    // A type change invalidates the advances, and resetting _width forces the width branch below
    // to clear every height too.
    if (typeKey != _typeKey) {
        _advances.fill(std::numeric_limits<float>::quiet_NaN());
        _typeKey = typeKey;
        _width = -1;
    }
    if (width != _width) {
        _heights.fill(0);
        _width = width;
        _unmeasured = true;
    }
    if (_unmeasured) {
        int *heights = _heights.data();
        const int count = int(_heights.size());
        // The scan starts at the first 0, and only 0 entries are measured: heights {52,0,60,0}
        // measure rows 1 and 3 alone.
        for (int i = int(std::find(heights, heights + count, 0) - heights); i < count; ++i)
            if (heights[i] == 0)
                heights[i] = _measure(i, width);
        _unmeasured = false;
        _topsStale = true;
    }
    if (!_topsStale)
        return false;
    // Thousands of cards: a plain running sum, a few microseconds.
    _tops.resize(_heights.size() + 1);
    // The tops hold one more entry than the heights, the last being the column's end: heights
    // {40,60} give tops {0,40,100}.
    const int *heights = _heights.constData();
    int *tops = _tops.data();
    int y = 0;
    for (qsizetype i = 0; i < _heights.size(); ++i) {
        tops[i] = y;
        y += heights[i];
    }
    tops[_heights.size()] = y;
    _topsStale = false;
    return true;
}

int LogListView::_contentHeight() const
{
    _layOut();
    // No tops yet means an empty column of height 0.
    return _tops.isEmpty() ? 0 : _tops.last();
}

int LogListView::_rowAtY(int y) const
{
    _layOut();
    if (y < 0 || _heights.isEmpty() || y >= _tops.last())
        return -1;
    // upper_bound finds the first top greater than y, and the row before it holds y: with tops
    // {0,40,100}, y=39 gives row 0 and y=40 gives row 1.
    return int(std::upper_bound(_tops.cbegin(), _tops.cend(), y) - _tops.cbegin()) - 1;
}

int LogListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QRect LogListView::visualRect(const QModelIndex &index) const
{
    // Rows the view has not yet tracked give an empty rect, which scrollTo treats as nothing to
    // do.
    if (!index.isValid() || index.model() != _model || index.row() >= _heights.size())
        return {};
    _layOut();
    return {0, _tops.at(index.row()) - verticalOffset(), viewport()->width(), _heights.at(index.row())};
}

QModelIndex LogListView::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = _rowAtY(point.y() + verticalOffset());
    return row < 0 ? QModelIndex() : _model->index(row);
}

void LogListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (rect.isEmpty())
        return;
    const int view = viewport()->height();
    int value = verticalOffset();
    switch (hint) {
    case EnsureVisible:
        // A card above the view or taller than it is aligned to the top; one running past the
        // bottom is aligned to the bottom. bottom() is top+height-1, hence the +1: view 500, top
        // 480, height 60 moves by 40.
        if (rect.top() < 0 || rect.height() > view)
            value += rect.top();
        else if (rect.bottom() >= view)
            value += rect.bottom() + 1 - view;
        break;
    case PositionAtTop:
        value += rect.top();
        break;
    case PositionAtBottom:
        value += rect.bottom() + 1 - view;
        break;
    case PositionAtCenter:
        value += rect.center().y() - view / 2;
        break;
    }
    verticalScrollBar()->setValue(value);
}

QModelIndex LogListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = _model->rowCount();
    if (count == 0)
        return {};
    _layOut();
    // With no current row, MoveUp gives -2 and MoveDown gives 0; the clamp at the end keeps any
    // result within 0..count-1.
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int page = viewport()->height();
    int row = current;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MovePageUp:
        row = current < 0 ? 0 : _rowAtY(std::max(0, _tops.at(current) - page));
        break;
    case MovePageDown:
        // Capping at the column's last pixel keeps _rowAtY from returning -1 when a page lands
        // past the end.
        row = current < 0 ? 0 : _rowAtY(std::min(_tops.last() - 1, _tops.at(current) + page));
        break;
    case MoveLeft:
    case MoveRight:
        return currentIndex();
    }
    return _model->index(std::clamp(row, 0, count - 1));
}

void LogListView::updateGeometries()
{
    const int view = viewport()->height();
    verticalScrollBar()->setPageStep(view);
    // A column shorter than the view gets the range 0..0.
    verticalScrollBar()->setRange(0, std::max(0, _contentHeight() - view));
    QAbstractItemView::updateGeometries();
}

void LogListView::doItemsLayout()
{
    // Nothing to do when a repaint laid the new cards out already: a second repaint of the same
    // cards would be a frame's work for nothing.
    if (!_layOut())
        return;
    // Reached only when the tops were recomputed, so the range and the picture follow the new
    // layout.
    updateGeometries();
    viewport()->update();
}

void LogListView::reset()
{
    // The lists are cleared and then re-filled with a row count of unmeasured entries.
    QAbstractItemView::reset();
    _heights.clear();
    _advances.clear();
    _forget(0, _model->rowCount());
    doItemsLayout();
}

void LogListView::rowsInserted(const QModelIndex &parent, int first, int last)
{
    QAbstractItemView::rowsInserted(parent, first, last);
    _forget(first, last - first + 1);
    scheduleDelayedItemsLayout();   // once for all the cards of a batch
}

void LogListView::rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, first, last);
    // Removed before the model drops the rows, so the remaining entries keep their measured
    // heights; only the tops need re-summing.
    _heights.remove(first, last - first + 1);
    _advances.remove(first, last - first + 1);
    _topsStale = true;
    scheduleDelayedItemsLayout();
}

void LogListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    // Bounded by the list size so a change signal for rows not yet tracked cannot index past the
    // end.
    for (int i = topLeft.row(); i <= bottomRight.row() && i < _heights.size(); ++i) {
        _heights[i] = 0;
        _advances[i] = std::numeric_limits<float>::quiet_NaN();
    }
    _unmeasured = true;
    scheduleDelayedItemsLayout();
}

void LogListView::scrollContentsBy(int dx, int dy)
{
    // Only the uncovered strip of the viewport is repainted after the pixels are moved.
    viewport()->scroll(dx, dy);
}

bool LogListView::_atTop() const
{
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

LogListView::Anchor LogListView::_anchor() const
{
    Anchor a;
    a.value = verticalScrollBar()->value();
    // At the top the anchor keeps row -1, so the callers leave the view at its top and the new
    // cards show there.
    if (_atTop())
        return a;
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (top.isValid()) {
        a.row = top.row();
        // The card under the viewport's top-left pixel; its top is relative to the viewport, so 0
        // or above.
        a.offset = visualRect(top).top();
    }
    return a;
}

// Lays the cards out again and puts the anchor's card (now at row) back where it was.
void LogListView::_keep(const Anchor &anchor, int row)
{
    // Laying out and setting the range come first, so visualRect below reads the new tops and
    // setValue is clamped to the new range.
    updateGeometries();
    if (row < 0 || row >= _model->rowCount()) {
        verticalScrollBar()->setValue(anchor.value);   // the card left: stay near where the reader was
        return;
    }
    const QRect rect = visualRect(_model->index(row));
    // Anchor offset -20 and the card now at top 180: the value grows by 200 and the card sits at
    // -20 again.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top() - anchor.offset);
}

template <typename Rows> void LogListView::_replace(const Rows &rows)
{
    const Anchor anchor = _anchor();
    // The anchor card's key is taken before the model changes, and its row is looked up again
    // afterwards; _keep treats a row outside the model as the card having left.
    const QString key = anchor.row >= 0 ? _model->keyAt(anchor.row) : QString();
    _model->setRows(rows);
    _keep(anchor, _model->rowOf(key));
}

void LogListView::setRows(const QList<QJsonObject> &rows)
{
    _replace(rows);
}

void LogListView::setRows(const OrderedRows &rows)
{
    _replace(rows);
}

void LogListView::applyEdits(const QList<RowEdit> &edits)
{
    const Anchor anchor = _anchor();
    const bool atTop = anchor.row < 0 && _atTop();
    int row = anchor.row;
    // Follows the anchor row through the edits in their order: anchor 5, an insert at 2 makes 6,
    // then a remove at 6 drops it to -1. An insert at the anchor's own row pushes it down.
    for (const RowEdit &e : edits) {
        if (row < 0)
            break;
        if (e.kind == RowEdit::Kind::Insert && e.row <= row)
            ++row;
        else if (e.kind == RowEdit::Kind::Remove && e.row < row)
            --row;
        else if (e.kind == RowEdit::Kind::Remove && e.row == row)
            row = -1;
    }
    _model->applyEdits(edits);
    // At the top the view stays there and shows the new cards: its own layout before the next
    // frame places them, once for all the batches of a burst instead of once for each.
    if (!atTop)
        _keep(anchor, row);
}

void LogListView::appendRows(const OrderedRows &rows, int from)
{
    // Appending is only correct when from is the current count; any other from replaces the whole
    // list.
    if (from != _model->rowCount()) {
        setRows(rows);   // out of step with the rows given: take them whole
        return;
    }
    _model->appendRows(rows, from);
}

void LogListView::setTiles(const QList<Tile> &tiles)
{
    QList<QJsonObject> rows;
    rows.reserve(tiles.size());
    for (const Tile &t : tiles)
        rows.append(QJsonObject{{u"id"_s, t.key}, {u"aktivitas"_s, t.aktivitas}, {u"halaman"_s, t.halaman},
                                {u"detail"_s, t.detail}, {u"waktu"_s, t.waktu}});
    setRows(rows);
}

void LogListView::paintEvent(QPaintEvent *event)
{
    // The cards may have changed since the last doItemsLayout; the scroll range is brought up to
    // date before painting.
    if (_layOut())
        updateGeometries();   // cards changed since the last layout
    QPainter p(viewport());
    if (_model->rowCount() > 0) {
        // Only the cards the repaint reaches.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QRect area = event->rect();
        const int offset = verticalOffset(), width = viewport()->width();
        const int first = _rowAtY(area.top() + offset);
        // When the area's top is past the column's end, the loop starts at the row count and
        // paints no card.
        for (int row = first < 0 ? int(_heights.size()) : first; row < _heights.size(); ++row) {
            const int top = _tops.at(row) - offset;
            if (top > area.bottom())
                break;
            option.rect = QRect(0, top, width, _heights.at(row));
            _delegate->paint(&p, option, _model->index(row));
        }
        return;
    }
    p.setPen(kEmpty);
    p.setFont(theme::shownFont(16, QFont::DemiBold, this));
    const int h = QFontMetrics(p.font()).height();
    // The empty text is centred horizontally 120 pixels below the viewport's top.
    p.drawText(QRect(0, 120, viewport()->width(), h), Qt::AlignCenter, kEmptyText);
}

void LogListView::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    // A gap of more than 800 ms between wheel events starts the pull count again.
    if (_lastWheel.isValid() && _lastWheel.elapsed() > 800)
        _wheelPull = 0;
    _lastWheel.start();
    // Upward wheel turns at the top are accepted and counted instead of scrolling; any other turn
    // clears the count.
    if (dy > 0 && _atTop()) {
        _wheelPull += dy;
        event->accept();
        if (_wheelPull >= kWheelPull) {
            _wheelPull = 0;
            emit refreshRequested();
        }
        return;
    }
    _wheelPull = 0;
    QAbstractItemView::wheelEvent(event);
}

void LogListView::mousePressEvent(QMouseEvent *event)
{
    _dragStartY.reset();
    // A drag counts only when it starts at the top with the left button.
    if (event->button() == Qt::LeftButton && _atTop())
        _dragStartY = int(event->position().y());
    QAbstractItemView::mousePressEvent(event);
}

void LogListView::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragStartY && event->position().y() - *_dragStartY >= kDragPull) {
        // Cleared so one drag emits once, until the next press.
        _dragStartY.reset();
        emit refreshRequested();
        return;
    }
    QAbstractItemView::mouseMoveEvent(event);
}

void LogListView::mouseReleaseEvent(QMouseEvent *event)
{
    _dragStartY.reset();
    QAbstractItemView::mouseReleaseEvent(event);
}
