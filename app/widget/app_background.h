#pragma once
// The page background: a wallpaper chosen by window size over a pink-to-white gradient, under a
// light or dark veil, with the page content on top.

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

enum class Wallpaper { Desktop, Tablet, Phone };

// Desktop when the window is at least 1000 wide or its width/height ratio at least 1.6; else
// tablet when its shorter side is at least 600; else phone.
Wallpaper pickWallpaper(const QSizeF &window);
QString wallpaperAsset(Wallpaper w);
// The wallpaper decoded at the given pixel width (cached); a null image when it cannot be loaded.
QImage wallpaperImage(Wallpaper w, int decodeWidth);
// The width a wallpaper is decoded at for a window `windowPixels` device pixels wide: half of it,
// in steps of 64 so that small resizes reuse the image. The wallpapers are soft gradients and
// shapes, which drawn twice as large with smoothing look as they do at full size, for a quarter
// of the memory.
int wallpaperDecodeWidth(int windowPixels);

class AppBackground final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppBackground)
public:
    // light: white veil, else black; no veil when opacity <= 0. Takes ownership of child.
    AppBackground(QWidget *child, bool light, double opacity, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    void setVeil(bool light, double opacity);
    // The wallpaper for the window this background is in.
    Wallpaper wallpaper() const;

    // Preloads the wallpaper of context's window at its decode width.
    static QCoro::Task<> precacheAll(QWidget *context);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QSize _windowSize() const;

    QPointer<QWidget> _child;
    bool _light;
    double _opacity;
};
