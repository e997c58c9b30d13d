#include "widget/soft_shadow.h"

#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>

namespace {

// Room on each side of the tile: the blur's own reach (as the drop shadow bounds it), and the
// corner beside it.
int spreadOf(qreal blur)
{
    return int(std::ceil(blur));
}

int cornerOf(qreal radius)
{
    return int(std::ceil(radius));
}

} // namespace

QImage softShadowTile(const QColor &color, qreal blur, qreal radius, qreal dpr)
{
    const int spread = spreadOf(blur), corner = cornerOf(radius);
    const int side = 2 * (spread + corner) + 1;
    // The same blur the drop shadow applies, on a shape of the shadow's colour (the drop shadow
    // blurs the card's alpha and tints it: the same for an opaque card).
    QGraphicsScene scene(0, 0, side, side);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(spread, spread, side - 2 * spread, side - 2 * spread), radius, radius);
    auto *item = scene.addPath(shape, Qt::NoPen, color);
    auto *blurFx = new QGraphicsBlurEffect;
    blurFx->setBlurRadius(blur);
    blurFx->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
    item->setGraphicsEffect(blurFx);   // owned by the item

    QImage tile(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(dpr);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    scene.render(&p, QRectF(0, 0, side, side), QRectF(0, 0, side, side));
    return tile;
}

SoftShadowHolder::SoftShadowHolder(QColor color, qreal blur, qreal dy, qreal radius, QWidget *parent)
    : QWidget(parent), _color(color), _blur(blur), _dy(dy), _radius(radius)
{
}

void SoftShadowHolder::setCard(QWidget *card)
{
    if (_card)
        _card->removeEventFilter(this);
    _card = card;
    if (_card)
        _card->installEventFilter(this);
    update();
}

bool SoftShadowHolder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _card && (event->type() == QEvent::Move || event->type() == QEvent::Resize
                             || event->type() == QEvent::Show || event->type() == QEvent::Hide))
        update();
    return QWidget::eventFilter(watched, event);
}

const SoftShadowHolder::Pieces &SoftShadowHolder::_piecesFor(qreal dpr)
{
    if (!_pieces.tile.isNull() && qFuzzyCompare(_pieces.tile.devicePixelRatio(), dpr))
        return _pieces;
    const QImage tile = softShadowTile(_color, _blur, _radius, dpr);
    const int edge = spreadOf(_blur) + cornerOf(_radius);
    // The tile's middle row and column repeated into strips: drawn tiled along the sides they are
    // plain copies, where stretching one pixel scaled every pixel of the sides.
    const auto strip = [&](QRect from, QSize size) {
        const QRect px((QPointF(from.topLeft()) * dpr).toPoint(), from.size() * dpr);
        QImage out = tile.copy(px).scaled(size * dpr, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        out.setDevicePixelRatio(dpr);
        return QPixmap::fromImage(out);
    };
    _pieces.tile = QPixmap::fromImage(tile);
    _pieces.top = strip(QRect(edge, 0, 1, edge), QSize(kStrip, edge));
    _pieces.bottom = strip(QRect(edge, edge + 1, 1, edge), QSize(kStrip, edge));
    _pieces.left = strip(QRect(0, edge, edge, 1), QSize(edge, kStrip));
    _pieces.right = strip(QRect(edge + 1, edge, edge, 1), QSize(edge, kStrip));
    return _pieces;
}

void SoftShadowHolder::paintEvent(QPaintEvent *event)
{
    if (!_card || _card->isHidden())
        return;
    const int spread = spreadOf(_blur), edge = spread + cornerOf(_radius);
    const QRect target = _card->geometry().adjusted(-spread, -spread, spread, spread).translated(0, qRound(_dy));
    // The card hides the shadow under it but for its rounded edges: a repaint inside the card
    // (a scrolled chart) draws nothing here.
    const int corner = cornerOf(_radius);
    const QRegion shown = event->region().intersected(target).subtracted(
        _card->geometry().adjusted(corner, corner, -corner, -corner));
    if (shown.isEmpty())
        return;
    QPainter p(this);
    p.setClipRegion(shown);
    // The tile's corners as they are and its middle row and column along the sides. Its centre
    // would lie under the card: drawn through the clip it still cost a pass over the card's area.
    const Pieces &pieces = _piecesFor(devicePixelRatioF());
    const QPixmap &tile = pieces.tile;
    const qreal d = tile.devicePixelRatio();
    const auto from = [d](int x, int y, int w, int h) { return QRectF(x * d, y * d, w * d, h * d); };
    const int far = edge + 1;   // where the tile's far corners start
    const int w = std::max(0, target.width() - 2 * edge), h = std::max(0, target.height() - 2 * edge);
    const int left = target.left(), top = target.top(), right = target.right() - edge + 1,
              bottom = target.bottom() - edge + 1;
    p.drawPixmap(QRectF(left, top, edge, edge), tile, from(0, 0, edge, edge));
    p.drawPixmap(QRectF(right, top, edge, edge), tile, from(far, 0, edge, edge));
    p.drawPixmap(QRectF(left, bottom, edge, edge), tile, from(0, far, edge, edge));
    p.drawPixmap(QRectF(right, bottom, edge, edge), tile, from(far, far, edge, edge));
    p.drawTiledPixmap(QRect(left + edge, top, w, edge), pieces.top);
    p.drawTiledPixmap(QRect(left + edge, bottom, w, edge), pieces.bottom);
    // The sides a strip at a time: tiled in one call, a side taller than 96 rows was handed to
    // other threads in pieces and waited for (ten hand-offs a card).
    for (int y = 0; y < h; y += kStrip) {
        const int rows = std::min(kStrip, h - y);
        p.drawPixmap(QRectF(left, top + edge + y, edge, rows), pieces.left, from(0, 0, edge, rows));
        p.drawPixmap(QRectF(right, top + edge + y, edge, rows), pieces.right, from(0, 0, edge, rows));
    }
}
