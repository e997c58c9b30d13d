#include "http_reader.h"

#include <QUrl>
#include <algorithm>
#include <cstring>
#include <optional>

namespace lorenta {

namespace {

constexpr qsizetype kLongestMethodAndVersion = 64;

HttpReadError fail(int status, const char *message)
{
    return HttpReadError{status, message};
}

// Character classes as tables: the reader looks at every byte of every request head.
struct CharClass
{
    bool member[256] = {};
    constexpr explicit CharClass(const char *extra)
    {
        for (int c = 0; c < 256; ++c)
            member[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        for (const char *p = extra; *p; ++p)
            member[uchar(*p)] = true;
    }
    bool operator()(char c) const { return member[uchar(c)]; }
};

constexpr CharClass isTokenChar("!#$%&'*+-.^_`|~");
// What QUrl neither decodes in a path nor encodes in a query.
constexpr CharClass isPlainTargetChar("-._~!$&'()*+,;=:@/?");

// The next CRLF from `from`, or -1.
qsizetype indexOfCrlf(QByteArrayView s, qsizetype from)
{
    while (from < s.size()) {
        const void *cr = std::memchr(s.data() + from, '\r', size_t(s.size() - from));
        if (!cr)
            return -1;
        const qsizetype at = static_cast<const char *>(cr) - s.data();
        if (at + 1 < s.size() && s[at + 1] == '\n')
            return at;
        from = at + 1;
    }
    return -1;
}

bool isToken(QByteArrayView s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool hasControl(QByteArrayView s)
{
    // Without an early exit the loop is vectorised; header values are most of a request's head.
    bool found = false;
    for (const char c : s)
        found |= (uchar(c) < 0x20 && c != '\t') || c == 0x7f;
    return found;
}

// The blank line that ends the head (the CRLF before it), or -1.
qsizetype indexOfHeadEnd(QByteArrayView s, qsizetype from)
{
    for (qsizetype at = indexOfCrlf(s, from); at >= 0; at = indexOfCrlf(s, at + 2))
        if (s.sliced(at + 2).startsWith("\r\n"))
            return at;
    return -1;
}

// A target QUrl would hand back unchanged: a path without an authority, no escapes, and only
// characters that are neither decoded in the path nor encoded in the query. Most requests are
// such, and parsing them as URLs cost more than the rest of the request head.
bool isPlainTarget(QByteArrayView target)
{
    if (!target.startsWith('/') || target.startsWith("//"))
        return false;
    return std::all_of(target.begin(), target.end(), [](char c) { return isPlainTargetChar(c); });
}

QByteArrayView trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

// Comma-separated tokens of a header, lower case.
QList<QByteArray> listOf(const QByteArray &value)
{
    QList<QByteArray> out;
    for (const QByteArray &item : value.split(','))
        if (const QByteArray t = trimmed(item).toByteArray().toLower(); !t.isEmpty())
            out << t;
    return out;
}

// Whether a comma-separated header holds `token` (lower case), in any case: listOf without its copies.
bool listHas(QByteArrayView value, QByteArrayView token)
{
    for (;;) {
        const qsizetype comma = value.indexOf(',');
        if (trimmed(comma < 0 ? value : value.first(comma)).compare(token, Qt::CaseInsensitive) == 0)
            return true;
        if (comma < 0)
            return false;
        value = value.sliced(comma + 1);
    }
}

QByteArray *findHeader(HttpRequest &r, QByteArrayView lowerName)
{
    for (auto &h : r.headers)
        if (QByteArrayView(h.first) == lowerName)
            return &h.second;
    return nullptr;
}

struct Chunked
{
    QByteArray body;
    qsizetype end = 0;   // just past the request
};
using ChunkedRead = std::variant<Chunked, HttpNeedMore, HttpReadError>;

// The body of a chunked request whose chunks start at `from`.
ChunkedRead readChunked(QByteArrayView bytes, qsizetype from, const HttpLimits &limits)
{
    QByteArray body;
    qsizetype pos = from;
    for (;;) {
        const qsizetype eol = bytes.indexOf("\r\n", pos);
        if (eol < 0)
            return bytes.size() - pos > 64 ? ChunkedRead(fail(400, "bad chunk size")) : HttpNeedMore{};
        QByteArrayView size = bytes.sliced(pos, eol - pos);
        if (const qsizetype semi = size.indexOf(';'); semi >= 0)
            size = size.first(semi);   // chunk extensions are ignored
        if (size.isEmpty() || size.size() > 8)
            return fail(400, "bad chunk size");
        qsizetype n = 0;
        for (char c : size) {
            const int digit = QByteArrayView("0123456789abcdef").indexOf(char(c | 0x20));
            if (digit < 0)
                return fail(400, "bad chunk size");
            n = n * 16 + digit;
        }
        pos = eol + 2;
        if (n == 0) {
            // Trailers, ignored, up to the empty line.
            const qsizetype trailers = pos;
            for (;;) {
                const qsizetype end = bytes.indexOf("\r\n", pos);
                if (end < 0)
                    return bytes.size() - trailers > limits.maxHeaderBytes ? ChunkedRead(fail(431, "trailers too large"))
                                                                           : HttpNeedMore{};
                if (end == pos)
                    return Chunked{body, end + 2};
                pos = end + 2;
            }
        }
        if (body.size() + n > limits.maxBodyBytes)
            return fail(413, "request body too large");
        if (bytes.size() < pos + n + 2)
            return HttpNeedMore{};
        if (bytes.sliced(pos + n, 2) != "\r\n")
            return fail(400, "chunk does not end with CRLF");
        body += bytes.sliced(pos, n);
        pos += n + 2;
    }
}

} // namespace

HttpReadResult readHttpRequest(QByteArrayView bytes, const HttpLimits &limits)
{
    qsizetype start = 0;
    while (bytes.sliced(start).startsWith("\r\n"))   // empty lines before a request are allowed
        start += 2;
    const qsizetype headEnd = indexOfHeadEnd(bytes, start);
    const QByteArrayView head = bytes.sliced(start, (headEnd < 0 ? bytes.size() : headEnd) - start);
    for (qsizetype i = head.indexOf('\n'); i >= 0; i = head.indexOf('\n', i + 1))
        if (i == 0 || head[i - 1] != '\r')
            return fail(400, "bare LF in the request head");
    // A request line longer than any target allowed is refused before the rest of it arrives.
    const qsizetype lineEnd = indexOfCrlf(head, 0);
    if ((lineEnd < 0 ? head.size() : lineEnd) > limits.maxTargetBytes + kLongestMethodAndVersion)
        return fail(414, "request target too long");
    if (headEnd < 0 ? bytes.size() - start > limits.maxHeaderBytes : headEnd - start > limits.maxHeaderBytes)
        return fail(431, "request header fields too large");
    if (headEnd < 0)
        return HttpNeedMore{};

    // Request line: METHOD SP target SP HTTP/1.x, with exactly two spaces.
    const QByteArrayView requestLine = head.first(lineEnd < 0 ? head.size() : lineEnd);
    const qsizetype space1 = requestLine.indexOf(' ');
    const qsizetype space2 = space1 < 0 ? -1 : requestLine.indexOf(' ', space1 + 1);
    if (space2 < 0 || requestLine.indexOf(' ', space2 + 1) >= 0)
        return fail(400, "malformed request line");
    const QByteArrayView method = requestLine.first(space1);
    const QByteArrayView target = requestLine.sliced(space1 + 1, space2 - space1 - 1);
    const QByteArrayView version = requestLine.sliced(space2 + 1);
    if (!isToken(method) || target.isEmpty() || hasControl(target))
        return fail(400, "malformed request line");
    if (!version.startsWith("HTTP/1."))
        return fail(version.startsWith("HTTP/") ? 505 : 400, "only HTTP/1.0 and HTTP/1.1 are served");
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return fail(505, "only HTTP/1.0 and HTTP/1.1 are served");
    const bool http10 = version == "HTTP/1.0";

    HttpParsed parsed;
    HttpRequest &r = parsed.request;
    r.method = method.toByteArray();
    if (target.size() > limits.maxTargetBytes)
        return fail(414, "request target too long");
    if (!target.startsWith('/'))
        return fail(400, "the request target must be a path");
    if (isPlainTarget(target)) {
        const qsizetype question = target.indexOf('?');
        r.path = QString::fromLatin1(question < 0 ? target : target.first(question));
        if (question >= 0)
            r.rawQuery = target.sliced(question + 1).toByteArray();
    } else {
        const QUrl url = QUrl::fromEncoded(target.toByteArray(), QUrl::TolerantMode);
        if (!url.isValid())
            return fail(400, "malformed request target");
        r.path = url.path(QUrl::FullyDecoded);
        // Text with U+0000 would end at that character on its way to the database.
        if (r.path.contains(QChar(0)))
            return fail(400, "U+0000 in the request path");
        r.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    }

    std::optional<QByteArrayView> lengthHeader;
    r.headers.reserve(16);   // room for what clients send, so the list need not grow
    for (qsizetype pos = lineEnd + 2; lineEnd >= 0 && pos <= head.size();) {
        qsizetype eol = indexOfCrlf(head, pos);
        if (eol < 0)
            eol = head.size();
        const QByteArrayView line = head.sliced(pos, eol - pos);
        pos = eol + 2;
        const qsizetype colon = line.indexOf(':');
        // No space before the colon and no folded lines: both let two parsers disagree.
        if (colon <= 0 || !isToken(line.first(colon)))
            return fail(400, "malformed header line");
        const QByteArrayView value = trimmed(line.sliced(colon + 1));
        if (hasControl(value))
            return fail(400, "control character in a header");
        QByteArray key = line.first(colon).toByteArray();
        for (char &c : key)
            c = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        // One length only, even a repeated equal one: a peer that takes the other is told apart.
        const bool isLength = key == QByteArrayView("content-length");
        if (isLength && lengthHeader)
            return fail(400, "more than one Content-Length");
        if (isLength)
            lengthHeader = value;
        if (QByteArray *joined = findHeader(r, key)) {
            *joined += ", ";
            *joined += value;
        } else {
            r.headers.append(qMakePair(std::move(key), value.toByteArray()));
        }
    }

    const QByteArray connection = r.header("connection");
    parsed.keepAlive = http10 ? listHas(connection, "keep-alive") : !listHas(connection, "close");

    const bool chunked = findHeader(r, "transfer-encoding") != nullptr;
    if (chunked && lengthHeader)
        return fail(400, "both Content-Length and Transfer-Encoding");
    if (chunked && (http10 || listOf(r.header("transfer-encoding")) != QList<QByteArray>{"chunked"}))
        return fail(http10 ? 400 : 501, "only chunked transfer coding is understood");

    qsizetype length = 0;
    if (lengthHeader) {
        const QByteArrayView v = *lengthHeader;
        if (v.isEmpty() || v.size() > 18 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return fail(400, "bad Content-Length");
        if (v.toLongLong() > limits.maxBodyBytes)
            return fail(413, "request body too large");
        length = qsizetype(v.toLongLong());
    }

    bool expectContinue = false;
    if (const QByteArray *expect = findHeader(r, "expect")) {
        if (QByteArrayView(*expect).compare("100-continue", Qt::CaseInsensitive) != 0)
            return fail(417, "only 100-continue is expected");
        expectContinue = !http10;
    }
    // A method whose request carries content names its length, 0 when there is none (as the
    // clients we serve do); without one the body's end is a guess, so the client is asked for it.
    if (!lengthHeader && !chunked && (method == "POST" || method == "PUT" || method == "PATCH"))
        return fail(411, "Content-Length required");

    const qsizetype bodyStart = headEnd + 4;
    if (chunked) {
        auto body = readChunked(bytes, bodyStart, limits);
        if (auto *e = std::get_if<HttpReadError>(&body))
            return *e;
        if (std::holds_alternative<HttpNeedMore>(body))
            return HttpNeedMore{expectContinue && bytes.size() == bodyStart, true};
        r.body = std::move(std::get<Chunked>(body).body);
        parsed.consumed = std::get<Chunked>(body).end;
        return parsed;
    }
    if (bytes.size() - bodyStart < length)
        return HttpNeedMore{expectContinue && bytes.size() == bodyStart, true, bodyStart + length};
    r.body = bytes.sliced(bodyStart, length).toByteArray();
    parsed.consumed = bodyStart + length;
    return parsed;
}

} // namespace lorenta
