#include "widget/cached_lines_chart.h"

#include <QEvent>
#include <QGraphicsLineItem>

namespace {

void cacheLines(QGraphicsItem *item)
{
    if (item->type() == QGraphicsLineItem::Type && item->cacheMode() == QGraphicsItem::NoCache)
        item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    for (QGraphicsItem *child : item->childItems())
        cacheLines(child);
}

} // namespace

bool CachedLinesChart::event(QEvent *event)
{
    const bool handled = QChart::event(event);
    // The axes make their lines while the chart lays out, before the frame that shows them.
    if (event->type() == QEvent::LayoutRequest)
        for (QGraphicsItem *child : childItems())
            cacheLines(child);
    return handled;
}
