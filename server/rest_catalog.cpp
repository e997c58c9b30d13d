/*
 * Reads tables, their columns and primary keys, function overloads and cast types from pg_catalog,
 * and caches them by name in one Catalog. The mutex is held only around cache reads and writes,
 * never during queries. Entries are shared pointers to const data, so a caller keeps its copy when
 * the entry is replaced or forgotten. A name found missing is dropped from the cache and queried
 * again on the next call; forget drops one entry on request.
 */
#include "rest_catalog.h"

#include "pg.h"
#include "rest_rows.h"
#include "rest_sql.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace lorenta {

// A linear search by exact name; the pointer stays valid as long as this TableInfo is alive.
const ColumnInfo *TableInfo::column(const QString &columnName) const
{
    for (const ColumnInfo &c : columns)
        if (c.name == columnName)
            return &c;
    return nullptr;
}

std::shared_ptr<const TableInfo> Catalog::table(PgConnection &c, const QString &name, bool refresh)
{
    // When two callers miss the cache at once, both query, and the later insert replaces the
    // earlier one.
    if (!refresh) {
        std::lock_guard lock(_mutex);
        if (auto it = _tables.find(name); it != _tables.end())
            return it.value();
    }
    // The left joins keep one row even for a relation with no columns, with a null column name.
    // Each row carries the relkind and the oid, and the rows follow column order.
    const PgResult r = c.exec(
        "select c.relkind, a.attname, format_type(a.atttypid, a.atttypmod), "
        "       coalesce(pg_get_expr(d.adbin, d.adrelid), ''), a.attgenerated <> '', c.oid "
        "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "left join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped "
        "left join pg_attrdef d on d.adrelid = c.oid and d.adnum = a.attnum "
        "where n.nspname = $1 and c.relname = $2 and c.relkind in ('r','v','m','f','p') "
        "order by a.attnum",
        {_schema.toUtf8(), name.toUtf8()});
    // No row means there is no relation of an exposed kind by that name, so any stale entry is
    // dropped.
    if (r.rows() == 0) {
        std::lock_guard lock(_mutex);
        _tables.remove(name);
        return nullptr;
    }
    auto info = std::make_shared<TableInfo>();
    info->schema = _schema;
    info->name = name;
    // relkind is one character, so the first byte of the first row gives the kind.
    info->kind = r.value(0, 0).at(0);
    for (int i = 0; i < r.rows(); ++i) {
        if (r.isNull(i, 1))
            continue;
        ColumnInfo column{r.text(i, 1), r.text(i, 2), r.text(i, 3), r.value(i, 4) == "t"};
        column.textIsJson = rest::writtenFromText(column.type);
        column.date = column.type == u"date";
        info->columns.push_back(std::move(column));
    }
    // Key columns come in the order of the primary key index, not the order of the table.
    const PgResult pk = c.exec(
        "select a.attname from pg_index i "
        "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey::int2[]) "
        "where i.indrelid = $1::oid and i.indisprimary "
        "order by array_position(i.indkey::int2[], a.attnum)",
        {r.value(0, 5)});
    for (int i = 0; i < pk.rows(); ++i)
        info->primaryKey << pk.text(i, 0);
    info->qualified = rest::qualifiedName(*info);
    std::lock_guard lock(_mutex);
    _tables.insert(name, info);
    return info;
}

std::optional<QString> Catalog::castType(PgConnection &c, const QString &cast)
{
    {
        std::lock_guard lock(_mutex);
        if (auto it = _castTypes.find(cast); it != _castTypes.end())
            return it.value();
    }
    QString type;
    try {
        const PgResult r = c.exec("select quote_ident(n.nspname) || '.' || quote_ident(t.typname) "
                                  "from pg_type t join pg_namespace n on n.oid = t.typnamespace "
                                  "where t.oid = to_regtype($1)",
                                  {cast.toUtf8()});
        // An unknown name gives no row and is not cached, so it is looked up again each time.
        if (r.rows() == 0)
            return std::nullopt;
        type = r.text(0, 0);
    } catch (const PgException &) {
        return std::nullopt;   // not even the shape of a type name
    }
    std::lock_guard lock(_mutex);
    _castTypes.insert(cast, type);
    return type;
}

