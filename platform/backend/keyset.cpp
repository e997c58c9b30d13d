#include "backend/keyset.h"

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

std::optional<OrderKey> parseOrderTerm(const QString &term)
{
    const QStringList parts = term.split(u'.');
    if (parts.isEmpty() || parts.size() > 3 || parts[0].isEmpty())
        return std::nullopt;
    for (const QChar c : parts[0])
        if (!(c.isLetterOrNumber() || c == u'_'))
            return std::nullopt;
    OrderKey k{parts[0], true, false};
    bool nullsGiven = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &p = parts[i];
        if (p == u"asc" && i == 1)
            k.ascending = true;
        else if (p == u"desc" && i == 1)
            k.ascending = false;
        else if (p == u"nullsfirst" || p == u"nullslast") {
            k.nullsFirst = p == u"nullsfirst";
            nullsGiven = true;
        } else
            return std::nullopt;
    }
    if (!nullsGiven)
        k.nullsFirst = !k.ascending;   // PostgreSQL's default
    return k;
}

namespace {

// A value as a filter reads it back exactly, or nullopt.
std::optional<QString> exactText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        const QString s = QString::number(d, 'g', QLocale::FloatingPointShortest);
        int digits = 0;
        for (const QChar c : s) {
            if (c == u'e' || c == u'E')
                break;
            if (c.isDigit() && (digits > 0 || c != u'0'))
                ++digits;
        }
        // A decimal of more digits than a double holds came back rounded: equal would miss it.
        if (digits > 15)
            return std::nullopt;
        return s;
    }
    default: return std::nullopt;
    }
}

// One filter of a logic tree, or its plain form at the top.
struct Leaf
{
    QString column, op, value;   // value empty for is.null / not.is.null
    QString inTree() const
    {
        if (value.isNull())
            return column + u'.' + op;
        QString quoted = value;
        quoted.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s);
        return column + u'.' + op + u".\""_s + quoted + u'"';
    }
};

struct Expr
{
    enum Kind { False, Filter, And, Or } kind = False;
    Leaf leaf;
    QList<Expr> parts;

    static Expr filter(Leaf l) { return Expr{Filter, std::move(l), {}}; }
    static Expr join(Kind kind, Expr a, Expr b)
    {
        // false absorbs an "and" and vanishes from an "or".
        if (kind == And && (a.kind == False || b.kind == False))
            return {};
        if (kind == Or && a.kind == False)
            return b;
        if (kind == Or && b.kind == False)
            return a;
        Expr e{kind, {}, {}};
        for (Expr *x : {&a, &b}) {
            if (x->kind == kind)
                e.parts += x->parts;
            else
                e.parts << std::move(*x);
        }
        return e;
    }
    QString inTree() const
    {
        if (kind == Filter)
            return leaf.inTree();
        QStringList inner;
        for (const Expr &p : parts)
            inner << p.inTree();
        return (kind == And ? u"and("_s : u"or("_s) + inner.join(u',') + u')';
    }
    // As one query parameter.
    std::pair<QString, QString> param() const
    {
        if (kind == Filter)
            return {leaf.column, leaf.value.isNull() ? leaf.op : leaf.op + u'.' + leaf.value};
        const QString tree = inTree();
        const qsizetype open = tree.indexOf(u'(');
        return {tree.left(open), tree.mid(open)};
    }
};

Leaf isNullLeaf(const QString &col, bool negate) { return {col, negate ? u"not.is.null"_s : u"is.null"_s, {}}; }

// Rows that sort after `last` from key i on; std::nullopt when a value is not exactly comparable.
// The first key's null disjunct is left out where a bound already excludes nulls.
std::optional<Expr> after(const QList<OrderKey> &keys, qsizetype i, const QJsonObject &last, bool nullsExcluded)
{
    if (i == keys.size())
        return Expr{};
    const OrderKey &k = keys[i];
    const QJsonValue v = last.value(k.column);
    Expr strict, equal;
    if (v.isNull() || v.isUndefined()) {
        if (v.isUndefined())
            return std::nullopt;
        strict = k.nullsFirst ? Expr::filter(isNullLeaf(k.column, true)) : Expr{};
        equal = Expr::filter(isNullLeaf(k.column, false));
    } else {
        const auto text = exactText(v);
        if (!text)
            return std::nullopt;
        strict = Expr::filter({k.column, k.ascending ? u"gt"_s : u"lt"_s, *text});
        if (!k.nullsFirst && !nullsExcluded && !k.neverNull)
            strict = Expr::join(Expr::Or, strict, Expr::filter(isNullLeaf(k.column, false)));
        equal = Expr::filter({k.column, u"eq"_s, *text});
    }
    const auto rest = after(keys, i + 1, last, false);
    if (!rest)
        return std::nullopt;
    return Expr::join(Expr::Or, strict, Expr::join(Expr::And, equal, *rest));
}

} // namespace

