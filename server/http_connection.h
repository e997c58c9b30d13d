#pragma once
// One client connection on its connection thread, on the bare descriptor: reads requests as bytes
// come and answers each in order before reading the next. A QTcpSocket cost a FIONREAD and a copy
// through its buffers for every request. Reads are answered inline; other requests go to the long
// requests' threads and the connection waits for the answer without holding its thread.
#include "http_reader.h"
#include "http_types.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <atomic>
#include <sys/types.h>

namespace lorenta {

class HttpServer;

// The answer to a request that would take more than the server can spare now.
HttpResponse busyResponse();
// Takes what the client sent and nobody will read, so that closing ends the stream instead of
// resetting it under an answer still on its way.
void drainUnread(int fd);

class HttpConnection final : public QObject
{
public:
    HttpConnection(qintptr descriptor, HttpServer &server, QObject *home);
    ~HttpConnection() override;

    // Between requests (this runs on the connection's thread): the connection ends once its
    // answers are written.
    void close();
    // Asked by the accepting thread at the connection cap; only a connection whose request is not
    // yet being answered goes: an idle one or one waiting for the rest of a head is closed, one
    // waiting for the rest of a body is answered 503 first.
    void drop();

private:
    static constexpr qsizetype kChunk = 16 * 1024;

    // What the accepting thread may know of a connection, to pick one to drop at the cap.
    // In the order they make room at the cap. Head: part of a request head has come; Body: the
    // head is in and the body is not; Busy: all else.
    enum Phase : int { Idle, Head, Body, Busy };
    std::atomic_int _phase = Idle;
    std::atomic<qint64> _phaseSince = 0;
    std::atomic_bool _dropping = false;   // already asked to go
    friend class HttpServer;

    void readable();

    // The first request is only peeked at, so a WebSocket handshake can be handed on unread.
    // Returns true when it is an ordinary request, to be read.
    bool lookAtFirst();
    void setLowWater(int bytes);

    // Reads what has arrived, no more than the request under way needs (or a chunk, when that is
    // not known yet); false once the client has closed its side or the connection broke.
    bool receive();
    void serve();

    // The head or body is not all in yet: a body's memory is taken from the shared budget before
    // it is read.
    void waitForMore(const HttpNeedMore &more);

    struct Reply
    {
        bool last;   // the connection closes after it
        bool head;   // a HEAD: no body on the wire
        qsizetype requestBytes;
    };

    void deliver(HttpResponse response, const Reply &reply);
    void answered(HttpResponse response, const Reply &reply);

    // After the answers in hand: what the connection waits for now.
    void afterAnswers();

    // An answer after which the rest of the request is not read: it goes out, then what the client
    // still sends is dropped for a little while before the connection closes.
    void refuse(HttpResponse response);

    // Writes at once what the socket takes; the rest waits for it to drain, and no further
    // request is read meanwhile.
    void send(const QByteArray &bytes);
    void writable();

    // Ends the connection: at once, or after lingering when the client may still be sending.
    void end();
    void discard();

    // When the connection has waited too long for what it waits for now; -1 while its answer is
    // being made (the database bounds that).
    qint64 dueAt() const;
    void arm();
    void timeCheck();
    void setPhase(Phase p);
    bool holdMemory(qsizetype requestBytes);
    void releaseMemory();
    void finish();

    // The descriptor, its handshake still unread, goes to the server's thread.
    void handOver(const HttpRequest &request);

    HttpServer &_server;
    const HttpLimits _limits;
    int _fd;
    QSocketNotifier _readable, _writable;
    QString _peer;
    QTimer _timer;
    qint64 _timerDue = 0;
    qint64 _idleSince = 0;      // the last answer, or the opening
    qint64 _requestSince = 0;   // the first byte of the request under way; -1 for none
    qint64 _writtenAt = 0;      // the last progress writing an answer
    qint64 _lingerSince = 0;
    QByteArray _buffer, _out;
    qsizetype _wanted = 0;      // the size of the request under way, once its head names it
    qint64 _held = 0;           // of the shared body budget
    ssize_t _peeked = 0;        // of a first head still waited for
    int _lowWater = 1;
    bool _first = true;
    bool _continued = false;
    bool _closing = false;
    bool _answering = false;
    bool _linger = false;       // when it ends, drop what the client still sends for a while first
    bool _lingering = false;
};

} // namespace lorenta
