#include "realtime/realtime_hub.h"

#include "realtime/change_feed.h"
#include "realtime/phoenix_frame.h"
#include "realtime/realtime_session.h"

#include <QDateTime>
#include <QUrlQuery>
#include <QWebSocket>

#include <future>

using namespace Qt::StringLiterals;

namespace {

// Phoenix refuses larger messages too; a client never needs more for a join.
constexpr quint64 kMaxMessageBytes = 1024 * 1024;

QUrlQuery queryOf(const QUrl &url)
{
    return QUrlQuery(url.query(QUrl::FullyEncoded));
}

} // namespace

RealtimeHub::RealtimeHub(QByteArray conninfo, TokenVerifier verifier, QByteArray adminConninfo, QObject *parent)
    : QObject(parent), _verifier(std::move(verifier)),
      _feed(new ChangeFeed(std::move(conninfo), std::move(adminConninfo)))
{
    _thread.setObjectName(u"realtime-feed"_s);
    _feed->moveToThread(&_thread);
    connect(&_thread, &QThread::finished, _feed, &QObject::deleteLater);
    connect(_feed, &ChangeFeed::change, this,
            [this](quint64 session, const QString &topic, const QJsonArray &ids, const QJsonObject &data) {
                if (RealtimeSession *s = _sessions.value(session))
                    s->deliver(topic, ids, data);
            });
    connect(_feed, &ChangeFeed::subscribed, this,
            [this](quint64 session, const QString &topic, quint64 serial, const QString &error) {
                if (RealtimeSession *s = _sessions.value(session))
                    s->subscribed(topic, serial, error);
                else if (error.isEmpty())
                    unsubscribe(session, topic);
            });
    connect(_feed, &ChangeFeed::dropped, this, [this](quint64 session, const QString &topic, quint64 serial) {
        if (RealtimeSession *s = _sessions.value(session))
            s->dropped(topic, serial, u"Realtime lost its database connection; changes may have been missed"_s);
    });
    _thread.start();
}

RealtimeHub::~RealtimeHub()
{
    for (const QPointer<RealtimeSession> &s : std::as_const(_sessions))
        delete s.data();
    _thread.quit();
    _thread.wait();
}

bool RealtimeHub::start(QString *error)
{
    if (_startCalled)
        return true;
    _startCalled = true;
    auto done = std::make_shared<std::promise<std::pair<bool, QString>>>();
    std::future<std::pair<bool, QString>> result = done->get_future();
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(_feed, &ChangeFeed::started, _feed, [done, once](bool ok, const QString &err) {
        QObject::disconnect(*once);
        done->set_value({ok, err});
    }, Qt::DirectConnection);
    QMetaObject::invokeMethod(_feed, &ChangeFeed::start, Qt::QueuedConnection);
    const auto [ok, err] = result.get();
    if (!ok && error)
        *error = err;
    return ok;
}

std::optional<UpgradeRefusal> RealtimeHub::refusal(const QUrl &url, const QString &peer) const
{
    const QUrlQuery q = queryOf(url);
    if (!phoenixVsnFromString(q.queryItemValue(u"vsn"_s)))
        return UpgradeRefusal{400, u"Unsupported serializer version %1"_s.arg(q.queryItemValue(u"vsn"_s))};
    const TokenCheck check = checkToken(q.queryItemValue(u"apikey"_s, QUrl::FullyDecoded));
    if (!check.claims)
        return UpgradeRefusal{401, check.error};
    if (_socketsByPeer.value(peer) >= _limits.socketsPerClient)
        return UpgradeRefusal{429, u"Too many connections: at most %1 from one address"_s.arg(_limits.socketsPerClient)};
    return std::nullopt;
}

void RealtimeHub::accept(std::unique_ptr<QWebSocket> socket)
{
    if (!socket)
        return;
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    const QUrl url = socket->requestUrl();
    const QString peer = socket->peerAddress().toString();
    if (const std::optional<UpgradeRefusal> refused = refusal(url, peer)) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, refused->error);
        // Let the close frame go out before the socket goes.
        QWebSocket *raw = socket.release();
        connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
        return;
    }
    const QUrlQuery q = queryOf(url);
    const PhoenixVsn vsn = *phoenixVsnFromString(q.queryItemValue(u"vsn"_s));
    const quint64 id = _nextSession++;
    auto *session = new RealtimeSession(id, std::move(socket), vsn, q.queryItemValue(u"apikey"_s, QUrl::FullyDecoded),
                                        *this, _idleTimeout);
    session->setParent(this);
    connect(session, &RealtimeSession::closed, this, &RealtimeHub::_sessionClosed);
    _sessions.insert(id, session);
    _peerOf.insert(id, peer);
    ++_socketsByPeer[peer];
}

void RealtimeHub::_sessionClosed(quint64 id)
{
    if (RealtimeSession *s = _sessions.take(id))
        s->deleteLater();
    if (const auto peer = _peerOf.constFind(id); peer != _peerOf.constEnd()) {
        if (--_socketsByPeer[*peer] <= 0)
            _socketsByPeer.remove(*peer);
        _peerOf.erase(peer);
    }
    QMetaObject::invokeMethod(_feed, [feed = _feed, id] { feed->dropSession(id); }, Qt::QueuedConnection);
}

TokenCheck RealtimeHub::checkToken(const QString &token) const
{
    if (token.isEmpty())
        return {std::nullopt, u"No API key or access token given"_s};
    QString error;
    std::optional<QJsonObject> claims = _verifier ? _verifier(token, &error) : std::nullopt;
    if (!claims)
        return {std::nullopt, error.isEmpty() ? u"Invalid JWT"_s : error};
    if (!claims->value("role"_L1).isString() || !claims->value("exp"_L1).isDouble())
        return {std::nullopt, u"Fields `role` and `exp` are required in JWT"_s};
    const qint64 exp = claims->value("exp"_L1).toInteger();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (exp <= now)
        return {std::nullopt, u"Token has expired %1 seconds ago"_s.arg(now - exp)};
    return {claims, {}};
}

void RealtimeHub::subscribe(const Subscription &subscription, quint64 serial)
{
    QMetaObject::invokeMethod(_feed, [feed = _feed, subscription, serial] { feed->subscribe(subscription, serial); },
                              Qt::QueuedConnection);
}

void RealtimeHub::updateClaims(quint64 session, const QString &topic, const QString &role, const QByteArray &claims)
{
    QMetaObject::invokeMethod(_feed, [=, feed = _feed] { feed->updateClaims(session, topic, role, claims); },
                              Qt::QueuedConnection);
}

void RealtimeHub::unsubscribe(quint64 session, const QString &topic)
{
    QMetaObject::invokeMethod(_feed, [feed = _feed, session, topic] { feed->unsubscribe(session, topic); },
                              Qt::QueuedConnection);
}
