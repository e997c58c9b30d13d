#include "backend/rest_json.h"

#include "backend/errors.h"

#include <QJsonDocument>
#include <QSet>

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::Literals::StringLiterals;

QJsonValue jsonValueOf(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return QJsonValue::Null;
    // QJsonDocument reads only objects and arrays; wrapping also takes scalars.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']');
    const QJsonArray a = doc.array();
    return a.isEmpty() ? QJsonValue(QJsonValue::Null) : a.first();
}

QJsonArray rowsOf(const QByteArray &body)
{
    const QJsonValue v = jsonValueOf(body);
    if (v.isArray())
        return v.toArray();
    if (v.isObject())
        return QJsonArray{v};
    return {};
}

QJsonArray pageRowsOf(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw BackendError(u"Jawaban server tidak terbaca utuh."_s);
    return doc.array();
}

namespace {

// Where a scan inside an array's element stands: how deep, and whether in a string.
struct Nesting
{
    int depth = 2;
    bool inString = false;
    qsizetype at = 0;   // the next byte to look at
};

// Byte by byte from n.at up to `stop`: true with n.at on the bracket that brings the depth back to
// 1, false with n.at where the scan goes on (past `stop` after an escape at its last byte).
bool closeBytewise(const char *text, qsizetype stop, Nesting &n)
{
    for (; n.at < stop; ++n.at) {
        const char c = text[n.at];
        if (n.inString) {
            if (c == '\\')
                ++n.at;
            else if (c == '"')
                n.inString = false;
        } else if (c == '"') {
            n.inString = true;
        } else if (c == '[' || c == '{') {
            ++n.depth;
        } else if ((c == ']' || c == '}') && --n.depth == 1) {
            return true;
        }
    }
    return false;
}

#if defined(__SSE2__)
// The bits of the 64 bytes at `text` that equal one of `chars`.
template <char... chars>
quint64 bytesEqual(const char *text)
{
    quint64 bits = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16 * k));
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(chars)))), ...);
        bits |= quint64(quint32(_mm_movemask_epi8(hit))) << (16 * k);
    }
    return bits;
}
#endif

// The index of the bracket that closes the array element whose opening bracket came just before
// `from`, or `size` when the text is cut off first. Most of a page lies inside its rows, so this
// looks at 64 bytes at a time: strings are masked by the parity of the quotes before each byte,
// and only the brackets outside them are counted; a block with a backslash goes byte by byte.
qsizetype elementClose(const char *text, qsizetype from, qsizetype size)
{
    Nesting n;
    n.at = from;
#if defined(__SSE2__)
    while (n.at + 64 <= size) {
        const char *block = text + n.at;
        if (bytesEqual<'\\'>(block) != 0) {
            if (closeBytewise(text, n.at + 64, n))
                return n.at;
            continue;
        }
        const quint64 quotes = bytesEqual<'"'>(block);
        quint64 inString = quotes;   // each bit: the parity of the quotes up to it
        for (int shift = 1; shift < 64; shift *= 2)
            inString ^= inString << shift;
        if (n.inString)
            inString = ~inString;
        quint64 brackets = bytesEqual<'[', '{', ']', '}'>(block) & ~inString;
        if (std::popcount(quotes) % 2 != 0)
            n.inString = !n.inString;
        for (; brackets != 0; brackets &= brackets - 1) {
            const int bit = std::countr_zero(brackets);
            const char c = block[bit];
            if (c == '[' || c == '{')
                ++n.depth;
            else if (--n.depth == 1)
                return n.at + bit;
        }
        n.at += 64;
    }
#endif
    return closeBytewise(text, size, n) ? n.at : size;
}

} // namespace

