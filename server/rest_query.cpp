/*
 * Parses a PostgREST-style query string into plain values that a later SQL step consumes.
 * decodeQueryString splits and percent-decodes the raw bytes into ordered pairs. parseQuery then
 * walks those pairs. It hands select, order, limit/offset, columns/on_conflict and and/or keys to
 * their own parsers and treats any other key as a column filter, or as a function argument when
 * rpcArguments is set. The parsers share a few helpers: splitTopLevel for comma lists that respect
 * quotes and brackets, unquote for double-quoted names and values, and parseField for a column
 * with an optional JSON path. Failures come back as a QueryError in the variant.
 */
#include "rest_query.h"

#include <QByteArray>
#include <QStringBuilder>

#include <algorithm>

namespace lorenta::rest {

namespace {

QueryError parseError(const QString &what, const QString &text, const QString &details)
{
    // The message wraps its text in literal double quotes: parseError("select", "a(", …) gives
    // "failed to parse select (a()" with a quote character at each end.
    return QueryError{QStringLiteral("PGRST100"), u"\"failed to parse "_qs + what + u" ("_qs + text + u")\""_qs, details};
}

struct OpName { const char *name; FilterOp op; };
constexpr OpName kOps[] = {
    {"eq", FilterOp::Eq},       {"neq", FilterOp::Neq},     {"gt", FilterOp::Gt},
    {"gte", FilterOp::Gte},     {"lt", FilterOp::Lt},       {"lte", FilterOp::Lte},
    {"like", FilterOp::Like},   {"ilike", FilterOp::Ilike}, {"match", FilterOp::Match},
    {"imatch", FilterOp::Imatch}, {"is", FilterOp::Is},     {"in", FilterOp::In},
    {"isdistinct", FilterOp::IsDistinct}, {"cs", FilterOp::Cs}, {"cd", FilterOp::Cd}, {"ov", FilterOp::Ov},
};

// A linear scan with an exact, case-sensitive comparison: "eq" is found, "EQ" is not.
std::optional<FilterOp> opByName(QStringView name)
{
    for (const OpName &o : kOps)
        if (name == QLatin1String(o.name))
            return o.op;
    return std::nullopt;
}

bool isReserved(QStringView key)
{
    // These three are reserved only as whole keys.
    if (key == u"select" || key == u"columns" || key == u"on_conflict")
        return true;
    // These are reserved alone and as the last part of a dotted key (an embed's "items.order").
    const QStringView last = key.sliced(key.lastIndexOf(u'.') + 1);
    return last == u"order" || last == u"limit" || last == u"offset" || last == u"and" || last == u"or";
}

// Splits on top-level commas, honouring double quotes (with backslash escapes) and parentheses.
// The parts keep every character but those commas; they are views into `text`.
std::optional<QList<QStringView>> splitTopLevel(QStringView text)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    // One counter serves both () and {}, so "{a,b}" and "(a,b)" each stay a single part.
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A backslash inside quotes skips the next character, so \" does not end the quoted
            // run.
            if (c == u'\\' && i + 1 < text.size())
                ++i;
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'(' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u'}') {
            // A closer with no opener before it fails at once: ")a,b" returns nullopt.
            if (--depth < 0)
                return std::nullopt;
        } else if (c == u',' && depth == 0) {
            // For "a,(b,c),d" this yields "a", "(b,c)" and "d".
            parts << text.sliced(start, i - start);
            start = i + 1;
        }
    }
    if (quoted || depth != 0)
        return std::nullopt;
    // The text after the last comma is always added, so "a,,b" gives "a", "" and "b", and empty
    // text gives one empty part; each caller decides whether empty parts are allowed.
    parts << text.sliced(start);
    return parts;
}

std::optional<QString> unquote(QStringView text)
{
    // Unquoted text is returned as it stands, backslashes and inner quotes included.
    if (!text.startsWith(u'"'))
        return text.toString();
    // A lone `"` or a value that opens a quote without closing it fails.
    if (text.size() < 2 || !text.endsWith(u'"'))
        return std::nullopt;
    QString out;
    // The bounds skip both enclosing quotes. A backslash counts as an escape only when the
    // character it escapes is not the closing quote: `"a\"` yields `a\`.
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == u'\\' && i + 2 < text.size())
            ++i;
        else if (text[i] == u'"')
            return std::nullopt;
        out += text[i];
    }
    return out;
}

