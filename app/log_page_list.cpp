#include "log_page_list.h"

#include "widget/style_helpers.h"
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

} // namespace

int LogListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_tiles.size());
}

QVariant LogListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _tiles.size())
        return {};
    const Tile &t = _tiles.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return log_tile::title(t);
    if (role == Qt::ToolTipRole)
        return plainToolTip(log_tile::title(t));
    return {};
}

void LogListModel::setTiles(QList<Tile> tiles)
{
    beginResetModel();
    _tiles = std::move(tiles);
    endResetModel();
}

int LogListModel::rowOf(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < _tiles.size(); ++i)
        if (_tiles.at(i).key == key)
            return i;
    return -1;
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
    return theme::font(metrics().titlePx, QFont::Bold);
}

QFont LogTileDelegate::detailFont() const
{
    return theme::font(metrics().detailPx);
}

QFont LogTileDelegate::timeFont() const
{
    return theme::font(metrics().timePx);
}

QString LogTileDelegate::shownTitle(const Tile &tile, int width) const
{
    const LogCardGeometry g = geometry(tile, width);
    return QFontMetrics(titleFont()).elidedText(log_tile::title(tile), Qt::ElideRight, g.title.width());
}

LogCardGeometry LogTileDelegate::geometry(const Tile &tile, int width) const
{
    const log_tile::Metrics m = metrics();
    LogCardGeometry g;
    const int inner = std::max(1, width - 2 * m.padding);
    int y = m.padding;
    const int titleHeight = QFontMetrics(titleFont()).height();
    g.dot = QRect(m.padding, y + (titleHeight - m.dot) / 2, m.dot, m.dot);
    g.title = QRect(m.padding + m.dot + m.dotGap, y, std::max(1, inner - m.dot - m.dotGap), titleHeight);
    y += titleHeight + m.gap;
    if (!tile.detail.isEmpty()) {
        QTextLayout layout(tile.detail, detailFont());
        const int h = layOutDetail(layout, inner, lineHeight(detailFont(), m.detailLineHeight));
        g.detail = QRect(m.padding, y, inner, h);
        y += h;
    }
    y += m.gap;
    const int timeHeight = QFontMetrics(timeFont()).height();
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
    if (!model || !view || index.row() >= model->tiles().size())
        return QStyledItemDelegate::sizeHint(option, index);
    const int width = view->viewport()->width();
    return {width, geometry(model->tiles().at(index.row()), width).rowHeight};
}

void LogTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const LogListModel *>(index.model());
    if (!model || index.row() >= model->tiles().size())
        return;
    const Tile &tile = model->tiles().at(index.row());
    const log_tile::Metrics m = metrics();
    const LogCardGeometry g = geometry(tile, option.rect.width());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(option.rect.topLeft());

    // A soft shadow 6 px down: a few widening, fading layers in place of a blur.
    const QRectF card = QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        QColor c = kShadow;
        c.setAlphaF(kShadow.alphaF() * (4 - i) / 4.0);
        painter->setBrush(c);
        painter->drawRoundedRect(card.translated(0, 2 + i).adjusted(-i / 2.0, 0, i / 2.0, i), m.radius + i, m.radius + i);
    }
    painter->setBrush(Qt::white);
    painter->setPen(QPen(kBorder, 1));
    painter->drawRoundedRect(card, m.radius, m.radius);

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

void LogListView::setTiles(QList<Tile> tiles)
{
    QString anchorKey;
    int anchorOffset = 0;
    if (!_atTop()) {
        const QModelIndex top = indexAt(QPoint(1, 1));
        if (top.isValid()) {
            anchorKey = _model->tiles().at(top.row()).key;
            anchorOffset = visualRect(top).top();
        }
    }
    const int oldValue = verticalScrollBar()->value();
    _model->setTiles(std::move(tiles));
    doItemsLayout();
    if (anchorKey.isEmpty()) {
        verticalScrollBar()->setValue(oldValue);
        return;
    }
    const int row = _model->rowOf(anchorKey);
    if (row < 0) {
        verticalScrollBar()->setValue(oldValue);   // the card left: stay near where the reader was
        return;
    }
    const QRect rect = visualRect(_model->index(row));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top() - anchorOffset);
}

void LogListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (_model->rowCount() > 0)
        return;
    QPainter p(viewport());
    p.setPen(kEmpty);
    p.setFont(theme::font(16, QFont::DemiBold));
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
