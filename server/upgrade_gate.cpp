/*
 * Sits in front of the HTTP server as its QTcpServer. Each accepted socket is only peeked, never
 * read, until a full request head or 64 KiB has arrived. A GET that upgrades to websocket at the
 * configured path goes to the check. A refusal is written as a plain HTTP answer and the socket is
 * closed. Every other connection is handed over with its bytes still unread, plus a queued
 * readyRead so the HTTP server notices them.
 */
#include "upgrade_gate.h"

#include <QTcpSocket>

namespace lorenta {

namespace {
// A head larger than this is not looked at: the HTTP server deals with it as it would.
constexpr qint64 kMaxHeadBytes = 64 * 1024;
} // namespace

HeadState parseRequestHead(const QByteArray &bytes, RequestHead *head)
{
    // Nothing is parsed until the blank line ending the head has arrived. Lines are split on LF
    // alone, and trimmed() then drops the trailing CR.
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return HeadState::Incomplete;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/"))
        return HeadState::Invalid;
    head->method = requestLine.at(0);
    head->target = requestLine.at(1);
    head->headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon <= 0)
            return HeadState::Invalid;
        // A repeated header name overwrites the earlier one, so the last value wins.
        head->headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    return HeadState::Complete;
}

bool isWebSocketUpgrade(const RequestHead &head)
{
    return head.method == "GET" && head.headers.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

UpgradeGateServer::UpgradeGateServer(QByteArray path, UpgradeCheck check, QObject *parent)
    : QTcpServer(parent), _path(std::move(path)), _check(std::move(check))
{
}

void UpgradeGateServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _inspect(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [socket] { socket->deleteLater(); });
}

void UpgradeGateServer::_inspect(QTcpSocket *socket)
{
    const QByteArray bytes = socket->peek(kMaxHeadBytes);
    RequestHead head;
    const HeadState state = parseRequestHead(bytes, &head);
    // Waits for more bytes while the head is partial and under the cap. A full cap, an Invalid
    // head or any non-matching request falls through to the handover.
    if (state == HeadState::Incomplete && bytes.size() < kMaxHeadBytes)
        return;
    if (state == HeadState::Complete && isWebSocketUpgrade(head) && _check) {
        const QUrl target = QUrl::fromEncoded(head.target);
        if (target.path().toUtf8() == _path) {
            if (std::optional<HttpResponse> refusal = _check(target, socket->peerAddress().toString())) {
                // Cutting this server's connections stops further inspection. readAll discards the
                // request, so nothing else handles it.
                socket->disconnect(this);
                socket->readAll();
                refusal->setHeader("Connection", "close");
                socket->write(serializeResponse(*refusal, false));
                socket->disconnectFromHost();
                // When nothing is left to write, the socket may already be unconnected here;
                // otherwise deletion waits for disconnected.
                if (socket->state() == QAbstractSocket::UnconnectedState)
                    socket->deleteLater();
                else
                    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                return;
            }
        }
    }
    _handOver(socket);
}

// From here the HTTP server reads the connection; what has arrived is still unread.
void UpgradeGateServer::_handOver(QTcpSocket *socket)
{
    socket->disconnect(this);
    addPendingConnection(socket);
    emit newConnection();
    // What has arrived was only peeked and so raises no new readyRead. Without this queued one,
    // the HTTP server would wait for data that may never come.
    QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
}

} // namespace lorenta
