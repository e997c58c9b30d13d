/*
 * Keeps one WebSocket to the realtime server and carries many channels over it, each frame being a
 * JSON object of topic, event, payload, ref and join_ref. RealtimeClient owns the socket, the
 * heartbeat and reconnect timers and the channel list; each RealtimeChannel holds its change
 * bindings, sends them in a phx_join and hands matching postgres_changes frames to their
 * callbacks. Incoming text goes from _onText to every channel whose topic matches, then to
 * _onMessage; outgoing frames go through _push, which drops them while the socket is not open, so
 * _onOpen joins every wanted channel again. When the socket is lost, joined channels turn Errored
 * and the client retries with the delays of reconnectDelay for as long as _wantOpen holds; failed
 * joins are retried by each channel on its own timer.
 */
#include "backend/realtime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>
#include <QUrlQuery>
#include <QWebSocket>
#include <QCoro/QCoroSignal>

#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#endif

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcRealtime, "lorenta.backend.realtime")

const QString kRealtimeConnectionLost = u"Koneksi realtime terputus"_s;

// All maps to the wildcard "*", the same text the join payload sends and the server's reply is
// compared against.
QString changeEventName(ChangeEvent e)
{
    switch (e) {
    case ChangeEvent::Insert: return u"INSERT"_s;
    case ChangeEvent::Update: return u"UPDATE"_s;
    case ChangeEvent::Delete: return u"DELETE"_s;
    case ChangeEvent::All: break;
    }
    return u"*"_s;
}

// Unknown names give nullopt, which parsePostgresChange turns into All.
std::optional<ChangeEvent> changeEventFromName(const QString &s)
{
    if (s == u"*") return ChangeEvent::All;
    if (s == u"INSERT") return ChangeEvent::Insert;
    if (s == u"UPDATE") return ChangeEvent::Update;
    if (s == u"DELETE") return ChangeEvent::Delete;
    return std::nullopt;
}

// Missing fields become empty strings or objects. An unknown type becomes All, which at dispatch
// only reaches bindings whose own event is All.
PostgresChange parsePostgresChange(const QJsonObject &data)
{
    PostgresChange c;
    c.type = changeEventFromName(data.value(u"type").toString()).value_or(ChangeEvent::All);
    c.schema = data.value(u"schema").toString();
    c.table = data.value(u"table").toString();
    c.commitTimestamp = data.value(u"commit_timestamp").toString();
    c.record = data.value(u"record").toObject();
    c.oldRecord = data.value(u"old_record").toObject();
    return c;
}

// Callers increment their count before calling, so the first retry waits 1 s, the second 2 s, the
// third 5 s and the fourth and every later one 10 s.
std::chrono::milliseconds reconnectDelay(int tries)
{
    switch (tries) {
    case 0:
    case 1: return 1000ms;
    case 2: return 2000ms;
    case 3: return 5000ms;
    default: return 10000ms;
    }
}

// ---- channel ----

RealtimeChannel::RealtimeChannel(RealtimeClient &client, QString topic)
    : QObject(&client), _client(client), _topic(std::move(topic))
{
    _joinTimer.setSingleShot(true);
    // Acts only while still Joining, because a reply or a leave may already have changed the
    // state.
    connect(&_joinTimer, &QTimer::timeout, this, [this] {
        if (_state != State::Joining)
            return;
        _state = State::Errored;
        _report(ChannelStatus::TimedOut, QString());
        _scheduleRejoin();
    });
    _rejoinTimer.setSingleShot(true);
    // Joins only if still wanted and the socket is open; otherwise _onOpen joins the channel when
    // the socket reopens.
    connect(&_rejoinTimer, &QTimer::timeout, this, [this] {
        if (_wanted && _client.isConnected())
            _join();
    });
}

RealtimeChannel &RealtimeChannel::onPostgresChanges(ChangeEvent e, const QString &schema, const QString &table,
                                                    const QString &filter, ChangeCallback cb)
{
    // A server id of -1 means unassigned until a join reply sets it; bindings added after a join
    // are sent only with the next join.
    _bindings.append({e, schema, table, filter, std::move(cb), -1});
    return *this;
}

RealtimeChannel &RealtimeChannel::subscribe(StatusCallback cb)
{
    // An empty callback keeps the previous one. A second subscribe changes nothing else, and the
    // retry count restarts at zero.
    if (cb)
        _statusCallback = std::move(cb);
    if (_wanted)
        return *this;
    _wanted = true;
    _rejoinTries = 0;
    if (_client.isConnected())
        _join();
    else
        _client.connectSocket();   // joins every wanted channel once open
    return *this;
}

