#pragma once
// Builds the SQL of REST requests. Identifiers come from the catalogue and are quoted; every value
// from the request becomes a parameter.
#include "pg.h"
#include "rest_catalog.h"
#include "rest_errors.h"
#include "rest_query.h"

#include <variant>

namespace lorenta::rest {

QString quoteIdent(QStringView name);
void appendQuotedIdent(QString &sql, QStringView name);
QString qualifiedName(const TableInfo &t);

struct SqlParams
{
    PgParams values;
    QString add(std::optional<QByteArray> value);                   // returns "$n"
    void appendTo(QString &sql, std::optional<QByteArray> value);   // writes "$n" at the end of `sql`
};

// What a request runs as, set by a statement of its own ahead of the request's: folded into the
// same statement, the role would come too late for row-level security, which is applied when the
// statement is planned. The time-out is set before the request's statement starts, so it bounds it.
// A read-only request's settings also make its transaction read only, which lets a read run in the
// pipeline's own transaction without BEGIN and COMMIT.
struct RequestSettings
{
    QByteArray role, claimsJson, sub, method, path;
    int statementTimeoutMs = 0;   // 0 for none
    bool readOnly = false;
};
PgStatement settingsStatement(const RequestSettings &settings);

template <typename T> using Built = std::variant<T, RestFailure>;

RestFailure unknownColumn(const TableInfo &t, const QString &column);
RestFailure unknownCast(const QString &cast);

// The WHERE condition (without the keyword), "" when there are no filters.
Built<QString> whereSql(const TableInfo &t, const std::vector<Condition> &where, SqlParams &params);
// Cast text of a select field -> the quoted type the catalogue found for it.
using CastTypes = QHash<QString, QString>;

// A select list whose rows the server writes as JSON itself (rest_rows.h): an item whose text is
// not written as JSON does comes as its to_json value.
struct JsonItems
{
    bool isoDates = true;
};

// Select list over rows named by `qualifier`; an empty field list means every column. Every cast
// must be in `casts`. The keys of JSON paths become parameters.
Built<QString> selectListSql(const TableInfo &t, const std::vector<SelectField> &fields, const QString &qualifier,
                             SqlParams &params, const CastTypes &casts = {}, std::optional<JsonItems> json = {});
Built<QString> orderSql(const TableInfo &t, const std::vector<OrderTerm> &order, SqlParams &params);

// Wraps a row source (any query) into the outcome columns: the rows as a JSON array or the first
// row alone (only the one the answer sends), their count, the total and the inserted count.
QString outcomeSql(const QString &rowsQuery, bool firstRow, const QString &totalExpr = QStringLiteral("null"),
                   const QString &insertedExpr = QStringLiteral("null"));

// A read of rows named t.name in `from` (a relation, or a function's rows under that name):
// select, filters, order, then the page; `count` adds the total the filters leave. `scalar`
// names the one column of rows that are bare values, which the select list then ignores.
struct ReadPage
{
    qint64 offset = 0;
    qint64 limit = 0;
};
Built<QString> readSql(const TableInfo &t, const QString &from, const ParsedQuery &q, ReadPage page, bool firstRow,
                       bool count, const CastTypes &casts, SqlParams &params, const QString &scalar = {});

// The same read (no count) as its rows themselves, for the server to write as JSON (rest_rows.h).
Built<QString> rowsSql(const TableInfo &t, const QString &from, const ParsedQuery &q, ReadPage page,
                       const CastTypes &casts, SqlParams &params, JsonItems json);

// What a statement built by outcomeSql or readSql returned: the rows as a JSON array, the first
// row alone, and counts.
struct Outcome
{
    QByteArray array = "[]";
    QByteArray first;
    qint64 rows = 0;
    std::optional<qint64> total;
    qint64 inserted = -1;
};
Outcome readOutcome(const PgResult &r);

} // namespace lorenta::rest