std::optional<KeysetPage> pageAfter(const QList<OrderKey> &keys, const QJsonObject &last)
{
    if (keys.isEmpty())
        return std::nullopt;
    const OrderKey &first = keys.first();
    const QJsonValue v = last.value(first.column);
    if (v.isUndefined())
        return std::nullopt;
    KeysetPage page;
    if (v.isNull()) {
        // Inside the nulls: the first column is settled, the later keys order the rest.
        const auto rest = after(keys, 1, last, false);
        if (!rest || rest->kind == Expr::False)
            return std::nullopt;
        page.filters << std::pair{first.column, u"is.null"_s} << rest->param();
        page.segment = KeySegment::Null;
        return page;
    }
    const auto text = exactText(v);
    const auto rest = after(keys, 0, last, true);
    if (!text || !rest)
        return std::nullopt;
    // The bound lets an index start at the last row; the tree drops the rows of its value read already.
    page.filters << std::pair{first.column, (first.ascending ? u"gte."_s : u"lte."_s) + *text} << rest->param();
    page.segment = KeySegment::NonNull;
    return page;
}

std::optional<KeysetPage> nextSegment(const QList<OrderKey> &keys, KeySegment segment)
{
    if (keys.isEmpty())
        return std::nullopt;
    const OrderKey &first = keys.first();
    if (segment == KeySegment::NonNull && !first.nullsFirst)
        return KeysetPage{{{first.column, u"is.null"_s}}, KeySegment::Null};
    if (segment == KeySegment::Null && first.nullsFirst)
        return KeysetPage{{{first.column, u"not.is.null"_s}}, KeySegment::NonNull};
    return std::nullopt;
}

namespace {

// How a value of the first column lies on a line of whole numbers, so that it can be cut.
enum class Scale { Day, Second, ZonedSecond, Integer };

// A timestamp as the server writes one ("2026-12-17T08:00:00", maybe a fraction of a second and a
// zone after it) as its whole seconds since the epoch, UTC when it has a zone; the fraction is
// dropped, which moves a cut but never past the value it was made from.
std::optional<std::pair<qint64, Scale>> stampSeconds(const QString &s)
{
    if (s.size() < 19 || s[10] != u'T')
        return std::nullopt;
    const QDate d = QDate::fromString(s.first(10), Qt::ISODate);
    const QTime t = QTime::fromString(s.sliced(11, 8), u"HH:mm:ss"_s);
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    qsizetype i = 19;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i].isDigit())
            ++i;
    }
    const qint64 local = QDateTime(d, t, Qt::UTC).toSecsSinceEpoch();
    const QStringView zone = QStringView(s).sliced(i);
    if (zone.isEmpty())
        return std::pair{local, Scale::Second};
    if (zone == u"Z")
        return std::pair{local, Scale::ZonedSecond};
    // +HH, +HHMM or +HH:MM
    const QChar sign = zone[0];
    const QString digits = zone.sliced(1).toString().remove(u':');
    if ((sign != u'+' && sign != u'-') || (digits.size() != 2 && digits.size() != 4)
        || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const qint64 offset = (sign == u'-' ? -1 : 1) * (digits.first(2).toInt() * 3600 + digits.sliced(2).toInt() * 60);
    return std::pair{local - offset, Scale::ZonedSecond};
}

std::optional<std::pair<qint64, Scale>> pointOf(const QJsonValue &v)
{
    if (v.isString()) {
        const QString s = v.toString();
        if (s.size() != 10)
            return stampSeconds(s);
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? std::optional(std::pair{d.toJulianDay(), Scale::Day}) : std::nullopt;
    }
    // An integer a double holds exactly.
    const double x = v.isDouble() ? v.toDouble() : 0.5;
    if (x != std::trunc(x) || std::fabs(x) >= 9007199254740992.0)
        return std::nullopt;
    return std::pair{qint64(x), Scale::Integer};
}

QString textOf(qint64 p, Scale scale)
{
    switch (scale) {
    case Scale::Day:
        return QDate::fromJulianDay(p).toString(Qt::ISODate);
    case Scale::Second:
        return QDateTime::fromSecsSinceEpoch(p, Qt::UTC).toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
    case Scale::ZonedSecond:
        return QDateTime::fromSecsSinceEpoch(p, Qt::UTC).toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
    case Scale::Integer:
        break;
    }
    return QString::number(p);
}

} // namespace

