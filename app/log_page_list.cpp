#include "log_page_list.h"

#include "widget/theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStaticText>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using log_tile::Tile;

namespace {

const QColor kBorder = theme::logCardBorder();
const QColor kShadow = theme::logCardShadow();
const QColor kDetail = theme::logDetail();
const QColor kTime = theme::logTime();
const QColor kEmpty = theme::hint();
const QString kEmptyText = u"Belum ada log aktivitas"_s;

int lineHeight(const QFont &font, double factor)
{
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return std::max(QFontMetrics(font).height(), int(std::lround(px * factor)));
}

// The detail's lines broken to width; each line's top-left inside the layout.
int layOutDetail(QTextLayout &layout, int width, int lineStep)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = 0;
    const int lead = (lineStep - QFontMetrics(layout.font()).height()) / 2;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + lead));
        y += lineStep;
    }
    layout.endLayout();
    return y;
}

} // namespace

// A white card with its border and a soft shadow 6 px down: a few widening, fading layers in
// place of a blur.
void LogTileDelegate::drawCardShape(QPainter &painter, const QRect &rect, int radius)
{
    const QRectF card = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        QColor c = kShadow;
        c.setAlphaF(kShadow.alphaF() * (4 - i) / 4.0);
        painter.setBrush(c);
        painter.drawRoundedRect(card.translated(0, 2 + i).adjusted(-i / 2.0, 0, i / 2.0, i), radius + i, radius + i);
    }
    painter.setBrush(Qt::white);
    painter.setPen(QPen(kBorder, 1));
    painter.drawRoundedRect(card, radius, radius);
}

LogTileDelegate::LogTileDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void LogTileDelegate::setCompact(bool compact)
{
    if (_compact == compact)
        return;
    _compact = compact;
    emit sizeHintChanged({});
}

QFont LogTileDelegate::titleFont() const
{
    return theme::shownFont(metrics().titlePx, QFont::Bold);
}

QFont LogTileDelegate::detailFont() const
{
    return theme::shownFont(metrics().detailPx);
}

QFont LogTileDelegate::timeFont() const
{
    return theme::shownFont(metrics().timePx);
}

const LogTileDelegate::Measures &LogTileDelegate::_measures() const
{
    const double scale = theme::currentTextScale().factor;
    if (_m.compact != _compact || _m.scale != scale || _m.titleHeight == 0) {
        _m = Measures{};
        _m.compact = _compact;
        _m.scale = scale;
        _m.title = titleFont();
        _m.detail = detailFont();
        _m.time = timeFont();
        _m.titleHeight = QFontMetrics(_m.title).height();
        _m.timeHeight = QFontMetrics(_m.time).height();
        _m.detailLine = lineHeight(_m.detail, metrics().detailLineHeight);
    }
    return _m;
}

// A card's height asks for the detail's lines at every width of the list, for thousands of
// cards: a detail of plain Latin text that is clearly narrower than the line takes one line
// without being laid out (its characters' advances, summed, with room to spare for kerning).
float LogTileDelegate::detailAdvance(const QString &detail) const
{
    if (detail.isEmpty())
        return 0;
    const Measures &m = _measures();
    float advance = 0;
    for (const QChar c : detail) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u > 0xff)
            return -1;
        float &a = m.latin[u];
        if (a == 0)
            a = float(QFontMetricsF(m.detail).horizontalAdvance(c));
        advance += a;
    }
    return std::max(advance, 1e-3f);   // never 0, which is no detail
}

int LogTileDelegate::rowHeightByAdvance(float advance, int width) const
{
    const log_tile::Metrics m = metrics();
    const Measures &f = _measures();
    const int inner = std::max(1, width - 2 * m.padding);
    const int bare = m.padding + f.titleHeight + 2 * m.gap + f.timeHeight + m.padding + m.cardGap;
    if (advance == 0)
        return bare;
    if (advance > 0 && advance <= inner * 0.9f - 2)
        return bare + f.detailLine;
    return 0;
}

int LogTileDelegate::rowHeight(const QString &detail, int width) const
{
    if (const int h = rowHeightByAdvance(detailAdvance(detail), width))
        return h;
    Tile texts;   // only the detail varies between cards
    texts.detail = detail;
    return geometry(texts, width).rowHeight;
}

int LogTileDelegate::_detailHeight(const QString &detail, int width) const
{
    const Measures &m = _measures();
    const float advance = detailAdvance(detail);
    if (advance > 0 && advance <= width * 0.9f - 2)
        return m.detailLine;
    QTextLayout layout(detail, m.detail);
    return layOutDetail(layout, width, m.detailLine);
}

quint64 LogTileDelegate::layoutKey(int width) const
{
    const Measures &m = _measures();
    // Never 0, which marks nothing measured yet.
    return (quint64(std::max(0, width)) << 32) | (quint64(m.compact) << 31) | (quint64(std::lround(m.scale * 1000)) << 1) | 1;
}

