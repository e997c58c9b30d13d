#include "attempt_limiter.h"

#include <algorithm>

namespace lorenta {

AttemptLimiter::AttemptLimiter(int limit, int windowSeconds)
    : _limit(std::max(1, limit)), _windowMs(qint64(windowSeconds) * 1000)
{
}

std::optional<int> AttemptLimiter::take(const QString &key, qint64 nowMs)
{
    const std::lock_guard lock(_mutex);
    QList<qint64> &times = _failures[key];
    // The list holds the last _limit failures: blocked while the oldest is inside the window.
    if (times.size() >= _limit) {
        const qint64 freeAt = times.first() + _windowMs;
        if (freeAt > nowMs)
            return int((freeAt - nowMs + 999) / 1000);
        times.removeFirst();
    }
    times.append(nowMs);
    if (_failures.size() >= _sweepAt)
        _dropStale(nowMs);
    return std::nullopt;
}

void AttemptLimiter::giveBack(const QString &key)
{
    const std::lock_guard lock(_mutex);
    const auto it = _failures.find(key);
    if (it == _failures.end())
        return;
    if (!it->isEmpty())
        it->removeLast();
    if (it->isEmpty())
        _failures.erase(it);
}

void AttemptLimiter::forget(const QString &key)
{
    const std::lock_guard lock(_mutex);
    _failures.remove(key);
}

// Keys whose newest failure left the window count for nothing: drop them, so a stream of
// made-up addresses cannot grow the table without end.
void AttemptLimiter::_dropStale(qint64 nowMs)
{
    _failures.removeIf([&](const auto &entry) { return entry.value().isEmpty() || entry.value().last() + _windowMs <= nowMs; });
    _sweepAt = std::max<qsizetype>(1024, _failures.size() * 2);
}

} // namespace lorenta
