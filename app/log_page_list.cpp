#include "log_page_list.h"

#include "widget/theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>

#include <cmath>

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

// A white card with its border and a soft shadow 6 px down: a few widening, fading layers in
// place of a blur.
void drawCardShape(QPainter &painter, const QRect &rect, int radius)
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

} // namespace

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
int LogTileDelegate::_detailHeight(const QString &detail, int width) const
{
    const Measures &m = _measures();
    float advance = 0;
    bool plain = true;
    for (const QChar c : detail) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u > 0xff) {
            plain = false;
            break;
        }
        float &a = m.latin[u];
        if (a == 0)
            a = float(QFontMetricsF(m.detail).horizontalAdvance(c));
        advance += a;
    }
    if (plain && advance <= width * 0.9f - 2)
        return m.detailLine;
    QTextLayout layout(detail, m.detail);
    return layOutDetail(layout, width, m.detailLine);
}

quint64 LogTileDelegate::_layoutKey(int width) const
{
    const Measures &m = _measures();
    // Never 0, which marks a card not yet measured.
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
    const quint64 layout = _layoutKey(width);
    int height = model->cachedHeight(index.row(), layout);
    if (height == 0) {
        // Only the detail varies between cards: the rest of the card's measures need no texts.
        Tile texts;
        texts.detail = model->detailAt(index.row());
        height = geometry(texts, width).rowHeight;
        model->cacheHeight(index.row(), layout, height);
    }
    return {width, height};
}

// The card's face, border and shadow are drawn once for the list's width, on a card just taller
// than its corners; a card of any height then takes its top, its bottom and as many copies of its
// straight middle as it needs: a repaint copies pixels instead of filling shapes.
void LogTileDelegate::_drawCardBack(QPainter *painter, const QRect &card) const
{
    const int radius = metrics().radius;
    const int edge = radius + 16;     // the corner, the shadow's reach below it, and room around
    const int middle = 64;            // rows of the straight part, copied as often as needed
    const int pad = 8;                // room for the shadow around the card
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize size(card.width() + 2 * pad, 2 * edge + middle);
    if (card.height() + 2 * pad < 2 * edge) {
        drawCardShape(*painter, card, radius);   // too low to have a straight middle
        return;
    }
    if (_back.isNull() || _back.deviceIndependentSize().toSize() != size || _back.devicePixelRatio() != dpr
        || _backRadius != radius) {
        QPixmap back(size * dpr);
        back.setDevicePixelRatio(dpr);
        back.fill(Qt::transparent);
        QPainter p(&back);
        p.setRenderHint(QPainter::Antialiasing);
        drawCardShape(p, QRect(pad, pad, card.width(), size.height() - 2 * pad), radius);
        _back = back;
        _backRadius = radius;
    }
    const auto part = [&](int y, int sourceY, int rows) {
        painter->drawPixmap(QPointF(card.left() - pad, y), _back,
                            QRectF(0, sourceY * dpr, _back.width(), rows * dpr));
    };
    const int top = card.top() - pad, bottom = card.bottom() + 1 + pad;
    part(top, 0, edge);
    for (int y = top + edge; y < bottom - edge; y += middle)
        part(y, edge, std::min(middle, bottom - edge - y));
    part(bottom - edge, edge + middle, edge);
}

void LogTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const LogListModel *>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    const Tile tile = model->tile(index.row());
    const log_tile::Metrics m = metrics();
    const LogCardGeometry g = geometry(tile, option.rect.width());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(option.rect.topLeft());
    _drawCardBack(painter, g.card);

    painter->setPen(Qt::NoPen);
    painter->setBrush(theme::error());
    painter->drawEllipse(g.dot);

    painter->setPen(theme::ink());
    painter->setFont(titleFont());
    painter->drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter, shownTitle(tile, option.rect.width()));

    if (!tile.detail.isEmpty()) {
        QTextLayout layout(tile.detail, detailFont());
        layOutDetail(layout, g.detail.width(), lineHeight(detailFont(), m.detailLineHeight));
        painter->setPen(kDetail);
        layout.draw(painter, g.detail.topLeft());
    }

    painter->setPen(kTime);
    painter->setFont(timeFont());
    painter->drawText(g.time, Qt::AlignLeft | Qt::AlignVCenter, tile.waktu);
    painter->restore();
}

LogListView::LogListView(QWidget *parent)
    : QListView(parent), _model(new LogListModel(this)), _delegate(new LogTileDelegate(this))
{
    setModel(_model);
    setItemDelegate(_delegate);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setResizeMode(Adjust);
    setSelectionMode(NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(NoFrame);
    setUniformItemSizes(false);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(u"QListView { background: transparent; }"_s);
    verticalScrollBar()->setSingleStep(24);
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
    doItemsLayout();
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
    QListView::paintEvent(event);
    if (_model->rowCount() > 0)
        return;
    QPainter p(viewport());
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
    QListView::wheelEvent(event);
}

void LogListView::mousePressEvent(QMouseEvent *event)
{
    _dragStartY.reset();
    if (event->button() == Qt::LeftButton && _atTop())
        _dragStartY = int(event->position().y());
    QListView::mousePressEvent(event);
}

void LogListView::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragStartY && event->position().y() - *_dragStartY >= kDragPull) {
        _dragStartY.reset();
        emit refreshRequested();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void LogListView::mouseReleaseEvent(QMouseEvent *event)
{
    _dragStartY.reset();
    QListView::mouseReleaseEvent(event);
}
