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
// open sockets from one address. Past a cap the join or the upgrade is refused.
struct RealtimeLimits
{
    int bindingsPerJoin = 100;
    int channelsPerSocket = 100;
    int socketsPerClient = 20;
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

    // Why an upgrade request from this address for this URL would not be taken (serializer
    // version, apikey, sockets already open), or nothing when it would be. Lets the HTTP side
    // answer before upgrading.
    std::optional<UpgradeRefusal> refusal(const QUrl &url, const QString &peer) const;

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

private:
    void _sessionClosed(quint64 id);

    TokenVerifier _verifier;
    QThread _thread;
    ChangeFeed *_feed = nullptr;    // lives in _thread, deleted when it finishes
    QHash<quint64, QPointer<RealtimeSession>> _sessions;
    QHash<quint64, QString> _peerOf;
    QHash<QString, int> _socketsByPeer;
    quint64 _nextSession = 1;
    bool _startCalled = false;
    std::chrono::milliseconds _idleTimeout = std::chrono::seconds(60);
    RealtimeLimits _limits;
};
