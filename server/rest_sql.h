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

template <typename T> using Built = std::variant<T, RestFailure>;

RestFailure unknownColumn(const TableInfo &t, const QString &column);
RestFailure unknownCast(const QString &cast);

// The WHERE condition (without the keyword), "" when there are no filters.
Built<QString> whereSql(const TableInfo &t, const std::vector<Condition> &where, SqlParams &params);
// Cast text of a select field -> the quoted type the catalogue found for it.
using CastTypes = QHash<QString, QString>;

// Select list over rows named by `qualifier`; an empty field list means every column. Every cast
// must be in `casts`.
Built<QString> selectListSql(const TableInfo &t, const std::vector<SelectField> &fields, const QString &qualifier,
                             const CastTypes &casts = {});
Built<QString> orderSql(const TableInfo &t, const std::vector<OrderTerm> &order);

} // namespace lorenta::rest
