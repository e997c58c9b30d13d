#pragma once

#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <functional>

// Waits for a pause in typing before asking for a new business ID. Only the answer of the latest
// request is delivered: an answer overtaken by a later change, or by cancel(), is dropped.
class UsahaIdDebounce final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsahaIdDebounce)
public:
    using Generate = std::function<QCoro::Task<QString>()>;

    static constexpr std::chrono::milliseconds kPause{400};

    explicit UsahaIdDebounce(Generate generate, QObject *parent = nullptr);

    void schedule();   // (re)starts the pause
    void cancel();     // drops the pending pause and any answer still on its way
    bool isPending() const { return _timer.isActive(); }

signals:
    void generated(const QString &id);
    void failed(const QString &message);

private:
    QCoro::Task<> _run(quint64 generation);

    Generate _generate;
    QTimer _timer{this};
    quint64 _generation = 0;
};