QCoro::Task<> RealtimeChannel::unsubscribe()
{
    // Only a joined or joining channel on an open socket sends phx_leave. The wait ends on the
    // leave reply, on socket loss (_onSocketLost emits leaveAnswered) or after 2 s; the QPointer
    // stops the coroutine if the channel was deleted meanwhile.
    const bool wasJoined = _state == State::Joined || _state == State::Joining;
    _wanted = false;
    _joinTimer.stop();
    _rejoinTimer.stop();
    if (wasJoined && _client.isConnected()) {
        _state = State::Leaving;
        _leaveRef = _client._makeRef();
        _client._push(_topic, u"phx_leave"_s, {}, _leaveRef, _joinRef);
        QPointer self(this);
        co_await qCoro(this, &RealtimeChannel::leaveAnswered, 2s);
        if (!self)
            co_return;
    }
    // Closed is reported once: a phx_close, or an earlier unsubscribe, has already reported it.
    if (_state != State::Closed) {
        _state = State::Closed;
        _report(ChannelStatus::Closed, QString());
    }
}

// Bindings are listed in order, and the join reply is matched against them in that same order; an
// empty table or filter is left out of the object.
QJsonObject RealtimeChannel::_joinPayload() const
{
    QJsonArray changes;
    for (const Binding &b : _bindings) {
        QJsonObject o{{u"event"_s, changeEventName(b.event)}, {u"schema"_s, b.schema}};
        if (!b.table.isEmpty())
            o.insert(u"table"_s, b.table);
        if (!b.filter.isEmpty())
            o.insert(u"filter"_s, b.filter);
        changes.append(o);
    }
    const QJsonObject config{{u"broadcast"_s, QJsonObject{{u"ack"_s, false}, {u"self"_s, false}}},
                             {u"presence"_s, QJsonObject{{u"key"_s, QString()}, {u"enabled"_s, false}}},
                             {u"postgres_changes"_s, changes},
                             {u"private"_s, false}};
    return QJsonObject{{u"config"_s, config}, {u"access_token"_s, _client.accessToken()}};
}

void RealtimeChannel::_join()
{
    // With no open socket _push would drop the frame; _onOpen calls this again once connected.
    if (!_client.isConnected())
        return;
    _rejoinTimer.stop();
    _state = State::Joining;
    // A fresh ref serves as both ref and join_ref, so replies to an earlier join no longer equal
    // _joinRef and are ignored.
    _joinRef = _client._makeRef();
    _client._push(_topic, u"phx_join"_s, _joinPayload(), _joinRef, _joinRef);
    _joinTimer.start(_client.joinTimeout);
}

