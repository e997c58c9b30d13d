// Any bytes a WebSocket peer sends go through the frame parser, and a filter text through the
// filter parser; neither may crash, and whatever the frame parser accepts must survive a
// round trip through the encoder.
#include "realtime/change_filter.h"
#include "realtime/phoenix_frame.h"

#include <QJsonValue>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    for (PhoenixVsn vsn : {PhoenixVsn::V1, PhoenixVsn::V2}) {
        const FrameParseResult r = parsePhoenixFrame(text, vsn);
        if (!r.frame)
            continue;
        const FrameParseResult again = parsePhoenixFrame(encodePhoenixFrame(*r.frame, vsn), vsn);
        if (!again.frame || again.frame->topic != r.frame->topic || again.frame->event != r.frame->event
            || again.frame->payload != r.frame->payload)
            std::abort();
    }

    const FilterParseResult f = parseChangeFilter(QString::fromUtf8(text));
    if (f.filter) {
        for (const char *type : {"int4", "numeric", "bool", "uuid", "timestamp", "text"}) {
            changeFilterMatches(*f.filter, QJsonValue(QString::fromUtf8(text)), QString::fromLatin1(type));
            changeFilterMatches(*f.filter, QJsonValue(double(size)), QString::fromLatin1(type));
        }
    }
    return 0;
}
