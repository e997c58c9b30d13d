/*
 * Runs the change feed on a thread of its own and keeps every open session on the hub's thread,
 * passing messages between the two. Sessions call subscribe, updateClaims and unsubscribe, which
 * are queued onto the feed thread. The feed's change, subscribed and dropped signals come back
 * queued and are looked up by session id, so a session that has already closed just drops them. An
 * upgrade must pass refusal; accept then registers the session and counts it against its owner in
 * _ownerOf and _socketsOf, which signIn, _giveWay and _sessionClosed keep in step.
 */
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

// Built from the fully encoded query, so each caller chooses the decoding when it reads an item.
QUrlQuery queryOf(const QUrl &url)
{
    return QUrlQuery(url.query(QUrl::FullyEncoded));
}

QString userOf(const QJsonObject &claims)
{
    const QString sub = claims.value("sub"_L1).toString();
    // A token without a subject names no user; such sockets are counted by their apikey instead.
    return sub.isEmpty() ? QString() : u"user:"_s + sub;
}

} // namespace

RealtimeHub::RealtimeHub(QByteArray conninfo, TokenVerifier verifier, QByteArray adminConninfo, QObject *parent)
    : QObject(parent), _verifier(std::move(verifier)),
      _feed(new ChangeFeed(std::move(conninfo), std::move(adminConninfo)))
{
    _thread.setObjectName(u"realtime-feed"_s);
    _feed->moveToThread(&_thread);
    // The feed is deleted on its own thread once the loop stops, which the destructor's quit and
    // wait bring about.
    connect(&_thread, &QThread::finished, _feed, &QObject::deleteLater);
    // These signals are emitted on the feed thread and arrive queued here; a session id with no
    // live session means that socket closed in the meantime.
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
    // Sessions go before the thread stops; a QPointer whose session was already deleted yields
    // null, and deleting null does nothing.
    for (const QPointer<RealtimeSession> &s : std::as_const(_sessions))
        delete s.data();
    _thread.quit();
    _thread.wait();
}

bool RealtimeHub::start(QString *error)
{
    // A repeated call returns true without waiting, even when the first attempt failed.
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
    // Blocks the caller until the feed reports its first attempt; this relies on the feed thread's
    // event loop, started in the constructor.
    const auto [ok, err] = result.get();
    if (!ok && error)
        *error = err;
    return ok;
}

std::optional<UpgradeRefusal> RealtimeHub::refusal(const QUrl &url) const
{
    const QUrlQuery q = queryOf(url);
    if (!phoenixVsnFromString(q.queryItemValue(u"vsn"_s)))
        return UpgradeRefusal{400, u"Unsupported serializer version %1"_s.arg(q.queryItemValue(u"vsn"_s))};
    const TokenCheck check = checkToken(q.queryItemValue(u"apikey"_s, QUrl::FullyDecoded));
    if (!check.claims)
        return UpgradeRefusal{401, check.error};
    // Only signed-in users are capped here; a socket counted by key is never refused, since accept
    // makes room for it instead.
    if (const QString user = userOf(*check.claims); !user.isEmpty() && _socketsOf.value(user) >= _limits.socketsPerUser)
        return UpgradeRefusal{429, u"Too many connections: at most %1 for one user"_s.arg(_limits.socketsPerUser)};
    return std::nullopt;
}

