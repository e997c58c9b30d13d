#include "http_server.h"

#include "http_reader.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace lorenta {

namespace {

// Hands each accepted descriptor on, without making a socket on the accepting thread.
class Acceptor final : public QTcpServer
{
public:
    explicit Acceptor(std::function<void(qintptr)> deal) : _deal(std::move(deal)) {}

protected:
    void incomingConnection(qintptr descriptor) override { _deal(descriptor); }

private:
    std::function<void(qintptr)> _deal;
};

bool isRealtimeUpgrade(const HttpRequest &r)
{
    return r.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0 && r.path == QLatin1String(kRealtimePath);
}

} // namespace

// One client connection on its connection thread: reads requests as bytes come and answers each
// in order before reading the next.
class HttpConnection final : public QObject
{
public:
    HttpConnection(qintptr descriptor, HttpServer &server, QObject *home)
        : QObject(home), _server(server), _limits(server._settings.request)
    {
        _socket = new QTcpSocket(this);
        if (!_socket->setSocketDescriptor(descriptor)) {
            deleteLater();
            return;
        }
        _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(_socket, &QTcpSocket::readyRead, this, &HttpConnection::readable);
        connect(_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        // The first request is only looked at, so a WebSocket handshake can be handed on unread.
        _socket->startTransaction();
        // Counted from the last answer, not the last byte: a request trickled in slowly ends too.
        _idle.setSingleShot(true);
        _idle.setInterval(server._settings.idleTimeoutMs);
        connect(&_idle, &QTimer::timeout, this, &HttpConnection::close);
        _idle.start();
    }

    ~HttpConnection() override { --_server._open; }

    // Between requests (this runs on the connection's thread): the connection ends once its
    // answers are written.
    void close()
    {
        if (_socket)
            _socket->disconnectFromHost();
    }

private:
    void readable()
    {
        if (!_socket)
            return;
        if (_first) {
            const QByteArray bytes = _socket->readAll();
            const HttpReadResult r = readHttpRequest(bytes, _limits);
            const auto *parsed = std::get_if<HttpParsed>(&r);
            const auto *more = std::get_if<HttpNeedMore>(&r);
            if (parsed && isRealtimeUpgrade(parsed->request)) {
                // Not from inside the socket's own readyRead: once it has moved, the server's thread
                // may use it while this emission is still unwinding here.
                _socket->disconnect(this);
                QMetaObject::invokeMethod(this, &HttpConnection::handOver, Qt::QueuedConnection);
                return;
            }
            if (more && !bytes.contains("\r\n\r\n")) {   // its head is not in yet
                _socket->rollbackTransaction();
                _socket->startTransaction();
                return;
            }
            _socket->commitTransaction();
            _first = false;
            _buffer = bytes;
        } else {
            _buffer += _socket->readAll();
        }
        serve();
    }

    void serve()
    {
        for (;;) {
            HttpReadResult r = readHttpRequest(_buffer, _limits);
            if (const auto *more = std::get_if<HttpNeedMore>(&r)) {
                if (more->sendContinue && !_continued) {
                    _socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                    _socket->flush();
                    _continued = true;
                }
                return;
            }
            if (const auto *e = std::get_if<HttpReadError>(&r)) {
                HttpResponse response = HttpResponse::json(e->status, R"({"message":")" + e->message + "\"}");
                response.setHeader("Connection", "close");
                _socket->write(serializeResponse(response, false));
                _socket->disconnectFromHost();
                _buffer.clear();
                return;
            }
            HttpParsed &p = std::get<HttpParsed>(r);
            _buffer.remove(0, p.consumed);
            p.request.peer = _socket->peerAddress().toString();
            _continued = false;
            p.request.clientDescriptor = int(_socket->socketDescriptor());
            HttpResponse response = answer(p.request);
            const bool last = !p.keepAlive || _server._stopping;
            if (last)
                response.setHeader("Connection", "close");
            _socket->write(serializeResponse(response, p.request.method == "HEAD"));
            _socket->flush();
            _idle.start();
            if (last) {
                _socket->disconnectFromHost();
                return;
            }
        }
    }

    HttpResponse answer(const HttpRequest &request) const
    {
        if (_server._stopping)
            return HttpResponse::json(503, R"({"message":"server is stopping"})");
        try {
            return _server._handler(request);
        } catch (const std::exception &e) {
            qWarning("request %s %s failed: %s", request.method.constData(), qPrintable(request.path), e.what());
            return HttpResponse::json(500, R"({"message":"internal server error"})");
        }
    }

