#include "rest_sql.h"

namespace lorenta::rest {

QString quoteIdent(const QString &name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += u'"';
    for (const QChar c : name) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

QString qualifiedName(const TableInfo &t)
{
    return quoteIdent(t.schema) + u'.' + quoteIdent(t.name);
}

QString SqlParams::add(std::optional<QByteArray> value)
{
    values.push_back(std::move(value));
    return u'$' + QString::number(values.size());
}

RestFailure unknownColumn(const TableInfo &t, const QString &column)
{
    RestFailure f;
    f.status = 400;
    f.code = u"42703"_qs;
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

QString columnRef(const TableInfo &t, const QString &column)
{
    return quoteIdent(t.name) + u'.' + quoteIdent(column);
}

Built<QString> filterSql(const TableInfo &t, const Filter &f, SqlParams &params)
{
    if (!t.column(f.column))
        return unknownColumn(t, f.column);
    const QString col = columnRef(t, f.column);
    auto value = [&] { return params.add(f.value.toUtf8()); };
    QString sql;
    switch (f.op) {
    case FilterOp::Eq: sql = col + u" = "_qs + value(); break;
    case FilterOp::Neq: sql = col + u" <> "_qs + value(); break;
    case FilterOp::Gt: sql = col + u" > "_qs + value(); break;
    case FilterOp::Gte: sql = col + u" >= "_qs + value(); break;
    case FilterOp::Lt: sql = col + u" < "_qs + value(); break;
    case FilterOp::Lte: sql = col + u" <= "_qs + value(); break;
    case FilterOp::Match: sql = col + u" ~ "_qs + value(); break;
    case FilterOp::Imatch: sql = col + u" ~* "_qs + value(); break;
    case FilterOp::IsDistinct: sql = col + u" is distinct from "_qs + value(); break;
    case FilterOp::Cs: sql = col + u" @> "_qs + value(); break;
    case FilterOp::Cd: sql = col + u" <@ "_qs + value(); break;
    case FilterOp::Ov: sql = col + u" && "_qs + value(); break;
    case FilterOp::Like:
    case FilterOp::Ilike: {
        QString pattern = f.value;
        pattern.replace(u'*', u'%');
        sql = col + (f.op == FilterOp::Like ? u" like "_qs : u" ilike "_qs) + params.add(pattern.toUtf8());
        break;
    }
    case FilterOp::Is:
        if (f.value == u"null")
            sql = col + u" is null"_qs;
        else if (f.value == u"not_null")
            sql = col + u" is not null"_qs;
        else if (f.value == u"true")
            sql = col + u" is true"_qs;
        else if (f.value == u"false")
            sql = col + u" is false"_qs;
        else
            sql = col + u" is unknown"_qs;
        break;
    case FilterOp::In:
        sql = col + u" = any("_qs + params.add(toArrayLiteral(f.list).toUtf8()) + u')';
        break;
    }
    return f.negate ? u"not ("_qs + sql + u')' : sql;
}

Built<QString> conditionSql(const TableInfo &t, const Condition &c, SqlParams &params)
{
    if (c.kind == Condition::Kind::Leaf) {
        auto leaf = filterSql(t, c.leaf, params);
        if (c.negate)
            if (auto *s = std::get_if<QString>(&leaf))
                return u"not ("_qs + *s + u')';
        return leaf;
    }
    QStringList parts;
    for (const Condition &child : c.children) {
        auto s = conditionSql(t, child, params);
        if (auto *f = std::get_if<RestFailure>(&s))
            return *f;
        parts << u'(' + std::get<QString>(s) + u')';
    }
    QString sql = parts.isEmpty() ? (c.kind == Condition::Kind::And ? u"true"_qs : u"false"_qs)
                                  : parts.join(c.kind == Condition::Kind::And ? u" and "_qs : u" or "_qs);
    return c.negate ? u"not ("_qs + sql + u')' : sql;
}

} // namespace

Built<QString> whereSql(const TableInfo &t, const std::vector<Condition> &where, SqlParams &params)
{
    QStringList parts;
    for (const Condition &c : where) {
        auto s = conditionSql(t, c, params);
        if (auto *f = std::get_if<RestFailure>(&s))
            return *f;
        parts << u'(' + std::get<QString>(s) + u')';
    }
    return parts.join(u" and "_qs);
}

Built<QString> selectListSql(const TableInfo &t, const std::vector<SelectField> &fields, const QString &qualifier,
                             const CastTypes &casts)
{
    QStringList items;
    auto all = [&] {
        for (const ColumnInfo &c : t.columns)
            items << qualifier + u'.' + quoteIdent(c.name);
    };
    if (fields.empty())
        all();
    for (const SelectField &f : fields) {
        if (f.star) {
            all();
            continue;
        }
        if (!t.column(f.column))
            return unknownColumn(t, f.column);
        QString item = qualifier + u'.' + quoteIdent(f.column);
        if (!f.cast.isEmpty()) {
            const auto type = casts.constFind(f.cast);
            if (type == casts.cend())
                return unknownCast(f.cast);
            item += u"::"_qs + *type;
        }
        item += u" as "_qs + quoteIdent(f.alias.isEmpty() ? f.column : f.alias);
        items << item;
    }
    return items.join(u", "_qs);
}

Built<QString> orderSql(const TableInfo &t, const std::vector<OrderTerm> &order)
{
    QStringList terms;
    for (const OrderTerm &o : order) {
        if (!t.column(o.column))
            return unknownColumn(t, o.column);
        QString term = columnRef(t, o.column);
        if (o.ascending)
            term += *o.ascending ? u" asc"_qs : u" desc"_qs;
        if (o.nullsFirst)
            term += *o.nullsFirst ? u" nulls first"_qs : u" nulls last"_qs;
        terms << term;
    }
    return terms.join(u", "_qs);
}

} // namespace lorenta::rest
