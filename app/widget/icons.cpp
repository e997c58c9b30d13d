#include "widget/icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QPainterPath circle(QPointF c, qreal r)
{
    QPainterPath p;
    p.addEllipse(c, r, r);
    return p;
}

void strokePath(QPainter &p, const QPainterPath &path, const QColor &c, qreal w)
{
    QPen pen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.strokePath(path, pen);
}

void line(QPainter &p, QPointF a, QPointF b, const QColor &c, qreal w = 2)
{
    QPainterPath path(a);
    path.lineTo(b);
    strokePath(p, path, c, w);
}

void paintGear(QPainter &p, const QColor &c)
{
    QPainterPath teeth;
    const QPointF o(12, 12);
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        QPainterPath t;
        t.addRoundedRect(QRectF(-1.8, -10, 3.6, 5), 1, 1);
        QTransform tr;
        tr.translate(o.x(), o.y());
        tr.rotateRadians(a);
        teeth.addPath(tr.map(t));
    }
    teeth.addPath(circle(o, 6.8));
    teeth = teeth.simplified();
    teeth -= circle(o, 3);
    p.fillPath(teeth, c);
}

} // namespace

void paintIcon(QPainter &p, AppIcon icon, const QRectF &box, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height()) / 24.0;
    p.translate(box.center().x() - 12 * s, box.center().y() - 12 * s);
    p.scale(s, s);
    switch (icon) {
    case AppIcon::CheckCircle: {
        QPainterPath disc = circle({12, 12}, 10);
        QPainterPath tick({7, 12.3});
        tick.lineTo(10.5, 15.6);
        tick.lineTo(17, 9);
        QPainterPathStroker st;
        st.setWidth(2.2);
        st.setCapStyle(Qt::RoundCap);
        st.setJoinStyle(Qt::RoundJoin);
        p.fillPath(disc - st.createStroke(tick), c);
        break;
    }
    case AppIcon::Warning: {
        QPainterPath tri({12, 3.5});
        tri.lineTo(21.5, 20);
        tri.lineTo(2.5, 20);
        tri.closeSubpath();
        strokePath(p, tri, c, 2);
        line(p, {12, 9.5}, {12, 14}, c);
        p.fillPath(circle({12, 17}, 1.2), c);
        break;
    }
    case AppIcon::Cancel: {
        QPainterPath disc = circle({12, 12}, 10);
        QPainterPath x({8.5, 8.5});
        x.lineTo(15.5, 15.5);
        x.moveTo(15.5, 8.5);
        x.lineTo(8.5, 15.5);
        QPainterPathStroker st;
        st.setWidth(2.2);
        st.setCapStyle(Qt::RoundCap);
        p.fillPath(disc - st.createStroke(x), c);
        break;
    }
    case AppIcon::Info: {
        strokePath(p, circle({12, 12}, 9), c, 2);
        line(p, {12, 11}, {12, 16.5}, c);
        p.fillPath(circle({12, 7.8}, 1.2), c);
        break;
    }
    case AppIcon::Save: {
        QPainterPath body;
        body.moveTo(4, 3);
        body.lineTo(17, 3);
        body.lineTo(21, 7);
        body.lineTo(21, 20);
        body.quadTo(21, 21, 20, 21);
        body.lineTo(4, 21);
        body.quadTo(3, 21, 3, 20);
        body.lineTo(3, 4);
        body.quadTo(3, 3, 4, 3);
        QPainterPath label;
        label.addRect(6, 5, 9, 4);
        p.fillPath(body - label - circle({12, 15}, 2.8), c);
        break;
    }
    case AppIcon::Menu:
        for (qreal y : {6.5, 12.0, 17.5})
            line(p, {4, y}, {20, y}, c);
        break;
    case AppIcon::Back: {
        line(p, {20, 12}, {5, 12}, c);
        QPainterPath head({11, 5.5});
        head.lineTo(4.5, 12);
        head.lineTo(11, 18.5);
        strokePath(p, head, c, 2);
        break;
    }
    case AppIcon::Close:
        line(p, {6, 6}, {18, 18}, c);
        line(p, {18, 6}, {6, 18}, c);
        break;
    case AppIcon::Home: {
        QPainterPath h({3, 11.5});
        h.lineTo(12, 3.5);
        h.lineTo(21, 11.5);
        h.lineTo(19, 11.5);
        h.lineTo(19, 20);
        h.lineTo(14.5, 20);
        h.lineTo(14.5, 14);
        h.lineTo(9.5, 14);
        h.lineTo(9.5, 20);
        h.lineTo(5, 20);
        h.lineTo(5, 11.5);
        h.closeSubpath();
        p.fillPath(h, c);
        break;
    }
    case AppIcon::Payments: {
        QPainterPath back;
        back.addRoundedRect(QRectF(2, 5, 17, 11), 1.5, 1.5);
        strokePath(p, back, c, 1.8);
        p.fillPath(circle({10.5, 10.5}, 2.5), c);
        QPainterPath front({5, 19});
        front.lineTo(22, 19);
        front.lineTo(22, 9);
        strokePath(p, front, c, 1.8);
        break;
    }
    case AppIcon::Inventory: {
        QPainterPath lid;
        lid.addRoundedRect(QRectF(2.5, 3, 19, 5), 1, 1);
        QPainterPath box;
        box.addRoundedRect(QRectF(4, 9, 16, 12), 1, 1);
        QPainterPath slot;
        slot.addRoundedRect(QRectF(9, 11.5, 6, 2), 1, 1);
        p.fillPath(lid, c);
        p.fillPath(box - slot, c);
        break;
    }
    case AppIcon::Receipt: {
        QPainterPath r({5, 2.5});
        r.lineTo(19, 2.5);
        r.lineTo(19, 21.5);
        for (int i = 0; i < 4; ++i) {
            r.lineTo(19 - 1.75 - i * 3.5, 19.8);
            r.lineTo(19 - 3.5 - i * 3.5, 21.5);
        }
        r.closeSubpath();
        strokePath(p, r, c, 1.8);
        for (qreal y : {7.0, 11.0, 15.0})
            line(p, {8.5, y}, {15.5, y}, c, 1.6);
        break;
    }
    case AppIcon::Insights: {
        QPainterPath chart({3, 18});
        chart.lineTo(8.5, 11.5);
        chart.lineTo(13, 15);
        chart.lineTo(20.5, 6.5);
        strokePath(p, chart, c, 2);
        for (QPointF pt : {QPointF(3, 18), QPointF(8.5, 11.5), QPointF(13, 15), QPointF(20.5, 6.5)})
            p.fillPath(circle(pt, 2), c);
        break;
    }
    case AppIcon::History: {
        QPainterPath arc;
        arc.arcMoveTo(QRectF(4, 3.5, 17, 17), 200);
        arc.arcTo(QRectF(4, 3.5, 17, 17), 200, -330);
        strokePath(p, arc, c, 2);
        QPainterPath head({1.8, 10});
        head.lineTo(4.6, 14.2);
        head.lineTo(7.6, 10.4);
        strokePath(p, head, c, 2);
        QPainterPath hands({12.5, 8});
        hands.lineTo(12.5, 12.5);
        hands.lineTo(15.5, 14.5);
        strokePath(p, hands, c, 1.8);
        break;
    }
    case AppIcon::Feedback: {
        QPainterPath b;
        b.addRoundedRect(QRectF(3, 3, 18, 14), 2, 2);
        QPainterPath tail({6, 16});
        tail.lineTo(4, 21);
        tail.lineTo(11, 16.5);
        tail.closeSubpath();
        b = b.united(tail);
        QPainterPath mark;
        mark.addRoundedRect(QRectF(11, 6, 2, 5.5), 1, 1);
        mark.addEllipse(QPointF(12, 13.6), 1.1, 1.1);
        p.fillPath(b - mark, c);
        break;
    }
    case AppIcon::Logout: {
        QPainterPath door({11, 4});
        door.lineTo(5, 4);
        door.lineTo(5, 20);
        door.lineTo(11, 20);
        strokePath(p, door, c, 2);
        line(p, {10, 12}, {20.5, 12}, c);
        QPainterPath head({16.5, 8});
        head.lineTo(20.5, 12);
        head.lineTo(16.5, 16);
        strokePath(p, head, c, 2);
        break;
    }
    case AppIcon::Edit: {
        QPainterPath pen({4, 20});
        pen.lineTo(4.8, 16);
        pen.lineTo(15.5, 5.3);
        pen.lineTo(18.7, 8.5);
        pen.lineTo(8, 19.2);
        pen.closeSubpath();
        p.fillPath(pen, c);
        QPainterPath tip;
        tip.addRoundedRect(QRectF(-1.6, -2.6, 3.2, 5.2), 1, 1);
        QTransform tr;
        tr.translate(18.2, 5.8);
        tr.rotate(-45);
        p.fillPath(tr.map(tip), c);
        break;
    }
    case AppIcon::Settings:
        paintGear(p, c);
        break;
    case AppIcon::LocationPin: {
        QPainterPath pin({12, 22});
        pin.cubicTo(7, 16, 5, 12.5, 5, 9.5);
        pin.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
        pin.cubicTo(19, 12.5, 17, 16, 12, 22);
        p.fillPath(pin - circle({12, 9.5}, 2.6), c);
        break;
    }
    case AppIcon::Shield: {
        QPainterPath sh({12, 2.5});
        sh.lineTo(20, 5.5);
        sh.lineTo(20, 11);
        sh.cubicTo(20, 16, 16.5, 20, 12, 21.5);
        sh.cubicTo(7.5, 20, 4, 16, 4, 11);
        sh.lineTo(4, 5.5);
        sh.closeSubpath();
        QPainterPath tick({8.5, 12});
        tick.lineTo(11, 14.5);
        tick.lineTo(15.8, 9.5);
        QPainterPathStroker st;
        st.setWidth(2);
        st.setCapStyle(Qt::RoundCap);
        st.setJoinStyle(Qt::RoundJoin);
        p.fillPath(sh - st.createStroke(tick), c);
        break;
    }
    case AppIcon::ChevronRight: {
        QPainterPath ch({9.5, 6});
        ch.lineTo(15.5, 12);
        ch.lineTo(9.5, 18);
        strokePath(p, ch, c, 2.2);
        break;
    }
    case AppIcon::Calendar: {
        QPainterPath body;
        body.addRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        strokePath(p, body, c, 1.8);
        p.fillRect(QRectF(3.5, 5, 17, 4.5), c);
        line(p, {8, 3}, {8, 6.5}, c, 1.8);
        line(p, {16, 3}, {16, 6.5}, c, 1.8);
        p.fillRect(QRectF(7, 12.5, 3, 3), c);
        break;
    }
    case AppIcon::Search:
        strokePath(p, circle({10, 10}, 6), c, 2.2);
        line(p, {14.5, 14.5}, {20, 20}, c, 2.4);
        break;
    case AppIcon::Refresh: {
        QPainterPath arc;
        arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 45);
        arc.arcTo(QRectF(4.5, 4.5, 15, 15), 45, 290);
        strokePath(p, arc, c, 2);
        QPainterPath head({18.5, 3.5});
        head.lineTo(18.5, 8.3);
        head.lineTo(13.7, 8.3);
        strokePath(p, head, c, 2);
        break;
    }
    case AppIcon::Delete: {
        QPainterPath can({6, 7});
        can.lineTo(18, 7);
        can.lineTo(17, 20.5);
        can.lineTo(7, 20.5);
        can.closeSubpath();
        p.fillPath(can, c);
        p.fillRect(QRectF(4.5, 4.5, 15, 1.8), c);
        p.fillRect(QRectF(9.5, 3, 5, 2), c);
        break;
    }
    case AppIcon::Add:
        line(p, {12, 5}, {12, 19}, c, 2.2);
        line(p, {5, 12}, {19, 12}, c, 2.2);
        break;
    }
    p.restore();
}

QPixmap iconPixmap(AppIcon icon, const QColor &color, int size, qreal dpr)
{
    QPixmap pm(int(std::ceil(size * dpr)), int(std::ceil(size * dpr)));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintIcon(p, icon, QRectF(0, 0, size, size), color);
    return pm;
}

QIcon appIcon(AppIcon icon, const QColor &color, int size)
{
    QIcon out;
    out.addPixmap(iconPixmap(icon, color, size));
    QColor disabled = color;
    disabled.setAlphaF(color.alphaF() * 0.38);
    out.addPixmap(iconPixmap(icon, disabled, size), QIcon::Disabled);
    return out;
}
