#include "backend/realtime.h"

#include <QWebSocket>

using namespace Qt::Literals::StringLiterals;

QString changeEventName(ChangeEvent e)
{
    switch (e) {
    case ChangeEvent::Insert: return u"INSERT"_s;
    case ChangeEvent::Update: return u"UPDATE"_s;
    case ChangeEvent::Delete: return u"DELETE"_s;
    case ChangeEvent::All: break;
    }
    return u"*"_s;
}

std::optional<ChangeEvent> changeEventFromName(const QString &s)
{
    if (s == u"*") return ChangeEvent::All;
    if (s == u"INSERT") return ChangeEvent::Insert;
    if (s == u"UPDATE") return ChangeEvent::Update;
    if (s == u"DELETE") return ChangeEvent::Delete;
    return std::nullopt;
}

PostgresChange parsePostgresChange(const QJsonObject &data)
{
    PostgresChange c;
    c.type = changeEventFromName(data.value(u"type").toString()).value_or(ChangeEvent::All);
    c.schema = data.value(u"schema").toString();
    c.table = data.value(u"table").toString();
    c.commitTimestamp = data.value(u"commit_timestamp").toString();
    c.record = data.value(u"record").toObject();
    c.oldRecord = data.value(u"old_record").toObject();
    return c;
}

std::chrono::milliseconds reconnectDelay(int tries)
{
    using namespace std::chrono_literals;
    switch (tries) {
    case 0:
    case 1: return 1000ms;
    case 2: return 2000ms;
    case 3: return 5000ms;
    default: return 10000ms;
    }
}

RealtimeChannel::RealtimeChannel(RealtimeClient &client, QString topic)
    : QObject(&client), _client(client), _topic(std::move(topic))
{
}

RealtimeChannel &RealtimeChannel::onPostgresChanges(ChangeEvent e, const QString &schema, const QString &table,
                                                    const QString &filter, ChangeCallback cb)
{
    _bindings.append({e, schema, table, filter, std::move(cb), -1});
    return *this;
}

RealtimeChannel &RealtimeChannel::subscribe(StatusCallback cb)
{
    _statusCallback = std::move(cb);
    return *this;
}

QCoro::Task<> RealtimeChannel::unsubscribe() { co_return; }
void RealtimeChannel::_join() {}
void RealtimeChannel::_onMessage(const QString &, const QJsonObject &, const QString &) {}
void RealtimeChannel::_onSocketLost() {}
void RealtimeChannel::_scheduleRejoin() {}
void RealtimeChannel::_report(ChannelStatus, const QString &) {}
void RealtimeChannel::_sendAccessToken(const QString &) {}
QJsonObject RealtimeChannel::_joinPayload() const { return {}; }

RealtimeClient::RealtimeClient(QUrl endpoint, QString apiKey, QObject *parent)
    : QObject(parent), _endpoint(std::move(endpoint)), _apiKey(std::move(apiKey))
{
}

RealtimeClient::~RealtimeClient() = default;

RealtimeChannel *RealtimeClient::channel(const QString &name)
{
    auto *c = new RealtimeChannel(*this, u"realtime:"_s + name);
    _channels.append(c);
    return c;
}

QCoro::Task<> RealtimeClient::removeChannel(RealtimeChannel *c)
{
    _channels.removeAll(c);
    if (c)
        c->deleteLater();
    co_return;
}

QList<RealtimeChannel *> RealtimeClient::channels() const { return _channels; }
void RealtimeClient::setAuth(const QString &token) { _token = token; }
bool RealtimeClient::isConnected() const { return false; }
void RealtimeClient::connectSocket() {}
void RealtimeClient::disconnectSocket() {}
QUrl RealtimeClient::socketUrl() const { return _endpoint; }
QString RealtimeClient::_makeRef() { return QString::number(++_ref); }
void RealtimeClient::_push(const QString &, const QString &, const QJsonObject &, const QString &, const QString &) {}
void RealtimeClient::_onText(const QString &) {}
void RealtimeClient::_onOpen() {}
void RealtimeClient::_onClosed() {}
void RealtimeClient::_sendHeartbeat() {}
void RealtimeClient::_scheduleReconnect() {}
