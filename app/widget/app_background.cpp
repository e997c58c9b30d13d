#include "widget/app_background.h"
#include "widget/theme.h"

#include <QCache>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

Wallpaper pickWallpaper(const QSizeF &window)
{
    const qreal w = window.width();
    const qreal h = window.height();
    if (w >= 1000 || (h > 0 && w / h >= 1.6))
        return Wallpaper::Desktop;
    if (std::min(w, h) >= 600)
        return Wallpaper::Tablet;
    return Wallpaper::Phone;
}

QString wallpaperAsset(Wallpaper w)
{
    switch (w) {
    case Wallpaper::Desktop: return u":/assets/wallpaper_desktop_2560x1440.svg"_s;
    case Wallpaper::Tablet: return u":/assets/wallpaper_tablet_2048x2732.svg"_s;
    case Wallpaper::Phone: return u":/assets/wallpaper_phone_1440x3200.svg"_s;
    }
    return {};
}

int wallpaperDecodeWidth(int windowPixels)
{
    return std::clamp((windowPixels / 2 + 63) / 64 * 64, 64, 2048);
}

QImage wallpaperImage(Wallpaper w, int decodeWidth)
{
    // The one a window shows and the one it showed last (a resize back over a step or a
    // breakpoint); any other width is decoded again when it shows. One at 1280 wide is 0.9 MiB.
    static QCache<QString, QImage> cache(2);
    decodeWidth = std::clamp(decodeWidth, 16, 4096);
    const QString key = wallpaperAsset(w) + u'@' + QString::number(decodeWidth);
    if (QImage *hit = cache.object(key))
        return *hit;
    QSvgRenderer svg(wallpaperAsset(w));
    if (!svg.isValid())
        return {};
    const QSizeF natural = svg.viewBoxF().size();
    const int height = std::max(1, int(std::lround(decodeWidth * natural.height() / natural.width())));
    QImage img(decodeWidth, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        svg.render(&p);
    }
    img = img.copy();   // without the paint engine and its buffers, which the painted image keeps
    cache.insert(key, new QImage(img), 1);
    return img;
}

AppBackground::AppBackground(QWidget *child, bool light, double opacity, QWidget *parent)
    : QWidget(parent), _child(child), _light(light), _opacity(opacity)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

void AppBackground::setVeil(bool light, double opacity)
{
    _light = light;
    _opacity = opacity;
    update();
}

QSize AppBackground::_windowSize() const
{
    return window() ? window()->size() : size();
}

Wallpaper AppBackground::wallpaper() const
{
    return pickWallpaper(_windowSize());
}

void AppBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = rect();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, theme::backgroundGlow());
    g.setColorAt(1, Qt::white);
    p.fillRect(r, g);

    const QSize win = _windowSize();
    const QImage img =
        wallpaperImage(pickWallpaper(win), wallpaperDecodeWidth(int(std::lround(win.width() * devicePixelRatioF()))));
    if (!img.isNull()) {
        // Cover: scale to fill, crop the overflow around the centre.
        const qreal s = std::max(r.width() / img.width(), r.height() / img.height());
        const QSizeF drawn(img.width() * s, img.height() * s);
        const QRectF target((r.width() - drawn.width()) / 2, (r.height() - drawn.height()) / 2, drawn.width(),
                            drawn.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(target, img);
    }
    if (_opacity > 0) {
        QColor veil = _light ? QColor(Qt::white) : QColor(Qt::black);
        veil.setAlphaF(std::min(1.0, _opacity));
        p.fillRect(r, veil);
    }
}

QCoro::Task<> AppBackground::precacheAll(QWidget *context)
{
    // Only the wallpaper of the window as it is: another shape's (two more megabytes for the phone
    // and tablet ones) is decoded when the window takes that shape, as any new width is.
    const QWidget *win = context ? context->window() : nullptr;
    const qreal dpr = win ? win->devicePixelRatioF() : 1.0;
    const QSize size = win ? win->size() : QSize(1280, 800);
    wallpaperImage(pickWallpaper(size), wallpaperDecodeWidth(int(std::lround(size.width() * dpr))));
    co_return;
}
