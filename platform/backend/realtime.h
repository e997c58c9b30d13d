#pragma once
// Realtime change feed: a Phoenix channels client (vsn 1.0.0, JSON object frames) over one
// WebSocket, with postgres_changes bindings, heartbeat, reconnect with back-off and rejoin.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class QWebSocket;
class RealtimeClient;

enum class ChangeEvent { All, Insert, Update, Delete };
struct PostgresChange
{
    ChangeEvent type = ChangeEvent::All;
    QString schema, table, commitTimestamp;
    QJsonObject record, oldRecord;
};
enum class ChannelStatus { Subscribed, ChannelError, TimedOut, Closed };
// The error text of ChannelError when the socket dropped; the channel rejoins by itself.
extern const QString kRealtimeConnectionLost;

QString changeEventName(ChangeEvent e);             // "*", "INSERT", "UPDATE", "DELETE"
std::optional<ChangeEvent> changeEventFromName(const QString &s);
// Reads the "data" object of a postgres_changes push.
PostgresChange parsePostgresChange(const QJsonObject &data);
// Delay before reconnect attempt number `tries` (1-based): 1 s, 2 s, 5 s, then 10 s.
std::chrono::milliseconds reconnectDelay(int tries);

class RealtimeChannel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RealtimeChannel)
public:
    enum class State { Closed, Joining, Joined, Errored, Leaving };
    using ChangeCallback = std::function<void(const PostgresChange &)>;
    using StatusCallback = std::function<void(ChannelStatus, const QString &error)>;

    RealtimeChannel(RealtimeClient &client, QString topic);

    // filter: "col=op.value", or empty for every row. Add bindings before subscribe().
    RealtimeChannel &onPostgresChanges(ChangeEvent, const QString &schema, const QString &table,
                                       const QString &filter, ChangeCallback);
    // Joins now and after every reconnect; the callback hears every status change.
    RealtimeChannel &subscribe(StatusCallback = {});
    // Leaves the channel (the client's removeChannel also forgets it).
    QCoro::Task<> unsubscribe();

    const QString &topic() const { return _topic; }
    State state() const { return _state; }

signals:
    void statusChanged(ChannelStatus status, const QString &error);
    void leaveAnswered();

private:
    friend class RealtimeClient;
    struct Binding
    {
        ChangeEvent event;
        QString schema, table, filter;
        ChangeCallback callback;
        qint64 serverId = -1;
    };
    void _join();                     // sends phx_join when the socket is open
    void _onMessage(const QString &event, const QJsonObject &payload, const QString &ref);
    void _onSocketLost();
    void _scheduleRejoin();
    void _report(ChannelStatus status, const QString &error);
    void _sendAccessToken(const QString &token);
    QJsonObject _joinPayload() const;

    RealtimeClient &_client;
    const QString _topic;
    QList<Binding> _bindings;
    StatusCallback _statusCallback;
    State _state = State::Closed;
    bool _wanted = false;             // subscribe() called and not left
    QString _joinRef;
    QString _leaveRef;
    QTimer _joinTimer;                // join reply time-out
    QTimer _rejoinTimer;
    int _rejoinTries = 0;
};

class RealtimeClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RealtimeClient)
public:
    // endpoint: ws(s)://host/realtime/v1; apiKey goes on the URL and is the token until setAuth().
    RealtimeClient(QUrl endpoint, QString apiKey, QObject *parent = nullptr);
    ~RealtimeClient() override;

    RealtimeChannel *channel(const QString &name);    // "realtime:" + name; owned by this client
    QCoro::Task<> removeChannel(RealtimeChannel *channel);
    QList<RealtimeChannel *> channels() const;

    // The token sent with joins and pushed to joined channels; empty means the anon key.
    void setAuth(const QString &token);
    QString accessToken() const { return _token.isEmpty() ? _apiKey : _token; }

    bool isConnected() const;
    void connectSocket();
    void disconnectSocket();
    // Opens the socket ahead of a channel about to be made, so that only its join is left when it
    // comes; the socket closes again if no channel came within `unused`.
    void prepare(std::chrono::milliseconds unused = std::chrono::seconds(10));

    std::chrono::milliseconds heartbeatInterval = std::chrono::seconds(25);
    std::chrono::milliseconds joinTimeout = std::chrono::seconds(10);
    QUrl socketUrl() const;           // endpoint + /websocket?apikey=…&vsn=1.0.0

signals:
    void connected();
    void disconnected();

private:
    friend class RealtimeChannel;
    QString _makeRef();
    void _push(const QString &topic, const QString &event, const QJsonObject &payload, const QString &ref,
               const QString &joinRef);
    void _onText(const QString &text);
    void _onOpen();
    void _onClosed(QWebSocket *socket);
    void _sendHeartbeat();
    void _scheduleReconnect();

    const QUrl _endpoint;
    const QString _apiKey;
    QString _token;
    QWebSocket *_socket = nullptr;
    QList<RealtimeChannel *> _channels;
    QTimer _heartbeatTimer;
    QTimer _reconnectTimer;
    QTimer _unusedTimer;              // closes a prepared socket that no channel took
    QString _pendingHeartbeat;
    quint64 _ref = 0;
    int _reconnectTries = 0;
    bool _wantOpen = false;
    bool _preparing = false;          // prepare() makes the socket once the TLS backend is loaded
};
