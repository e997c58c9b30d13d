/*
 * Serves one WebSocket as a Phoenix client. Each text frame is parsed, then sent by topic and
 * event to heartbeat, join, leave or token refresh. Each joined topic has a Channel keyed by
 * topic. Its serial ties the feed's answers to the join that asked, so answers for a channel that
 * was left or joined again are ignored. A join with postgres_changes is answered only when the hub
 * passes back subscribed, while a join without bindings is answered at once. Every text restarts
 * the idle timer, and the expiry timer of each channel closes that channel when its token lapses.
 */
#include "realtime/realtime_session.h"

#include "realtime/realtime_hub.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace {

constexpr QLatin1StringView kTopicPrefix = "realtime:"_L1;

QJsonObject reason(const QString &text)
{
    return QJsonObject{{u"reason"_s, text}};
}

} // namespace

RealtimeSession::RealtimeSession(quint64 id, std::unique_ptr<QWebSocket> socket, PhoenixVsn vsn, QString apiKey,
                                 RealtimeHub &hub, std::chrono::milliseconds idleTimeout)
    : _id(id), _socket(std::move(socket)), _vsn(vsn), _apiKey(std::move(apiKey)), _hub(hub),
      _idle(new QTimer(this))
{
    // Single-shot and restarted on every text, so it fires only after a whole interval without any
    // message.
    _idle->setSingleShot(true);
    _idle->setInterval(idleTimeout);
    connect(_idle, &QTimer::timeout, this, [this] {
        close(QWebSocketProtocol::CloseCodeGoingAway, u"no heartbeat received"_s);
    });
    _idle->start();
    connect(_socket.get(), &QWebSocket::textMessageReceived, this, &RealtimeSession::_onText);
    connect(_socket.get(), &QWebSocket::binaryMessageReceived, this, [this] {
        close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, u"binary frames are not supported"_s);
    });
    // The hub removes and deletes the session on closed, which comes only when the socket
    // disconnects, including after close here.
    connect(_socket.get(), &QWebSocket::disconnected, this, [this] { emit closed(_id); });
}

RealtimeSession::~RealtimeSession()
{
    // Cuts the socket's connections to this session before _socket is destroyed after this body,
    // so nothing it emits while going reaches a half-destroyed session.
    if (_socket)
        _socket->disconnect(this);
}

void RealtimeSession::close(int code, const QString &why)
{
    _socket->close(QWebSocketProtocol::CloseCode(code), why);
}

void RealtimeSession::_send(const PhoenixFrame &f)
{
    _socket->sendTextMessage(QString::fromUtf8(encodePhoenixFrame(f, _vsn)));
}

void RealtimeSession::_reply(const PhoenixFrame &to, const QString &status, const QJsonObject &response)
{
    _send(phoenixReply(to.joinRef, to.ref, to.topic, status, response));
}

void RealtimeSession::_onText(const QString &text)
{
    _idle->start();
    const FrameParseResult r = parsePhoenixFrame(text.toUtf8(), _vsn);
    if (r.frame) {
        _onFrame(*r.frame);
        return;
    }
    // Answer what can be answered; a text that is no frame at all ends the connection, as
    // Phoenix ends it.
    if (!r.topic.isEmpty() && !r.ref.isNull()) {
        _send(phoenixReply(r.joinRef, r.ref, r.topic, u"error"_s, reason(u"malformed message: "_s + r.error)));
        return;
    }
    close(QWebSocketProtocol::CloseCodeWrongDatatype, u"malformed message: "_s + r.error);
}

void RealtimeSession::_onFrame(const PhoenixFrame &f)
{
    if (f.topic == u"phoenix") {
        if (f.event == u"heartbeat")
            _reply(f, u"ok"_s, {});
        else
            _reply(f, u"error"_s, reason(u"unmatched topic"_s));
        return;
    }
    // A join is handled before the channel lookup because the topic usually has no channel yet.
    if (f.event == u"phx_join") {
        _join(f);
        return;
    }
    const auto it = _channels.find(f.topic);
    if (it == _channels.end()) {
        _reply(f, u"error"_s, reason(u"unmatched topic"_s));
        return;
    }
    if (f.event == u"phx_leave")
        _leave(f);
    else if (f.event == u"access_token")
        _accessToken(f, *it);
    else if (!f.ref.isNull())
        _reply(f, u"error"_s, reason(u"unsupported event %1"_s.arg(f.event)));
}