void RealtimeChannel::_onMessage(const QString &event, const QJsonObject &payload, const QString &ref)
{
    if (event == u"phx_reply") {
        // A reply to the pending leave is checked first and releases unsubscribe's wait.
        if (!_leaveRef.isEmpty() && ref == _leaveRef) {
            _leaveRef.clear();
            emit leaveAnswered();
            return;
        }
        if (_state != State::Joining || ref != _joinRef)
            return;   // a late answer to an abandoned join
        _joinTimer.stop();
        const QJsonObject response = payload.value(u"response").toObject();
        if (payload.value(u"status").toString() != u"ok") {
            _state = State::Errored;
            _report(ChannelStatus::ChannelError, response.value(u"reason").toString());
            _scheduleRejoin();
            return;
        }
        // The server echoes the bindings; any difference in count or in event, schema, table or
        // filter leaves the channel Errored with no rejoin scheduled, so only a socket reopen
        // (_onOpen) joins it again.
        if (response.contains(u"postgres_changes")) {
            const QJsonArray server = response.value(u"postgres_changes").toArray();
            bool matches = server.size() == _bindings.size();
            for (qsizetype i = 0; matches && i < server.size(); ++i) {
                const QJsonObject s = server.at(i).toObject();
                const Binding &b = _bindings.at(i);
                matches = s.value(u"event").toString() == changeEventName(b.event)
                          && s.value(u"schema").toString() == b.schema
                          && s.value(u"table").toString() == b.table && s.value(u"filter").toString() == b.filter;
            }
            if (!matches) {
                _state = State::Errored;
                _report(ChannelStatus::ChannelError,
                        u"mismatch between server and client bindings for postgres changes"_s);
                return;
            }
            for (qsizetype i = 0; i < server.size(); ++i)
                _bindings[i].serverId = server.at(i).toObject().value(u"id").toInteger(-1);
        }
        _state = State::Joined;
        _rejoinTries = 0;
        _report(ChannelStatus::Subscribed, QString());
    } else if (event == u"postgres_changes") {
        if (_state != State::Joined)
            return;
        // A binding is hit when its server id is among the frame's ids; -2 as the fallback keeps a
        // non-integer id from matching an unassigned -1. With no ids at all, schema and table
        // decide instead, an empty table matching any table, and the filter is not checked.
        const QJsonArray ids = payload.value(u"ids").toArray();
        const PostgresChange change = parsePostgresChange(payload.value(u"data").toObject());
        // Copies: a callback may add bindings or leave the channel.
        const QList<Binding> bindings = _bindings;
        QPointer self(this);
        for (const Binding &b : bindings) {
            bool hit = false;
            for (const QJsonValue &id : ids)
                hit = hit || id.toInteger(-2) == b.serverId;
            if (ids.isEmpty())
                hit = b.schema == change.schema && (b.table.isEmpty() || b.table == change.table);
            if (hit && (b.event == ChangeEvent::All || b.event == change.type) && b.callback) {
                // The callback may delete the channel; the guard stops the loop before _bindings
                // or this is touched again.
                b.callback(change);
                if (!self)
                    return;
            }
        }
    } else if (event == u"phx_error") {
        // An error from the server leaves the channel wanted, so a rejoin follows after the
        // backoff delay.
        _state = State::Errored;
        _report(ChannelStatus::ChannelError, payload.value(u"reason").toString(u"channel error"_s));
        _scheduleRejoin();
    } else if (event == u"phx_close") {
        // The server ended the channel (for instance a token it no longer accepts).
        _wanted = false;
        // The channel stops being wanted, so neither its timer nor a socket reopen joins it again.
        _joinTimer.stop();
        _rejoinTimer.stop();
        _state = State::Closed;
        _report(ChannelStatus::Closed, QString());
    } else if (event == u"system") {
        // Only error statuses are reported, and the channel state stays as it is.
        if (payload.value(u"status").toString() == u"error")
            _report(ChannelStatus::ChannelError, payload.value(u"message").toString());
    }
}

void RealtimeChannel::_onSocketLost()
{
    _joinTimer.stop();
    _rejoinTimer.stop();
    // A pending unsubscribe is released here, since its leave reply will never arrive.
    if (!_leaveRef.isEmpty()) {
        _leaveRef.clear();
        emit leaveAnswered();
    }
    // Errored or Closed channels are not reported again; no rejoin is scheduled here because
    // _onOpen joins every wanted channel.
    if (_state == State::Joined || _state == State::Joining) {
        _state = State::Errored;
        _report(ChannelStatus::ChannelError, kRealtimeConnectionLost);
    }
}

void RealtimeChannel::_scheduleRejoin()
{
    if (!_wanted)
        return;
    ++_rejoinTries;
    _rejoinTimer.start(reconnectDelay(_rejoinTries));
}

void RealtimeChannel::_report(ChannelStatus status, const QString &error)
{
    // The status callback may delete the channel, so the signal is emitted only if it is still
    // alive.
    QPointer self(this);
    if (_statusCallback)
        _statusCallback(status, error);
    if (self)
        emit statusChanged(status, error);
}

void RealtimeChannel::_sendAccessToken(const QString &token)
{
    // Only joined channels are sent the new token; a channel that joins later puts the current
    // token in its join payload.
    if (_state == State::Joined)
        _client._push(_topic, u"access_token"_s, QJsonObject{{u"access_token"_s, token}}, _client._makeRef(),
                      _joinRef);
}

// ---- client ----

namespace {
// The first QWebSocket made loads Qt's TLS backend (OpenSSL, its configuration, the certificates'
// folder) even for ws://, some 5 ms of the thread that makes it. Done on a pool thread, once.
QFuture<void> loadTls()
{
    // The promise is shared with the pool task so it outlives this function; the future finishes
    // once the default SSL configuration has loaded, or at once where Qt has no SSL.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise] {
#if QT_CONFIG(ssl)
        QSslConfiguration::defaultConfiguration();
#endif
        promise->finish();
    });
    return future;
}
} // namespace

