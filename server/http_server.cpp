/*
 * Accepts TCP connections and spreads their descriptors over a fixed set of connection threads,
 * each with a plain home object that parents the HttpConnection objects built on it. Requests
 * reach the handler through answer, either inline or through the LongRequests pool, and answer
 * turns exceptions into 500s. The open-connection count, the body-memory budget and the registry
 * of connections are shared across threads, so they are atomics or guarded by a mutex. Upgrades on
 * the realtime path are checked, then handed to a QWebSocketServer, whose accepted sockets go to
 * the WebSocket handler. The destructor runs shutdown before the threads and the pool go away.
 */
#include "http_server.h"

#include "http_connection.h"
#include "long_requests.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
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
    // Every descriptor goes to deal, which either queues it to a connection thread or answers and
    // closes it itself.
    void incomingConnection(qintptr descriptor) override { _deal(descriptor); }

private:
    std::function<void(qintptr)> _deal;
};

} // namespace

// The LongRequests pool gets answer as its runner, so its requests get the same stopping check and
// exception handling as inline ones. Each thread gets a bare QObject moved onto it as home,
// deleted through deleteLater when that thread finishes. A thread count of zero or less still
// starts one thread.
HttpServer::HttpServer(Handler handler, int threads, HttpServerSettings settings, QObject *parent)
    : QObject(parent), _handler(std::move(handler)), _settings(settings),
      _long(std::make_unique<LongRequests>(settings.longRequestThreads, [this](const HttpRequest &r) { return answer(r); },
                                           std::chrono::milliseconds(settings.longRequestWaitMs), busyResponse())),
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
    // exchange makes any later call return at once, including the destructor's call after an
    // explicit shutdown.
    if (_stopping.exchange(true))
        return;
    _listener->close();
    // Idle connections close now; busy ones once the request they answer is done.
    for (QObject *home : _homes)
        QMetaObject::invokeMethod(home, [home] {
            // Runs on the home's own thread, where its connections live, so close is called on the
            // thread that owns them.
            for (HttpConnection *c : home->findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly))
                c->close();
        }, Qt::QueuedConnection);
    // cancelRunning and the extra two seconds come only when connections are still open after the
    // grace period.
    if (!waitForConnections(grace) && cancelRunning) {
        cancelRunning();   // their answers (errors now) are still sent
        waitForConnections(std::chrono::seconds(2));
    }
    _long->stop();   // before the connection threads, which its answers go back to
    // Each thread is quit and joined in turn; finishing a thread triggers deleteLater on its home.
    for (auto &thread : _threads) {
        thread->quit();
        thread->wait();
    }
}

bool HttpServer::waitForConnections(std::chrono::milliseconds bound) const
{
    QElapsedTimer clock;
    clock.start();
    // Polls every 10 ms, so a 10 s bound is checked about a thousand times.
    while (_open > 0 && clock.elapsed() < bound.count())
        QThread::msleep(10);
    return _open <= 0;
}

HttpResponse HttpServer::answer(const HttpRequest &request) const
{
    // Checked on every request, so a request that starts after shutdown began gets 503 instead of
    // reaching the handler.
    if (_stopping)
        return HttpResponse::json(503, R"({"message":"server is stopping"})");
    // A std::exception from the handler is logged with method and path and becomes a generic 500,
    // so its text does not reach the client.
    try {
        return _handler(request);
    } catch (const std::exception &e) {
        qWarning("request %s %s failed: %s", request.method.constData(), qPrintable(request.path), e.what());
        return HttpResponse::json(500, R"({"message":"internal server error"})");
    }
}

bool HttpServer::holdBodyMemory(qint64 more)
{
    // Compare-and-swap loop: a failed exchange reloads held, so the limit is rechecked against the
    // latest total. With the default 64 MiB budget, 60 MiB held and 8 MiB asked, the check fails
    // and nothing is added.
    qint64 held = _bodyMemory.load();
    do {
        if (held + more > _settings.maxBodyMemory)
            return false;
    } while (!_bodyMemory.compare_exchange_weak(held, held + more));
    return true;
}

bool HttpServer::dropOneIdle()
{
    const std::lock_guard lock(_registryMutex);
    HttpConnection *pick = nullptr;
    // Busy connections and ones already chosen are skipped; among the rest the lowest _phase wins,
    // and ties go to the earliest _phaseSince.
    for (HttpConnection *c : _connections) {
        const int phase = c->_phase;
        if (phase == HttpConnection::Busy || c->_dropping)
            continue;
        if (!pick || phase < pick->_phase || (phase == pick->_phase && c->_phaseSince < pick->_phaseSince))
            pick = c;
    }
    if (!pick)
        return false;
    // Marked under the lock, so a second call made before this drop runs picks another connection.
    pick->_dropping = true;
    // Alive until it has left the registry, which waits for this lock.
    QMetaObject::invokeMethod(pick, [pick] { pick->drop(); }, Qt::QueuedConnection);
    return true;
}

void HttpServer::deal(qintptr descriptor)
{
    const bool full = _open >= _settings.maxConnections;
    if (_stopping || _homes.empty() || (full && !dropOneIdle())) {
        // Answered, not just dropped, so a client can tell a full server from a broken one.
        static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                                   "Content-Length: 34\r\nConnection: close\r\n\r\n{\"message\":\"too many connections\"}";
        // Content-Length 34 is the byte count of the JSON body above, so editing that text means
        // recounting it. The non-blocking send may write nothing, and nothing is sent while
        // stopping; the descriptor is shut and closed either way.
        if (!_stopping)
            (void)::send(int(descriptor), busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(int(descriptor), SHUT_WR);
        ::close(int(descriptor));
        return;
    }
    // With one dropped to make room, this one may be over the cap until that one is gone.
    ++_open;
    // Round robin: with three threads, descriptors go to homes 0, 1, 2, 0 and so on.
    QObject *home = _homes[_next++ % _homes.size()];
    // The connection is built on the home's thread and parented to home, which is where shutdown's
    // findChildren looks for it.
    QMetaObject::invokeMethod(home, [this, descriptor, home] { new HttpConnection(descriptor, *this, home); },
                              Qt::QueuedConnection);
}

void HttpServer::upgrade(int fd, const QByteArray &rawQuery, const QString &peer)
{
    // A refused upgrade (bad key, too many sockets) gets a plain HTTP answer, not an upgrade and a close.
    if (_upgradeCheck) {
        // The check sees the realtime path with the client's query, parsed strictly.
        QUrl target(QString::fromUtf8(kRealtimePath));
        target.setQuery(QString::fromUtf8(rawQuery), QUrl::StrictMode);
        // A refusal is written straight to the descriptor, serialized as a non-HEAD answer with
        // Connection: close, and no QTcpSocket is ever made for it.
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
    // Wrapped on this thread so the WebSocket server reads the handshake still pending on it; if
    // the descriptor cannot be adopted, both the socket object and the descriptor are dropped
    // here.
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
        // Only the realtime path is accepted, and only while a handler is set; anything else is
        // closed with a policy-violation code and deleted later.
        if (!_webSocketHandler || url.path() != QLatin1String(kRealtimePath)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
            socket->deleteLater();
            continue;
        }
        // Cleared so the socket's lifetime rests with the handler alone, not with the server
        // object.
        socket->setParent(nullptr);
        _webSocketHandler(socket, url);
    }
}

} // namespace lorenta
