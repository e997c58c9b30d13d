#include "http_connection.h"

#include "http_server.h"
#include "long_requests.h"

#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QPointer>

namespace lorenta {

namespace {

// The first bytes of each request's body do not count against the shared budget: a head may be
// as large anyway, and the application's own requests stay below it.
constexpr qint64 kUncountedBytes = 64 * 1024;
// After an answer that refuses the rest of a request, what still comes is read and dropped for
// up to this long, so that the client sees the answer rather than a reset.
constexpr int kLingerMs = 2000;
// A request at least this large gives the memory it took back to the system once answered.
constexpr qsizetype kTrimBytes = 1024 * 1024;
// A buffer larger than this is not kept for the next request.
constexpr qsizetype kKeptBufferBytes = 256 * 1024;
// How far ahead of what a chunked body has shown so far it is read.
constexpr qsizetype kChunkedReadAhead = 1024 * 1024;

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool hungUp(int fd)
{
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// A handshake without its key or version cannot be taken: it is answered as a plain request (400).
bool isRealtimeUpgrade(const HttpRequest &r)
{
    return r.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0 && r.path == QLatin1String(kRealtimePath)
           && !r.header("sec-websocket-key").isEmpty() && !r.header("sec-websocket-version").isEmpty();
}

bool isRead(const HttpRequest &r)
{
    return r.method == "GET" || r.method == "HEAD";
}

} // namespace

HttpResponse busyResponse()
{
    HttpResponse r = HttpResponse::json(503, R"({"message":"the server is busy; try again shortly"})");
    r.setHeader("Retry-After", "1");
    return r;
}

void drainUnread(int fd)
{
    char sink[4096];
    for (int i = 0; i < 64 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
}

HttpConnection::HttpConnection(qintptr descriptor, HttpServer &server, QObject *home)
    : QObject(home), _server(server), _limits(server._settings.request), _fd(int(descriptor)),
      _readable(descriptor, QSocketNotifier::Read), _writable(descriptor, QSocketNotifier::Write)
{
    _writable.setEnabled(false);
    _idleSince = _requestSince = _phaseSince = nowMs();   // a first request is timed from the opening
    {
        const std::lock_guard lock(_server._registryMutex);
        _server._connections.push_back(this);
    }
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
    // Armed for the earliest time this connection may wait until; when it fires, it checks
    // what the connection waits for now and waits out what is left.
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &HttpConnection::timeCheck);
    arm();
}

HttpConnection::~HttpConnection()
{
    finish();
    releaseMemory();
    {
        const std::lock_guard lock(_server._registryMutex);
        std::erase(_server._connections, this);
    }
    --_server._open;
}

void HttpConnection::close()
{
    _closing = true;
    if (_out.isEmpty() && !_answering)
        end();
}

void HttpConnection::drop()
{
    _dropping = false;
    if (_fd < 0 || _answering || !_out.isEmpty() || _phase == Busy)
        return;
    if (_phase == Body)
        refuse(busyResponse());
    else
        finish();
}

void HttpConnection::readable()
{
    if (_fd < 0)
        return;
    if (_lingering) {
        discard();
        return;
    }
    if (_first && !lookAtFirst())
        return;
    const bool more = receive();
    serve();
    if (!more && _fd >= 0)
        close();   // the client sent all it will: answer what came, then end
    if (_fd >= 0)
        arm();     // a request under way has less time than an idle connection
}

bool HttpConnection::lookAtFirst()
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
    if (n == _peeked) {
        // Woken with no byte more than last time: the client hung up on a head it never ended.
        if (hungUp(_fd))
            finish();
        return false;
    }
    _peeked = n;
    setPhase(Head);
    bytes.truncate(n);
    const HttpReadResult r = readHttpRequest(bytes, _limits);
    if (const auto *parsed = std::get_if<HttpParsed>(&r); parsed && isRealtimeUpgrade(parsed->request)) {
        handOver(parsed->request);
        return false;
    }
    // A GET whose head is not in yet may still be an upgrade: look again once more than these
    // bytes have come, or the client hung up, rather than read them or spin on them.
    if (std::holds_alternative<HttpNeedMore>(r) && n < room && !bytes.contains("\r\n\r\n")
        && QByteArrayView("GET ").startsWith(QByteArrayView(bytes).first(std::min<qsizetype>(n, 4)))) {
        setLowWater(int(n) + 1);
        return false;
    }
    setLowWater(1);
    _first = false;
    return true;
}

void HttpConnection::setLowWater(int bytes)
{
    if (bytes != _lowWater && ::setsockopt(_fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0)
        _lowWater = bytes;
}

bool HttpConnection::receive()
{
    const qsizetype room = std::max<qsizetype>(_wanted - _buffer.size(), kChunk);
    for (qsizetype taken = 0; taken < room;) {
        const qsizetype want = std::min<qsizetype>(room - taken, 256 * 1024);
        const qsizetype at = _buffer.size();
        _buffer.resize(at + want);
        const ssize_t n = ::recv(_fd, _buffer.data() + at, size_t(want), 0);
        _buffer.resize(at + std::max<ssize_t>(n, 0));
        if (n > 0 && _requestSince < 0)
            _requestSince = nowMs();
        if (n == want) {
            taken += n;
            continue;
        }
        if (n > 0)
            return true;   // a short read: nothing more is waiting
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;   // more may wait; it is read once this request is served
}

void HttpConnection::serve()
{
    while (_fd >= 0 && _out.isEmpty() && !_closing && !_answering && !_buffer.isEmpty()) {
        HttpReadResult r = readHttpRequest(_buffer, _limits);
        if (const auto *more = std::get_if<HttpNeedMore>(&r)) {
            waitForMore(*more);
            return;
        }
        if (const auto *e = std::get_if<HttpReadError>(&r)) {
            refuse(HttpResponse::json(e->status, R"({"message":")" + e->message + "\"}"));
            return;
        }
        HttpParsed &p = std::get<HttpParsed>(r);
        const qsizetype size = p.consumed;
        if (!holdMemory(size)) {
            refuse(busyResponse());
            return;
        }
        _buffer.remove(0, p.consumed);
        if (_buffer.capacity() > kKeptBufferBytes)
            _buffer.squeeze();   // the request has its own copy; the next one starts small
        _wanted = 0;
        _continued = false;
        p.request.peer = _peer;
        p.request.clientDescriptor = _fd;
        const Reply reply{!p.keepAlive || _server._stopping, p.request.method == "HEAD", size};
        setPhase(Busy);
        if (isRead(p.request)) {
            deliver(_server.answer(p.request), reply);
            continue;
        }
        // Answered on a long-request thread; this connection stays as it is (not read, not
        // closed, its descriptor watched for a hang-up there) until the answer comes back.
        _answering = true;
        _readable.setEnabled(false);
        _server._long->post(std::move(p.request), [this, reply](HttpResponse response) {
            QMetaObject::invokeMethod(this, [this, reply, response = std::move(response)]() mutable {
                answered(std::move(response), reply);
            }, Qt::QueuedConnection);
        });
        return;
    }
    afterAnswers();
}

void HttpConnection::waitForMore(const HttpNeedMore &more)
{
    if (!more.headComplete) {
        setPhase(Head);
        return;
    }
    setPhase(Body);
    const qsizetype need = more.requestBytes >= 0 ? more.requestBytes : _buffer.size();
    if (!holdMemory(need)) {
        refuse(busyResponse());
        return;
    }
    if (more.requestBytes >= 0) {
        _wanted = more.requestBytes;
        if (_buffer.capacity() < _wanted)
            _buffer.reserve(_wanted);   // once, to the size: growing in steps took twice as much
    } else {
        _wanted = _buffer.size() + kChunkedReadAhead;
    }
    if (more.sendContinue && !_continued) {
        send("HTTP/1.1 100 Continue\r\n\r\n");
        _continued = true;
    }
}

void HttpConnection::deliver(HttpResponse response, const Reply &reply)
{
    releaseMemory();
    // Stopping, or asked to close, while a long request ran: this answer is the last too.
    const bool last = reply.last || _closing || _server._stopping;
    if (last)
        response.setHeader("Connection", "close");
    send(serializeResponse(response, reply.head));
    _idleSince = nowMs();
    _requestSince = -1;
    if (reply.requestBytes >= kTrimBytes)
        malloc_trim(0);   // large bodies leave free pages that the allocator would keep
    if (last)
        close();
}

void HttpConnection::answered(HttpResponse response, const Reply &reply)
{
    _answering = false;
    deliver(std::move(response), reply);
    if (_fd < 0)
        return;
    if (_closing) {
        if (_out.isEmpty())
            end();
        return;
    }
    if (_out.isEmpty()) {
        _readable.setEnabled(true);
        serve();   // requests that came meanwhile
    }
}

void HttpConnection::afterAnswers()
{
    if (_fd < 0 || _answering)
        return;
    if (_buffer.isEmpty() && _out.isEmpty() && !_lingering)
        setPhase(Idle);
    if (!_buffer.isEmpty() && _requestSince < 0)
        _requestSince = nowMs();   // part of the next request came with this one
    arm();
}

void HttpConnection::refuse(HttpResponse response)
{
    response.setHeader("Connection", "close");
    _buffer = QByteArray();
    releaseMemory();
    send(serializeResponse(response, false));
    _linger = true;
    close();
}

void HttpConnection::send(const QByteArray &bytes)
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
    _writtenAt = nowMs();
    _readable.setEnabled(false);
    _writable.setEnabled(true);
    arm();
}

void HttpConnection::writable()
{
    while (!_out.isEmpty()) {
        const ssize_t n = ::send(_fd, _out.constData(), size_t(_out.size()), MSG_NOSIGNAL);
        if (n > 0) {
            _out.remove(0, n);
            _writtenAt = nowMs();
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else if (n < 0 && errno != EINTR) {
            finish();
            return;
        }
    }
    _out = QByteArray();
    _writable.setEnabled(false);
    if (_closing) {
        end();
        return;
    }
    _readable.setEnabled(true);
    serve();   // requests that came while the answer was written
}

void HttpConnection::end()
{
    if (!_linger || _lingering || _fd < 0) {
        finish();
        return;
    }
    ::shutdown(_fd, SHUT_WR);
    _lingering = true;
    _lingerSince = nowMs();
    setPhase(Idle);   // nothing of it is wanted any more: the first to go at the cap
    setLowWater(1);
    _readable.setEnabled(true);
    arm();
}

void HttpConnection::discard()
{
    char sink[64 * 1024];
    for (int i = 0; i < 16; ++i) {
        const ssize_t n = ::recv(_fd, sink, sizeof sink, 0);
        if (n > 0)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        finish();
        return;
    }
}

qint64 HttpConnection::dueAt() const
{
    if (_answering)
        return -1;
    if (_lingering)
        return _lingerSince + kLingerMs;
    if (!_out.isEmpty())
        return _writtenAt + _server._settings.idleTimeoutMs;   // a client that reads nothing
    if (_requestSince >= 0)
        return _requestSince + _server._settings.readTimeoutMs;
    return _idleSince + _server._settings.idleTimeoutMs;
}

void HttpConnection::arm()
{
    const qint64 due = dueAt();
    if (due < 0 || (_timer.isActive() && _timerDue <= due))
        return;
    _timerDue = due;
    _timer.start(int(std::max<qint64>(0, due - nowMs())));
}

void HttpConnection::timeCheck()
{
    const qint64 due = dueAt();
    if (due < 0 || _fd < 0)
        return;   // armed again once the answer is out
    if (due > nowMs()) {
        arm();
        return;
    }
    if (_lingering || !_out.isEmpty() || (_requestSince >= 0 && _buffer.isEmpty() && _peeked == 0)
        || _requestSince < 0) {
        finish();   // idle, never sent a byte, or does not take its answer
        return;
    }
    refuse(HttpResponse::json(408, R"({"message":"the request did not arrive in time"})"));
}

void HttpConnection::setPhase(Phase p)
{
    if (_phase.exchange(p) != p)
        _phaseSince = nowMs();
}

bool HttpConnection::holdMemory(qsizetype requestBytes)
{
    const qint64 want = std::max<qint64>(0, requestBytes - kUncountedBytes);
    if (want <= _held)
        return true;
    if (!_server.holdBodyMemory(want - _held))
        return false;
    _held = want;
    return true;
}

void HttpConnection::releaseMemory()
{
    if (_held > 0)
        _server.releaseBodyMemory(std::exchange(_held, 0));
}

void HttpConnection::finish()
{
    if (_fd < 0)
        return;
    _readable.setEnabled(false);
    _writable.setEnabled(false);
    _timer.stop();
    _phase = Busy;
    drainUnread(_fd);
    ::close(std::exchange(_fd, -1));
    _buffer = QByteArray();
    _out = QByteArray();
    releaseMemory();
    deleteLater();
}

void HttpConnection::handOver(const HttpRequest &request)
{
    _readable.setEnabled(false);
    _writable.setEnabled(false);
    _timer.stop();
    _phase = Busy;
    setLowWater(1);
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

} // namespace lorenta
