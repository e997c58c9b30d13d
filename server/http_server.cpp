#include "http_server.h"

#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

namespace lorenta {

namespace {
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

HttpRequest toHttpRequest(const QHttpServerRequest &request)
{
    HttpRequest r;
    r.method = methodName(request.method());
    const QUrl url = request.url();
    r.path = url.path(QUrl::FullyDecoded);
    r.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    for (const auto &[name, value] : request.headers()) {
        const QByteArray key = name.toLower();
        auto it = r.headers.find(key);
        if (it == r.headers.end())
            r.headers.insert(key, value);
        else
            it.value() += ", " + value;
    }
    r.body = request.body();
    r.peer = request.remoteAddress().toString();
    return r;
}

bool isUpgrade(const QHttpServerRequest &request)
{
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}
} // namespace

HttpServer::HttpServer(Handler handler, int workers, QObject *parent)
    : QAbstractHttpServer(parent), _handler(std::move(handler))
{
    _workers.setMaxThreadCount(workers);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &HttpServer::acceptWebSockets);
}

HttpServer::~HttpServer()
{
    shutdown();
}

void HttpServer::setWebSocketHandler(WebSocketHandler handler)
{
    _webSocketHandler = std::move(handler);
}

void HttpServer::setUpgradeCheck(UpgradeCheck check)
{
    _upgradeCheck = std::move(check);
}

quint16 HttpServer::listenOn(const QHostAddress &address, quint16 port)
{
    auto *gate = new UpgradeGateServer(kRealtimePath, _upgradeCheck, this);
    if (!gate->listen(address, port)) {
        delete gate;
        return 0;
    }
    bind(gate);
    return gate->serverPort();
}

void HttpServer::shutdown()
{
    _stopping = true;
    for (QTcpServer *server : servers())
        server->close();
    _workers.waitForDone();
}

bool HttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Realtime: the upgrade is completed by Qt and arrives through newWebSocketConnection;
    // answering nothing here leaves the socket to the WebSocket handshake.
    if (isUpgrade(request) && request.url().path() == QLatin1String(kRealtimePath))
        return true;

    HttpRequest req = toHttpRequest(request);
    const bool head = req.method == "HEAD";
    QPointer<QTcpSocket> target(socket);
    if (_stopping) {
        socket->write(serializeResponse(HttpResponse::json(503, R"({"message":"server is stopping"})"), head));
        return true;
    }
    _workers.start([this, req = std::move(req), target, head] {
        HttpResponse response;
        try {
            response = _handler(req);
        } catch (const std::exception &e) {
            qWarning("request %s %s failed: %s", req.method.constData(), qPrintable(req.path), e.what());
            response = HttpResponse::json(500, R"({"message":"internal server error"})");
        }
        QByteArray bytes = serializeResponse(response, head);
        QMetaObject::invokeMethod(this, [target, bytes = std::move(bytes)] {
            if (target && target->state() == QAbstractSocket::ConnectedState)
                target->write(bytes);
        }, Qt::QueuedConnection);
    });
    return true;
}

void HttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    socket->write(serializeResponse(HttpResponse::json(404, R"({"message":"not found"})"),
                                    request.method() == QHttpServerRequest::Method::Head));
}

void HttpServer::acceptWebSockets()
{
    while (hasPendingWebSocketConnections()) {
        // ---- Realtime hand-over: every upgraded socket goes to the realtime hub. ----
        QWebSocket *socket = nextPendingWebSocketConnection().release();
        const QUrl url = socket->requestUrl();
        if (!_webSocketHandler || url.path() != QLatin1String(kRealtimePath)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
            socket->deleteLater();
            continue;
        }
        _webSocketHandler(socket, url);
    }
}

} // namespace lorenta
