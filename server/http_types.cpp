/*
 * Builds and reads the request and response values and turns a response into its wire bytes.
 * serializeResponse measures the whole answer first, then writes it into one buffer, and it alone
 * sets Content-Length from the body size, dropping any length the headers carry.
 */
#include "http_types.h"

#include <charconv>
#include <cstring>

namespace lorenta {

// Exact byte compare, so callers pass a lower-case name; the first match wins, and a missing
// header comes back empty, the same as an empty value.
QByteArray HttpRequest::header(QByteArrayView lowerName) const
{
    for (const auto &h : headers)
        if (QByteArrayView(h.first) == lowerName)
            return h.second;
    return {};
}

// Replaces the first header with the same name in any case, else appends one; returns the response
// so calls chain.
HttpResponse &HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return *this;
        }
    }
    headers.append(qMakePair(name, value));
    return *this;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// Because setHeader matches names in any case, a later setHeader("content-type", ...) replaces
// this header instead of adding a second.
HttpResponse HttpResponse::json(int status, const QByteArray &body)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    // Literals: every answer has this header, and its text need not be copied.
    r.headers.append(qMakePair(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8")));
    return r;
}

HttpResponse HttpResponse::empty(int status)
{
    HttpResponse r;
    r.status = status;
    return r;
}

namespace {
// Status codes not listed still serialize, with the reason Unknown.
const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 422: return "Unprocessable Entity";
    case 426: return "Upgrade Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}
} // namespace

QByteArray serializeResponse(const HttpResponse &response, bool headRequest)
{
    // 204 and 304 never carry a body or its length.
    const bool hasBody = response.status != 204 && response.status != 304;
    const QByteArrayView reason(reasonPhrase(response.status));
    const QByteArrayView body = hasBody && !headRequest ? QByteArrayView(response.body) : QByteArrayView();
    char status[24], length[24];
    // to_chars writes no terminator; the view's length comes from the returned end pointer. 24
    // bytes hold any int.
    const QByteArrayView statusText(status, std::to_chars(status, status + sizeof status, response.status).ptr - status);
    // Taken from response.body, not from body, which is empty for HEAD.
    const QByteArrayView lengthText(length, std::to_chars(length, length + sizeof length, response.body.size()).ptr - length);
    auto isLength = [](const QByteArray &name) { return name.compare("content-length", Qt::CaseInsensitive) == 0; };

    // Sized once and written in place: every answer goes through here.
    qsizetype size = 9 + statusText.size() + 1 + reason.size() + 2 + 2 + body.size();
    // 9 is "HTTP/1.1 ", then the space, the status line's CRLF and the blank line's CRLF; 16 is
    // "Content-Length: ". A 200 with no headers and body {} gives 17 + 19 + 2 + 2 = 40 bytes.
    // Anything put writes must be counted here too.
    for (const auto &h : response.headers)
        if (!isLength(h.first))
            size += h.first.size() + 2 + h.second.size() + 2;
    if (hasBody)
        size += 16 + lengthText.size() + 2;
    QByteArray out(size, Qt::Uninitialized);
    char *at = out.data();
    // memcpy is skipped for empty views, whose data pointer may be null.
    auto put = [&at](QByteArrayView v) {
        if (!v.isEmpty())
            std::memcpy(at, v.data(), size_t(v.size()));
        at += v.size();
    };
    put("HTTP/1.1 ");
    put(statusText);
    put(" ");
    put(reason);
    put("\r\n");
    for (const auto &h : response.headers) {
        if (isLength(h.first))
            continue;
        put(h.first);
        put(": ");
        put(h.second);
        put("\r\n");
    }
    if (hasBody) {
        put("Content-Length: ");
        put(lengthText);
        put("\r\n");
    }
    put("\r\n");
    put(body);
    // Fails in debug builds when the size computed above and the bytes written disagree.
    Q_ASSERT(at == out.data() + out.size());
    return out;
}

} // namespace lorenta
