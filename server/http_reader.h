#pragma once
// Reads one HTTP/1.1 request from the bytes a connection has received so far. Pure: no socket,
// so a connection calls it again as bytes arrive, and the fuzzer and the tests call it directly.
#include "http_types.h"

#include <QByteArrayView>
#include <variant>

namespace lorenta {

struct HttpLimits
{
    qsizetype maxHeaderBytes = 64 * 1024;           // request line and headers
    qsizetype maxBodyBytes = 32 * 1024 * 1024;
    qsizetype maxTargetBytes = 16 * 1024;           // path and query; longer is 414
};

struct HttpParsed
{
    HttpRequest request;
    qsizetype consumed = 0;     // bytes of this request; what follows is the next one
    bool keepAlive = true;
};

struct HttpNeedMore
{
    bool sendContinue = false;  // the headers are in and ask for "100 Continue" before the body
    bool headComplete = false;  // only (more of) the body is missing
    qsizetype requestBytes = -1; // the whole request's size once its head names it; -1 for chunked
};

// Answered with `status`, then the connection closes: the rest of its bytes cannot be trusted.
struct HttpReadError
{
    int status = 400;
    QByteArray message;
};

using HttpReadResult = std::variant<HttpParsed, HttpNeedMore, HttpReadError>;

HttpReadResult readHttpRequest(QByteArrayView bytes, const HttpLimits &limits = {});

} // namespace lorenta