bool validIdentifier(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        // These are the grammar's own separators, so a name holding one could not round-trip
        // through select, order or columns.
        if (c == u'.' || c == u',' || c == u'(' || c == u')' || c == u'"' || c == u':')
            return false;
        // Printable ASCII is never a control character; only the rest needs the Unicode tables.
        if ((c.unicode() < 0x20 || c.unicode() >= 0x7f) && c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// The elements of "(a,"b,c",d)"; quoted elements may hold , ) and \-escaped characters.
std::optional<QStringList> parseInList(QStringView text)
{
    // The elements are read from the text between the outer parentheses.
    if (!text.startsWith(u'(') || !text.endsWith(u')'))
        return std::nullopt;
    const QStringView inner = text.sliced(1, text.size() - 2);
    QStringList items;
    if (inner.isEmpty())
        return items;   // in.() matches nothing
    qsizetype i = 0;
    while (true) {
        QString item;
        if (i < inner.size() && inner[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < inner.size()) {
                const QChar c = inner[i++];
                // Inside quotes, a backslash copies the following character literally.
                if (c == u'\\' && i < inner.size()) {
                    item += inner[i++];
                } else if (c == u'"') {
                    closed = true;
                    break;
                } else {
                    item += c;
                }
            }
            if (!closed)
                return std::nullopt;
            // After a closing quote only a comma or the end may follow: ("a"b) fails.
            if (i < inner.size() && inner[i] != u',')
                return std::nullopt;
        } else {
            while (i < inner.size() && inner[i] != u',') {
                // Unquoted elements cannot hold ')'; they must be quoted to contain one.
                if (inner[i] == u')')
                    return std::nullopt;
                item += inner[i++];
            }
        }
        items << item;
        if (i >= inner.size())
            break;
        // After a trailing comma the loop runs once more with nothing left, so "(a,)" yields "a"
        // and an empty element.
        ++i;   // the comma
    }
    return items;
}

std::optional<qint64> nonNegative(const QString &text)
{
    bool ok = false;
    // Text that is not an integer, or that overflows 64 bits, leaves ok false.
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < 0)
        return std::nullopt;
    return v;
}

// Whether a GET function call's value is a filter: it starts with an operator, as "gt.2" or
// "not.eq.1" do, where an argument ("5", "2026-03-01") does not.
bool namesOperator(QStringView value)
{
    const qsizetype dot = value.indexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView first = value.first(dot);
    // "1.5" names no operator, so it stays an argument; "not.x" counts as an operator by its "not"
    // alone.
    return first == u"not" || opByName(first).has_value();
}

// Text up to the next "->" outside double quotes.
qsizetype operandEnd(QStringView text)
{
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash inside quotes skips the next character, so an escaped quote does not end the
        // quoted run. For `"x->y"->z` the result is the index just after the closing quote.
        if (quoted && text[i] == u'\\')
            ++i;
        else if (text[i] == u'"')
            quoted = !quoted;
        else if (!quoted && text[i] == u'-' && i + 1 < text.size() && text[i + 1] == u'>')
            return i;
    }
    return text.size();
}

bool isIndex(QStringView key)
{
    // An optional leading minus, then at least one ASCII digit: "-1" and "0" pass, while "-" and
    // non-ASCII digits that QChar::isDigit accepts are refused.
    const QStringView digits = key.startsWith(u'-') ? key.sliced(1) : key;
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

} // namespace

