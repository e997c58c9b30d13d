/*
 * Speaks HTTP/1.1 over a bare QTcpSocket. rawConnect opens the socket. readRawAnswer cuts one
 * response at a time out of a buffer that the caller keeps, so pipelined answers that arrive
 * together are split across successive calls that share the same `pending`.
 */
#include "raw_http.h"

#include <QTcpSocket>
#include <QUrl>

bool rawConnect(QTcpSocket &socket, const QString &baseUrl)
{
    const QUrl url(baseUrl);
    socket.connectToHost(url.host(), quint16(url.port()));
    return socket.waitForConnected(5000);
}

QByteArray readRawAnswer(QTcpSocket &s, QByteArray &pending, bool head)
{
    // At most 50 rounds of at most 200 ms each bound the wait at about 10 s.
    for (int wait = 0; wait < 50; ++wait) {
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end >= 0) {
            qsizetype length = 0;
            // An interim 100 response and a HEAD answer carry no body, so their length stays 0.
            if (!head && !pending.startsWith("HTTP/1.1 100")) {
                const qsizetype cl = pending.first(end).toLower().indexOf("content-length:");
                if (cl >= 0)
                    length = pending.mid(cl + 15, pending.indexOf("\r\n", cl) - cl - 15).trimmed().toLongLong();
            }
            // Example: the blank line found at 40 with Content-Length 12 needs 56 buffered bytes,
            // and those 56 are cut off.
            if (pending.size() >= end + 4 + length) {
                const QByteArray answer = pending.first(end + 4 + length);
                pending.remove(0, answer.size());
                return answer;
            }
        }
        const bool readable = s.waitForReadyRead(200);
        const QByteArray got = s.readAll();   // also what came with the close
        pending += got;
        // Stops only when nothing came and the socket is no longer connected.
        if (!readable && got.isEmpty() && s.state() != QAbstractSocket::ConnectedState)
            break;
    }
    return pending;
}
