#pragma once
// Statements of table reads by what they were built from. The same query string on the same
// description of a table builds the same statement, so it is parsed and written once: that was a
// quarter of a small read's own work. A table described again (its columns changed) misses.
#include "pg.h"
#include "rest_catalog.h"
#include "rest_sql.h"

#include <QHash>

#include <memory>
#include <mutex>
#include <optional>

namespace lorenta {

struct CachedRead
{
    std::shared_ptr<const TableInfo> table;   // the description it was built from, kept alive
    PgStatement statement;
    rest::ReadPage page;
};

class ReadCache final
{
public:
    // What a read's statement depends on besides the table's description: the table, the query
    // string and Range header, whether one object is asked for, and how dates are written.
    static QByteArray key(const QString &table, const QByteArray &rawQuery, const QByteArray &range, bool single,
                          bool isoDates);
    // The read kept under `key` when it was built from `table` (the current description).
    std::optional<CachedRead> find(const QByteArray &key, const TableInfo *table) const;
    void keep(const QByteArray &key, CachedRead read);

    static constexpr qsizetype kMaxReads = 512;   // past it the cache starts afresh

private:
    mutable std::mutex _mutex;
    QHash<QByteArray, CachedRead> _reads;
};

} // namespace lorenta