std::optional<Field> parseField(QStringView text)
{
    Field f;
    // The column is the text before the first "->" that is not inside quotes.
    qsizetype end = operandEnd(text);
    const auto column = unquote(text.first(end));
    if (!column || !validIdentifier(*column))
        return std::nullopt;
    f.column = *column;
    QStringView rest = text.sliced(end);
    while (!rest.isEmpty()) {
        JsonStep step;
        // operandEnd stopped at "->", so rest starts with "->" or "->>"; the longer prefix is
        // tested first.
        step.asText = rest.startsWith(u"->>");
        rest = rest.sliced(step.asText ? 3 : 2);
        end = operandEnd(rest);
        const QStringView operand = rest.first(end);
        rest = rest.sliced(end);
        const auto key = unquote(operand);
        // An empty key fails: "col->" and `col->""` both return nullopt.
        if (!key || key->isEmpty())
            return std::nullopt;
        // A quoted key is never an index: col->0 is index 0, while col->"0" is the key "0". For
        // "data->a->>0" the steps are a (->) and index 0 (->>).
        step.index = !operand.startsWith(u'"') && isIndex(*key);
        step.key = *key;
        f.path.push_back(std::move(step));
    }
    return f;
}

QString outputName(const SelectField &field)
{
    if (!field.alias.isEmpty())
        return field.alias;
    // Index steps are skipped from the end: "data->items->0" is named "items". A path made only of
    // indexes falls back to the column.
    for (auto step = field.path.crbegin(); step != field.path.crend(); ++step)
        if (!step->index)
            return step->key;
    return field.column;
}

QueryParams decodeQueryString(QByteArrayView raw)
{
    // Most parts hold neither '+' nor an escape: their bytes are the text.
    auto decode = [](QByteArrayView part) {
        if (!part.contains('+') && !part.contains('%'))
            return QString::fromUtf8(part);
        QByteArray bytes = part.toByteArray();
        // '+' becomes a space before percent-decoding, so "%2B" survives as a literal '+'.
        bytes.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
    };
    QueryParams out;
    // The number of '&' plus one bounds the number of pairs.
    out.reserve(raw.count('&') + 1);
    while (!raw.isEmpty()) {
        const qsizetype amp = raw.indexOf('&');
        const QByteArrayView pair = amp < 0 ? raw : raw.first(amp);
        raw = amp < 0 ? QByteArrayView() : raw.sliced(amp + 1);
        // Empty pairs, from "a=1&&b=2" or a trailing '&', are skipped.
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c". A bare key gets a null
        // QString value.
        out.emplace_back(decode(eq < 0 ? pair : pair.first(eq)), eq < 0 ? QString() : decode(pair.sliced(eq + 1)));
    }
    return out;
}

std::variant<std::vector<SelectField>, QueryError> parseSelect(const QString &text)
{
    const auto parts = splitTopLevel(text);
    if (!parts)
        return parseError(u"select"_qs, text, u"unbalanced quotes or parentheses"_qs);
    std::vector<SelectField> fields;
    fields.reserve(parts->size());
    for (const QStringView item : *parts) {
        const QStringView part = item.trimmed();
        if (part.isEmpty())
            continue;   // "a,,b" and a trailing comma are tolerated, as the client strips nothing
        // Any '(' counts as an embed request and is refused outright.
        if (part.contains(QChar(u'(')))
            return QueryError{u"PGRST200"_qs, u"Embedding resources is not supported by this server"_qs,
                              u"select item: "_qs % part};
        SelectField f;
        if (part == u"*") {
            f.star = true;
            fields.push_back(f);
            continue;
        }
        QStringView rest = part;
        // For "a:b::text" the colon after "a" is single, so the search moves on and stops at the
        // "::" after "b".
        qsizetype castAt = rest.indexOf(QChar(u':'));   // the first "::", found by its first colon
        while (castAt >= 0 && (castAt + 1 == rest.size() || rest[castAt + 1] != u':'))
            castAt = rest.indexOf(QChar(u':'), castAt + 1);
        if (castAt >= 0) {
            // "price::numeric" gives the cast "numeric" and leaves "price" to parse.
            f.cast = rest.sliced(castAt + 2).toString();
            rest.truncate(castAt);
            for (QChar c : std::as_const(f.cast))
                if (!(c.isLetterOrNumber() || c == u'_' || c == u' '))
                    return parseError(u"select"_qs, text, u"unexpected cast "_qs + f.cast);
            // "a::" passes the character loop because the cast is empty, so it is refused here.
            if (f.cast.isEmpty())
                return parseError(u"select"_qs, text, u"empty cast"_qs);
        }
        // With the cast removed, any remaining colon separates an alias: "total:price::numeric"
        // has alias "total" and column "price".
        const qsizetype colon = rest.indexOf(QChar(u':'));
        if (colon >= 0) {
            const QStringView aliasText = rest.first(colon);
            rest = rest.sliced(colon + 1);
            const auto alias = unquote(aliasText);
            if (!alias || alias->isEmpty())
                return parseError(u"select"_qs, text, u"bad alias "_qs % aliasText);
            f.alias = *alias;
        }
        auto field = parseField(rest);
        if (!field)
            return parseError(u"select"_qs, text, u"unexpected \""_qs % rest % u"\" expecting a column name"_qs);
        f.column = std::move(field->column);
        f.path = std::move(field->path);
        fields.push_back(std::move(f));
    }
    return fields;
}

