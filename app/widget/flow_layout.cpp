/*
 * Places items in rows from left to right and starts a new row when the next item would cross the
 * right edge, optionally shifting each row to the centre or to the right. doLayout does both the
 * placing and the measuring: setGeometry calls it to position items, and heightForWidth calls it
 * with measureOnly to get the height a width needs. The layout owns its items and deletes them
 * when it is destroyed.
 */
#include "widget/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), _gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt(0) returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    // The minimum is the largest single item, since wrapping can put each item on a line of its
    // own; gaps are not counted.
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::doLayout(const QRect &rect, bool measureOnly) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    QList<QPair<QLayoutItem *, QRect>> line;
    // A finished line, moved right by half its free width when centred, by all of it when right-aligned.
    const auto place = [&] {
        const int free = line.isEmpty() ? 0 : area.right() - line.last().second.right();
        // A right alignment wins over centring when both are set. Example: in a 100 px area
        // starting at 0, with items ending at x 87, free is 99-87 = 12, so centring shifts the
        // line by 6.
        const int shift = _right ? free : _centered ? free / 2 : 0;
        if (!measureOnly)
            for (const auto &[item, box] : line)
                item->setGeometry(box.translated(std::max(0, shift), 0));
        line.clear();
    };
    for (QLayoutItem *item : _items) {
        // Hidden widgets report empty and take neither space nor a gap.
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // area.right() is the last pixel, hence the +1. lineHeight > 0 means the line already
        // holds an item, so an item too wide for the area still gets a line of its own rather than
        // leaving an empty line. Example: 40 px items with an 8 px gap in 100 px sit at 0 and 48,
        // and the third (96+40 > 100) wraps.
        if (x + hint.width() > area.right() + 1 && lineHeight > 0) {
            place();
            x = area.x();
            y += lineHeight + _gap;
            lineHeight = 0;
        }
        line.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + _gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // Flushes the last line, which the loop never closes.
    place();
    // The result is measured from rect's top, so heightForWidth's zero-height rect yields the
    // content height plus margins.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}
