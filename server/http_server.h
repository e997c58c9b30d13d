#pragma once
// The listener: the accepting thread deals connections out to connection threads, which read
// HTTP/1.1 from the bare descriptors and answer reads inline and other requests through a pool of
// their own; realtime WebSocket upgrades go back to the server's thread.
#include "http_reader.h"
#include "http_types.h"

#include <QHostAddress>
#include <QObject>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QThread;
class QWebSocket;
class QWebSocketServer;

namespace lorenta {

class HttpConnection;
class LongRequests;

inline constexpr char kRealtimePath[] = "/realtime/v1/websocket";

struct HttpServerSettings
{
    HttpLimits request;
    int idleTimeoutMs = 60'000;   // a connection without a request this long after an answer is closed
    // A request's head and body must be in this long after its first byte (a new connection's
    // first request: after the connection opened), or it is answered 408 and the connection closed.
    int readTimeoutMs = 10'000;
    // Open connections; at the cap the one idle longest (else the one slowest to send its head,
    // else its body) makes room, and only when every one is being answered is a new one answered
    // 503 and closed.
    int maxConnections = 512;
    // Bytes of request bodies being read or answered, across all connections (the first 64 KiB of
    // each are free); a request that does not fit is answered 503.
    qint64 maxBodyMemory = 64 * 1024 * 1024;
    // Requests other than GET and HEAD (writes, function calls, sign-ins) run on these threads, so
    // that however long they hold the database, the reads the connection threads answer go on.
    int longRequestThreads = 12;
    int longRequestWaitMs = 10'000;   // a request waits this long for one of them, then 503
};

// The answer to refuse a WebSocket upgrade with, or nothing to let it go ahead.
using UpgradeCheck = std::function<std::optional<HttpResponse>(const QUrl &target, const QString &peer)>;

class HttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpServer)
public:
    // Runs on a connection thread or a long-request thread; may block on the database.
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    // Runs on the server's thread; takes ownership of the socket.
    using WebSocketHandler = std::function<void(QWebSocket *, QUrl)>;

    // `threads` connection threads, each answering one read at a time.
    HttpServer(Handler handler, int threads, HttpServerSettings settings = {}, QObject *parent = nullptr);
    ~HttpServer() override;

    void setWebSocketHandler(WebSocketHandler handler);
    // Asked before a WebSocket upgrade on the realtime path; an answer refuses the upgrade.
    // Set it before listenOn.
    void setUpgradeCheck(UpgradeCheck check);
    quint16 listenOn(const QHostAddress &address, quint16 port);   // 0 on failure
    // Stops accepting connections, closes idle ones, and lets requests in flight finish and send
    // their answers for up to `grace`; then `cancelRunning` is called and they get a little longer.
    // Requests not yet started are answered 503.
    void shutdown(std::chrono::milliseconds grace = std::chrono::seconds(10),
                  const std::function<void()> &cancelRunning = {});

private:
    void deal(qintptr descriptor);
    // At the connection cap: asks the connection idle longest (else the one slowest with its head,
    // else its body) to close. False when every connection is being answered.
    bool dropOneIdle();
    HttpResponse answer(const HttpRequest &request) const;
    bool holdBodyMemory(qint64 more);   // false when the budget has no room
    void releaseBodyMemory(qint64 bytes) { _bodyMemory -= bytes; }
    // On this thread, with the handshake still unread on `fd`.
    void upgrade(int fd, const QByteArray &rawQuery, const QString &peer);
    void acceptWebSockets();

    bool waitForConnections(std::chrono::milliseconds bound) const;   // true when none is left

    Handler _handler;
    const HttpServerSettings _settings;
    std::atomic_int _open = 0;           // connections dealt out and not yet gone
    std::atomic<qint64> _bodyMemory = 0;
    std::mutex _registryMutex;
    std::vector<HttpConnection *> _connections;   // those made so far, for dropOneIdle
    std::unique_ptr<LongRequests> _long;
    WebSocketHandler _webSocketHandler;
    UpgradeCheck _upgradeCheck;
    std::unique_ptr<QTcpServer> _listener;
    QWebSocketServer *_webSockets;
    std::vector<std::unique_ptr<QThread>> _threads;
    std::vector<QObject *> _homes;       // one per thread: the parent of its connections
    size_t _next = 0;
    std::atomic_bool _stopping = false;

    friend class HttpConnection;
};

} // namespace lorenta