void RealtimeSession::_join(const PhoenixFrame &f)
{
    // The bare prefix "realtime:" is refused: a channel name must follow it.
    if (!f.topic.startsWith(kTopicPrefix) || f.topic.size() == kTopicPrefix.size()) {
        _reply(f, u"error"_s, reason(u"You must provide a topic name starting with realtime:"_s));
        return;
    }
    const RealtimeLimits &limits = _hub.limits();
    if (_channels.contains(f.topic)) {
        // The old channel is unsubscribed and gets phx_close with its own join ref; because it is
        // replaced, it does not count against the channel cap.
        _closeChannel(f.topic, {});   // a second join replaces the first, as Phoenix does
    } else if (_channels.size() >= limits.channelsPerSocket) {
        _reply(f, u"error"_s, reason(u"Too many channels: at most %1 on one connection"_s.arg(limits.channelsPerSocket)));
        return;
    }

    const QJsonValue config = f.payload.value("config"_L1);
    const QJsonValue changes = config.toObject().value("postgres_changes"_L1);
    // A missing config, or postgres_changes that is missing or null, means no bindings; any other
    // type is refused.
    if ((!config.isUndefined() && !config.isObject()) || (!changes.isUndefined() && !changes.isNull()
                                                          && !changes.isArray())) {
        _reply(f, u"error"_s, reason(u"config.postgres_changes must be a list"_s));
        return;
    }
    // With a cap of 100, a list of 101 entries is refused before any entry is parsed.
    if (changes.toArray().size() > limits.bindingsPerJoin) {
        _reply(f, u"error"_s, reason(u"Too many postgres_changes: at most %1 in one join"_s.arg(limits.bindingsPerJoin)));
        return;
    }
    Subscription sub;
    sub.session = _id;
    sub.topic = f.topic;
    QJsonArray echo;
    for (const QJsonValue &entry : changes.toArray()) {
        QString error;
        // An entry that is not an object gives nullopt with an empty error, hence the generic
        // message below.
        const std::optional<ChangeBinding> b = entry.isObject() ? parseChangeBinding(entry.toObject(), &error)
                                                                : std::nullopt;
        if (!b) {
            _reply(f, u"error"_s, reason(error.isEmpty() ? u"postgres_changes entries must be objects"_s : error));
            return;
        }
        sub.bindings << *b;
        QJsonObject e = entry.toObject();
        // The echo gives back each entry with the id its binding was given, so the client can
        // match the ids in deliveries.
        e.insert(u"id"_s, b->id);
        echo.append(e);
    }

    const QJsonValue given = f.payload.value("access_token"_L1);
    // An absent or empty access_token falls back to the socket's apikey.
    const QString token = given.isString() && !given.toString().isEmpty() ? given.toString() : _apiKey;
    const TokenCheck check = _hub.checkToken(token);
    if (!check.claims) {
        _reply(f, u"error"_s, reason(check.error));
        return;
    }
    // This may move the socket's count from its key to the user; it is refused when that user has
    // the maximum already.
    if (const std::optional<QString> refused = _hub.signIn(_id, *check.claims)) {
        _reply(f, u"error"_s, reason(*refused));
        return;
    }

    Channel ch;
    ch.joinRef = f.joinRef;
    ch.pendingRef = f.ref;
    ch.token = token;
    ch.claims = *check.claims;
    ch.echo = echo;
    // The feed sends this serial back with subscribed and dropped, so answers meant for an earlier
    // join on the same topic are ignored.
    ch.serial = _nextSerial++;
    _channels.insert(f.topic, ch);
    _armExpiry(f.topic);

    // With no bindings there is nothing to wait for from the feed, so the join is confirmed now.
    if (sub.bindings.isEmpty()) {
        _channels[f.topic].joined = true;
        _reply(f, u"ok"_s, QJsonObject{{u"postgres_changes"_s, QJsonArray{}}});
        return;
    }
    sub.role = ch.claims.value("role"_L1).toString();
    sub.claims = QJsonDocument(ch.claims).toJson(QJsonDocument::Compact);
    _hub.subscribe(sub, ch.serial);
}

void RealtimeSession::subscribed(const QString &topic, quint64 serial, const QString &error)
{
    const auto it = _channels.find(topic);
    // A missing channel or another serial means the channel was left or replaced; a late success
    // must still be undone in the feed.
    if (it == _channels.end() || it->serial != serial) {
        if (error.isEmpty())
            _hub.unsubscribe(_id, topic);   // left or replaced while the feed was checking
        return;
    }
    // The original join frame is gone by now, so the reply is rebuilt from the refs kept in the
    // channel.
    const PhoenixFrame join{it->joinRef, it->pendingRef, topic, u"phx_join"_s, {}};
    if (!error.isEmpty()) {
        // The channel holds the timer as a raw pointer, so it must be deleted before the entry
        // goes.
        delete it->expiry;
        _channels.erase(it);
        _reply(join, u"error"_s, reason(error));
        return;
    }
    it->joined = true;
    _reply(join, u"ok"_s, QJsonObject{{u"postgres_changes"_s, it->echo}});
    _send(PhoenixFrame{it->joinRef, QJsonValue::Null, topic, u"system"_s,
                       QJsonObject{{u"extension"_s, u"postgres_changes"_s}, {u"status"_s, u"ok"_s},
                                   {u"message"_s, u"Subscribed to PostgreSQL"_s},
                                   {u"channel"_s, topic.mid(kTopicPrefix.size())}}});
}

