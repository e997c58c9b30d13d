/*
 * Turns a write request into one PostgreSQL statement with its parameters. An insert is fed from
 * the body through json_populate_recordset, optionally with column defaults and an ON CONFLICT
 * clause; an update or a delete is limited by whereSql. Body columns are checked against the
 * catalogue first. When the written rows are asked for, the write becomes a CTE named pgrst_source
 * with RETURNING, and outcomeSql wraps a select over it for readOutcome; otherwise the bare
 * statement goes back with returnsRows false.
 */
#include "rest_write_sql.h"

#include <QStringBuilder>

namespace lorenta::rest {

Built<WriteStatement> writeSql(const TableInfo &t, const WriteRequest &w, const CastTypes &casts)
{
    const QString target = qualifiedName(t);
    const QString qualifier = quoteIdent(t.name);
    for (const QString &col : std::as_const(w.columns))
        if (!t.column(col))
            return unknownBodyColumn(t, col);
    SqlParams params;
    QString write;
    const QString returning = u" returning "_qs + qualifier + u".*"_qs
                              + (w.upsert() && t.isTable() ? u", (xmax = 0) as pgrst_inserted"_qs : QString());
    if (w.kind == WriteKind::Insert) {
        // The rows are the first parameter of a fresh SqlParams, so they are $1. The defaults
        // query below names $1 directly and relies on this.
        const QString rowsParam = params.add(w.rowsText);
        QString source = u"json_populate_recordset(null::"_qs + target + u", "_qs + rowsParam + u"::json)"_qs;
        if (w.prefer.missingDefault && w.query.columns) {
            QStringList defaults;
            for (const QString &col : std::as_const(w.columns))
                if (const ColumnInfo *ci = t.column(col); ci && !ci->defaultExpr.isEmpty())
                    defaults << params.add(col.toUtf8()) + u"::text, ("_qs + ci->defaultExpr + u')';
            // Missing keys take the column default: merge the defaults under each row (the body is $1).
            if (!defaults.isEmpty())
                source = u"json_populate_recordset(null::"_qs + target + u", (select json_agg(jsonb_build_object("_qs
                         + defaults.join(u", "_qs) + u") || e) from jsonb_array_elements($1::jsonb) e)::json)"_qs;
        }
        QStringList cols, values;
        for (const QString &col : std::as_const(w.columns)) {
            cols << quoteIdent(col);
            values << u"pgrst_body."_qs + quoteIdent(col);
        }
        if (cols.isEmpty())   // rows of {}: one row of defaults each
            write = u"insert into "_qs + target + u" select from json_array_elements("_qs + rowsParam + u"::json)"_qs;
        else
            write = u"insert into "_qs + target + u" ("_qs + cols.join(u", "_qs) + u") select "_qs + values.join(u", "_qs)
                    + u" from "_qs + source + u" pgrst_body"_qs;
        if (w.upsert()) {
            // Without on_conflict the primary key is the conflict target; with neither there is no
            // target, and the 42P10 error below is returned.
            const QStringList conflict = w.query.onConflict.value_or(t.primaryKey);
            if (conflict.isEmpty())
                return failure(400, u"42P10"_qs,
                               u"there is no unique or exclusion constraint matching the ON CONFLICT columns"_qs);
            QStringList target;
            for (const QString &col : conflict) {
                if (!t.column(col))
                    return unknownColumn(t, col);
                target << quoteIdent(col);
            }
            QStringList sets;
            for (const QString &col : std::as_const(w.columns))
                sets << quoteIdent(col) + u" = excluded."_qs + quoteIdent(col);
            // resolution always has a value here, as upsert() requires it. ignore-duplicates, or
            // no columns to set, gives do nothing; otherwise every written column takes its
            // excluded value.
            write += u" on conflict ("_qs + target.join(u", "_qs) + u") "_qs
                     + (*w.prefer.resolution == u"ignore-duplicates" || sets.isEmpty()
                            ? u"do nothing"_qs
                            : u"do update set "_qs + sets.join(u", "_qs));
        }
    } else {
        // Filter parameters are taken before the body's, so they keep the lower numbers.
        auto where = whereSql(t, w.query.where, params);
        if (auto *f = std::get_if<RestFailure>(&where))
            return *f;
        const QString condition = std::get<QString>(where);
        if (w.kind == WriteKind::Update) {
            QStringList sets;
            for (const QString &col : std::as_const(w.columns))
                sets << quoteIdent(col) + u" = pgrst_body."_qs + quoteIdent(col);
            // The body's own text: parsed and written again, numbers would lose digits.
            const QString row = params.add(w.rowText);
            write = u"update "_qs + target + u" set "_qs + sets.join(u", "_qs)
                    + u" from (select * from json_populate_record(null::"_qs + target + u", "_qs + row + u"::json)) pgrst_body"_qs;
        } else {
            write = u"delete from "_qs + target;
        }
        // With no filters no WHERE is written, and the statement covers every row.
        if (!condition.isEmpty())
            write += u" where "_qs + condition;
    }
    if (!w.prefer.representation)
        return WriteStatement{write, params.values, false};
    auto list = selectListSql(t, w.query.select, qualifier, params, casts);
    if (auto *f = std::get_if<RestFailure>(&list))
        return *f;
    // The CTE's rows are aliased with the table's own quoted name, so the qualifier the select
    // list writes resolves against the returned rows.
    const QString rows = u"select "_qs + std::get<QString>(list) + u" from pgrst_source "_qs + qualifier;
    const QString inserted = w.upsert() && t.isTable() ? u"(select count(*) from pgrst_source where pgrst_inserted)"_qs
                                                       : u"null"_qs;
    return WriteStatement{u"with pgrst_source as ("_qs + write + returning + u") "_qs
                              + outcomeSql(rows, w.single, u"null"_qs, inserted),
                          params.values, true};
}

} // namespace lorenta::rest