std::variant<Filter, QueryError> parseFilter(const QString &column, const QString &text)
{
    Filter f;
    f.column = column;
    QStringView rest = text;
    // Only one "not." is stripped, so "not.not.eq.1" fails because "not" is no operator.
    if (rest.startsWith(u"not.")) {
        f.negate = true;
        rest = rest.sliced(4);
    }
    const qsizetype dot = rest.indexOf(u'.');
    // "not.eq.5" gives negate, Eq and the value "5".
    const auto op = opByName(dot < 0 ? rest : rest.first(dot));
    if (!op)
        return parseError(u"filter"_qs, text, u"unexpected \""_qs + rest.first(qMin<qsizetype>(rest.size(), dot < 0 ? rest.size() : dot)).toString()
                                             + u"\" expecting \"not\" or operator (eq, gt, ...)"_qs);
    // A known operator with nothing after it, such as "eq", fails here.
    if (dot < 0)
        return parseError(u"filter"_qs, text, u"unexpected end of input expecting \".\""_qs);
    f.op = *op;
    const QStringView value = rest.sliced(dot + 1);
    if (f.op == FilterOp::Is) {
        // Is values are compared and stored lowercase: "is.NULL" becomes "null".
        const QString v = value.toString().toLower();
        if (v != u"null" && v != u"not_null" && v != u"true" && v != u"false" && v != u"unknown")
            return parseError(u"filter"_qs, text, u"unexpected \""_qs + value.toString()
                                                 + u"\" expecting null, not_null, true, false or unknown"_qs);
        f.value = v;
    } else if (f.op == FilterOp::In) {
        const auto list = parseInList(value);
        if (!list)
            return parseError(u"filter"_qs, text, u"expecting a list \"(a,b,...)\""_qs);
        f.list = *list;
    } else {
        // Everything after the operator's dot is kept verbatim, so "eq.1.5" has the value "1.5".
        f.value = value.toString();
    }
    // The column is parsed after the value, so a bad value is reported before a bad column name.
    auto field = parseField(column);
    if (!field)
        return parseError(u"filter"_qs, column, u"unexpected column name"_qs);
    f.column = std::move(field->column);
    f.path = std::move(field->path);
    return f;
}