std::optional<ArrayOutline> outlineArray(QByteArrayView body)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const qsizetype n = body.size();
    qsizetype i = 0;
    while (i < n && blank(body[i]))
        ++i;
    if (i == n || body[i] != '[')
        return std::nullopt;
    ArrayOutline out;
    bool closed = false, inElement = false, inString = false;
    const auto begin = [&](qsizetype at) {
        if (!inElement) {
            inElement = true;
            if (++out.count == 1)
                out.firstBegin = at;
            out.lastBegin = at;
        }
    };
    for (++i; i < n; ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                out.lastEnd = i + 1;
            }
            continue;
        }
        if (blank(c))
            continue;
        if (c == '"') {
            begin(i);
            inString = true;
        } else if (c == '[' || c == '{') {
            begin(i);
            // An element's inside matters only for where it ends.
            i = elementClose(body.data(), i + 1, n);
            if (i == n)
                break;   // cut off
            out.lastEnd = i + 1;
        } else if (c == ']' || c == '}') {
            closed = true;
            break;
        } else if (c == ',') {
            if (!inElement)
                return std::nullopt;
            inElement = false;
            if (out.count == 1)
                out.firstEnd = out.lastEnd;
        } else {
            begin(i);
            out.lastEnd = i + 1;
        }
    }
    if (!closed || (out.count > 0 && !inElement))   // cut off, or a comma before the bracket
        return std::nullopt;
    if (out.count == 1)
        out.firstEnd = out.lastEnd;
    for (++i; i < n; ++i)
        if (!blank(body[i]))
            return std::nullopt;
    return out;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A walk over JSON text that checks it against the grammar and builds nothing. It accepts no more
// than QJsonDocument does (a row it passes reads back whole): UTF-8 is checked, a number too large
// for a double fails, nesting stops well before Qt's limit.
class JsonCheck
{
public:
    explicit JsonCheck(QByteArrayView text) : _p(text.data()), _end(text.data() + text.size()) {}

    const char *at() const { return _p; }
    bool done() const { return _p == _end; }
    bool take(char c)
    {
        if (_p == _end || *_p != c)
            return false;
        ++_p;
        return true;
    }
    // Skips blanks; true when there were any.
    bool blanks()
    {
        const char *from = _p;
        while (_p < _end && isBlank(*_p))
            ++_p;
        return _p != from;
    }
    bool value(int depth);
    bool sawBlanks = false;   // inside a value, outside its strings

private:
    static constexpr int kMaxDepth = 512;
    bool object(int depth);
    bool array(int depth);
    bool string();
    bool utf8();
    bool number();
    bool word(QByteArrayView w);
    void inner() { sawBlanks = blanks() || sawBlanks; }

    const char *_p;
    const char *const _end;
};

bool JsonCheck::value(int depth)
{
    if (_p == _end)
        return false;
    switch (*_p) {
    case '{': return object(depth + 1);
    case '[': return array(depth + 1);
    case '"': return string();
    case 't': return word("true");
    case 'f': return word("false");
    case 'n': return word("null");
    default: return number();
    }
}

bool JsonCheck::object(int depth)
{
    if (depth > kMaxDepth)
        return false;
    ++_p;
    inner();
    if (take('}'))
        return true;
    for (;;) {
        if (_p == _end || *_p != '"' || !string())
            return false;
        inner();
        if (!take(':'))
            return false;
        inner();
        if (!value(depth))
            return false;
        inner();
        if (take('}'))
            return true;
        if (!take(','))
            return false;
        inner();
    }
}

bool JsonCheck::array(int depth)
{
    if (depth > kMaxDepth)
        return false;
    ++_p;
    inner();
    if (take(']'))
        return true;
    for (;;) {
        if (!value(depth))
            return false;
        inner();
        if (take(']'))
            return true;
        if (!take(','))
            return false;
        inner();
    }
}

bool JsonCheck::string()
{
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    for (++_p; _p < _end;) {
        const auto c = uchar(*_p);
        if (c == '"') {
            ++_p;
            return true;
        }
        if (c == '\\') {
            if (_end - _p < 2)
                return false;
            const char e = _p[1];
            if (e == 'u') {
                if (_end - _p < 6 || !hex(_p[2]) || !hex(_p[3]) || !hex(_p[4]) || !hex(_p[5]))
                    return false;
                _p += 6;
            } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
                _p += 2;
            } else {
                return false;
            }
        } else if (c < 0x20) {
            return false;
        } else if (c < 0x80) {
            ++_p;
        } else if (!utf8()) {
            return false;
        }
    }
    return false;
}

