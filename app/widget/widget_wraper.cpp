#include "widget/widget_wraper.h"

#include <QBuffer>
#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>

std::optional<QByteArray> WidgetWraper::wrapWidgetToImage(const QWidget *boundary)
{
    if (!boundary || boundary->size().isEmpty())
        return std::nullopt;
    QImage image(boundary->size() * kPixelRatio, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    image.setDevicePixelRatio(kPixelRatio);
    // White as the paper, so the card's rounded corners need no transparency.
    image.fill(Qt::white);
    {
        // A widget drawn through its graphics effect (a card's shadow) renders nothing here; the
        // shadow falls outside the picture anyway.
        auto *target = const_cast<QWidget *>(boundary);
        QGraphicsEffect *effect = target->graphicsEffect();
        const bool effectOn = effect && effect->isEnabled();
        if (effectOn)
            effect->setEnabled(false);
        QPainter p(&image);
        target->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        p.end();
        if (effectOn)
            effect->setEnabled(true);
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}