namespace {

// Deeper trees are refused: each level is a frame on the stack of the thread that answers.
constexpr int kMaxLogicDepth = 32;

std::variant<Condition, QueryError> parseLogicAt(Condition::Kind kind, bool negate, const QString &text, int depth)
{
    // parseLogic starts at depth 1, so 32 levels are accepted. The echoed text is cut to 64
    // characters.
    if (depth > kMaxLogicDepth)
        return parseError(u"logic tree"_qs, text.left(64), u"more than "_qs + QString::number(kMaxLogicDepth)
                                                                 + u" nested and( ) or or( )"_qs);
    // The size check refuses "()": at least one character must sit between the parentheses.
    if (!text.startsWith(u'(') || !text.endsWith(u')') || text.size() < 3)
        return parseError(u"logic tree"_qs, text, u"expecting \"(\" ... \")\""_qs);
    const auto parts = splitTopLevel(QStringView(text).sliced(1, text.size() - 2));
    if (!parts)
        return parseError(u"logic tree"_qs, text, u"unbalanced quotes or parentheses"_qs);
    Condition node;
    node.kind = kind;
    node.negate = negate;
    for (const QStringView rawView : *parts) {
        const QString raw = rawView.toString();
        QString part = raw;
        bool childNegate = false;
        if (part.startsWith(u"not.")) {
            childNegate = true;
            part = part.mid(4);
        }
        if (part.startsWith(u"and(") || part.startsWith(u"or(")) {
            const bool isAnd = part.startsWith(u"and(");
            // The child is given its text from the '(' on: "and(a.eq.1)" passes "(a.eq.1)".
            auto child = parseLogicAt(isAnd ? Condition::Kind::And : Condition::Kind::Or, childNegate,
                                      part.mid(isAnd ? 3 : 2), depth + 1);
            if (auto *e = std::get_if<QueryError>(&child))
                return *e;
            node.children.push_back(std::get<Condition>(std::move(child)));
            continue;
        }
        // column.op.value (the column may not hold a dot)
        const qsizetype dot = part.indexOf(u'.');
        // The column is the text before the first dot. A missing column (".eq.1") or a missing dot
        // fails.
        if (dot <= 0)
            return parseError(u"logic tree"_qs, text, u"unexpected \""_qs + raw + u"\" expecting a filter"_qs);
        QString value = part.mid(dot + 1);
        // A child's "not." is put back before the operator, so parseFilter sets the leaf's own
        // negate flag.
        if (childNegate)
            value.prepend(u"not."_qs);
        auto filter = parseFilter(part.left(dot), value);
        if (auto *e = std::get_if<QueryError>(&filter))
            return QueryError{e->code, parseError(u"logic tree"_qs, text, {}).message, e->details};
        // Inside a logic tree a plain value may be double-quoted to hold , ( ).
        Filter f = std::get<Filter>(std::move(filter));
        // In or=(name.eq."a,b") the value "a,b" is unquoted here. In and Is values are left alone.
        if (f.op != FilterOp::In && f.op != FilterOp::Is && f.value.startsWith(u'"')) {
            const auto v = unquote(f.value);
            if (!v)
                return parseError(u"logic tree"_qs, text, u"unterminated quoted value"_qs);
            f.value = *v;
        }
        Condition leaf;
        leaf.leaf = std::move(f);
        node.children.push_back(std::move(leaf));
    }
    return node;
}

} // namespace

std::variant<Condition, QueryError> parseLogic(Condition::Kind kind, bool negate, const QString &text)
{
    return parseLogicAt(kind, negate, text, 1);
}

std::variant<std::vector<OrderTerm>, QueryError> parseOrder(const QString &text)
{
    std::vector<OrderTerm> terms;
    const auto parts = splitTopLevel(text);
    if (!parts)
        return parseError(u"order"_qs, text, u"unbalanced quotes"_qs);
    for (const QStringView partView : *parts) {
        const QString part = partView.toString();
        // "name.desc.nullslast" gives the column name, descending, nulls last. Splitting always
        // gives at least one token, so takeFirst has something to take.
        QStringList tokens = part.split(u'.');
        OrderTerm t;
        auto field = parseField(QStringView(tokens.takeFirst()).trimmed());
        if (!field)
            return parseError(u"order"_qs, text, u"unexpected \""_qs + part + u"\" expecting a column name"_qs);
        t.column = std::move(field->column);
        t.path = std::move(field->path);
        for (const QString &tok : std::as_const(tokens)) {
            // A direction is accepted only before any direction or nulls token: "a.asc.desc" and
            // "a.nullsfirst.asc" both fail.
            if ((tok == u"asc" || tok == u"desc") && !t.ascending && !t.nullsFirst)
                t.ascending = tok == u"asc";
            else if ((tok == u"nullsfirst" || tok == u"nullslast") && !t.nullsFirst)
                t.nullsFirst = tok == u"nullsfirst";
            else
                return parseError(u"order"_qs, text, u"unexpected \""_qs + tok
                                                     + u"\" expecting asc, desc, nullsfirst or nullslast"_qs);
        }
        terms.push_back(t);
    }
    return terms;
}

