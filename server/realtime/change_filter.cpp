/*
 * Parses change filters written as column=operator.value and tests a row value against one.
 * parseChangeFilter splits the text, checks the operator and, for in, unpacks the parenthesised
 * list. changeFilterMatches chooses how to compare from the column's PostgreSQL type name and maps
 * the three-way result onto the operator. A null or missing value, and any pair that cannot be
 * compared, never matches.
 */
#include "realtime/change_filter.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxInValues = 100;

// Operator names are matched exactly, so "EQ" is refused.
const std::array<std::pair<QLatin1StringView, FilterOp>, 7> kOps{{
    {"eq"_L1, FilterOp::Eq}, {"neq"_L1, FilterOp::Neq}, {"lt"_L1, FilterOp::Lt}, {"lte"_L1, FilterOp::Lte},
    {"gt"_L1, FilterOp::Gt}, {"gte"_L1, FilterOp::Gte}, {"in"_L1, FilterOp::In},
}};

FilterParseResult bad(QString error)
{
    return {std::nullopt, std::move(error)};
}

// Splits on every comma and strips one pair of surrounding double quotes: 1,"a b" gives 1 and a b.
QStringList splitInList(const QString &list)
{
    QStringList out;
    for (QString v : list.split(u',')) {
        if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
            v = v.mid(1, v.size() - 2);
        out << v;
    }
    return out;
}

enum class Kind { Number, Bool, Uuid, Time, Text };

// Any other type name, varchar or json among them, compares as text; date and every name starting
// with time compare as time text.
Kind kindOf(const QString &pgType)
{
    static const QStringList numbers{u"int2"_s, u"int4"_s, u"int8"_s, u"float4"_s, u"float8"_s, u"numeric"_s,
                                     u"oid"_s};
    if (numbers.contains(pgType))
        return Kind::Number;
    if (pgType == u"bool")
        return Kind::Bool;
    if (pgType == u"uuid")
        return Kind::Uuid;
    if (pgType == u"date" || pgType.startsWith(u"timestamp") || pgType.startsWith(u"time"))
        return Kind::Time;
    return Kind::Text;
}

std::optional<bool> boolFrom(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"t" || t == u"1" || t == u"yes" || t == u"on")
        return true;
    if (t == u"false" || t == u"f" || t == u"0" || t == u"no" || t == u"off")
        return false;
    return std::nullopt;
}

// Numbers are written with 17 significant digits, so a JSON number in a text column compares by
// that spelling.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return {};
}

// <0, 0, >0, or nullopt when the two cannot be compared (a value that is no number of a
// number column, say): such a filter passes nothing.
std::optional<int> compare(const QJsonValue &value, const QString &filterValue, Kind kind)
{
    switch (kind) {
    case Kind::Number: {
        bool ok = false;
        // Both sides are parsed as doubles, including a number the row carries as a string; a
        // filter value that does not parse, or NaN on either side, gives nullopt, so age=gt.abc
        // matches nothing.
        const double want = filterValue.trimmed().toDouble(&ok);
        double have = 0;
        if (value.isDouble()) {
            have = value.toDouble();
        } else if (value.isString()) {
            bool okHave = false;
            have = value.toString().toDouble(&okHave);
            if (!okHave)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (!ok || std::isnan(want) || std::isnan(have))
            return std::nullopt;
        return have < want ? -1 : (have > want ? 1 : 0);
    }
    case Kind::Bool: {
        const std::optional<bool> want = boolFrom(filterValue);
        const std::optional<bool> have = value.isBool() ? std::optional<bool>(value.toBool())
                                                        : boolFrom(textOf(value));
        if (!want || !have)
            return std::nullopt;
        // true counts 1 and false 0, so a true value against a false filter gives 1.
        return int(*have) - int(*want);
    }
    case Kind::Uuid:
        // Uuids compare case-insensitively against the trimmed filter value.
        return QString::compare(textOf(value), filterValue.trimmed(), Qt::CaseInsensitive);
    case Kind::Time: {
        // row_to_json writes "2026-01-31T08:00:00"; filters often carry a space instead.
        QString have = textOf(value), want = filterValue.trimmed();
        // After swapping spaces for T both sides compare lexically, character by character.
        have.replace(u' ', u'T');
        want.replace(u' ', u'T');
        return QString::compare(have, want);
    }
    case Kind::Text:
        // Text compares case-sensitively, and the filter value is not trimmed.
        return QString::compare(textOf(value), filterValue);
    }
    return std::nullopt;
}

} // namespace

FilterParseResult parseChangeFilter(const QString &text)
{
    // The column is everything before the first '=', and the operator runs to the first '.' after
    // it, so the value may hold more dots: price=gt.1.5 gives column price, operator gt and value
    // 1.5.
    const qsizetype eq = text.indexOf(u'=');
    // eq <= 0 refuses both a missing '=' (-1) and an empty column name (0).
    if (eq <= 0)
        return bad(u"filter must look like column=operator.value"_s);
    const QString column = text.left(eq);
    const QString rest = text.mid(eq + 1);
    const qsizetype dot = rest.indexOf(u'.');
    if (dot <= 0)
        return bad(u"filter must look like column=operator.value"_s);
    const QString opText = rest.left(dot);
    const QString value = rest.mid(dot + 1);

    std::optional<FilterOp> op;
    for (const auto &[name, o] : kOps) {
        if (opText == name)
            op = o;
    }
    if (!op)
        return bad(u"unsupported filter operator '%1' (eq, neq, lt, lte, gt, gte, in)"_s.arg(opText));

    ChangeFilter f{column, *op, {}};
    // The value must be wrapped in parentheses; () gives a single empty value.
    if (*op == FilterOp::In) {
        if (!value.startsWith(u'(') || !value.endsWith(u')') || value.size() < 2)
            return bad(u"in filter must look like column=in.(a,b)"_s);
        f.values = splitInList(value.mid(1, value.size() - 2));
        // The limit is checked after splitting, so 101 values are refused and 100 pass.
        if (f.values.size() > kMaxInValues)
            return bad(u"in filter takes at most %1 values"_s.arg(kMaxInValues));
    } else {
        f.values = {value};
    }
    return {f, {}};
}

bool changeFilterMatches(const ChangeFilter &filter, const QJsonValue &value, const QString &pgType)
{
    // A null or missing value fails every operator, neq included.
    if (value.isNull() || value.isUndefined())
        return false;
    const Kind kind = kindOf(pgType);
    // in matches when any listed value compares equal; values that cannot be compared are passed
    // over.
    if (filter.op == FilterOp::In) {
        for (const QString &v : filter.values) {
            if (compare(value, v, kind) == 0)
                return true;
        }
        return false;
    }
    // value(0) is the single value a non-in filter holds.
    const std::optional<int> c = compare(value, filter.values.value(0), kind);
    if (!c)
        return false;
    switch (filter.op) {
    case FilterOp::Eq: return *c == 0;
    case FilterOp::Neq: return *c != 0;
    case FilterOp::Lt: return *c < 0;
    case FilterOp::Lte: return *c <= 0;
    case FilterOp::Gt: return *c > 0;
    case FilterOp::Gte: return *c >= 0;
    case FilterOp::In: break;
    }
    return false;
}
