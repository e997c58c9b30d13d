#include "widget/soft_shadow.h"

#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <qdrawutil.h>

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

const QPixmap &SoftShadowHolder::_tileFor(qreal dpr)
{
    if (_tile.isNull() || !qFuzzyCompare(_tile.devicePixelRatio(), dpr))
        _tile = QPixmap::fromImage(softShadowTile(_color, _blur, _radius, dpr));
    return _tile;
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
    qDrawBorderPixmap(&p, target, QMargins(edge, edge, edge, edge), _tileFor(devicePixelRatioF()));
}
