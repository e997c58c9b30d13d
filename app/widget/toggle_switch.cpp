/*
 * Paints a checkable button as a pill-shaped track with a round thumb, at the fixed size given by
 * sizeHint. When checked, the track is filled, with a larger thumb at the right. When unchecked,
 * the track is outlined, with a smaller thumb at the left.
 */
#include "widget/toggle_switch.h"

#include "widget/theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 pixel so the 2-pixel outline pen, centred on the edge, is not clipped.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    p.setPen(isChecked() ? Qt::NoPen : QPen(theme::outline(), 2));
    p.setBrush(isChecked() ? theme::primary() : theme::surfaceVariant());
    p.drawRoundedRect(track, r, r);
    const qreal thumb = isChecked() ? r * 1.5 : r;
    const QPointF c(isChecked() ? track.right() - r : track.left() + r, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? theme::onPrimary() : theme::outline());
    p.drawEllipse(c, thumb / 2 + 2, thumb / 2 + 2);
}
