// Any bytes a client sends go through the request reader; it may not crash, may not claim more
// bytes than it was given, and must read the same request when more bytes follow it.
#include "http_reader.h"

#include <cstdint>
#include <cstdlib>

using namespace lorenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    const HttpLimits limits{512, 4096, 256};
    const HttpReadResult r = readHttpRequest(raw, limits);
    if (const auto *p = std::get_if<HttpParsed>(&r)) {
        if (p->consumed <= 0 || p->consumed > raw.size())
            std::abort();
        // A pipelined follower must not change what the first request was.
        const HttpReadResult again = readHttpRequest(raw + "GET / HTTP/1.1\r\n\r\n", limits);
        const auto *q = std::get_if<HttpParsed>(&again);
        if (!q || q->consumed != p->consumed || q->request.body != p->request.body)
            std::abort();
    }
    return 0;
}
