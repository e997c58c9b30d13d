/*
 * Places a round help button in its parent's bottom-right corner and keeps it there and in the
 * right stacking order. The constructor installs the button as an event filter on its parent:
 * resizes re-run _place, and each added child queues a _restack for the next event-loop pass. A
 * click goes through _openHelp to the navigator with the button's items and title. hitButton and
 * paintEvent both treat the widget as a circle of kDiameter.
 */
#include "widget/floating_helper_button.h"

#include "widget/navigator.h"
#include "widget/page_overlay.h"
#include "widget/theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// The button's own look: a yellow diagonal gradient in a dark red ring.
const QColor kFillTopLeft = theme::helperFillTop();
const QColor kFillBottomRight = theme::helperFillBottom();
const QColor kRing = theme::helperRing();
constexpr int kRingWidth = 6;
} // namespace

// The parent must be given for the button to follow it; without one, neither the filter nor _place
// has anything to act on.
FloatingHelperButton::FloatingHelperButton(QList<HelperItem> items, QString title, QMargins margin, QWidget *parent)
    : QAbstractButton(parent), _items(std::move(items)), _title(std::move(title)), _margin(margin)
{
    setObjectName(u"floatingHelperButton"_s);
    setFixedSize(kDiameter, kDiameter);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(_title);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(theme::helperShadow());
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 8);
    setGraphicsEffect(shadow);
    // The click signal already respects hitButton, so a click in the square's corners outside the
    // circle never opens help.
    connect(this, &QAbstractButton::clicked, this, &FloatingHelperButton::_openHelp);
    if (parent)
        parent->installEventFilter(this);
    _place();
    raise();
}

bool FloatingHelperButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            _place();
        else if (event->type() == QEvent::ChildAdded)
            // Once the new child is built: what it is decides whether it goes over the button.
            QTimer::singleShot(0, this, &FloatingHelperButton::_restack);
    }
    // The event is always passed on and never consumed, so the parent handles it as usual.
    return QAbstractButton::eventFilter(watched, event);
}

void FloatingHelperButton::_restack()
{
    // Above the page's content, below a drawer, toast or notice laid over the same widget.
    raise();
    // Only visible overlays are lifted back above the button; hidden ones stay under it until a
    // later restack.
    if (QWidget *p = parentWidget())
        for (QWidget *w : p->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (isOverlay(w) && !w->isHidden())
                w->raise();
}

void FloatingHelperButton::_place()
{
    if (QWidget *p = parentWidget())
        move(p->width() - _margin.right() - kDiameter, p->height() - _margin.bottom() - kDiameter);
}

bool FloatingHelperButton::hitButton(const QPoint &pos) const
{
    // Distance from the centre is compared with the radius squared (34*34 for kDiameter 68), so
    // the square's corners are not clickable.
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= (kDiameter / 2.0) * (kDiameter / 2.0);
}

void FloatingHelperButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(kRing);
    p.drawEllipse(outer);
    // The inner disc is inset by kRingWidth on each side, so the ring left showing is 6 px wide.
    const QRectF inner = outer.adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth);
    // The gradient runs across the outer rectangle, not the inner one, so the corner colours lie
    // just outside the yellow disc.
    QLinearGradient fill(outer.topLeft(), outer.bottomRight());
    fill.setColorAt(0, kFillTopLeft);
    fill.setColorAt(1, kFillBottomRight);
    p.setBrush(fill);
    p.drawEllipse(inner);
    p.setPen(theme::ink());
    p.setFont(theme::unscaledFont(28, QFont::ExtraBold));   // the heaviest of the bundled weights
    p.drawText(outer, Qt::AlignCenter, u"?"_s);
}

void FloatingHelperButton::_openHelp()
{
    // Without a navigator above this widget the click does nothing.
    if (Navigator *nav = Navigator::of(this))
        nav->open(u"help"_s, {{u"items"_s, QVariant::fromValue(_items)}, {u"title"_s, _title}});
}
