/*
 * Draws a three-quarter ring that a looping animation turns once every 900 ms while the widget is
 * shown, repainting at each step.
 */
#include "widget/spinner.h"

#include <QPainter>
#include <QVariantAnimation>

Spinner::Spinner(int size, QColor color, QWidget *parent)
    : QWidget(parent), _color(std::move(color)), _anim(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _anim->setStartValue(0);
    _anim->setEndValue(360);
    _anim->setDuration(900);
    _anim->setLoopCount(-1);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::setColor(const QColor &c)
{
    _color = c;
    update();
}

void Spinner::showEvent(QShowEvent *)
{
    _anim->start();
}

void Spinner::hideEvent(QHideEvent *)
{
    _anim->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = std::max(2.0, width() / 9.0);
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setPen(QPen(_color, w, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arc angles in sixteenths of a degree, positive counter-clockwise, so negating
    // the value turns the arc clockwise: a value of 90 gives -1440.
    const int start = -_anim->currentValue().toInt() * 16;
    p.drawArc(r, start, 270 * 16);
}
