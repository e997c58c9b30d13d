/*
 * Builds parameterized PostgreSQL text for REST reads: identifiers are double-quoted by
 * appendQuotedIdent, and every request value goes into SqlParams, whose values are numbered $1,
 * $2, … in the order appendTo is called. Filters, conditions and order terms are written by
 * recursive append helpers into one growing string, and they return a RestFailure for an unknown
 * column or cast, after which the partial text is dropped. readSql nests the filtered, ordered,
 * paged rows under an outcome head whose five columns readOutcome reads back by position, and
 * rowsSql gives the same rows bare. Placeholder numbers are fixed as the text is written, so text
 * and values must come from the same calls in the same order.
 */
#include "rest_sql.h"

#include "rest_rows.h"

#include <QStringBuilder>

#include <algorithm>
#include <charconv>
#include <utility>

namespace lorenta::rest {

// Doubles every embedded double quote, so a"b is written as "a""b". A name without quotes takes
// the fast path: the string grows once and the characters are copied straight into its buffer.
void appendQuotedIdent(QString &sql, QStringView name)
{
    qsizetype quote = name.indexOf(QChar(u'"'));
    if (quote < 0) {   // the usual name: written in place, in one piece
        const qsizetype at = sql.size();
        sql.resize(at + name.size() + 2);
        QChar *out = sql.data() + at;
        out[0] = u'"';
        std::copy(name.begin(), name.end(), out + 1);
        out[name.size() + 1] = u'"';
        return;
    }
    sql += u'"';
    qsizetype from = 0;
    // Trace for a"b: quote is 1, so "a" plus its quote is appended, then a second quote, and from
    // becomes 2. The next search finds nothing, and "b" and the closing quote are appended after
    // the loop.
    for (; quote >= 0; quote = name.indexOf(QChar(u'"'), from)) {
        sql += name.sliced(from, quote + 1 - from);
        sql += u'"';
        from = quote + 1;
    }
    sql += name.sliced(from);
    sql += u'"';
}

QString quoteIdent(QStringView name)
{
    QString out;
    // The extra 2 covers the surrounding quotes; a name with embedded quotes grows past this.
    out.reserve(name.size() + 2);
    appendQuotedIdent(out, name);
    return out;
}

QString qualifiedName(const TableInfo &t)
{
    // A precomputed qualified text on the table takes precedence. Otherwise schema and name are
    // quoted separately, giving "public"."t" for schema public and table t; the extra 5 counts
    // four quotes and the dot.
    if (!t.qualified.isEmpty())
        return t.qualified;
    QString out;
    out.reserve(t.schema.size() + t.name.size() + 5);
    appendQuotedIdent(out, t.schema);
    out += u'.';
    appendQuotedIdent(out, t.name);
    return out;
}

// Same as appendTo, but it returns only the placeholder, for callers that put SQL together by
// concatenation.
QString SqlParams::add(std::optional<QByteArray> value)
{
    QString out;
    appendTo(out, std::move(value));
    return out;
}

void SqlParams::appendTo(QString &sql, std::optional<QByteArray> value)
{
    // The value is stored before numbering, so the placeholder is the new 1-based size: the first
    // value becomes $1. An empty optional is stored like any other value and still takes a number.
    values.push_back(std::move(value));
    // 24 characters hold any 64-bit unsigned count, which has at most 20 digits.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, values.size()).ptr;
    sql += u'$';
    sql += QLatin1StringView(digits, end - digits);
}

PgStatement settingsStatement(const RequestSettings &s)
{
    // The six placeholders match the six values of the returned statement in this order: role,
    // claims JSON, sub, method, path, time-out. Each set_config passes is_local true, so the
    // settings end with the transaction.
    static const QByteArray settings =
        "set_config('search_path', 'public, extensions', true), set_config('role', $1, true), "
        "set_config('request.jwt.claims', $2, true), set_config('request.jwt.claim.sub', $3, true), "
        "set_config('request.method', $4, true), set_config('request.path', $5, true), "
        "set_config('statement_timeout', $6, true)";
    // Going read only is allowed at any point of a transaction. The values set come back as one
    // number, not a row of them all (the claims among them) for libpq to read. Both texts are
    // shared, not copied.
    static const QByteArray readOnly = "select num_nulls(set_config('transaction_read_only', 'on', true), " + settings + ')';
    static const QByteArray readWrite = "select num_nulls(" + settings + ')';
    // The time-out travels as decimal text of milliseconds, so 3000 is sent as "3000".
    return PgStatement{s.readOnly ? readOnly : readWrite,
                       {s.role, s.claimsJson, s.sub, s.method, s.path, QByteArray::number(s.statementTimeoutMs)}};
}

RestFailure unknownColumn(const TableInfo &t, const QString &column)
{
    RestFailure f;
    f.status = 400;
    f.code = u"42703"_qs;
    // 42703 is PostgreSQL's code for an undefined column. The message names the table and the
    // column, e.g. "column items.qty does not exist".
    f.message = u"column "_qs + t.name + u'.' + column + u" does not exist"_qs;
    return f;
}

RestFailure unknownCast(const QString &cast)
{
    RestFailure f;
    f.status = 400;
    f.code = u"PGRST100"_qs;
    f.message = u"\"failed to parse select cast ("_qs + cast + u")\""_qs;
    f.details = u"not a type name"_qs;
    return f;
}

namespace {

// The builders below write into one string; on a failure what they wrote is thrown away.
using Failed = std::optional<RestFailure>;

// The column, or the value its JSON path leads to: "->" keeps JSON, "->>" gives text. As with
// PostgREST the column goes through to_jsonb, so arrays and composites have paths too.
void appendPath(QString &sql, QStringView qualifier, QStringView column, const JsonPath &path, SqlParams &params)
{
    // With column data on rows "t" and a path of -> a then ->> b, this writes
    // (to_jsonb("t"."data") -> $1::text ->> $2::text), and a and b become the next two parameters.
    // Without a path it writes only "t"."data".
    if (!path.empty())
        sql += u"(to_jsonb(";
    sql += qualifier;
    sql += u'.';
    appendQuotedIdent(sql, column);
    if (path.empty())
        return;
    sql += u')';
    for (const JsonStep &step : path) {
        sql += step.asText ? QStringView(u" ->> ") : QStringView(u" -> ");
        params.appendTo(sql, step.key.toUtf8());
        // An index step is cast to int so the operator indexes a JSON array; any other key is cast
        // to text and looks up an object field.
        sql += step.index ? QStringView(u"::int") : QStringView(u"::text");
    }
    sql += u')';
}

// What stands between the column and the value's parameter.
QStringView comparison(FilterOp op)
{
    // Is and In have no single operator, so appendFilter writes them itself; for them an empty
    // view comes back.
    switch (op) {
    case FilterOp::Eq: return u" = ";
    case FilterOp::Neq: return u" <> ";
    case FilterOp::Gt: return u" > ";
    case FilterOp::Gte: return u" >= ";
    case FilterOp::Lt: return u" < ";
    case FilterOp::Lte: return u" <= ";
    case FilterOp::Match: return u" ~ ";
    case FilterOp::Imatch: return u" ~* ";
    case FilterOp::IsDistinct: return u" is distinct from ";
    case FilterOp::Cs: return u" @> ";
    case FilterOp::Cd: return u" <@ ";
    case FilterOp::Ov: return u" && ";
    case FilterOp::Like: return u" like ";
    case FilterOp::Ilike: return u" ilike ";
    case FilterOp::Is:
    case FilterOp::In: break;
    }
    return {};
}

// Only null, not_null, true and false are recognized; any other value, unknown among them, gives
// "is unknown". This writes fixed text, not a parameter, so the value itself never reaches the
// SQL.
QStringView isTest(const QString &value)
{
    if (value == u"null")
        return u" is null";
    if (value == u"not_null")
        return u" is not null";
    if (value == u"true")
        return u" is true";
    if (value == u"false")
        return u" is false";
    return u" is unknown";
}

// `qualifier` is the quoted name of the rows, as quoteIdent(t.name) gives it.
Failed appendFilter(QString &sql, const TableInfo &t, QStringView qualifier, const Filter &f, SqlParams &params)
{
    // The column is checked against the catalogue before anything is written for this filter; a
    // failure drops the whole build.
    if (!t.column(f.column))
        return unknownColumn(t, f.column);
    if (f.negate)
        sql += u"not (";
    appendPath(sql, qualifier, f.column, f.path, params);
    switch (f.op) {
    case FilterOp::Like:
    case FilterOp::Ilike: {
        // The request's * wildcard becomes SQL's %, so ab*c is sent as the pattern ab%c.
        QString pattern = f.value;
        pattern.replace(u'*', u'%');
        sql += comparison(f.op);
        params.appendTo(sql, pattern.toUtf8());
        break;
    }
    case FilterOp::Is:
        sql += isTest(f.value);
        break;
    case FilterOp::In:
        sql += u" = any(";
        // The whole list goes as one array-literal parameter, so in.(1,2,3) takes one placeholder
        // whatever its length.
        params.appendTo(sql, toArrayLiteral(f.list).toUtf8());
        sql += u')';
        break;
    default:
        sql += comparison(f.op);
        params.appendTo(sql, f.value.toUtf8());
        break;
    }
    if (f.negate)
        sql += u')';
    return std::nullopt;
}

// Recurses through the and/or tree and wraps every child in parentheses, so precedence never
// depends on the operators inside. An empty and writes true and an empty or writes false, the
// identity of each operator. This negate wraps the group; a leaf's own negate is applied inside
// appendFilter, so the two can stack.
Failed appendCondition(QString &sql, const TableInfo &t, QStringView qualifier, const Condition &c, SqlParams &params)
{
    if (c.negate)
        sql += u"not (";
    const bool isAnd = c.kind == Condition::Kind::And;
    if (c.kind == Condition::Kind::Leaf) {
        if (Failed f = appendFilter(sql, t, qualifier, c.leaf, params))
            return f;
    } else if (c.children.empty()) {
        sql += isAnd ? QStringView(u"true") : QStringView(u"false");
    } else {
        for (size_t i = 0; i < c.children.size(); ++i) {
            if (i > 0)
                sql += isAnd ? QStringView(u" and ") : QStringView(u" or ");
            sql += u'(';
            if (Failed f = appendCondition(sql, t, qualifier, c.children[i], params))
                return f;
            sql += u')';
        }
    }
    if (c.negate)
        sql += u')';
    return std::nullopt;
}

} // namespace

namespace {

// The filters, joined by "and", at the end of `sql`.
Failed appendWhere(QString &sql, const TableInfo &t, QStringView qualifier, const std::vector<Condition> &where,
                   SqlParams &params)
{
    // Top-level conditions are anded, each in parentheses. An empty list writes nothing, which is
    // why callers add " where " only when there are conditions.
    for (size_t i = 0; i < where.size(); ++i) {
        if (i > 0)
            sql += u" and ";
        sql += u'(';
        if (Failed f = appendCondition(sql, t, qualifier, where[i], params))
            return f;
        sql += u')';
    }
    return std::nullopt;
}

Failed appendOrder(QString &sql, const TableInfo &t, QStringView qualifier, const std::vector<OrderTerm> &order,
                   SqlParams &params)
{
    bool first = true;
    for (const OrderTerm &o : order) {
        if (!t.column(o.column))
            return unknownColumn(t, o.column);
        // std::exchange returns the old flag and clears it, so the separator goes before every
        // term but the first.
        if (!std::exchange(first, false))
            sql += u", ";
        appendPath(sql, qualifier, o.column, o.path, params);
        // Direction and null placement are written only when the request gave them; otherwise the
        // database's defaults apply.
        if (o.ascending)
            sql += *o.ascending ? QStringView(u" asc") : QStringView(u" desc");
        if (o.nullsFirst)
            sql += *o.nullsFirst ? QStringView(u" nulls first") : QStringView(u" nulls last");
    }
    return std::nullopt;
}

} // namespace

Built<QString> whereSql(const TableInfo &t, const std::vector<Condition> &where, SqlParams &params)
{
    QString sql;
    // No filters: empty text, and no parameters are taken.
    if (where.empty())
        return sql;
    sql.reserve(64 * qsizetype(where.size()));
    // The rows are qualified by the bare table name, the name a read's from clause gives them.
    if (Failed f = appendWhere(sql, t, quoteIdent(t.name), where, params))
        return *f;
    return sql;
}

Built<QString> selectListSql(const TableInfo &t, const std::vector<SelectField> &fields, const QString &qualifier,
                             SqlParams &params, const CastTypes &casts, std::optional<JsonItems> json)
{
    QString sql;
    sql.reserve((qualifier.size() + 24) * qsizetype(fields.empty() ? t.columns.size() : 2 * fields.size()));
    // Without JSON items every column goes as written. In JSON mode a column passes plain when its
    // text already is JSON, or when it is a date and ISO dates are wanted; any other column is
    // wrapped in to_json and aliased back to its own name.
    const auto asText = [&](const ColumnInfo &c) { return !json || c.textIsJson || (c.date && json->isoDates); };
    auto item = [&](const ColumnInfo &c) {
        if (!sql.isEmpty())
            sql += u", ";
        const bool wrap = !asText(c);
        if (wrap)
            sql += u"to_json(";
        sql += qualifier;
        sql += u'.';
        appendQuotedIdent(sql, c.name);
        if (wrap) {
            sql += u") as ";
            appendQuotedIdent(sql, c.name);
        }
    };
    auto all = [&] {
        for (const ColumnInfo &c : t.columns)
            item(c);
    };
    // An empty field list means every column. A * field expands to every column at its own place,
    // so fields a,* give a, then all columns, a among them again.
    if (fields.empty())
        all();
    for (const SelectField &f : fields) {
        if (f.star) {
            all();
            continue;
        }
        const ColumnInfo *column = t.column(f.column);
        if (!column)
            return unknownColumn(t, f.column);
        if (!sql.isEmpty())
            sql += u", ";
        // A path ending in ->> gives text; one ending in -> gives JSON of its own.
        const bool wrap = json && (!f.cast.isEmpty() || (f.path.empty() ? !asText(*column) : !f.path.back().asText));
        if (wrap)
            sql += u"to_json(";
        appendPath(sql, qualifier, f.column, f.path, params);
        if (!f.cast.isEmpty()) {
            // Cast names are looked up, not written as given; only the type text found in casts
            // reaches the SQL.
            const auto type = casts.constFind(f.cast);
            if (type == casts.cend())
                return unknownCast(f.cast);
            sql += u"::";
            sql += *type;
        }
        if (wrap)
            sql += u')';
        sql += u" as ";
        // Every explicit field gets an alias from outputName, whether or not it was wrapped.
        appendQuotedIdent(sql, outputName(f));
    }
    return sql;
}

Built<QString> orderSql(const TableInfo &t, const std::vector<OrderTerm> &order, SqlParams &params)
{
    QString sql;
    if (Failed f = appendOrder(sql, t, quoteIdent(t.name), order, params))
        return *f;
    return sql;
}

// Result columns by position: 0 the JSON array, 1 the first row, 2 the row count, 3 the total, 4
// the inserted count. With firstRow, column 0 is the literal [] and column 1 is element 0 of the
// aggregate, or '' when there are no rows; otherwise column 1 is ''. readOutcome reads the same
// positions.
QString outcomeSql(const QString &rowsQuery, bool firstRow, const QString &totalExpr, const QString &insertedExpr)
{
    // Aggregating the rows twice cost as much as the query itself on a large read.
    const QStringView body = firstRow ? QStringView(u"'[]', coalesce((json_agg(pgrst_t) -> 0)::text, '')")
                                      : QStringView(u"coalesce(json_agg(pgrst_t), '[]')::text, ''");
    return u"select "_qs % body % u", count(*), "_qs % totalExpr % u", "_qs % insertedExpr % u" from ("_qs % rowsQuery
           % u") pgrst_t"_qs;
}

namespace {

// " from <from> where … order by … limit … offset …" at the end of `sql`; the filters' text lies
// between *whereAt and *whereEnd.
Failed appendRowsTail(QString &sql, const TableInfo &t, const QString &from, QStringView qualifier,
                      const ParsedQuery &q, ReadPage page, SqlParams &params, qsizetype *whereAt, qsizetype *whereEnd)
{
    sql += u" from ";
    sql += from;
    *whereAt = sql.size();
    if (!q.where.empty()) {
        sql += u" where ";
        if (Failed f = appendWhere(sql, t, qualifier, q.where, params))
            return f;
    }
    *whereEnd = sql.size();
    if (!q.order.empty()) {
        sql += u" order by ";
        if (Failed f = appendOrder(sql, t, qualifier, q.order, params))
            return f;
    }
    // The limit is always written, as a bigint parameter whose number comes after all filter and
    // order parameters.
    sql += u" limit ";
    params.appendTo(sql, QByteArray::number(page.limit));
    sql += u"::bigint";
    if (page.offset != 0) {   // a read from the first row leaves it out: one parameter less
        sql += u" offset ";
        params.appendTo(sql, QByteArray::number(page.offset));
        sql += u"::bigint";
    }
    return std::nullopt;
}

} // namespace

Built<QString> readSql(const TableInfo &t, const QString &from, const ParsedQuery &q, ReadPage page, bool firstRow,
                       bool count, const CastTypes &casts, SqlParams &params, const QString &scalar)
{
    const QString qualifier = quoteIdent(t.name);
    QString list;
    if (scalar.isEmpty()) {
        auto l = selectListSql(t, q.select, qualifier, params, casts);
        if (auto *f = std::get_if<RestFailure>(&l))
            return *f;
        list = std::get<QString>(std::move(l));
    } else {
        // Named as the outcome's row, so json_agg takes the bare values.
        list = qualifier % u'.' % quoteIdent(scalar) % u" as pgrst_t";
    }
    // The whole statement in one string: the outcome's head, the rows' query, its tail.
    QString sql;
    // from is counted twice because a counted read repeats it in the total's subquery.
    sql.reserve(256 + list.size() + 2 * from.size() + 64 * qsizetype(q.where.size() + q.order.size()));
    // Aggregating the rows twice cost as much as the query itself on a large read.
    sql += firstRow ? QStringView(u"select '[]', coalesce((json_agg(pgrst_t) -> 0)::text, '')")
                    : QStringView(u"select coalesce(json_agg(pgrst_t), '[]')::text, ''");
    sql += u", count(*), ";
    const qsizetype totalAt = sql.size();   // the total's text goes here once the filters are written
    sql += u", null from (select ";
    sql += list;
    qsizetype whereAt = 0, whereEnd = 0;
    if (Failed f = appendRowsTail(sql, t, from, qualifier, q, page, params, &whereAt, &whereEnd))
        return *f;
    sql += u") pgrst_t";
    // The total counts what the filters leave, with the same parameters.
    if (count)
        sql.insert(totalAt, u"(select count(*) from "_qs % from % QStringView(sql).sliced(whereAt, whereEnd - whereAt) % u')');
    else
        sql.insert(totalAt, u"null");
    return sql;
}

Built<QString> rowsSql(const TableInfo &t, const QString &from, const ParsedQuery &q, ReadPage page,
                       const CastTypes &casts, SqlParams &params, JsonItems json)
{
    // The rows come bare, without the outcome head or a total, and the JSON item rules of
    // selectListSql apply; the recorded filter span goes unused here.
    const QString qualifier = quoteIdent(t.name);
    auto list = selectListSql(t, q.select, qualifier, params, casts, json);
    if (auto *f = std::get_if<RestFailure>(&list))
        return *f;
    QString sql;
    sql.reserve(128 + std::get<QString>(list).size() + from.size() + 64 * qsizetype(q.where.size() + q.order.size()));
    sql += u"select ";
    sql += std::get<QString>(list);
    qsizetype whereAt = 0, whereEnd = 0;
    if (Failed f = appendRowsTail(sql, t, from, qualifier, q, page, params, &whereAt, &whereEnd))
        return *f;
    return sql;
}

Outcome readOutcome(const PgResult &r)
{
    Outcome o;
    // Positions follow outcomeSql's columns. Columns 3 and 4 are read only when present and not
    // null, so a null total leaves total empty and a null inserted count leaves Outcome's default
    // of -1.
    o.array = r.value(0, 0);
    o.first = r.value(0, 1);
    o.rows = r.value(0, 2).toLongLong();
    if (r.columns() > 3 && !r.isNull(0, 3))
        o.total = r.value(0, 3).toLongLong();
    if (r.columns() > 4 && !r.isNull(0, 4))
        o.inserted = r.value(0, 4).toLongLong();
    return o;
}

} // namespace lorenta::rest
