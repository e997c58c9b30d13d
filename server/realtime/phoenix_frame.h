#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Phoenix channel messages as realtime clients send them: JSON objects in protocol 1.0.0,
// arrays [join_ref, ref, topic, event, payload] in 2.0.0.
enum class PhoenixVsn { V1, V2 };

// "1.0.0" (also when the query has no vsn) or "2.0.0"; anything else is refused.
std::optional<PhoenixVsn> phoenixVsnFromString(const QString &vsn);

struct PhoenixFrame
{
    QJsonValue joinRef;     // null, or the string (or number) the client chose, echoed as given
    QJsonValue ref;
    QString topic;
    QString event;
    QJsonObject payload;
};

struct FrameParseResult
{
    std::optional<PhoenixFrame> frame;
    QString error;          // set when frame is empty
    // When the text was a frame of the right shape but a field was wrong, these let the
    // caller still answer the right ref; they are null otherwise.
    QJsonValue joinRef;
    QJsonValue ref;
    QString topic;
};

FrameParseResult parsePhoenixFrame(const QByteArray &text, PhoenixVsn vsn);

// 1.0.0 leaves join_ref out of server messages, as Phoenix's own serializer does.
QByteArray encodePhoenixFrame(const PhoenixFrame &frame, PhoenixVsn vsn);

// {"status": status, "response": response} answering the frame's refs.
PhoenixFrame phoenixReply(const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic,
                          const QString &status, const QJsonObject &response);
