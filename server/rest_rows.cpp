#include "rest_rows.h"

#include <array>
#include <vector>

namespace lorenta::rest {

namespace {

// How a value's text becomes JSON.
enum class Kind { String, Number, Bool, Json };

// Built-in type OIDs (fixed in pg_type).
constexpr unsigned kBool = 16, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kJson = 114,
                   kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kNumeric = 1700,
                   kUuid = 2950;

std::optional<Kind> kindOf(unsigned oid, bool isoDates)
{
    switch (oid) {
    case kText:
    case kVarchar:
    case kBpchar:
    case kName:
    case kUuid: return Kind::String;
    case kDate: return isoDates ? std::optional(Kind::String) : std::nullopt;
    case kInt2:
    case kInt4:
    case kInt8:
    case kNumeric:
    case kFloat4:
    case kFloat8: return Kind::Number;
    case kBool: return Kind::Bool;
    case kJson: return Kind::Json;
    default: return std::nullopt;
    }
}

// As PostgreSQL's escape_json: quotes, backslashes and control characters escaped, the rest as is.
void appendString(QByteArray &out, QByteArrayView text)
{
    out += '"';
    const char *run = text.data();
    const char *const end = run + text.size();
    for (const char *p = run; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const std::array<char, 6> u{'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(u.data(), qsizetype(u.size()));
        }
        }
    }
    out.append(run, end - run);
    out += '"';
}

void appendValue(QByteArray &out, Kind kind, QByteArrayView text)
{
    switch (kind) {
    case Kind::String: appendString(out, text); return;
    case Kind::Bool: out += text == "t" ? QByteArrayView("true") : QByteArrayView("false"); return;
    case Kind::Json: out += text; return;
    case Kind::Number:
        // The texts of a number that JSON has no number for are written as strings.
        if (text == "NaN" || text == "Infinity" || text == "-Infinity")
            appendString(out, text);
        else
            out += text;
        return;
    }
}

} // namespace

bool writtenFromText(QStringView type, bool isoDates)
{
    for (const QStringView plain : {u"text", u"uuid", u"name", u"smallint", u"integer", u"bigint", u"numeric",
                                    u"real", u"double precision", u"boolean", u"character varying", u"character"})
        if (type == plain)
            return true;
    // Lengths and precisions, never an array ("character varying(20)[]").
    if (type.endsWith(u')'))
        for (const QStringView sized : {u"character varying(", u"character(", u"numeric("})
            if (type.startsWith(sized))
                return true;
    return isoDates && type == u"date";
}

std::optional<QByteArray> rowsAsJson(const PgResult &r, bool firstOnly, bool isoDates)
{
    const int columns = r.columns();
    const int rows = firstOnly ? std::min(r.rows(), 1) : r.rows();
    std::vector<Kind> kinds;
    std::vector<QByteArray> keys;   // '{' or ',', the key, ':'
    kinds.reserve(size_t(columns));
    keys.reserve(size_t(columns));
    qsizetype keyBytes = 0;
    for (int c = 0; c < columns; ++c) {
        const auto kind = kindOf(r.type(c), isoDates);
        if (!kind)
            return std::nullopt;
        kinds.push_back(*kind);
        QByteArray key(1, c == 0 ? '{' : ',');
        appendString(key, r.name(c));
        key += ':';
        keyBytes += key.size();
        keys.push_back(std::move(key));
    }
    if (rows == 0)
        return firstOnly ? QByteArray() : QByteArray("[]");

    qsizetype valueBytes = 0;
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < columns; ++c)
            valueBytes += r.view(i, c).size() + 2;   // with the quotes of a string
    QByteArray out;
    out.reserve(valueBytes + qsizetype(rows) * (keyBytes + 6) + 2);
    if (!firstOnly)
        out += '[';
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            out += ", \n ";   // json_agg's separator of objects
        if (columns == 0)
            out += '{';
        for (int c = 0; c < columns; ++c) {
            out += keys[size_t(c)];
            if (r.isNull(i, c))
                out += "null";
            else
                appendValue(out, kinds[size_t(c)], r.view(i, c));
        }
        out += '}';
    }
    if (!firstOnly)
        out += ']';
    return out;
}

} // namespace lorenta::rest
