#pragma once
// Spaces out failed attempts per key (an e-mail address, a client address): a burst of `limit` at
// once, then one more each window / limit. A blocked key is free again after that short wait, not
// after the whole window, so its owner is never kept out for long.
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace lorenta {

class AttemptLimiter final
{
    Q_DISABLE_COPY_MOVE(AttemptLimiter)
public:
    // `limit` failures at once; afterwards they refill at `limit` per `windowSeconds`.
    AttemptLimiter(int limit, int windowSeconds);

    // Counts an attempt as failed up front, so attempts running at once are all counted; or,
    // when the key has used its allowance, counts nothing and gives the seconds until it may try
    // again. Thread-safe, as are the others.
    std::optional<int> take(const QString &key, qint64 nowMs);
    // The attempt just taken succeeded after all: it no longer counts.
    void giveBack(const QString &key);
    // Drops every failure of the key.
    void forget(const QString &key);

private:
    void _dropStale(qint64 nowMs);

    const qint64 _intervalMs;   // one failure's weight
    const qint64 _burstMs;      // what the failures may add up to beyond the current one
    std::mutex _mutex;
    // When the key's failures would be paid off at one per interval; in the past means none count.
    QHash<QString, qint64> _clearAt;
    qsizetype _sweepAt = 1024;
};

} // namespace lorenta