QString LogTileDelegate::shownTitle(const Tile &tile, int width) const
{
    const log_tile::Metrics m = metrics();
    const int titleWidth = std::max(1, std::max(1, width - 2 * m.padding) - m.dot - m.dotGap);
    return QFontMetrics(_measures().title).elidedText(log_tile::title(tile), Qt::ElideRight, titleWidth);
}

LogCardGeometry LogTileDelegate::geometry(const Tile &tile, int width) const
{
    const log_tile::Metrics m = metrics();
    const Measures &f = _measures();
    LogCardGeometry g;
    const int inner = std::max(1, width - 2 * m.padding);
    int y = m.padding;
    const int titleHeight = f.titleHeight;
    g.dot = QRect(m.padding, y + (titleHeight - m.dot) / 2, m.dot, m.dot);
    g.title = QRect(m.padding + m.dot + m.dotGap, y, std::max(1, inner - m.dot - m.dotGap), titleHeight);
    y += titleHeight + m.gap;
    if (!tile.detail.isEmpty()) {
        const int h = _detailHeight(tile.detail, inner);
        g.detail = QRect(m.padding, y, inner, h);
        y += h;
    }
    y += m.gap;
    const int timeHeight = f.timeHeight;
    g.time = QRect(m.padding, y, inner, timeHeight);
    y += timeHeight + m.padding;
    g.card = QRect(0, 0, width, y);
    g.rowHeight = y + m.cardGap;
    return g;
}

QSize LogTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const LogListModel *>(index.model());
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (!model || !view || index.row() >= model->rowCount())
        return QStyledItemDelegate::sizeHint(option, index);
    const int width = view->viewport()->width();
    return {width, rowHeight(model->detailAt(index.row()), width)};
}

// The card's corners, border and shadow are drawn once, on a card just wider and taller than its
// corners; a card of any size then takes its four corners and as many copies of its straight
// edges as it needs: a repaint copies pixels instead of filling shapes. The face inside the edges
// is plain white, filled.
void LogTileDelegate::drawCardBack(QPainter *painter, const QRect &card) const
{
    const int radius = metrics().radius;
    const int edge = radius + 16;        // the corner, the shadow's reach below it, and room around
    const int middle = 64;               // rows (and columns) of the straight part, copied as often as needed
    const int pad = 8;                   // room for the shadow around the card
    const int side = pad + radius + 4;   // columns of each side that a corner (its shadow wider) reaches
    const int cap = pad + 2;             // rows above the face (the border) and below it
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize size(2 * side + middle, 2 * edge + middle);
    const int width = card.width() + 2 * pad, height = card.height() + 2 * pad;
    if (height < 2 * edge || width < 2 * side) {
        drawCardShape(*painter, card, radius);   // too low or too narrow to have a straight middle
        return;
    }
    if (_back.isNull() || _back.devicePixelRatio() != dpr || _backRadius != radius) {
        QPixmap back(size * dpr);
        back.setDevicePixelRatio(dpr);
        back.fill(Qt::transparent);
        QPainter p(&back);
        p.setRenderHint(QPainter::Antialiasing);
        drawCardShape(p, QRect(pad, pad, size.width() - 2 * pad, size.height() - 2 * pad), radius);
        _back = back;
        _backRadius = radius;
    }
    const int left = card.left() - pad, top = card.top() - pad;
    const auto part = [&](int x, int y, int sourceX, int sourceY, int columns, int rows) {
        painter->drawPixmap(QPointF(left + x, top + y), _back,
                            QRectF(sourceX * dpr, sourceY * dpr, columns * dpr, rows * dpr));
    };
    // A band of rows across the card: its two ends and the straight part between them.
    const auto across = [&](int y, int sourceY, int rows) {
        part(0, y, 0, sourceY, side, rows);
        for (int x = side; x < width - side; x += middle)
            part(x, y, side, sourceY, std::min(middle, width - side - x), rows);
        part(width - side, y, size.width() - side, sourceY, side, rows);
    };
    const auto sides = [&](int y, int sourceY, int rows) {
        part(0, y, 0, sourceY, side, rows);
        part(width - side, y, size.width() - side, sourceY, side, rows);
    };
    across(0, 0, cap);
    sides(cap, cap, edge - cap);
    for (int y = edge; y < height - edge; y += middle)
        sides(y, edge, std::min(middle, height - edge - y));
    sides(height - edge, size.height() - edge, edge - cap);
    across(height - cap, size.height() - cap, cap);
    painter->fillRect(QRect(left + side, top + cap, width - 2 * side, height - 2 * cap), Qt::white);
}

