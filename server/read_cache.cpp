/*
 * Keeps built read statements behind one mutex, keyed by what built them. A hit also needs the
 * stored description to be the very TableInfo object the caller passes, so a table described again
 * misses even under the same key.
 */
#include "read_cache.h"

namespace lorenta {

QByteArray ReadCache::key(const QString &table, const QByteArray &rawQuery, const QByteArray &range, bool single,
                          bool isoDates)
{
    // Table names hold no NUL, and the query string and header none that get this far.
    QByteArray key = table.toUtf8();
    key.reserve(key.size() + rawQuery.size() + range.size() + 4);
    key += '\0';
    key += rawQuery;
    key += '\0';
    key += range;
    key += '\0';
    // Both flags share one byte: single alone gives 1, ISO dates alone 2, both 3.
    key += char((single ? 1 : 0) | (isoDates ? 2 : 0));
    return key;
}

std::optional<CachedRead> ReadCache::find(const QByteArray &key, const TableInfo *table) const
{
    const std::lock_guard lock(_mutex);
    const auto it = _reads.constFind(key);
    if (it == _reads.cend() || it->table.get() != table)
        return std::nullopt;
    return *it;
}

void ReadCache::keep(const QByteArray &key, CachedRead read)
{
    const std::lock_guard lock(_mutex);
    // A new key arriving at the limit empties the whole cache first; replacing a key already held
    // never does.
    if (_reads.size() >= kMaxReads && !_reads.contains(key))
        _reads.clear();
    _reads.insert(key, std::move(read));
}

} // namespace lorenta