// One multi-byte UTF-8 character: no overlong form, no surrogate, nothing past U+10FFFF.
bool JsonCheck::utf8()
{
    const auto c = uchar(*_p);
    int more = 0;
    char32_t cp = 0;
    if (c >= 0xc2 && c <= 0xdf) {
        more = 1;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        more = 2;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        more = 3;
        cp = c & 0x07;
    } else {
        return false;
    }
    if (_end - _p <= more)
        return false;
    for (int k = 1; k <= more; ++k) {
        const auto b = uchar(_p[k]);
        if ((b & 0xc0) != 0x80)
            return false;
        cp = (cp << 6) | (b & 0x3f);
    }
    if ((more == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) || (more == 3 && (cp < 0x10000 || cp > 0x10ffff)))
        return false;
    _p += more + 1;
    return true;
}

bool JsonCheck::number()
{
    const auto digit = [this] { return _p < _end && *_p >= '0' && *_p <= '9'; };
    const char *start = _p;
    take('-');
    if (!take('0')) {
        if (!digit())
            return false;
        while (digit())
            ++_p;
    }
    bool plain = true;
    if (take('.')) {
        if (!digit())
            return false;
        while (digit())
            ++_p;
    }
    if (take('e') || take('E')) {
        plain = false;
        if (!take('+'))
            take('-');
        if (!digit())
            return false;
        while (digit())
            ++_p;
    }
    if (plain && _p - start <= 15)
        return true;   // no double overflows or underflows in so few digits
    bool ok = false;
    (void)QByteArrayView(start, _p - start).toDouble(&ok);   // only whether it fits
    return ok;
}

bool JsonCheck::word(QByteArrayView w)
{
    if (_end - _p < w.size() || QByteArrayView(_p, w.size()) != w)
        return false;
    _p += w.size();
    return true;
}

// An element's text without the blanks outside its strings.
QByteArray withoutBlanks(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                inString = false;
        } else if (!isBlank(c)) {
            out += c;
            inString = c == '"';
        }
    }
    out.squeeze();
    return out;
}

} // namespace

QList<QByteArray> pageRowTextsOf(QByteArrayView body)
{
    const auto unreadable = [] { return BackendError(u"Jawaban server tidak terbaca utuh."_s); };
    JsonCheck check(body);
    check.blanks();
    if (!check.take('['))
        throw unreadable();
    QList<QByteArray> rows;
    check.blanks();
    if (!check.take(']')) {
        for (;;) {
            const char *begin = check.at();
            check.sawBlanks = false;
            if (check.done() || *begin != '{' || !check.value(1))
                throw unreadable();
            const QByteArrayView element(begin, check.at() - begin);
            rows.append(check.sawBlanks ? withoutBlanks(element) : element.toByteArray());
            check.blanks();
            if (check.take(']'))
                break;
            if (!check.take(','))
                throw unreadable();
            check.blanks();
        }
    }
    check.blanks();
    if (!check.done())
        throw unreadable();
    return rows;
}

std::optional<qint64> totalOfContentRange(const QByteArray &contentRange)
{
    const int slash = contentRange.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 total = contentRange.mid(slash + 1).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(total) : std::nullopt;
}

std::optional<QJsonObject> atMostOneRow(const QJsonArray &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    if (rows.size() > 1)
        throw PostgrestException(u"JSON object requested, multiple (or no) rows returned"_s, u"PGRST116"_s,
                                 u"Results contain %1 rows, application/vnd.pgrst.object+json requires 1 row"_s
                                     .arg(rows.size()),
                                 QString(), 406);
    return rows.first().toObject();
}

QString cleanColumns(const QString &columns)
{
    QString out;
    bool quoted = false;
    for (const QChar c : columns) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && c.isSpace())
            continue;
        out += c;
    }
    return out;
}

QStringList unionOfKeys(const QJsonArray &rows)
{
    QStringList keys;
    QSet<QString> seen;
    for (const QJsonValue &row : rows) {
        const QJsonObject o = row.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!seen.contains(it.key())) {
                seen.insert(it.key());
                keys << it.key();
            }
        }
    }
    return keys;
}

QString quotedColumns(const QStringList &columns)
{
    QStringList quoted;
    for (const QString &c : columns)
        quoted << u'"' + c + u'"';
    return quoted.join(u',');
}