void RealtimeSession::dropped(const QString &topic, quint64 serial, const QString &why)
{
    const auto it = _channels.find(topic);
    if (it == _channels.end() || it->serial != serial)
        return;
    const QJsonValue joinRef = it->joinRef;
    delete it->expiry;
    _channels.erase(it);
    // phx_error carries the join ref as both refs and ends the channel here without phx_close.
    _send(PhoenixFrame{joinRef, joinRef, topic, u"phx_error"_s, reason(why)});
}

void RealtimeSession::deliver(const QString &topic, const QJsonArray &ids, const QJsonObject &data)
{
    const auto it = _channels.constFind(topic);
    // Changes that arrive before the join is confirmed are not sent.
    if (it == _channels.constEnd() || !it->joined)
        return;
    _send(PhoenixFrame{QJsonValue::Null, QJsonValue::Null, topic, u"postgres_changes"_s,
                       QJsonObject{{u"ids"_s, ids}, {u"data"_s, data}}});
}

void RealtimeSession::_leave(const PhoenixFrame &f)
{
    // _onFrame found this topic, so take removes a real channel.
    Channel ch = _channels.take(f.topic);
    delete ch.expiry;
    _hub.unsubscribe(_id, f.topic);
    _reply(f, u"ok"_s, {});
}

void RealtimeSession::_accessToken(const PhoenixFrame &f, Channel &ch)
{
    const QString token = f.payload.value("access_token"_L1).toString();
    // New-style API keys are no JWT and never replace the user's token.
    if (token.isEmpty() || token == ch.token || token.startsWith(u"sb_"))
        return;
    const TokenCheck check = _hub.checkToken(token);
    if (!check.claims) {
        // A refresh with a token that fails the check ends the channel, with the reason sent as a
        // system error.
        _closeChannel(f.topic, check.error);
        return;
    }
    ch.token = token;
    ch.claims = *check.claims;
    // Re-armed from the new token's exp, so the old expiry no longer ends the channel.
    _armExpiry(f.topic);
    _hub.updateClaims(_id, f.topic, ch.claims.value("role"_L1).toString(),
                      QJsonDocument(ch.claims).toJson(QJsonDocument::Compact));
}

// Ends a channel from the server's side: a system error first when there is one, then
// phx_close, after which the client may join again.
void RealtimeSession::_closeChannel(const QString &topic, const QString &systemError)
{
    // Callers pass only topics that have a channel: a repeated join, a failed refresh, or an
    // expiry that found its channel.
    Channel ch = _channels.take(topic);
    delete ch.expiry;
    _hub.unsubscribe(_id, topic);
    if (!systemError.isEmpty()) {
        _send(PhoenixFrame{ch.joinRef, QJsonValue::Null, topic, u"system"_s,
                           QJsonObject{{u"extension"_s, u"system"_s}, {u"status"_s, u"error"_s},
                                       {u"message"_s, systemError}, {u"channel"_s, topic.mid(kTopicPrefix.size())}}});
    }
    _send(PhoenixFrame{ch.joinRef, ch.joinRef, topic, u"phx_close"_s, {}});
}

// A channel stops receiving when its token expires, unless a fresh token arrived before.
void RealtimeSession::_armExpiry(const QString &topic)
{
    // Called only right after the channel was inserted or found, so operator[] does not create an
    // entry.
    Channel &ch = _channels[topic];
    if (!ch.expiry) {
        ch.expiry = new QTimer(this);
        ch.expiry->setSingleShot(true);
        connect(ch.expiry, &QTimer::timeout, this, [this, topic] {
            const auto it = _channels.constFind(topic);
            if (it == _channels.constEnd())
                return;
            const TokenCheck check = _hub.checkToken(it->token);
            if (check.claims)
                _armExpiry(topic);   // long-lived tokens: the timer re-arms in steps
            else
                _closeChannel(topic, check.error);
        });
    }
    const qint64 exp = ch.claims.value("exp"_L1).toInteger();
    // The 50 ms margin makes the check run after exp has passed: exp 100 s ahead gives 100050 ms;
    // an exp in the past gives a negative value that is clamped to 0, so the timer fires at once.
    const qint64 ms = (exp - QDateTime::currentSecsSinceEpoch()) * 1000 + 50;
    // The 24-hour cap keeps the value within int; longer tokens are checked again and re-armed on
    // each timeout.
    ch.expiry->start(int(std::clamp<qint64>(ms, 0, 24LL * 3600 * 1000)));
}
