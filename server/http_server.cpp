#include "http_server.h"

#include "http_reader.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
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

// Takes what the client sent and nobody will read, so that closing ends the stream instead of
// resetting it under an answer still on its way.
void drainUnread(int fd)
{
    char sink[4096];
    for (int i = 0; i < 64 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
}

// A handshake without its key or version cannot be taken: it is answered as a plain request (400).
bool isRealtimeUpgrade(const HttpRequest &r)
{
    return r.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0 && r.path == QLatin1String(kRealtimePath)
           && !r.header("sec-websocket-key").isEmpty() && !r.header("sec-websocket-version").isEmpty();
}

} // namespace

// One client connection on its connection thread, on the bare descriptor: reads requests as bytes
// come and answers each in order before reading the next. A QTcpSocket cost a FIONREAD and a copy
// through its buffers for every request.
class HttpConnection final : public QObject
{
public:
    HttpConnection(qintptr descriptor, HttpServer &server, QObject *home)
        : QObject(home), _server(server), _limits(server._settings.request), _fd(int(descriptor)),
          _readable(descriptor, QSocketNotifier::Read), _writable(descriptor, QSocketNotifier::Write)
    {
        _writable.setEnabled(false);
        const int flags = ::fcntl(_fd, F_GETFL);
        const int one = 1;
        if (flags < 0 || ::fcntl(_fd, F_SETFL, flags | O_NONBLOCK) < 0
            || ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) < 0) {
            finish();
            return;
        }
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            _peer = QHostAddress(reinterpret_cast<const sockaddr *>(&address)).toString();
        connect(&_readable, &QSocketNotifier::activated, this, &HttpConnection::readable);
        connect(&_writable, &QSocketNotifier::activated, this, &HttpConnection::writable);
        // Counted from the last answer, not the last byte: a request trickled in slowly ends too.
        // The timer is not restarted per answer; when it fires it waits out what is left.
        _idle.setSingleShot(true);
        connect(&_idle, &QTimer::timeout, this, &HttpConnection::idleCheck);
        _lastAnswer.start();
        _idle.start(server._settings.idleTimeoutMs);
    }

    ~HttpConnection() override
    {
        finish();
        --_server._open;
    }

    // Between requests (this runs on the connection's thread): the connection ends once its
    // answers are written.
    void close()
    {
        _closing = true;
        if (_out.isEmpty())
            finish();
    }

