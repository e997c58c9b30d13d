#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The one filter a postgres_changes binding may carry: "col=op.value", op one of
// eq neq lt lte gt gte in; "in" takes "(a,b,…)", at most 100 values.
enum class FilterOp { Eq, Neq, Lt, Lte, Gt, Gte, In };

struct ChangeFilter
{
    QString column;
    FilterOp op = FilterOp::Eq;
    QStringList values;     // one value, or the members of in.(…)
};

struct FilterParseResult
{
    std::optional<ChangeFilter> filter;
    QString error;
};

FilterParseResult parseChangeFilter(const QString &text);

// Whether a column value from a change (JSON as row_to_json writes it) passes the filter.
// pgType is the column's type name (int4, numeric, bool, text, uuid, timestamp, …): numbers
// compare as numbers, booleans as booleans, uuids without case, the rest as text. A null
// value passes nothing, as in SQL.
bool changeFilterMatches(const ChangeFilter &filter, const QJsonValue &value, const QString &pgType);
