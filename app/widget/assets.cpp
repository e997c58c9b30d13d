/*
 * Loads a bundled SVG and paints it into a pixmap scaled to a requested height or width, keeping
 * the file's aspect ratio and rendering at the device pixel ratio so it stays sharp.
 */
#include "widget/assets.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace assets {

namespace {
QPixmap render(const QString &path, QSizeF logical, qreal dpr)
{
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return {};
    // Pixel size is the logical size times dpr, rounded up: a 2:1 file at height 40 and dpr 2
    // gives logical 80×40 and a 160×80 pixmap.
    QPixmap pm(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr)));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    svg.render(&p);
    // The painter is ended before the pixmap's ratio is set and it is returned.
    p.end();
    pm.setDevicePixelRatio(dpr);
    return pm;
}

QSizeF natural(const QString &path)
{
    QSvgRenderer svg(path);
    return svg.isValid() ? svg.viewBoxF().size() : QSizeF();
}
} // namespace

QPixmap pixmapForHeight(const QString &path, int height, qreal dpr)
{
    const QSizeF n = natural(path);
    // An unreadable file yields an empty size, which returns a null pixmap here and also avoids
    // dividing by a zero height.
    if (n.isEmpty())
        return {};
    return render(path, QSizeF(height * n.width() / n.height(), height), dpr);
}

QPixmap pixmapForWidth(const QString &path, int width, qreal dpr)
{
    const QSizeF n = natural(path);
    if (n.isEmpty())
        return {};
    return render(path, QSizeF(width, width * n.height() / n.width()), dpr);
}

} // namespace assets
