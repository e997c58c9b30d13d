#pragma once

#include "realtime/phoenix_frame.h"
#include "realtime/subscription.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QTimer;
class QWebSocket;
class RealtimeHub;

// One client's socket and the channels it joined.
class RealtimeSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RealtimeSession)
public:
    RealtimeSession(quint64 id, std::unique_ptr<QWebSocket> socket, PhoenixVsn vsn, QString apiKey,
                    RealtimeHub &hub, std::chrono::milliseconds idleTimeout);
    ~RealtimeSession() override;

    quint64 id() const { return _id; }
    void deliver(const QString &topic, const QJsonArray &ids, const QJsonObject &data);
    void subscribed(const QString &topic, quint64 serial, const QString &error);
    // The change feed lost changes this channel may have wanted: the channel ends with
    // phx_error, on which clients join again and read afresh.
    void dropped(const QString &topic, quint64 serial, const QString &reason);
    void close(int code, const QString &reason);

signals:
    void closed(quint64 id);

private:
    struct Channel
    {
        QJsonValue joinRef;
        QJsonValue pendingRef;       // ref of the join still waiting for the change feed
        QString token;
        QJsonObject claims;
        QJsonArray echo;             // the join reply's postgres_changes
        quint64 serial = 0;
        bool joined = false;
        QTimer *expiry = nullptr;
    };

    void _onText(const QString &text);
    void _onFrame(const PhoenixFrame &f);
    void _join(const PhoenixFrame &f);
    void _leave(const PhoenixFrame &f);
    void _accessToken(const PhoenixFrame &f, Channel &ch);
    void _closeChannel(const QString &topic, const QString &systemError);
    void _armExpiry(const QString &topic);
    void _send(const PhoenixFrame &f);
    void _reply(const PhoenixFrame &to, const QString &status, const QJsonObject &response);

    const quint64 _id;
    std::unique_ptr<QWebSocket> _socket;
    const PhoenixVsn _vsn;
    const QString _apiKey;
    RealtimeHub &_hub;
    QHash<QString, Channel> _channels;
    QTimer *_idle = nullptr;
    quint64 _nextSerial = 1;
};
