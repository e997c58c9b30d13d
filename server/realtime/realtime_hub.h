#pragma once

#include "realtime/subscription.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ChangeFeed;
class QWebSocket;
class RealtimeSession;

// Verifies a JWT (signature and expiry) and gives its claims, or nothing and a reason.
using TokenVerifier = std::function<std::optional<QJsonObject>(const QString &token, QString *error)>;

// Claims of a token realtime accepts: verified, with role and exp, not expired.
struct TokenCheck
{
    std::optional<QJsonObject> claims;
    QString error;
};

// How much one client may hold: postgres_changes bindings in one join, channels on one socket,
// open sockets of one signed-in user. Past a cap the join or the upgrade is refused. A socket
// counts for its key until a join signs it in; there, past the cap, the key's oldest socket gives
// way to the new one, so that sockets nobody signed in cannot keep anyone else out (every local
// client has the same address and the same anonymous key).
struct RealtimeLimits
{
    int bindingsPerJoin = 100;
    int channelsPerSocket = 100;
    int socketsPerUser = 20;
};

// Why an upgrade request is not taken: the HTTP status to answer and the reason.
struct UpgradeRefusal
{
    int status = 401;
    QString error;
};

// The realtime endpoint: Phoenix channels over the WebSockets that reach /realtime/v1/websocket,
// postgres_changes delivered from the change feed, which runs in a thread of its own.
class RealtimeHub final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RealtimeHub)
public:
    // `adminConninfo` installs change capture; empty means conninfo does that too.
    RealtimeHub(QByteArray conninfo, TokenVerifier verifier, QByteArray adminConninfo = {}, QObject *parent = nullptr);
    ~RealtimeHub() override;

    // Installs change capture and starts listening. Waits for the first attempt; on failure the
    // feed keeps retrying in the background and joins are refused until it succeeds.
    bool start(QString *error = nullptr);

    // Why an upgrade request for this URL would not be taken (serializer version, apikey, the
    // sockets its user already has open), or nothing when it would be. Lets the HTTP side answer
    // before upgrading.
    std::optional<UpgradeRefusal> refusal(const QUrl &url) const;

    // Takes a WebSocket that arrived on the realtime path.
    void accept(std::unique_ptr<QWebSocket> socket);

    int sessionCount() const { return int(_sessions.size()); }

    // A socket that sends nothing (not even a heartbeat) for this long is closed, as Phoenix
    // closes it; clients send a heartbeat every 25 to 30 seconds. Applies to new sockets.
    void setIdleTimeout(std::chrono::milliseconds timeout) { _idleTimeout = timeout; }
    void setLimits(const RealtimeLimits &limits) { _limits = limits; }
    const RealtimeLimits &limits() const { return _limits; }

    // Used by the sessions.
    TokenCheck checkToken(const QString &token) const;
    void subscribe(const Subscription &subscription, quint64 serial);
    void updateClaims(quint64 session, const QString &topic, const QString &role, const QByteArray &claims);
    void unsubscribe(quint64 session, const QString &topic);
    // A join's claims name the socket's user: from now on it counts for that user. Gives the
    // reason to refuse the join when the user has all the sockets allowed already.
    std::optional<QString> signIn(quint64 session, const QJsonObject &claims);

private:
    void _sessionClosed(quint64 id);
    void _giveWay(const QString &owner);
    void _count(const QString &owner, int change);

    TokenVerifier _verifier;
    QThread _thread;
    ChangeFeed *_feed = nullptr;    // lives in _thread, deleted when it finishes
    QHash<quint64, QPointer<RealtimeSession>> _sessions;
    // Whom each socket counts for ("user:" and the subject, or "key:" and its apikey), and how
    // many each has; a socket given way to counts for nobody while it closes.
    QHash<quint64, QString> _ownerOf;
    QHash<QString, int> _socketsOf;
    quint64 _nextSession = 1;
    bool _startCalled = false;
    std::chrono::milliseconds _idleTimeout = std::chrono::seconds(60);
    RealtimeLimits _limits;
};