std::variant<QStringList, QueryError> parseColumnList(const QString &text)
{
    const auto parts = splitTopLevel(text);
    if (!parts)
        return parseError(u"columns"_qs, text, u"unbalanced quotes"_qs);
    QStringList names;
    for (const QStringView p : *parts) {
        // Unlike select, empty elements are not skipped: "a,,b" fails because an empty name is no
        // valid identifier.
        const auto name = unquote(p.trimmed());
        if (!name || !validIdentifier(*name))
            return parseError(u"columns"_qs, text, u"unexpected \""_qs % p % u"\" expecting a column name"_qs);
        names << *name;
    }
    return names;
}

std::variant<ParsedQuery, QueryError> parseQuery(const QueryParams &params, bool rpcArguments)
{
    ParsedQuery q;
    // Pairs are handled in order. A later select, limit, offset, columns or on_conflict replaces
    // an earlier one, while order, filters and logic trees accumulate.
    for (const auto &[key, value] : params) {
        // The database would see the text only up to that character: a filter would match a prefix.
        if (key.contains(QChar(0)) || value.contains(QChar(0)))
            return QueryError{u"PGRST100"_qs, u"\"failed to parse "_qs + QString(key).replace(QChar(0), u"\\u0000"_qs) + u"\""_qs,
                              u"U+0000 is not allowed in the query string"_qs};
        if (key == u"select") {
            auto s = parseSelect(value);
            if (auto *e = std::get_if<QueryError>(&s))
                return *e;
            q.select = std::get<std::vector<SelectField>>(std::move(s));
            // "select=" parses to no fields and is treated as "*".
            if (q.select.empty()) {
                SelectField star;
                star.star = true;
                q.select.push_back(std::move(star));
            }
        } else if (key == u"order") {
            auto o = parseOrder(value);
            if (auto *e = std::get_if<QueryError>(&o))
                return *e;
            auto terms = std::get<std::vector<OrderTerm>>(std::move(o));
            q.order.insert(q.order.end(), terms.begin(), terms.end());
        } else if (key == u"limit" || key == u"offset") {
            const auto n = nonNegative(value);
            if (!n)
                return parseError(key, value, u"expecting a non-negative integer"_qs);
            (key == u"limit" ? q.limit : q.offset) = *n;
        } else if (key == u"columns" || key == u"on_conflict") {
            auto c = parseColumnList(value);
            if (auto *e = std::get_if<QueryError>(&c))
                return *e;
            (key == u"columns" ? q.columns : q.onConflict) = std::get<QStringList>(std::move(c));
        } else if (key == u"or" || key == u"and" || key == u"not.or" || key == u"not.and") {
            auto c = parseLogic(key.endsWith(u"and") ? Condition::Kind::And : Condition::Kind::Or,
                                key.startsWith(u"not."), value);
            if (auto *e = std::get_if<QueryError>(&c))
                return *e;
            q.where.push_back(std::get<Condition>(std::move(c)));
        } else if (isReserved(key)) {
            // An embedded resource's order/limit/offset: there are no embeds to apply them to.
            return QueryError{u"PGRST100"_qs, u"\"failed to parse "_qs + key + u"\""_qs,
                              u"embedded resources are not supported"_qs};
        } else if (rpcArguments && !namesOperator(value)) {
            q.other.emplace_back(key, value);
        } else {
            auto f = parseFilter(key, value);
            if (auto *e = std::get_if<QueryError>(&f))
                return *e;
            Condition c;
            c.leaf = std::get<Filter>(std::move(f));
            q.where.push_back(std::move(c));
        }
    }
    return q;
}

QString toArrayLiteral(const QStringList &items)
{
    QString out;
    // The reserve allows two braces plus two quotes and a comma per element; escapes only make the
    // string grow past it.
    qsizetype size = 2;
    for (const QString &item : items)
        size += item.size() + 3;
    out.reserve(size);
    out += u'{';
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out += u',';
        out += u'"';
        for (QChar c : items[i]) {
            // ["a", "b\"c"] becomes {"a","b\"c"}; an empty list becomes {}.
            if (c == u'"' || c == u'\\')
                out += u'\\';
            out += c;
        }
        out += u'"';
    }
    out += u'}';
    return out;
}

} // namespace lorenta::rest
