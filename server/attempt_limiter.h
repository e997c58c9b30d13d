#pragma once
// Counts failed attempts per key (an e-mail address, a client address) within a sliding window.
#include <QHash>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

namespace lorenta {

class AttemptLimiter final
{
    Q_DISABLE_COPY_MOVE(AttemptLimiter)
public:
    // `limit` failures within `windowSeconds` block the key until the oldest of them is older.
    AttemptLimiter(int limit, int windowSeconds);

    // Counts an attempt as failed up front, so attempts running at once are all counted; or,
    // when the key is blocked, counts nothing and gives the seconds until it may try again.
    // Thread-safe, as are the others.
    std::optional<int> take(const QString &key, qint64 nowMs);
    // The attempt just taken succeeded after all: it no longer counts.
    void giveBack(const QString &key);
    // Drops every failure of the key.
    void forget(const QString &key);

private:
    void _dropStale(qint64 nowMs);

    const int _limit;
    const qint64 _windowMs;
    std::mutex _mutex;
    QHash<QString, QList<qint64>> _failures;   // oldest first, at most _limit each
    qsizetype _sweepAt = 1024;
};

} // namespace lorenta
