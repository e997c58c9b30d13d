/*
 * Reads and writes Phoenix channel frames in both wire shapes. parsePhoenixFrame checks the JSON
 * syntax first, then the shape (a five-element array for 2.0.0, an object for 1.0.0), then each
 * field in a fixed order. When a field is wrong, it still returns whichever refs and topic were
 * valid, so the session can send an error reply to the right place. encodePhoenixFrame writes
 * either shape back, and phoenixReply builds the phx_reply frame that the session answers with.
 */
#include "realtime/phoenix_frame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace {

// A ref may be null, missing, a string or a number; an object, an array or a boolean is refused.
bool isRef(const QJsonValue &v)
{
    return v.isNull() || v.isUndefined() || v.isString() || v.isDouble();
}

QJsonValue normalRef(const QJsonValue &v)
{
    // A key missing from a 1.0.0 object reads as undefined; it is turned into null, so callers and
    // the encoder see only null or the client's own value.
    return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

FrameParseResult fail(QString error, const QJsonValue &joinRef = {}, const QJsonValue &ref = {},
                      const QString &topic = {})
{
    FrameParseResult r;
    r.error = std::move(error);
    // Only a ref of an allowed type is echoed back; a ref of the wrong type is reported as null.
    r.joinRef = isRef(joinRef) ? normalRef(joinRef) : QJsonValue(QJsonValue::Null);
    r.ref = isRef(ref) ? normalRef(ref) : QJsonValue(QJsonValue::Null);
    r.topic = topic;
    return r;
}

} // namespace

std::optional<PhoenixVsn> phoenixVsnFromString(const QString &vsn)
{
    if (vsn.isEmpty() || vsn == u"1.0.0")
        return PhoenixVsn::V1;
    if (vsn == u"2.0.0")
        return PhoenixVsn::V2;
    return std::nullopt;
}

FrameParseResult parsePhoenixFrame(const QByteArray &text, PhoenixVsn vsn)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError)
        return fail(u"invalid JSON: "_s + err.errorString());

    QJsonValue joinRef, ref, topic, event, payload;
    if (vsn == PhoenixVsn::V2) {
        if (!doc.isArray())
            return fail(u"expected an array [join_ref, ref, topic, event, payload]"_s);
        const QJsonArray a = doc.array();
        if (a.size() != 5)
            return fail(u"expected 5 elements, got %1"_s.arg(a.size()));
        joinRef = a[0];
        ref = a[1];
        topic = a[2];
        event = a[3];
        payload = a[4];
    } else {
        if (!doc.isObject())
            return fail(u"expected an object with topic, event, payload and ref"_s);
        const QJsonObject o = doc.object();
        joinRef = o.value("join_ref"_L1);
        ref = o.value("ref"_L1);
        topic = o.value("topic"_L1);
        event = o.value("event"_L1);
        payload = o.value("payload"_L1);
    }

    const QString topicText = topic.isString() ? topic.toString() : QString();
    if (!isRef(joinRef))
        return fail(u"join_ref must be a string or null"_s, {}, ref, topicText);
    if (!isRef(ref))
        return fail(u"ref must be a string or null"_s, joinRef, {}, topicText);
    // No topic is passed, so the result's topic stays empty and the session cannot address a
    // reply.
    if (!topic.isString() || topicText.isEmpty())
        return fail(u"topic must be a non-empty string"_s, joinRef, ref);
    if (!event.isString() || event.toString().isEmpty())
        return fail(u"event must be a non-empty string"_s, joinRef, ref, topicText);
    if (!payload.isObject())
        return fail(u"payload must be an object"_s, joinRef, ref, topicText);

    FrameParseResult r;
    r.frame = PhoenixFrame{normalRef(joinRef), normalRef(ref), topicText, event.toString(), payload.toObject()};
    r.joinRef = r.frame->joinRef;
    r.ref = r.frame->ref;
    r.topic = topicText;
    return r;
}

QByteArray encodePhoenixFrame(const PhoenixFrame &frame, PhoenixVsn vsn)
{
    if (vsn == PhoenixVsn::V2) {
        // The order matches the order parsePhoenixFrame reads: join_ref, ref, topic, event,
        // payload.
        const QJsonArray a{normalRef(frame.joinRef), normalRef(frame.ref), frame.topic, frame.event, frame.payload};
        return QJsonDocument(a).toJson(QJsonDocument::Compact);
    }
    QJsonObject o{{u"topic"_s, frame.topic}, {u"event"_s, frame.event}, {u"payload"_s, frame.payload},
                  {u"ref"_s, normalRef(frame.ref)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

PhoenixFrame phoenixReply(const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic,
                          const QString &status, const QJsonObject &response)
{
    return PhoenixFrame{joinRef, ref, topic, u"phx_reply"_s,
                        QJsonObject{{u"status"_s, status}, {u"response"_s, response}}};
}
