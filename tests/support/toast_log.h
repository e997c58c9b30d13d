#pragma once
// Records the message of every top toast of the application as it opens, and closes it at once
// (unless told to let it run), so that actions waiting for their toasts go on without delay.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class TopToast;

class ToastLog final : public QObject
{
    Q_OBJECT
public:
    explicit ToastLog(bool closeAtOnce = true);
    QStringList messages;
    // Waits up to timeoutMs until `count` toasts have opened; false on time-out.
    bool waitFor(int count, int timeoutMs = 8000);

private:
    void _poll();

    bool _close;
    QTimer _timer;
    QList<QPointer<TopToast>> _seen;
};
