/*
 * Draws a three-quarter arc that turns 8 degrees on each 16 ms timer tick. The timer runs only
 * between show and hide, so a hidden spinner does not repaint.
 */
#include "widget/loading_spinner.h"

#include <QPainter>
#include <QTimer>

LoadingSpinner::LoadingSpinner(QWidget *parent, int diameter) : QWidget(parent), _diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _timer = new QTimer(this);
    _timer->setInterval(16);
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 8) % 360;
        update();
    });
}

void LoadingSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is a tenth of the diameter wide, but at least 2 px. The arc's box is inset by that
    // width so the round caps stay inside the widget; at diameter 32, w is 3.2 and the box is 25.6
    // wide.
    const qreal w = std::max(2.0, _diameter / 10.0);
    p.setPen(QPen(QColor(0x8E, 0x10, 0x1A), w, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(w, w, _diameter - 2 * w, _diameter - 2 * w), -_angle * 16, 270 * 16);
}

void LoadingSpinner::showEvent(QShowEvent *)
{
    _timer->start();
}

void LoadingSpinner::hideEvent(QHideEvent *)
{
    _timer->stop();
}
