#pragma once
// Paging a read by key: each page after the first starts after the last row read, under an order
// made total by the primary key. The database then reads one index range per page instead of
// walking (and sorting) every row before an offset, so a long read grows linearly with its rows.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

struct OrderKey
{
    QString column;
    bool ascending = true;
    bool nullsFirst = false;
    bool neverNull = false;   // a key column: no null to look for
};

// "col", "col.desc", "col.asc.nullsfirst" as PostgREST reads them (its defaults: asc, nulls last
// when ascending, nulls first when descending); nullopt for what is not a plain column.
std::optional<OrderKey> parseOrderTerm(const QString &term);

// The part of the first order column's values a page can return. Rows whose first column is null
// sit at one end of the order; a bound on that column (what lets an index start at the last row)
// leaves them out, so they are read as a segment of their own.
enum class KeySegment { Any, NonNull, Null };

struct KeysetPage
{
    QList<std::pair<QString, QString>> filters;   // column (or "or"/"and"), "op.value"
    KeySegment segment = KeySegment::Any;
};

// The filters of the page that follows `last` under `keys`; nullopt when one of its values cannot be
// compared exactly in a filter (an object, an array, a fraction past a double's digits).
std::optional<KeysetPage> pageAfter(const QList<OrderKey> &keys, const QJsonObject &last);

// What follows once a page of `segment` came back short: the other segment of the first column when
// it sorts after the one just read, nullopt when the read is complete.
std::optional<KeysetPage> nextSegment(const QList<OrderKey> &keys, KeySegment segment);

// The rest of a read after a full first page, cut on the first order column into ranges that can
// be read side by side: each range's rows follow the previous range's in the order, and together
// they hold every row after the page whose first column is not null. Per range, the filters that
// bound it (the last range is open at its far end); the first range also needs pageAfter's filters.
// The cuts assume the rows spread over the values as evenly as on the page (`first` to `last`
// of its first column), `end` being the value at the far end of the order; only dates,
// timestamps (cut on whole seconds) and integers are cut. nullopt when there is nothing to cut (the
// rest fits one range) or nothing to go by (the page holds one value). Given `from` (where a lead
// range ended), the ranges start there, the first of them bounded by it too.
std::optional<QList<QList<std::pair<QString, QString>>>> rangesAfter(const OrderKey &key, const QJsonValue &first,
                                                                    const QJsonValue &last, const QJsonValue &end,
                                                                    int maxRanges,
                                                                    const QJsonValue &from = QJsonValue::Undefined);

// The range right after a full first page while the far end of the order is not known yet: about
// the page's own span of values after its last row (bound, with pageAfter's filters), and where
// it ends, which is where the ranges of the rest start (`from` of rangesAfter, `restFrom` alone
// where they are not cut). nullopt where rangesAfter would have nothing to go by.
struct LeadRange
{
    QList<std::pair<QString, QString>> bound;
    QJsonValue end;
    QList<std::pair<QString, QString>> restFrom;
};
std::optional<LeadRange> leadRangeAfter(const OrderKey &key, const QJsonValue &first, const QJsonValue &last);

// The order term that reads `key` the other way round, nulls included: the exact reverse of the
// read's order, which an index serving that order also serves (read backwards). With the nulls
// left to their default the reverse would differ in them, and the database would sort every row.
QString reversedTerm(const OrderKey &key);

// A select list that also yields `needed` (plain columns), and the columns it had to add, which the
// caller strips from the rows again; nullopt when a select item already names one of them otherwise
// (an alias or a cast), so the row's value would not be the column's own.
struct KeyColumns
{
    QString select;
    QStringList added;
};
std::optional<KeyColumns> withKeyColumns(const QString &select, const QStringList &needed);
