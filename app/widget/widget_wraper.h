#pragma once
// Captures what a widget shows as a PNG picture, at two image pixels per logical pixel, for the
// chart exports. The widget is the capture boundary: its children are drawn, nothing behind it.

#include <QByteArray>
#include <QWidget>

#include <optional>

class WidgetWraper final
{
public:
    static constexpr qreal kPixelRatio = 2.0;

    // Nothing when the boundary is gone, has no size, or the picture cannot be encoded.
    static std::optional<QByteArray> wrapWidgetToImage(const QWidget *boundary);
};