// A card's texts shaped and placed once: the cards on screen repaint with every new card above
// them, and shaping their texts again took most of that.
const LogTileDelegate::Shown &LogTileDelegate::_shown(const Tile &tile, int width) const
{
    const QString key = QString::number(layoutKey(width)) + QChar(0x1f) + tile.aktivitas + QChar(0x1f) + tile.halaman
                        + QChar(0x1f) + tile.waktu + QChar(0x1f) + tile.detail;
    if (const Shown *hit = _shownCache.object(key))
        return *hit;
    const Measures &f = _measures();
    auto *shown = new Shown;
    shown->geometry = geometry(tile, width);
    shown->title.setText(shownTitle(tile, width));
    shown->time.setText(tile.waktu);
    for (QStaticText *text : {&shown->title, &shown->time})
        text->setTextFormat(Qt::PlainText);
    shown->title.prepare(QTransform(), f.title);
    shown->time.prepare(QTransform(), f.time);
    if (!tile.detail.isEmpty()) {
        shown->detail.setText(tile.detail);
        shown->detail.setFont(f.detail);
        layOutDetail(shown->detail, shown->geometry.detail.width(), f.detailLine);
    }
    _shownCache.insert(key, shown);
    return *shown;
}

void LogTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const LogListModel *>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    const Shown &shown = _shown(model->tile(index.row()), option.rect.width());
    const LogCardGeometry &g = shown.geometry;
    const Measures &f = _measures();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(option.rect.topLeft());
    drawCardBack(painter, g.card);

    painter->setPen(Qt::NoPen);
    painter->setBrush(theme::error());
    painter->drawEllipse(g.dot);

    // Each line as tall as its rectangle: its top is the rectangle's.
    painter->setPen(theme::ink());
    painter->setFont(f.title);
    painter->drawStaticText(g.title.topLeft(), shown.title);

    if (!shown.detail.text().isEmpty()) {
        painter->setPen(kDetail);
        shown.detail.draw(painter, g.detail.topLeft());
    }

    painter->setPen(kTime);
    painter->setFont(f.time);
    painter->drawStaticText(g.time.topLeft(), shown.time);
    painter->restore();
}

LogListView::LogListView(QWidget *parent)
    : QAbstractItemView(parent), _model(new LogListModel(this)), _delegate(new LogTileDelegate(this))
{
    setModel(_model);
    setItemDelegate(_delegate);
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
    _heights.insert(first, count, 0);
    _advances.insert(first, count, std::numeric_limits<float>::quiet_NaN());
    _unmeasured = true;
    _topsStale = true;
}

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
    if (detail.isNull())
        detail = _model->detailAt(row);
    return _delegate->rowHeight(detail, width);
}

bool LogListView::_layOut() const
{
    const int width = viewport()->width();
    const quint64 typeKey = _delegate->layoutKey();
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
    return _tops.isEmpty() ? 0 : _tops.last();
}

int LogListView::_rowAtY(int y) const
{
    _layOut();
    if (y < 0 || _heights.isEmpty() || y >= _tops.last())
        return -1;
    return int(std::upper_bound(_tops.cbegin(), _tops.cend(), y) - _tops.cbegin()) - 1;
}

int LogListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QRect LogListView::visualRect(const QModelIndex &index) const
{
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
    verticalScrollBar()->setRange(0, std::max(0, _contentHeight() - view));
    QAbstractItemView::updateGeometries();
}

void LogListView::doItemsLayout()
{
    _layOut();
    QAbstractItemView::doItemsLayout();   // the scroll range, and a repaint
}

void LogListView::reset()
{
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
    _heights.remove(first, last - first + 1);
    _advances.remove(first, last - first + 1);
    _topsStale = true;
    scheduleDelayedItemsLayout();
}

void LogListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    for (int i = topLeft.row(); i <= bottomRight.row() && i < _heights.size(); ++i) {
        _heights[i] = 0;
        _advances[i] = std::numeric_limits<float>::quiet_NaN();
    }
    _unmeasured = true;
    scheduleDelayedItemsLayout();
}

void LogListView::scrollContentsBy(int dx, int dy)
{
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
    if (_atTop())
        return a;
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (top.isValid()) {
        a.row = top.row();
        a.offset = visualRect(top).top();
    }
    return a;
}

// Lays the cards out again and puts the anchor's card (now at row) back where it was.
void LogListView::_keep(const Anchor &anchor, int row)
{
    updateGeometries();
    if (row < 0 || row >= _model->rowCount()) {
        verticalScrollBar()->setValue(anchor.value);   // the card left: stay near where the reader was
        return;
    }
    const QRect rect = visualRect(_model->index(row));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top() - anchor.offset);
}

template <typename Rows> void LogListView::_replace(const Rows &rows)
{
    const Anchor anchor = _anchor();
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
    p.drawText(QRect(0, 120, viewport()->width(), h), Qt::AlignCenter, kEmptyText);
}

void LogListView::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    if (_lastWheel.isValid() && _lastWheel.elapsed() > 800)
        _wheelPull = 0;
    _lastWheel.start();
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
    if (event->button() == Qt::LeftButton && _atTop())
        _dragStartY = int(event->position().y());
    QAbstractItemView::mousePressEvent(event);
}

void LogListView::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragStartY && event->position().y() - *_dragStartY >= kDragPull) {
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
