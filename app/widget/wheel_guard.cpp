#include "widget/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace {

// A scroll bar is there to take the wheel.
bool isGuardedKind(const QWidget *w)
{
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || (qobject_cast<const QAbstractSlider *>(w) && !qobject_cast<const QScrollBar *>(w));
}

// The control that widget is or sits in (a spin box's line edit), within its window: an open
// drop-down list is a window of its own and scrolls as usual.
QWidget *guardedControl(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (isGuardedKind(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool hasFocusWithin(const QWidget *control)
{
    const QWidget *focused = QApplication::focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused));
}

} // namespace

WheelGuard::WheelGuard(QObject *parent) : QObject(parent) {}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        // The wheel gives such a control no focus either.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && isGuardedKind(w) && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    QWidget *control = w ? guardedControl(w) : nullptr;
    if (!control || hasFocusWithin(control))
        return false;
    // What holds the control gets the wheel, as when it passes over a label: each holder in turn
    // up to the window, until one takes it.
    const auto *wheel = static_cast<QWheelEvent *>(event);
    const QPointF inWindow = w->mapTo(w->window(), wheel->position());
    for (QWidget *holder = control->parentWidget(); holder; holder = holder->parentWidget()) {
        QWheelEvent passed(holder->mapFrom(holder->window(), inWindow), wheel->globalPosition(), wheel->pixelDelta(),
                           wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                           wheel->inverted(), wheel->source(), wheel->pointingDevice());
        QCoreApplication::sendEvent(holder, &passed);
        if (passed.isAccepted() || holder->isWindow() || holder->testAttribute(Qt::WA_NoMousePropagation))
            break;
    }
    event->accept();
    return true;
}
