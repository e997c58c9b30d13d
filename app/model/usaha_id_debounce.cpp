/*
 * Restarts a single-shot 400 ms timer on each `schedule()`, and on timeout runs the generator
 * coroutine tagged with the current generation. Every `schedule()` or `cancel()` bumps that
 * counter, so an answer is emitted only if nothing newer happened meanwhile.
 */
#include "model/usaha_id_debounce.h"

#include <QPointer>

UsahaIdDebounce::UsahaIdDebounce(Generate generate, QObject *parent)
    : QObject(parent)
    , _generate(std::move(generate))
{
    _timer.setSingleShot(true);
    _timer.setInterval(kPause);
    connect(&_timer, &QTimer::timeout, this, [this] { _run(_generation); });
}

void UsahaIdDebounce::schedule()
{
    ++_generation;
    _timer.start();
}

void UsahaIdDebounce::cancel()
{
    ++_generation;
    _timer.stop();
}

QCoro::Task<> UsahaIdDebounce::_run(quint64 generation)
{
    // The guard skips emitting if this object was destroyed while the generator was awaited.
    QPointer self(this);
    try {
        const QString id = co_await _generate();
        if (self && generation == _generation)
            emit generated(id);
    } catch (const std::exception &e) {
        if (self && generation == _generation)
            emit failed(QString::fromUtf8(e.what()));
    }
}