RealtimeClient::RealtimeClient(QUrl endpoint, QString apiKey, QObject *parent)
    : QObject(parent), _endpoint(std::move(endpoint)), _apiKey(std::move(apiKey))
{
    // The heartbeat timer repeats, while the other two are single shots; the unused timer closes a
    // socket that prepare opened if no channel was made in time.
    connect(&_heartbeatTimer, &QTimer::timeout, this, &RealtimeClient::_sendHeartbeat);
    _reconnectTimer.setSingleShot(true);
    connect(&_reconnectTimer, &QTimer::timeout, this, &RealtimeClient::connectSocket);
    _unusedTimer.setSingleShot(true);
    connect(&_unusedTimer, &QTimer::timeout, this, [this] {
        if (_channels.isEmpty())
            disconnectSocket();
    });
}

RealtimeClient::~RealtimeClient()
{
    _wantOpen = false;
    // Signals are cut before the abort so that _onClosed does not run on a client being destroyed.
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
    }
}

// Any query already in the endpoint is replaced; an endpoint path of /x becomes
// /x/websocket?apikey=…&vsn=1.0.0.
QUrl RealtimeClient::socketUrl() const
{
    QUrl u = _endpoint;
    u.setPath(u.path() + u"/websocket"_s);
    QUrlQuery q;
    q.addQueryItem(u"apikey"_s, _apiKey);
    q.addQueryItem(u"vsn"_s, u"1.0.0"_s);
    u.setQuery(q);
    return u;
}

RealtimeChannel *RealtimeClient::channel(const QString &name)
{
    // Names are not checked for duplicates: two calls with one name make two channels on one
    // topic, and both receive its frames. The client is the parent of each channel.
    auto *c = new RealtimeChannel(*this, u"realtime:"_s + name);
    _channels.append(c);
    return c;
}

QCoro::Task<> RealtimeClient::removeChannel(RealtimeChannel *c)
{
    // A null pointer or a channel this client does not list is ignored.
    if (!c || !_channels.contains(c))
        co_return;
    QPointer self(this);
    QPointer channel(c);
    co_await c->unsubscribe();
    if (!self)
        co_return;
    // Removal waits for the leave, and the last channel removed closes the socket.
    _channels.removeAll(c);
    if (channel)
        channel->deleteLater();
    if (_channels.isEmpty())
        disconnectSocket();
}

QList<RealtimeChannel *> RealtimeClient::channels() const
{
    return _channels;
}

void RealtimeClient::setAuth(const QString &token)
{
    // The value sent to channels is accessToken(), not necessarily the raw token.
    if (token == _token)
        return;
    _token = token;
    const QString effective = accessToken();
    for (RealtimeChannel *c : std::as_const(_channels))
        c->_sendAccessToken(effective);
}

bool RealtimeClient::isConnected() const
{
    return _socket && _socket->state() == QAbstractSocket::ConnectedState;
}

void RealtimeClient::connectSocket()
{
    // _wantOpen is set even when a socket already exists, so a socket that is still opening and
    // then fails is reconnected.
    _wantOpen = true;
    _reconnectTimer.stop();
    if (_socket)
        return;   // open or opening
    _socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QWebSocket *socket = _socket;
    connect(socket, &QWebSocket::connected, this, &RealtimeClient::_onOpen);
    connect(socket, &QWebSocket::textMessageReceived, this, &RealtimeClient::_onText);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { _onClosed(socket); });
    // An error on a socket that is left unconnected ends it like a disconnect; when both signals
    // arrive, the identity check in _onClosed makes the second call do nothing.
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            _onClosed(socket);
    });
    socket->open(socketUrl());
}

void RealtimeClient::prepare(std::chrono::milliseconds unused)
{
    // The static future makes the TLS load happen once per process. disconnectSocket clears
    // _preparing, so the finished watcher then makes no socket.
    if (_socket || !_channels.isEmpty() || _preparing)
        return;   // open or opening already, or about to be
    _unusedTimer.start(unused);
    // The socket is made once the TLS backend is loaded aside: its handshake needs this thread's
    // turns, which come after the page's build anyway, and the build need not wait for the load.
    // A channel subscribed meanwhile opens it at once; leaving the socket first leaves it unmade.
    static const QFuture<void> tls = loadTls();
    _preparing = true;
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (std::exchange(_preparing, false) && !_socket)
            connectSocket();
    });
    watcher->setFuture(tls);
}

