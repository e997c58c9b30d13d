#pragma once
// Turns SIGTERM / SIGINT into a Qt signal delivered on the event loop (self-pipe).
#include <QObject>

class QSocketNotifier;

namespace lorenta {

class SignalWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignalWatcher)
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier *_notifier = nullptr;
};

} // namespace lorenta