std::shared_ptr<const std::vector<FunctionInfo>> Catalog::functions(PgConnection &c, const QString &name,
                                                                    bool refresh)
{
    if (!refresh) {
        std::lock_guard lock(_mutex);
        if (auto it = _functions.find(name); it != _functions.end())
            return it.value();
    }
    const PgResult r = c.exec(
        "select p.pronargs, coalesce(p.proargnames::text[], '{}'), coalesce(p.proargmodes::text[], '{}'), "
        "       coalesce((select array_agg(format_type(t, null) order by o) "
        "                 from unnest(p.proargtypes::oid[]) with ordinality u(t, o)), '{}'), "
        "       p.pronargdefaults, p.proretset, p.prorettype = 'void'::regtype, p.provolatile, "
        "       coalesce(p.proargmodes::text[] && '{o,b,t}', false) or rt.typtype = 'c', "
        "       coalesce((select json_agg(json_build_object('name', coalesce(u.n, 'column' || u.o), 'type', format_type(u.t, null))"
        "                          order by u.o)"
        "                 from unnest(p.proallargtypes::oid[], p.proargmodes::text[], p.proargnames::text[])"
        "                      with ordinality u(t, m, n, o) where u.m in ('o', 'b', 't')),"
        "                (select json_agg(json_build_object('name', a.attname, 'type', format_type(a.atttypid, a.atttypmod))"
        "                          order by a.attnum)"
        "                 from pg_attribute a where a.attrelid = rt.typrelid and rt.typrelid <> 0 and a.attnum > 0"
        "                      and not a.attisdropped),"
        "                json_build_array(json_build_object('name', p.proname, 'type', format_type(p.prorettype, null))))::text "
        "from pg_proc p join pg_namespace n on n.oid = p.pronamespace join pg_type rt on rt.oid = p.prorettype "
        // Trigger functions run only as triggers: they are not exposed, as PostgREST does not.
        "where n.nspname = $1 and p.proname = $2 and p.prokind = 'f' and p.prorettype <> 'pg_catalog.trigger'::regtype",
        {_schema.toUtf8(), name.toUtf8()});
    // Splits the text of a one-dimensional array: {a,b,"numeric(10,2)"} gives a, b and
    // numeric(10,2), and {} gives an empty list.
    auto textArray = [](const QByteArray &v) {
        // Elements of {a,b,"numeric(10,2)"}: names and types never hold quotes or backslashes.
        QStringList out;
        const QByteArray inner = v.mid(1, v.size() - 2);
        if (inner.isEmpty())
            return out;
        QByteArray current;
        bool quoted = false;
        for (char ch : inner) {
            // A double quote only toggles quoting and is dropped, so commas inside quotes stay in
            // the element.
            if (ch == '"')
                quoted = !quoted;
            else if (ch == ',' && !quoted) {
                out << QString::fromUtf8(current);
                current.clear();
            } else
                current += ch;
        }
        out << QString::fromUtf8(current);
        return out;
    };
    auto out = std::make_shared<std::vector<FunctionInfo>>();
    for (int i = 0; i < r.rows(); ++i) {
        FunctionInfo f;
        f.schema = _schema;
        f.name = name;
        const int nargs = r.value(i, 0).toInt();
        const QStringList names = textArray(r.value(i, 1));
        const QStringList modes = textArray(r.value(i, 2));
        const QStringList types = textArray(r.value(i, 3));
        const int ndefaults = r.value(i, 4).toInt();
        // Input argument names: all names when no modes are recorded, else those of IN/INOUT/VARIADIC.
        QStringList inputNames;
        // Mode letters i, b and v are IN, INOUT and VARIADIC; names are matched to modes by
        // position.
        for (qsizetype k = 0; k < names.size(); ++k)
            if (modes.isEmpty() || modes.value(k) == u"i" || modes.value(k) == u"b" || modes.value(k) == u"v")
                inputNames << names.at(k);
        // Defaults belong to the trailing arguments: with 3 arguments and 1 default, only the
        // third has one. A name is empty when fewer input names were recorded.
        for (int k = 0; k < nargs; ++k)
            f.args.push_back(FunctionArg{inputNames.value(k), types.value(k), k >= nargs - ndefaults});
        f.returnsSet = r.value(i, 5) == "t";
        f.returnsVoid = r.value(i, 6) == "t";
        f.volatility = r.value(i, 7).at(0);
        f.returnsComposite = r.value(i, 8) == "t";
        // Column 9 holds the first non-null of these: the OUT or TABLE columns, the return type's
        // attributes, or one column named after the function.
        for (const QJsonValue &column : QJsonDocument::fromJson(r.value(i, 9)).array())
            f.output.push_back(ColumnInfo{column[u"name"].toString(), column[u"type"].toString(), {}, false});
        out->push_back(std::move(f));
    }
    std::lock_guard lock(_mutex);
    // An empty result is not cached, but the empty list is still returned rather than null.
    if (out->empty())
        _functions.remove(name);
    else
        _functions.insert(name, out);
    return out;
}

void Catalog::forget(const QString &name)
{
    std::lock_guard lock(_mutex);
    // The rpc/ prefix names a function; its four characters are cut off to get the cache key.
    if (name.startsWith(u"rpc/"))
        _functions.remove(name.mid(4));
    else
        _tables.remove(name);
}

} // namespace lorenta
