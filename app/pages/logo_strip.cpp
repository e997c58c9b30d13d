#include "pages/logo_strip.h"

#include "widget/assets.h"

#include <QPainter>
#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace {
constexpr int kGap = 12;
}

LogoStrip::LogoStrip(QWidget *parent)
    : QWidget(parent)
{
    // Rendered once at the largest height and a high pixel ratio; painting scales them down.
    for (const QString &file : assets::logoStrip()) {
        const QPixmap logo = assets::pixmapForHeight(file, logoHeight(4096), 3.0);
        if (!logo.isNull())
            _logos.append(logo);   // a logo missing from the build leaves no gap
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int LogoStrip::logoHeight(int availableWidth)
{
    if (availableWidth < 380)
        return 42;
    if (availableWidth < 600)
        return 54;
    if (availableWidth < 1024)
        return 66;
    return 78;
}

QList<LogoStrip::Placed> LogoStrip::_layout(int width) const
{
    const int h = logoHeight(window() ? window()->width() : width);
    QList<QList<Placed>> rows(1);
    int x = 0;
    for (int i = 0; i < _logos.size(); ++i) {
        const QPixmap &p = _logos.at(i);
        const int w = p.height() > 0 ? p.width() * h / p.height() : h;
        if (x > 0 && x + w > width) {
            rows.append(QList<Placed>{});
            x = 0;
        }
        rows.last().append({i, QRect(x, 0, w, h)});
        x += w + kGap;
    }
    QList<Placed> placed;
    int y = 0;
    for (QList<Placed> &row : rows) {
        if (row.isEmpty())
            continue;
        const int used = row.last().rect.right() + 1;
        const int shift = std::max(0, (width - used) / 2);
        for (Placed &p : row) {
            p.rect.translate(shift, y);
            placed.append(p);
        }
        y += h + kGap;
    }
    return placed;
}

int LogoStrip::heightForWidth(int width) const
{
    const QList<Placed> placed = _layout(width);
    return placed.isEmpty() ? 0 : placed.last().rect.bottom() + 1;
}

QSize LogoStrip::sizeHint() const
{
    const int w = width() > 0 ? width() : 480;
    return {w, heightForWidth(w)};
}

void LogoStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The rows follow the width; a scroll area's column does not always ask for the height that
    // goes with a width, so the strip holds it itself and no row is cut off or left out.
    const int h = heightForWidth(width());
    if (h != minimumHeight() || h != maximumHeight())
        setFixedHeight(h);
}

void LogoStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Placed &p : _layout(width()))
        painter.drawPixmap(p.rect, _logos.at(p.logo));
}