void RealtimeClient::disconnectSocket()
{
    // close() signals disconnected later; _onClosed then sees _wantOpen false and schedules no
    // reconnect.
    _preparing = false;
    _wantOpen = false;
    _reconnectTimer.stop();
    _heartbeatTimer.stop();
    if (_socket)
        _socket->close();
}

QString RealtimeClient::_makeRef()
{
    // One rising counter serves joins, leaves, token pushes and heartbeats, so no two refs of this
    // client are equal.
    return QString::number(++_ref);
}

void RealtimeClient::_push(const QString &topic, const QString &event, const QJsonObject &payload, const QString &ref,
                           const QString &joinRef)
{
    // Frames sent while disconnected are lost, not queued.
    if (!isConnected())
        return;   // joins are sent again once the socket is open
    const QJsonObject frame{{u"topic"_s, topic},
                            {u"event"_s, event},
                            {u"payload"_s, payload},
                            {u"ref"_s, ref.isEmpty() ? QJsonValue() : QJsonValue(ref)},
                            {u"join_ref"_s, joinRef.isEmpty() ? QJsonValue() : QJsonValue(joinRef)}};
    _socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void RealtimeClient::_onText(const QString &text)
{
    // Text that is not a JSON object gives an empty frame whose empty topic matches no channel,
    // since every channel topic starts with "realtime:".
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString topic = frame.value(u"topic").toString();
    const QString event = frame.value(u"event").toString();
    const QJsonValue refValue = frame.value(u"ref");
    // A numeric ref is turned into text so it compares equal to the strings made by _makeRef.
    const QString ref = refValue.isString() ? refValue.toString()
                        : refValue.isDouble() ? QString::number(refValue.toInteger())
                                              : QString();
    const QJsonObject payload = frame.value(u"payload").toObject();
    // The phoenix topic carries only heartbeat replies; a matching one clears the pending
    // heartbeat.
    if (topic == u"phoenix") {
        if (event == u"phx_reply" && ref == _pendingHeartbeat)
            _pendingHeartbeat.clear();
        return;
    }
    // Copies: a handler may remove channels.
    const QList<RealtimeChannel *> channels = _channels;
    for (RealtimeChannel *c : channels) {
        QPointer guard(c);
        // The guard and the list check skip channels that an earlier handler deleted or removed.
        if (guard && _channels.contains(c) && c->topic() == topic)
            c->_onMessage(event, payload, ref);
    }
}

void RealtimeClient::_onOpen()
{
    // The retry count restarts, and every wanted channel sends a new join.
    _reconnectTries = 0;
    _pendingHeartbeat.clear();
    _heartbeatTimer.start(heartbeatInterval);
    for (RealtimeChannel *c : std::as_const(_channels))
        if (c->_wanted)
            c->_join();
    emit connected();
}

void RealtimeClient::_onClosed(QWebSocket *socket)
{
    // Frames from a socket already replaced or ended are ignored.
    if (socket != _socket)
        return;
    _socket = nullptr;
    socket->disconnect(this);
    // deleteLater is used because this may run inside one of the socket's own signals.
    socket->deleteLater();
    _heartbeatTimer.stop();
    _pendingHeartbeat.clear();
    for (RealtimeChannel *c : std::as_const(_channels))
        c->_onSocketLost();
    emit disconnected();
    if (_wantOpen)
        _scheduleReconnect();
}

void RealtimeClient::_sendHeartbeat()
{
    if (!isConnected())
        return;
    // At most one heartbeat is pending: if the last one is still unanswered at the next tick, the
    // abort leads through _onClosed to a reconnect, so a dead link is found within two intervals.
    if (!_pendingHeartbeat.isEmpty()) {
        // The last heartbeat went unanswered: the connection is dead even if TCP has not noticed.
        qCInfo(lcRealtime) << "heartbeat unanswered; reconnecting";
        _socket->abort();
        return;
    }
    _pendingHeartbeat = _makeRef();
    _push(u"phoenix"_s, u"heartbeat"_s, {}, _pendingHeartbeat, QString());
}

void RealtimeClient::_scheduleReconnect()
{
    // _onOpen resets the count, so for example a third failure in a row waits 5 s.
    ++_reconnectTries;
    _reconnectTimer.start(reconnectDelay(_reconnectTries));
}
