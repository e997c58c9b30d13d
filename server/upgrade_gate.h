#pragma once
// Looks at the first request of every connection before the HTTP server reads it, so that a
// WebSocket upgrade can be refused with a plain HTTP answer instead of an upgrade and a close.
#include "http_types.h"

#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpSocket;

namespace lorenta {

// The answer to refuse an upgrade with, or nothing to let it go ahead.
using UpgradeCheck = std::function<std::optional<HttpResponse>(const QUrl &target, const QString &peer)>;

struct RequestHead
{
    QByteArray method;
    QByteArray target;                          // as sent: path and query, still encoded
    QHash<QByteArray, QByteArray> headers;      // names lower-cased
};

enum class HeadState { Incomplete, Complete, Invalid };

// Reads the request line and headers at the start of `bytes`.
HeadState parseRequestHead(const QByteArray &bytes, RequestHead *head);
bool isWebSocketUpgrade(const RequestHead &head);

class UpgradeGateServer final : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpgradeGateServer)
public:
    // Upgrades to `path` go through `check`; every other connection passes untouched.
    UpgradeGateServer(QByteArray path, UpgradeCheck check, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr handle) override;

private:
    void _inspect(QTcpSocket *socket);
    void _handOver(QTcpSocket *socket);

    const QByteArray _path;
    const UpgradeCheck _check;
};

} // namespace lorenta
