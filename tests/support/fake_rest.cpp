/*
 * Runs a local TCP server that parses HTTP requests by hand, records each one, asks the test's
 * handler for a reply and writes that reply after the handler's delay. serve() keeps a buffer per
 * socket, so it handles a request split across reads as well as several requests in one read. Each
 * request is appended to requests() before the handler runs, and answered() counts only the
 * writes. Success replies get a Content-Range header derived from the JSON array's length.
 */
#include "fake_rest.h"

#include "backend/backend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

QStringList FakeRestRequest::values(const QString &key) const
{
    return query().allQueryItemValues(key, QUrl::FullyDecoded);
}

std::pair<QDate, QDate> dateFilter(const FakeRestRequest &r, const QString &column)
{
    std::pair<QDate, QDate> p;
    // A value gte.<ISO date> fills first and lte.<ISO date> fills second; for repeated values the
    // last one wins, and an unparsable date stays invalid.
    for (const QString &v : r.values(column)) {
        if (v.startsWith(QStringLiteral("gte.")))
            p.first = QDate::fromString(v.mid(4), Qt::ISODate);
        if (v.startsWith(QStringLiteral("lte.")))
            p.second = QDate::fromString(v.mid(4), Qt::ISODate);
    }
    return p;
}

BackendOptions fakeRestOptions(const FakeRest &rest)
{
    BackendOptions o;
    o.url = rest.url();
    o.anonKey = QStringLiteral("anon");
    o.persistSession = false;
    o.autoRefresh = false;
    o.restoreSession = false;
    return o;
}

FakeRestReply FakeRestReply::rows(const QJsonArray &rows, int delayMs)
{
    return {200, QJsonDocument(rows).toJson(QJsonDocument::Compact), delayMs};
}

FakeRestReply FakeRestReply::error(int status, const QString &message, int delayMs)
{
    // Error bodies always carry message, code, details and hint, with a fixed code and with
    // details and hint null.
    const QJsonObject body{{"message", message}, {"code", "XX000"}, {"details", QJsonValue::Null}, {"hint", QJsonValue::Null}};
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact), delayMs};
}

FakeRest::FakeRest(QObject *parent) : QObject(parent)
{
    // Port 0 lets the system choose a free port, which url() reads back.
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, since one signal can cover several.
        while (QTcpSocket *socket = _server.nextPendingConnection())
            serve(socket);
    });
}

QString FakeRest::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
}

void FakeRest::serve(QTcpSocket *socket)
{
    // The buffer is shared by every readyRead call on this socket and lives as long as that
    // lambda.
    auto buffer = std::make_shared<QByteArray>();
    // The socket deletes itself on disconnect; the QPointer below is how a delayed reply notices
    // this.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // One request at a time per connection: headers, then Content-Length bytes of body.
        while (true) {
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            qsizetype length = 0;
            for (const QByteArray &line : lines)
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // Example: headers ending at index 100 with Content-Length 20 need 124 buffered bytes;
            // with fewer, the loop waits for the next readyRead.
            if (buffer->size() < end + 4 + length)
                return;
            // The request line splits into method and target, and the target keeps its path and
            // query as sent.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            FakeRestRequest request{first.value(0), QUrl(QString::fromLatin1(first.value(1))),
                                    buffer->mid(end + 4, length)};
            // Removing the consumed bytes lets the loop parse a following request already in the
            // buffer.
            buffer->remove(0, end + 4 + length);
            _requests.append(request);
            // With no handler, the default reply is 200 with [] and no delay.
            const FakeRestReply reply = _handler ? _handler(request) : FakeRestReply{};
            QPointer<QTcpSocket> target(socket);
            // Every reply goes through a timer, even with zero delay, so a later request with a
            // shorter delay can be answered first.
            QTimer::singleShot(reply.delayMs, this, [this, target, reply] {
                if (!target)
                    return;
                const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
                const qsizetype n = doc.isArray() ? doc.array().size() : 0;
                QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n"
                                  "Content-Type: application/json; charset=utf-8\r\n"
                                  "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
                if (reply.status < 300)
                    head += n > 0 ? "Content-Range: 0-" + QByteArray::number(n - 1) + "/" + QByteArray::number(n) + "\r\n"
                                  : QByteArray("Content-Range: */0\r\n");
                target->write(head + "\r\n" + reply.body);
                ++_answered;
            });
        }
    });
}
