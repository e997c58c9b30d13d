#pragma once
// A soft shadow under one card, painted by the widget that holds it. A QGraphicsDropShadowEffect
// renders its widget offscreen and blurs it again at every repaint of any part of it (a chart
// scrolled by one day, an animation frame); this one blurs a small corner tile once per look and
// repeats its sides around the card, so a repaint inside the card costs a few image copies.

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class SoftShadowHolder final : public QWidget
{
public:
    // blur and dy as QGraphicsDropShadowEffect takes them; radius: the card's corner radius.
    SoftShadowHolder(QColor color, qreal blur, qreal dy, qreal radius, QWidget *parent = nullptr);

    // The child the shadow lies under, opaque inside its rounded edges; it follows the card's
    // geometry.
    void setCard(QWidget *card);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tile, and its middle row and column repeated into strips for the sides.
    struct Pieces
    {
        QPixmap tile, top, bottom, left, right;
    };
    static constexpr int kStrip = 64;   // length of a side's strip
    const Pieces &_piecesFor(qreal dpr);

    const QColor _color;
    const qreal _blur;
    const qreal _dy;
    const qreal _radius;
    QPointer<QWidget> _card;
    Pieces _pieces;
};

// The blurred image of a rounded rectangle of the given corner radius, spread by blur on every side
// and 1 px wide and high between its corners (for stretching); for tests and the holder.
QImage softShadowTile(const QColor &color, qreal blur, qreal radius, qreal dpr = 1);
