#pragma once
// The listener: parses HTTP with Qt, hands each request to a worker thread, writes the answer back.
#include "http_types.h"
#include "upgrade_gate.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QThreadPool>
#include <QUrl>
#include <functional>

class QWebSocket;

namespace lorenta {

inline constexpr char kRealtimePath[] = "/realtime/v1/websocket";

class HttpServer final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpServer)
public:
    // Runs on a pool thread; may block on the database.
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    // Runs on the server's thread; takes ownership of the socket.
    using WebSocketHandler = std::function<void(QWebSocket *, QUrl)>;

    explicit HttpServer(Handler handler, int workers, QObject *parent = nullptr);
    ~HttpServer() override;

    void setWebSocketHandler(WebSocketHandler handler);
    // Asked before a WebSocket upgrade on the realtime path; an answer refuses the upgrade.
    // Set it before listenOn.
    void setUpgradeCheck(UpgradeCheck check);
    quint16 listenOn(const QHostAddress &address, quint16 port);   // 0 on failure
    // Stops accepting connections and waits for requests in flight.
    void shutdown();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void acceptWebSockets();

    Handler _handler;
    WebSocketHandler _webSocketHandler;
    UpgradeCheck _upgradeCheck;
    QThreadPool _workers;
    bool _stopping = false;
};

} // namespace lorenta
