/*
 * Runs a local TCP proxy. Each accepted client connection becomes a Link that parses HTTP requests
 * out of its byte stream and records each one as an Exchange in the proxy's shared list. The Link
 * asks _take for a matching fault rule, then forwards, holds, answers or cuts the request. Each
 * forwarded request gets a fresh upstream socket marked Connection: close. The answer is framed by
 * its status, Content-Length, chunking or the server's close before it goes back to the client. A
 * 101 answer turns the link into a raw byte tunnel. Exchange ids are 1-based positions in
 * _exchanges, and _exchange relies on that.
 */
#include "fault_proxy.h"

#include <algorithm>

#include "await_task.h"
#include "backend/backend.h"

#include <QJsonDocument>
#include <QTcpSocket>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

struct Head
{
    qsizetype size = 0;   // through the blank line
    QByteArray first;     // request or status line
    QList<std::pair<QByteArray, QByteArray>> fields;
    // Returns the first field whose name matches in any letter case, or an empty array when there
    // is none. Callers read an empty array as length 0, no upgrade or no chunking.
    QByteArray field(const QByteArray &name) const
    {
        for (const auto &[k, v] : fields)
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
};

// Returns nullopt until the buffer holds a whole head. Lines are split on LF and trimmed, which
// strips the CR, and lines with no colon or a leading colon are skipped. Example: for "GET /
// HTTP/1.1\r\nHost: a\r\n\r\n" the blank line is found at 23, so size is 27.
std::optional<Head> parseHead(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    Head h;
    h.size = end + 4;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    h.first = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            h.fields.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    return h;
}

// Rebuilds a head with CRLF line ends and the closing blank line, keeping the fields in the order
// given.
QByteArray writeHead(const QByteArray &first, const QList<std::pair<QByteArray, QByteArray>> &fields)
{
    QByteArray out = first + "\r\n";
    for (const auto &[k, v] : fields)
        out += k + ": " + v + "\r\n";
    return out + "\r\n";
}

// Works on its own copy and drops every field with that name, in any letter case.
QList<std::pair<QByteArray, QByteArray>> without(QList<std::pair<QByteArray, QByteArray>> fields, const QByteArray &name)
{
    fields.removeIf([&](const auto &f) { return f.first.compare(name, Qt::CaseInsensitive) == 0; });
    return fields;
}

// Where a chunked body that starts at `from` ends (after its last chunk and trailers), or -1.
qsizetype chunkedEnd(const QByteArray &bytes, qsizetype from)
{
    qsizetype pos = from;
    while (true) {
        const qsizetype eol = bytes.indexOf("\r\n", pos);
        if (eol < 0)
            return -1;
        bool ok = false;
        // Chunk extensions after ';' are ignored and the size is hex, so "1a;x=y" gives 26.
        const qint64 size = bytes.mid(pos, eol - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
        if (!ok)
            return -1;
        if (size == 0) {   // the last chunk, then trailers up to a blank line
            const qsizetype end = bytes.indexOf("\r\n\r\n", eol);
            return end < 0 ? -1 : end + 4;
        }
        // Skips the size line, the data and the CRLF after the data. For "5\r\nhello\r\n" from 0,
        // eol is 1, so pos becomes 1+2+5+2 = 10.
        pos = eol + 2 + size + 2;
        // The chunk is not all here yet, so the caller waits for more bytes.
        if (pos > bytes.size())
            return -1;
    }
}

} // namespace

QJsonValue FaultProxy::Exchange::json() const
{
    // An array body gives an array. Anything else, including an empty or unparsable body, goes
    // through object(), which then gives an empty object.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// One client connection: its requests one after another, each to a fresh server connection that
// closes after the answer; the client's own connection stays open. An Upgrade request (the realtime
// socket) turns the link into a plain tunnel.
class FaultProxy::Link final : public QObject
{
public:
    // The Link parents the socket and is itself a child of the proxy, so FaultProxy::release finds
    // it with findChildren and the proxy's destruction takes both.
    Link(FaultProxy &proxy, QTcpSocket *client) : QObject(&proxy), _proxy(proxy), _client(client)
    {
        client->setParent(this);
        connect(client, &QTcpSocket::readyRead, this, &Link::_read);
        connect(client, &QTcpSocket::disconnected, this, &Link::_clientClosed);
    }

    // Only a held request without an upstream socket is sent on. Calling this with nothing held
    // does nothing.
    void release()
    {
        if (_held && !_upstream)
            _forward();
    }

private:
    void _read()
    {
        // Once tunnelled, client bytes go straight upstream with no parsing.
        if (_tunnel) {
            if (_upstream)
                _upstream->write(_client->readAll());
            return;
        }
        _in += _client->readAll();
        _next();
    }

    // Takes the next whole request once the previous one is done.
    void _next()
    {
        // One request is in flight per link. Later requests wait in _in until _endExchange clears
        // _current and _next runs again.
        if (_current || _clientGone)
            return;
        const std::optional<Head> head = parseHead(_in);
        if (!head)
            return;
        // A missing Content-Length reads as 0, so the body is taken as empty.
        const qsizetype length = head->field("Content-Length").toLongLong();
        if (_in.size() < head->size + length)
            return;
        const QList<QByteArray> parts = head->first.split(' ');
        Exchange e;
        // The id is the new exchange's 1-based position in the shared list, which is how
        // _exchange(id) finds it.
        e.id = int(_proxy._exchanges.size()) + 1;
        e.method = parts.value(0);
        e.target = QString::fromUtf8(parts.value(1));
        e.path = e.target.section(u'?', 0, 0);
        e.body = _in.mid(head->size, length);
        _upgrade = !head->field("Upgrade").isEmpty();
        // If the client asked to close, its connection is cut after this answer instead of reading
        // another request.
        _closeAfter = head->field("Connection").compare("close", Qt::CaseInsensitive) == 0;
        // The server closes its connection after the answer, so every request goes on its own.
        auto fields = without(head->fields, "Connection");
        fields.append({QByteArray("Connection"), _upgrade ? QByteArray("Upgrade") : QByteArray("close")});
        _request = writeHead(head->first, fields) + e.body;
        _in.remove(0, head->size + length);
        // Taking the rule uses it up: a rule added with times 2 meets only the first two matching
        // requests.
        const std::optional<Rule> rule = _proxy._take(e.method, e.path);
        if (rule)
            e.fault = rule->fault;
        _current = e.id;
        _proxy._exchanges.append(e);
        emit _proxy.requestSeen(e.id);

        if (!rule) {
            _forward();
            return;
        }
        switch (rule->fault) {
        // The exchange is recorded with status 0 and no upstream socket is ever opened.
        case Fault::CloseUnsent:
            _endExchange();
            _client->disconnectFromHost();
            return;
        case Fault::Answer: {
            const QByteArray body = rule->body;
            const QByteArray reason = rule->status < 400 ? "OK" : "Error";
            _client->write(writeHead("HTTP/1.1 " + QByteArray::number(rule->status) + ' ' + reason,
                                     {{"Content-Type", "application/json"},
                                      {"Content-Length", QByteArray::number(body.size())}})
                           + body);
            _endExchange();
            return;
        }
        case Fault::Hold:
        case Fault::HoldUntilGivenUp:
            // The request stays current with no upstream socket, so nothing else is read until
            // release() or the client's close forwards it.
            _held = true;
            return;
        case Fault::DropAnswer:
            _forward();
            return;
        }
    }

    void _forward()
    {
        // Each forward opens a new upstream connection, and the rewritten request is written once
        // it connects.
        _upstream = new QTcpSocket(this);
        connect(_upstream, &QTcpSocket::connected, this, [this] { _upstream->write(_request); });
        connect(_upstream, &QTcpSocket::bytesWritten, this, [this] {
            // reachedServer is set and signalled once, the first time the write buffer empties.
            if (_current && _upstream->bytesToWrite() == 0 && !_proxy._exchange(*_current).reachedServer) {
                _proxy._exchange(*_current).reachedServer = true;
                emit _proxy.reachedServer(*_current);
            }
        });
        connect(_upstream, &QTcpSocket::readyRead, this, [this] { _answerRead(); });
        // The server's close is passed on so a close-framed answer can be ended.
        connect(_upstream, &QTcpSocket::disconnected, this, [this] { _answerRead(true); });
        _upstream->connectToHost(_proxy._upstream.host(), quint16(_proxy._upstream.port()));
    }

    // Collects the server's bytes until a whole answer is framed, then records status and body in
    // the exchange. It relays the answer unless the fault or a departed client says otherwise.
    void _answerRead(bool closed = false)
    {
        if (_tunnel) {
            if (!_clientGone)
                _client->write(_upstream->readAll());
            if (closed)
                _client->disconnectFromHost();
            return;
        }
        _out += _upstream->readAll();
        const std::optional<Head> head = parseHead(_out);
        if (!head) {
            if (closed)
                _fail();
            return;
        }
        const int status = head->first.split(' ').value(1).toInt();
        // 1xx, 204 and 304 answers and answers to HEAD have no body, so the answer ends with its
        // head.
        const bool bodiless = status == 204 || status == 304 || status / 100 == 1
                              || _proxy._exchange(*_current).method == "HEAD";
        qsizetype end = -1;
        auto fields = without(head->fields, "Connection");
        if (status == 101) {
            end = head->size;
        } else if (bodiless) {
            end = head->size;
        } else if (!head->field("Content-Length").isEmpty()) {
            // A Content-Length answer waits until all its bytes are in. For example, a head of
            // size 100 with length 20 needs 120 bytes.
            end = head->size + head->field("Content-Length").toLongLong();
            if (_out.size() < end)
                end = -1;
        } else if (head->field("Transfer-Encoding").contains("chunked")) {
            end = chunkedEnd(_out, head->size);
        } else if (closed) {
            end = _out.size();   // the close ends the body: the client gets its length
            fields.append({QByteArray("Content-Length"), QByteArray::number(end - head->size)});
        }
        // No whole answer yet: wait for more bytes, or end the exchange if the server has already
        // closed.
        if (end < 0) {
            if (closed)
                _fail();
            return;
        }
        if (status == 101)
            fields.append({QByteArray("Connection"), QByteArray("Upgrade")});
        Exchange &e = _proxy._exchange(*_current);
        e.status = status;
        e.answer = _out.mid(head->size, end - head->size);
        if (head->field("Transfer-Encoding").contains("chunked"))
            e.answer.clear();   // kept framed: only the status matters to the tests
        const QByteArray answer = writeHead(head->first, fields) + _out.mid(head->size, end - head->size);
        // Bytes after the answer are only passed on for a 101, where they are already tunnel
        // traffic.
        const QByteArray rest = _out.mid(end);
        _out.clear();
        const int id = *_current;
        emit _proxy.serverAnswered(id, status);
        // The upstream socket and the exchange are kept for the tunnel, so later bytes flow
        // through _read and _answerRead.
        if (status == 101) {
            _tunnel = true;
            if (!_clientGone)
                _client->write(answer + rest);
            return;
        }
        // Disconnecting first keeps abort() from calling back into this method through the
        // disconnected signal.
        _upstream->disconnect(this);
        _upstream->abort();
        _upstream->deleteLater();
        _upstream = nullptr;
        // The client left while the request was out. The answer is recorded but goes nowhere, and
        // the link deletes itself here because _clientClosed left it alive while an exchange was
        // current.
        if (_clientGone) {
            _endExchange();
            deleteLater();
            return;
        }
        // The server's answer is recorded first, then the client's connection is cut without it.
        if (e.fault == Fault::DropAnswer) {
            _endExchange();
            _client->disconnectFromHost();
            return;
        }
        _client->write(answer);
        _endExchange();
        if (_closeAfter)
            _client->disconnectFromHost();
        else
            _next();
    }

    // The server closed without a whole answer: so does the proxy.
    void _fail()
    {
        _endExchange();
        _client->disconnectFromHost();
    }

    void _endExchange()
    {
        // Clearing _current lets _next take another request; clearing _held keeps release() from
        // forwarding a finished exchange.
        _current.reset();
        _held = false;
    }

    // An unanswered current exchange is marked as given up and signalled, and a HoldUntilGivenUp
    // request is forwarded only now. With no current exchange and no tunnel the link deletes
    // itself; otherwise it waits for the answer.
    void _clientClosed()
    {
        _clientGone = true;
        if (_current && !_proxy._exchange(*_current).status) {
            _proxy._exchange(*_current).clientGone = true;
            emit _proxy.clientGaveUp(*_current);
            if (_held && _proxy._exchange(*_current).fault == Fault::HoldUntilGivenUp)
                _forward();
        }
        if (!_current && !_tunnel)
            deleteLater();
    }

    FaultProxy &_proxy;
    QTcpSocket *_client;
    QTcpSocket *_upstream = nullptr;
    // _in holds client bytes not yet taken as requests, _out the server's answer so far, and
    // _request the rewritten request to forward.
    QByteArray _in, _out, _request;
    // The id of the exchange in flight, empty between requests.
    std::optional<int> _current;
    bool _held = false;
    bool _upgrade = false;
    bool _tunnel = false;
    bool _closeAfter = false;
    bool _clientGone = false;
};

FaultProxy::FaultProxy(const QString &upstreamUrl, QObject *parent) : QObject(parent), _upstream(upstreamUrl)
{
    // Port 0 lets the system choose a free port, which url() reads back.
    if (!_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the fault proxy cannot listen");
    connect(&_server, &QTcpServer::newConnection, this, &FaultProxy::_accept);
}

FaultProxy::~FaultProxy() = default;

QString FaultProxy::url() const
{
    return u"http://127.0.0.1:"_s + QString::number(_server.serverPort());
}

void FaultProxy::_accept()
{
    // Takes every pending connection at once, since one signal can stand for several.
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        ++_connections;
        new Link(*this, socket);
    }
}

void FaultProxy::add(const QByteArray &method, const QString &path, Fault fault, int times, int status,
                     const QByteArray &body)
{
    _rules.append(Rule{method, path, fault, times, status, body});
}

void FaultProxy::clearFaults()
{
    _rules.clear();
}

void FaultProxy::release()
{
    for (Link *link : findChildren<Link *>(Qt::FindDirectChildrenOnly))
        link->release();
}

// The earliest added rule matching the method and the exact path wins. Its count drops by one per
// use and it is removed at zero or below, so a rule added with times 0 still applies once.
std::optional<FaultProxy::Rule> FaultProxy::_take(const QByteArray &method, const QString &path)
{
    for (qsizetype i = 0; i < _rules.size(); ++i) {
        Rule &r = _rules[i];
        if (r.method == method && r.path == path) {
            const Rule taken = r;
            if (--r.times <= 0)
                _rules.removeAt(i);
            return taken;
        }
    }
    return std::nullopt;
}

// Matches the query-less path exactly and keeps arrival order.
QList<FaultProxy::Exchange> FaultProxy::exchanges(const QByteArray &method, const QString &path) const
{
    QList<Exchange> out;
    for (const Exchange &e : _exchanges)
        if (e.method == method && e.path == path)
            out.append(e);
    return out;
}

int FaultProxy::reached(const QByteArray &method, const QString &path) const
{
    int n = 0;
    for (const Exchange &e : exchanges(method, path))
        n += e.reachedServer ? 1 : 0;
    return n;
}

int FaultProxy::answered(const QByteArray &method, const QString &path) const
{
    int n = 0;
    for (const Exchange &e : exchanges(method, path))
        n += e.status ? 1 : 0;
    return n;
}

bool FaultProxy::heldAnswered() const
{
    // Only Hold exchanges count. With no held requests at all the result is true.
    return std::ranges::none_of(_exchanges, [](const Exchange &e) { return e.fault == Fault::Hold && !e.status; });
}

std::unique_ptr<Backend> FaultProxy::client(const QString &anonKey, std::chrono::milliseconds requestLimit) const
{
    BackendOptions o;
    o.url = url();
    o.anonKey = anonKey;
    // Nothing is persisted, refreshed or restored, and each client has its own empty store, so
    // every client starts signed out.
    o.persistSession = false;
    o.autoRefresh = false;
    o.restoreSession = false;
    o.secretStore = std::make_shared<MemoryStore>();
    o.requestLimit = requestLimit;
    return std::make_unique<Backend>(o);
}

std::unique_ptr<Backend> FaultProxy::signedInClient(const QString &anonKey, const QString &email,
                                                    const QString &password,
                                                    std::chrono::milliseconds requestLimit) const
{
    auto db = client(anonKey, requestLimit);
    // The sign-in itself goes through the proxy, so it appears among the exchanges and can meet a
    // rule.
    awaitTask(db->auth().signInWithPassword(email, password));
    if (!db->auth().currentUser())
        throw std::runtime_error("the client of the fault proxy did not sign in");
    return db;
}