private:
    static constexpr qsizetype kChunk = 16 * 1024;

    void readable()
    {
        if (_fd < 0)
            return;
        if (_first && !lookAtFirst())
            return;
        const bool more = receive();
        serve();
        if (!more && _fd >= 0)
            close();   // the client sent all it will: answer what came, then end
    }

    // The first request is only peeked at, so a WebSocket handshake can be handed on unread.
    // Returns true when it is an ordinary request, to be read.
    bool lookAtFirst()
    {
        const qsizetype room = _limits.maxHeaderBytes + 4;
        QByteArray bytes(room, Qt::Uninitialized);
        const ssize_t n = ::recv(_fd, bytes.data(), size_t(room), MSG_PEEK);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return false;
        if (n <= 0) {   // closed before a request, or broken
            finish();
            return false;
        }
        bytes.truncate(n);
        const HttpReadResult r = readHttpRequest(bytes, _limits);
        if (const auto *parsed = std::get_if<HttpParsed>(&r); parsed && isRealtimeUpgrade(parsed->request)) {
            handOver(parsed->request);
            return false;
        }
        // A GET whose head is not in yet may still be an upgrade: look again shortly rather than
        // read it, without spinning on the bytes that wait unread.
        if (std::holds_alternative<HttpNeedMore>(r) && n < room && !bytes.contains("\r\n\r\n")
            && QByteArrayView("GET ").startsWith(QByteArrayView(bytes).first(std::min<qsizetype>(n, 4)))) {
            _readable.setEnabled(false);
            QTimer::singleShot(5, this, [this] {
                if (_fd >= 0)
                    _readable.setEnabled(true);
            });
            return false;
        }
        _first = false;
        return true;
    }

    // Reads what has arrived; false once the client has closed its side or the connection broke.
    bool receive()
    {
        for (;;) {
            const qsizetype at = _buffer.size();
            _buffer.resize(at + kChunk);
            const ssize_t n = ::recv(_fd, _buffer.data() + at, kChunk, 0);
            _buffer.resize(at + std::max<ssize_t>(n, 0));
            if (n == kChunk)
                continue;
            if (n > 0)
                return true;   // a short read: nothing more is waiting
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    void serve()
    {
        while (_fd >= 0 && _out.isEmpty() && !_closing && !_buffer.isEmpty()) {
            HttpReadResult r = readHttpRequest(_buffer, _limits);
            if (const auto *more = std::get_if<HttpNeedMore>(&r)) {
                if (more->sendContinue && !_continued) {
                    send("HTTP/1.1 100 Continue\r\n\r\n");
                    _continued = true;
                }
                return;
            }
            if (const auto *e = std::get_if<HttpReadError>(&r)) {
                HttpResponse response = HttpResponse::json(e->status, R"({"message":")" + e->message + "\"}");
                response.setHeader("Connection", "close");
                _buffer.clear();
                send(serializeResponse(response, false));
                close();
                return;
            }
            HttpParsed &p = std::get<HttpParsed>(r);
            _buffer.remove(0, p.consumed);
            p.request.peer = _peer;
            _continued = false;
            p.request.clientDescriptor = _fd;
            HttpResponse response = answer(p.request);
            const bool last = !p.keepAlive || _server._stopping;
            if (last)
                response.setHeader("Connection", "close");
            send(serializeResponse(response, p.request.method == "HEAD"));
            _lastAnswer.start();
            if (last)
                close();
        }
    }

    // Writes at once what the socket takes; the rest waits for it to drain, and no further
    // request is read meanwhile.
    void send(const QByteArray &bytes)
    {
        if (_fd < 0)
            return;
        if (_out.isEmpty()) {
            const ssize_t n = ::send(_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
            if (n == bytes.size())
                return;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                finish();
                return;
            }
            _out = bytes.sliced(std::max<ssize_t>(n, 0));
        } else {
            _out += bytes;
        }
        _readable.setEnabled(false);
        _writable.setEnabled(true);
    }

    void writable()
    {
        while (!_out.isEmpty()) {
            const ssize_t n = ::send(_fd, _out.constData(), size_t(_out.size()), MSG_NOSIGNAL);
            if (n > 0) {
                _out.remove(0, n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            } else if (n < 0 && errno != EINTR) {
                finish();
                return;
            }
        }
        _writable.setEnabled(false);
        if (_closing) {
            finish();
            return;
        }
        _readable.setEnabled(true);
        serve();   // requests that came while the answer was written
    }

    void idleCheck()
    {
        const qint64 left = _server._settings.idleTimeoutMs - _lastAnswer.elapsed();
        if (left > 0)
            _idle.start(int(left));
        else
            close();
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

    void finish()
    {
        if (_fd < 0)
            return;
        _readable.setEnabled(false);
        _writable.setEnabled(false);
        drainUnread(_fd);
        ::close(std::exchange(_fd, -1));
        deleteLater();
    }

    // The descriptor, its handshake still unread, goes to the server's thread.
    void handOver(const HttpRequest &request)
    {
        _readable.setEnabled(false);
        _writable.setEnabled(false);
        const int fd = std::exchange(_fd, -1);
        QPointer<HttpServer> server(&_server);
        QMetaObject::invokeMethod(&_server, [server, fd, query = request.rawQuery, peer = _peer] {
            if (server)
                server->upgrade(fd, query, peer);
            else
                ::close(fd);
        }, Qt::QueuedConnection);
        deleteLater();
    }

    HttpServer &_server;
    const HttpLimits _limits;
    int _fd;
    QSocketNotifier _readable, _writable;
    QString _peer;
    QTimer _idle;
    QElapsedTimer _lastAnswer;
    QByteArray _buffer, _out;
    bool _first = true;
    bool _continued = false;
    bool _closing = false;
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

void HttpServer::upgrade(int fd, const QByteArray &rawQuery, const QString &peer)
{
    // A refused upgrade (bad key, too many sockets) gets a plain HTTP answer, not an upgrade and a close.
    if (_upgradeCheck) {
        QUrl target(QString::fromUtf8(kRealtimePath));
        target.setQuery(QString::fromUtf8(rawQuery), QUrl::StrictMode);
        if (std::optional<HttpResponse> refusal = _upgradeCheck(target, peer)) {
            refusal->setHeader("Connection", "close");
            const QByteArray answer = serializeResponse(*refusal, false);
            drainUnread(fd);
            (void)::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
            return;
        }
    }
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(fd)) {
        delete socket;
        ::close(fd);
        return;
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