void RealtimeHub::accept(std::unique_ptr<QWebSocket> socket)
{
    if (!socket)
        return;
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    const QUrl url = socket->requestUrl();
    if (const std::optional<UpgradeRefusal> refused = refusal(url)) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, refused->error);
        // Let the close frame go out before the socket goes.
        QWebSocket *raw = socket.release();
        // The released socket deletes itself once the close handshake ends.
        connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
        return;
    }
    const QUrlQuery q = queryOf(url);
    const PhoenixVsn vsn = *phoenixVsnFromString(q.queryItemValue(u"vsn"_s));
    const QString apiKey = q.queryItemValue(u"apikey"_s, QUrl::FullyDecoded);
    QString owner = userOf(*checkToken(apiKey).claims);
    // A key at the cap makes room: with a cap of 20 and 20 sockets on one key, the 21st makes the
    // lowest-numbered one stop counting and close, and the count returns to 20 after the increment
    // below.
    if (owner.isEmpty()) {
        owner = u"key:"_s + apiKey;
        if (_socketsOf.value(owner) >= _limits.socketsPerUser)
            _giveWay(owner);
    }
    const quint64 id = _nextSession++;
    auto *session = new RealtimeSession(id, std::move(socket), vsn, apiKey, *this, _idleTimeout);
    session->setParent(this);
    connect(session, &RealtimeSession::closed, this, &RealtimeHub::_sessionClosed);
    _sessions.insert(id, session);
    _ownerOf.insert(id, owner);
    ++_socketsOf[owner];
}

// The oldest socket of the owner closes and counts no more.
void RealtimeHub::_giveWay(const QString &owner)
{
    // Session ids start at 1 and only grow, so 0 means none was found and the smallest id is the
    // oldest.
    quint64 oldest = 0;
    for (auto it = _ownerOf.cbegin(); it != _ownerOf.cend(); ++it)
        if (it.value() == owner && (oldest == 0 || it.key() < oldest))
            oldest = it.key();
    if (oldest == 0)
        return;
    _count(owner, -1);
    // An emptied owner is skipped by _count and by the search above, so the closing socket is
    // neither subtracted twice nor chosen again.
    _ownerOf[oldest].clear();
    if (RealtimeSession *s = _sessions.value(oldest))
        s->close(QWebSocketProtocol::CloseCodePolicyViolated, u"Too many connections: a newer one took its place"_s);
}

void RealtimeHub::_count(const QString &owner, int change)
{
    if (owner.isEmpty())
        return;
    int &n = _socketsOf[owner];
    n += change;
    // An owner whose count reaches zero is removed, so the hash holds only owners with open
    // sockets.
    if (n <= 0)
        _socketsOf.remove(owner);
}

std::optional<QString> RealtimeHub::signIn(quint64 session, const QJsonObject &claims)
{
    const QString user = userOf(claims);
    const auto owner = _ownerOf.find(session);
    // Nothing changes when the claims have no subject, when the session is unknown, or when it
    // already counts for this user.
    if (user.isEmpty() || owner == _ownerOf.end() || *owner == user)
        return std::nullopt;
    // The session keeps its old owner and the join is refused.
    if (_socketsOf.value(user) >= _limits.socketsPerUser)
        return u"Too many connections: at most %1 for one user"_s.arg(_limits.socketsPerUser);
    _count(*owner, -1);
    *owner = user;
    _count(user, +1);
    return std::nullopt;
}

void RealtimeHub::_sessionClosed(quint64 id)
{
    if (RealtimeSession *s = _sessions.take(id))
        s->deleteLater();
    // take gives an empty owner for an unknown id or a socket that gave way, which _count ignores.
    _count(_ownerOf.take(id), -1);
    // Queued so the feed drops every subscription of this session on its own thread.
    QMetaObject::invokeMethod(_feed, [feed = _feed, id] { feed->dropSession(id); }, Qt::QueuedConnection);
}

TokenCheck RealtimeHub::checkToken(const QString &token) const
{
    if (token.isEmpty())
        return {std::nullopt, u"No API key or access token given"_s};
    QString error;
    // With no verifier, every token fails with the generic reason.
    std::optional<QJsonObject> claims = _verifier ? _verifier(token, &error) : std::nullopt;
    if (!claims)
        return {std::nullopt, error.isEmpty() ? u"Invalid JWT"_s : error};
    if (!claims->value("role"_L1).isString() || !claims->value("exp"_L1).isDouble())
        return {std::nullopt, u"Fields `role` and `exp` are required in JWT"_s};
    const qint64 exp = claims->value("exp"_L1).toInteger();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Expiry is inclusive: exp 1000 at now 1000 is refused as expired 0 seconds ago.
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
