/*
 * Places a lead widget and a box of trailing widgets in a grid: the box sits beside the lead in
 * row 0, column 1, or spans row 1 under it when the two would overflow the row's width. Every
 * change that can alter that choice (adding, spacing, resize, a layout request) ends in _place,
 * which moves the box only when the choice flips and keeps the result in _under. Column 0
 * stretches, so the box stays at the right.
 */
#include "widget/wrap_row.h"

#include "widget/flow_layout.h"

#include <QEvent>
#include <QGridLayout>

#include <algorithm>

WrapRow::WrapRow(QWidget *lead, QWidget *parent)
    : QWidget(parent), _lead(lead), _box(new QWidget(this)), _trailing(new FlowLayout(_box)),
      _grid(new QGridLayout(this))
{
    _grid->setContentsMargins(0, 0, 0, 0);
    _trailing->setRightAligned(true);
    _grid->addWidget(_lead, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    _grid->setColumnStretch(0, 1);
    _grid->addWidget(_box, 0, 1, Qt::AlignVCenter);
    setSpacing(6);
}

void WrapRow::addTrailing(QWidget *widget)
{
    _trailing->addWidget(widget);
    _place();
}

void WrapRow::setSpacing(int spacing)
{
    _grid->setHorizontalSpacing(spacing);
    _grid->setVerticalSpacing(spacing);
    _trailing->setGap(spacing);
    _place();
}

QSize WrapRow::minimumSizeHint() const
{
    // Either part alone, whichever way they stand now: the trailing part can always go under.
    const int width = std::max(_lead->minimumSizeHint().width(), _trailing->minimumSize().width());
    return {width, _grid->minimumSize().height()};
}

bool WrapRow::event(QEvent *event)
{
    const bool done = QWidget::event(event);
    // After the base handling, so the new size hints are in place before _place reads them.
    if (event->type() == QEvent::LayoutRequest)   // a part's text and so its width changed
        _place();
    return done;
}

void WrapRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
}

int WrapRow::_trailingWidth() const
{
    int width = 0;
    int shown = 0;
    for (int i = 0; i < _trailing->count(); ++i)
        if (QLayoutItem *item = _trailing->itemAt(i); !item->isEmpty()) {
            width += item->sizeHint().width();
            ++shown;
        }
    // Gaps only between shown widgets: three shown of width 40 with spacing 6 give 120 + 2 × 6 =
    // 132; hidden widgets add nothing.
    return width + std::max(0, shown - 1) * _grid->horizontalSpacing();
}

void WrapRow::_place()
{
    const int trailing = _trailingWidth();
    // Lead 200, spacing 6, trailing 150 in a width of 340 gives 356 > 340, so under; with no shown
    // trailing widget it never goes under.
    const bool under = trailing > 0 && _lead->sizeHint().width() + _grid->horizontalSpacing() + trailing > width();
    // Beside the lead the trailing part is one line as wide as its widgets.
    _box->setMinimumWidth(under ? 0 : trailing);
    if (under == _under)
        return;
    _under = under;
    _grid->removeWidget(_box);
    if (under)
        _grid->addWidget(_box, 1, 0, 1, 2);
    else
        _grid->addWidget(_box, 0, 1, Qt::AlignVCenter);
    updateGeometry();
}
