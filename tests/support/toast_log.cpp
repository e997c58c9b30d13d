/*
 * Polls all application widgets every 5 ms for TopToast instances not yet seen or closed. It
 * appends each one's message to messages once and closes it when asked to. waitFor runs the event
 * loop until enough messages have arrived.
 */
#include "toast_log.h"

#include "widget/top_toast.h"

#include <QApplication>
#include <QTest>

ToastLog::ToastLog(bool closeAtOnce) : _close(closeAtOnce)
{
    connect(&_timer, &QTimer::timeout, this, &ToastLog::_poll);
    _timer.start(5);
}

void ToastLog::_poll()
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *toast = qobject_cast<TopToast *>(w);
        if (!toast || _seen.contains(toast) || toast->hasClosed())
            continue;
        _seen << toast;
        messages << toast->message();
        if (_close)
            toast->close();
    }
}

bool ToastLog::waitFor(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return messages.size() >= count; }, timeoutMs);
}
