/*
 * Draws the report screens' line icons with QPainter instead of loading image files. reportIcon
 * paints each icon twice, into transparent pixmaps at 1x and 2x, with an antialiased round-capped
 * pen and no fill. It then joins both pixmaps into one QIcon. paintIcon places every shape inside
 * a box inset 15 % of the side s from each edge, so all coordinates scale with s. Icons that come
 * in pairs share one drawing and differ by a single extra stroke or frame.
 */
#include "widget/report_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

void paintIcon(QPainter &p, ReportIcon which, qreal s)
{
    // For s = 20, m = 3, so box is (3, 3, 14, 14) with centre (10, 10); at s = 40 every point
    // doubles.
    const qreal m = s * 0.15;   // inner margin
    const QRectF box(m, m, s - 2 * m, s - 2 * m);
    const QPointF c = box.center();
    switch (which) {
    case ReportIcon::Sort:
        for (int i = 0; i < 3; ++i) {
            // Lines sit at 20 %, 50 % and 80 % of the box height, and each is 30 % shorter than
            // the one above: full width, 70 %, 40 %.
            const qreal y = box.top() + box.height() * (0.2 + 0.3 * i);
            p.drawLine(QPointF(box.left(), y), QPointF(box.left() + box.width() * (1.0 - 0.3 * i), y));
        }
        break;
    case ReportIcon::Eye: {
        QPainterPath eye;
        eye.moveTo(box.left(), c.y());
        // The upper lid is a quadratic curve between the left and right corners with its control
        // point 0.45 s above the centre; the lower lid mirrors it, closing an almond shape around
        // a pupil of radius 0.11 s.
        eye.quadTo(c.x(), c.y() - s * 0.45, box.right(), c.y());
        eye.quadTo(c.x(), c.y() + s * 0.45, box.left(), c.y());
        p.drawPath(eye);
        p.drawEllipse(c, s * 0.11, s * 0.11);
        break;
    }
    case ReportIcon::Pencil: {
        // Five points outline a slanted pencil running from the tip near the bottom-left corner to
        // the top-right end.
        QPolygonF body{{box.left() + s * 0.05, box.bottom() - s * 0.05}, {box.left() + s * 0.08, box.bottom() - s * 0.22},
                       {box.right() - s * 0.18, box.top()}, {box.right(), box.top() + s * 0.18},
                       {box.left() + s * 0.22, box.bottom() - s * 0.08}};
        p.drawPolygon(body);
        break;
    }
    case ReportIcon::Calendar:
    case ReportIcon::DateRange:
        // The body starts 0.08 s below the box top, so the two ring stubs (box top to 0.16 s)
        // stick out above it; the line at 0.3 s marks off the header strip.
        p.drawRoundedRect(box.adjusted(0, s * 0.08, 0, 0), s * 0.08, s * 0.08);
        p.drawLine(QPointF(box.left(), box.top() + s * 0.3), QPointF(box.right(), box.top() + s * 0.3));
        p.drawLine(QPointF(box.left() + s * 0.2, box.top()), QPointF(box.left() + s * 0.2, box.top() + s * 0.16));
        p.drawLine(QPointF(box.right() - s * 0.2, box.top()), QPointF(box.right() - s * 0.2, box.top() + s * 0.16));
        if (which == ReportIcon::DateRange)
            p.drawLine(QPointF(box.left() + s * 0.15, c.y() + s * 0.12), QPointF(box.right() - s * 0.15, c.y() + s * 0.12));
        break;
    case ReportIcon::Delete:
        p.drawLine(QPointF(box.left(), box.top() + s * 0.1), QPointF(box.right(), box.top() + s * 0.1));
        p.drawRect(QRectF(box.left() + s * 0.1, box.top() + s * 0.1, box.width() - s * 0.2, box.height() - s * 0.1));
        p.drawLine(QPointF(c.x() - s * 0.1, box.top()), QPointF(c.x() + s * 0.1, box.top()));
        break;
    case ReportIcon::Pdf: {
        p.drawRect(box.adjusted(s * 0.08, 0, -s * 0.08, 0));
        QFont f = p.font();
        // The pixel size follows s, giving 6 px text at s = 20; the font change stays on this
        // painter, which reportIcon ends right after.
        f.setPixelSize(int(s * 0.3));
        f.setBold(true);
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case ReportIcon::CheckBoxEmpty:
    case ReportIcon::CheckBoxTicked:
        // Both checkbox states share this rounded square; only the ticked state adds the
        // three-point check mark.
        p.drawRoundedRect(box, s * 0.1, s * 0.1);
        if (which == ReportIcon::CheckBoxTicked)
            p.drawPolyline(QPolygonF{{box.left() + s * 0.15, c.y()}, {c.x() - s * 0.05, box.bottom() - s * 0.17},
                                     {box.right() - s * 0.12, box.top() + s * 0.15}});
        break;
    case ReportIcon::Checklist:
    case ReportIcon::SelectAll:
        for (int i = 0; i < 3; ++i) {
            // Rows sit at 15 %, 50 % and 85 % of the box height, each a 0.14 s square followed by
            // a line from 0.25 s to the right edge; SelectAll also frames all three rows 0.06 s
            // outside the box.
            const qreal y = box.top() + box.height() * (0.15 + 0.35 * i);
            p.drawRect(QRectF(box.left(), y - s * 0.07, s * 0.14, s * 0.14));
            p.drawLine(QPointF(box.left() + s * 0.25, y), QPointF(box.right(), y));
        }
        if (which == ReportIcon::SelectAll)
            p.drawRect(box.adjusted(-s * 0.06, -s * 0.06, s * 0.06, s * 0.06));
        break;
    case ReportIcon::PlusCircle:
    case ReportIcon::MinusCircle:
        p.drawEllipse(box);
        // The bar is 0.36 s wide; PlusCircle crosses it with a vertical bar of the same length.
        p.drawLine(QPointF(c.x() - s * 0.18, c.y()), QPointF(c.x() + s * 0.18, c.y()));
        if (which == ReportIcon::PlusCircle)
            p.drawLine(QPointF(c.x(), c.y() - s * 0.18), QPointF(c.x(), c.y() + s * 0.18));
        break;
    }
}

} // namespace

QIcon reportIcon(ReportIcon which, const QColor &color, int size)
{
    QIcon icon;
    // The second pixmap is twice the size and gets device pixel ratio 2, so both have the same
    // logical size and QIcon can choose the sharper one on high-density screens.
    for (const int scale : {1, 2}) {
        QPixmap pm(size * scale, size * scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Pen width scales with the pixmap (1.6 px at 1x, 3.2 px at 2x), so strokes keep the same
        // logical weight.
        p.setPen(QPen(color, 1.6 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        paintIcon(p, which, size * scale);
        // The painter is ended before the pixmap's ratio is set and the pixmap is added to the
        // icon.
        p.end();
        pm.setDevicePixelRatio(scale);
        icon.addPixmap(pm);
    }
    return icon;
}
