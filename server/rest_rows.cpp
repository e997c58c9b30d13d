#include "rest_rows.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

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

// A buffer written through a pointer: a page is some 30,000 pieces, and QByteArray's append costs
// more per piece than the copy itself. room() before each piece makes sure it fits.
class JsonOut final
{
public:
    explicit JsonOut(qsizetype capacity) : _buf(std::max<qsizetype>(capacity, 16), Qt::Uninitialized)
    {
        _p = _buf.data();
        _end = _p + _buf.size();
    }
    void room(qsizetype bytes)
    {
        if (_end - _p < bytes)
            grow(bytes);
    }
    void put(char c) { *_p++ = c; }
    void put(QByteArrayView bytes)
    {
        std::memcpy(_p, bytes.data(), size_t(bytes.size()));
        _p += bytes.size();
    }
    QByteArray take() &&
    {
        _buf.truncate(_p - _buf.data());
        return std::move(_buf);
    }

private:
    void grow(qsizetype bytes)
    {
        const qsizetype at = _p - _buf.data();
        _buf.resize(std::max(2 * _buf.size(), at + bytes));
        _p = _buf.data() + at;
        _end = _buf.data() + _buf.size();
    }
    QByteArray _buf;
    char *_p = nullptr;
    char *_end = nullptr;
};

// The most a string of `bytes` can take: each byte escaped in six, and the quotes.
constexpr qsizetype stringRoom(qsizetype bytes)
{
    return 6 * bytes + 2;
}

// As PostgreSQL's escape_json: quotes, backslashes and control characters escaped, the rest as is.
// Needs room for stringRoom(text.size()).
void putString(JsonOut &out, QByteArrayView text)
{
    out.put('"');
    const char *run = text.data();
    const char *const end = run + text.size();
    for (const char *p = run; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.put(QByteArrayView(run, p - run));
        run = p + 1;
        switch (c) {
        case '\b': out.put("\\b"); break;
        case '\f': out.put("\\f"); break;
        case '\n': out.put("\\n"); break;
        case '\r': out.put("\\r"); break;
        case '\t': out.put("\\t"); break;
        case '"': out.put("\\\""); break;
        case '\\': out.put("\\\\"); break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.put(QByteArrayView(u, 6));
        }
        }
    }
    out.put(QByteArrayView(run, end - run));
    out.put('"');
}

// Needs room for stringRoom(text.size()).
void putValue(JsonOut &out, Kind kind, QByteArrayView text)
{
    switch (kind) {
    case Kind::String: putString(out, text); return;
    case Kind::Bool: out.put(text == "t" ? QByteArrayView("true") : QByteArrayView("false")); return;
    case Kind::Json: out.put(text); return;
    case Kind::Number:
        // The texts of a number that JSON has no number for are written as strings.
        if (text == "NaN" || text == "Infinity" || text == "-Infinity")
            putString(out, text);
        else
            out.put(text);
        return;
    }
}

} // namespace

bool writtenFromText(QStringView type)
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
    return false;
}

std::optional<QByteArray> rowsAsJson(const PgResult &r, bool firstOnly, bool isoDates)
{
    const int columns = r.columns();
    const int rows = firstOnly ? std::min(r.rows(), 1) : r.rows();
    // Per column: how its values are written, and its key, which is written as it is unless it
    // holds a character JSON escapes. Most reads have a few columns: no allocation for them.
    struct Column
    {
        Kind kind;
        QByteArrayView name;
        bool plainName;
    };
    QVarLengthArray<Column, 32> cols;
    qsizetype keyRoom = 0;
    for (int c = 0; c < columns; ++c) {
        const auto kind = kindOf(r.type(c), isoDates);
        if (!kind)
            return std::nullopt;
        const QByteArrayView name(r.name(c));
        const bool plain = std::none_of(name.begin(), name.end(), [](char ch) {
            return static_cast<unsigned char>(ch) < 0x20 || ch == '"' || ch == '\\';
        });
        cols.append(Column{*kind, name, plain});
        keyRoom += stringRoom(name.size()) + 2;
    }
    if (rows == 0)
        return firstOnly ? QByteArray() : QByteArray("[]");

    qsizetype valueBytes = 0;
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < columns; ++c)
            valueBytes += r.view(i, c).size() + 2;   // with the quotes of a string
    JsonOut out(valueBytes + qsizetype(rows) * (keyRoom + 6) + 2);
    if (!firstOnly)
        out.put('[');   // the capacity holds at least this
    for (int i = 0; i < rows; ++i) {
        out.room(6);
        if (i > 0)
            out.put(", \n ");   // json_agg's separator of objects
        if (columns == 0)
            out.put('{');
        for (int c = 0; c < columns; ++c) {
            const Column &col = cols[c];
            const bool null = r.isNull(i, c);
            const QByteArrayView value = null ? QByteArrayView() : r.view(i, c);
            out.room(stringRoom(col.name.size()) + stringRoom(value.size()) + 4);
            out.put(c == 0 ? '{' : ',');
            if (col.plainName) {
                out.put('"');
                out.put(col.name);
                out.put('"');
            } else {
                putString(out, col.name);
            }
            out.put(':');
            if (null)
                out.put("null");
            else
                putValue(out, col.kind, value);
        }
        out.put('}');
    }
    if (!firstOnly) {
        out.room(1);
        out.put(']');
    }
    return std::move(out).take();
}

} // namespace lorenta::rest