    void handOver()
    {
        _socket->rollbackTransaction();
        _socket->disconnect(this);
        _socket->setParent(nullptr);
        QTcpSocket *socket = std::exchange(_socket, nullptr);
        socket->moveToThread(_server.thread());
        QPointer<HttpServer> server(&_server);
        QMetaObject::invokeMethod(&_server, [server, socket] {
            if (server)
                server->upgrade(socket);
            else
                delete socket;
        }, Qt::QueuedConnection);
        deleteLater();
    }

    HttpServer &_server;
    const HttpLimits _limits;
    QTimer _idle;
    QTcpSocket *_socket = nullptr;
    QByteArray _buffer;
    bool _first = true;
    bool _continued = false;
};

HttpServer::HttpServer(Handler handler, int threads, HttpServerSettings settings, QObject *parent)
    : QObject(parent), _handler(std::move(handler)), _settings(settings),
      _listener(std::make_unique<Acceptor>([this](qintptr d) { deal(d); })),
      _webSockets(new QWebSocketServer(QStringLiteral("lorenta-server"), QWebSocketServer::NonSecureMode, this))
{
    connect(_webSockets, &QWebSocketServer::newConnection, this, &HttpServer::acceptWebSockets);
    for (int i = 0; i < std::max(1, threads); ++i) {
        auto thread = std::make_unique<QThread>();
        thread->setObjectName(QStringLiteral("http-%1").arg(i));
        auto *home = new QObject;
        home->moveToThread(thread.get());
        connect(thread.get(), &QThread::finished, home, &QObject::deleteLater);
        thread->start();
        _homes.push_back(home);
        _threads.push_back(std::move(thread));
    }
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
    return _listener->listen(address, port) ? _listener->serverPort() : 0;
}

void HttpServer::shutdown(std::chrono::milliseconds grace, const std::function<void()> &cancelRunning)
{
    if (_stopping.exchange(true))
        return;
    _listener->close();
    // Idle connections close now; busy ones once the request they answer is done.
    for (QObject *home : _homes)
        QMetaObject::invokeMethod(home, [home] {
            for (HttpConnection *c : home->findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly))
                c->close();
        }, Qt::QueuedConnection);
    if (!waitForConnections(grace) && cancelRunning) {
        cancelRunning();   // their answers (errors now) are still sent
        waitForConnections(std::chrono::seconds(2));
    }
    for (auto &thread : _threads) {
        thread->quit();
        thread->wait();
    }
}

bool HttpServer::waitForConnections(std::chrono::milliseconds bound) const
{
    QElapsedTimer clock;
    clock.start();
    while (_open > 0 && clock.elapsed() < bound.count())
        QThread::msleep(10);
    return _open <= 0;
}

void HttpServer::deal(qintptr descriptor)
{
    if (_stopping || _homes.empty() || _open >= _settings.maxConnections) {
        // Answered, not just dropped, so a client can tell a full server from a broken one.
        static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                                   "Content-Length: 34\r\nConnection: close\r\n\r\n{\"message\":\"too many connections\"}";
        if (!_stopping)
            (void)::send(int(descriptor), busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(int(descriptor), SHUT_WR);
        ::close(int(descriptor));
        return;
    }
    ++_open;
    QObject *home = _homes[_next++ % _homes.size()];
    QMetaObject::invokeMethod(home, [this, descriptor, home] { new HttpConnection(descriptor, *this, home); },
                              Qt::QueuedConnection);
}

void HttpServer::upgrade(QTcpSocket *socket)
{
    // A refused upgrade (bad key, too many sockets) gets a plain HTTP answer, not an upgrade and a close.
    if (_upgradeCheck) {
        const HttpReadResult r = readHttpRequest(socket->peek(socket->bytesAvailable()), HttpLimits{});
        if (const auto *parsed = std::get_if<HttpParsed>(&r)) {
            QUrl target(QString::fromUtf8(kRealtimePath));
            target.setQuery(QString::fromUtf8(parsed->request.rawQuery), QUrl::StrictMode);
            if (std::optional<HttpResponse> refusal = _upgradeCheck(target, socket->peerAddress().toString())) {
                socket->setParent(this);
                socket->readAll();
                refusal->setHeader("Connection", "close");
                socket->write(serializeResponse(*refusal, false));
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                socket->disconnectFromHost();
                return;
            }
        }
    }
    _webSockets->handleConnection(socket);
}

void HttpServer::acceptWebSockets()
{
    while (_webSockets->hasPendingConnections()) {
        // ---- Realtime hand-over: every upgraded socket goes to the realtime hub. ----
        QWebSocket *socket = _webSockets->nextPendingConnection();
        const QUrl url = socket->requestUrl();
        if (!_webSocketHandler || url.path() != QLatin1String(kRealtimePath)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
            socket->deleteLater();
            continue;
        }
        socket->setParent(nullptr);
        _webSocketHandler(socket, url);
    }
}

} // namespace lorenta
