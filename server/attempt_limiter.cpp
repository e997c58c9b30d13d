#include "attempt_limiter.h"

#include <algorithm>

namespace lorenta {

AttemptLimiter::AttemptLimiter(int limit, int windowSeconds)
    : _intervalMs(std::max<qint64>(1, qint64(windowSeconds) * 1000 / std::max(1, limit))),
      _burstMs(_intervalMs * (std::max(1, limit) - 1))
{
}

std::optional<int> AttemptLimiter::take(const QString &key, qint64 nowMs)
{
    const std::lock_guard lock(_mutex);
    qint64 &clearAt = _clearAt[key];
    const qint64 from = std::max(clearAt, nowMs);
    // Allowed while the failures before it leave room for one more within the burst.
    if (from - nowMs > _burstMs)
        return int((from - nowMs - _burstMs + 999) / 1000);
    clearAt = from + _intervalMs;
    if (_clearAt.size() >= _sweepAt)
        _dropStale(nowMs);
    return std::nullopt;
}

void AttemptLimiter::giveBack(const QString &key)
{
    const std::lock_guard lock(_mutex);
    if (const auto it = _clearAt.find(key); it != _clearAt.end())
        *it -= _intervalMs;
}

void AttemptLimiter::forget(const QString &key)
{
    const std::lock_guard lock(_mutex);
    _clearAt.remove(key);
}

// Keys whose failures are paid off count for nothing: drop them, so a stream of made-up addresses
// cannot grow the table without end.
void AttemptLimiter::_dropStale(qint64 nowMs)
{
    _clearAt.removeIf([&](const auto &entry) { return entry.value() <= nowMs; });
    _sweepAt = std::max<qsizetype>(1024, _clearAt.size() * 2);
}

} // namespace lorenta