namespace {
QString fromOp(const OrderKey &key)
{
    return key.ascending ? u"gte."_s : u"lte."_s;
}
QString beforeOp(const OrderKey &key)
{
    return key.ascending ? u"lt."_s : u"gt."_s;
}
// A little under a page's worth of values, so that most ranges take one request.
qint64 pageWidth(qint64 span)
{
    return std::max(qint64(1), span * 9 / 10);
}
} // namespace

std::optional<QList<QList<std::pair<QString, QString>>>> rangesAfter(const OrderKey &key, const QJsonValue &first,
                                                                    const QJsonValue &last, const QJsonValue &end,
                                                                    int maxRanges, const QJsonValue &from)
{
    const auto f = pointOf(first), l = pointOf(last), e = pointOf(end);
    const auto s = from.isUndefined() ? l : pointOf(from);
    if (!f || !l || !e || !s || f->second != l->second || e->second != l->second || s->second != l->second
        || maxRanges < 2)
        return std::nullopt;
    const Scale scale = l->second;
    const qint64 along = key.ascending ? 1 : -1;   // the way values go in the order
    const qint64 span = (l->first - f->first) * along, distance = (e->first - s->first) * along;
    if (span <= 0 || distance <= 0)   // one value on the page tells nothing of the spread
        return std::nullopt;
    const qint64 width = std::max(pageWidth(span), (distance + maxRanges - 1) / maxRanges);
    const qint64 cuts = std::min<qint64>(distance / width, maxRanges - 1);
    if (cuts < 1)
        return std::nullopt;
    const auto cut = [&](qint64 i) {
        return textOf(s->first + along * i * width, scale);
    };
    const bool bounded = !from.isUndefined();
    QList<QList<std::pair<QString, QString>>> ranges;
    for (qint64 i = 0; i <= cuts; ++i) {
        QList<std::pair<QString, QString>> bound;
        if (i > 0 || bounded)
            bound << std::pair{key.column, fromOp(key) + cut(i)};
        if (i < cuts)
            bound << std::pair{key.column, beforeOp(key) + cut(i + 1)};
        ranges << bound;
    }
    return ranges;
}

std::optional<LeadRange> leadRangeAfter(const OrderKey &key, const QJsonValue &first, const QJsonValue &last)
{
    const auto f = pointOf(first), l = pointOf(last);
    if (!f || !l || f->second != l->second)
        return std::nullopt;
    const qint64 along = key.ascending ? 1 : -1;
    const qint64 span = (l->first - f->first) * along;
    if (span <= 0)
        return std::nullopt;
    const qint64 end = l->first + along * pageWidth(span);
    const QString text = textOf(end, l->second);
    return LeadRange{{{key.column, beforeOp(key) + text}},
                     l->second == Scale::Integer ? QJsonValue(double(end)) : QJsonValue(text),
                     {{key.column, fromOp(key) + text}}};
}

QString reversedTerm(const OrderKey &key)
{
    return key.column + (key.ascending ? u".desc"_s : u".asc"_s) + (key.nullsFirst ? u".nullslast"_s : u".nullsfirst"_s);
}

namespace {

// Splits a select list at the commas outside quotes and parentheses.
QStringList selectItems(const QString &select)
{
    QStringList items;
    QString cur;
    int depth = 0;
    bool quoted = false;
    for (const QChar c : select) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')')
            --depth;
        if (!quoted && depth == 0 && c == u',') {
            items << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.trimmed().isEmpty())
        items << cur.trimmed();
    return items;
}

// The key an item gives its value in a row: its alias, else the column before a cast or a JSON path.
QString outputKey(const QString &item)
{
    for (qsizetype i = 0; i < item.size(); ++i) {
        if (item[i] == u'(' || item[i] == u'"')
            break;
        if (item[i] == u':') {
            if (i + 1 < item.size() && item[i + 1] == u':')
                break;
            return item.left(i);
        }
    }
    qsizetype end = item.size();
    for (const QString &stop : {u"::"_s, u"->"_s, u"("_s, u"!"_s}) {
        const qsizetype at = item.indexOf(stop);
        if (at >= 0)
            end = std::min(end, at);
    }
    return item.left(end);
}

} // namespace

std::optional<KeyColumns> withKeyColumns(const QString &select, const QStringList &needed)
{
    const QStringList items = selectItems(select);
    if (items.contains(u"*"_s))
        return KeyColumns{select, {}};
    KeyColumns out{select, {}};
    for (const QString &col : needed) {
        if (items.contains(col) || out.added.contains(col))
            continue;
        for (const QString &item : items)
            if (outputKey(item) == col)
                return std::nullopt;
        out.added << col;
    }
    if (!out.added.isEmpty())
        out.select = (items + out.added).join(u',');
    return out;
}
