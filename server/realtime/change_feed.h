#pragma once

#include "realtime/pg_handle.h"
#include "realtime/subscription.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <utility>

class QSocketNotifier;
class QTimer;

// Table facts the feed needs for every change, read from the catalogue.
struct TableInfo
{
    QJsonArray columns;        // [{name, type}] in column order
    QStringList primaryKey;
    bool rowSecurity = false;
    bool replicaFull = false;
};

// Follows the committed changes (LISTEN on one connection of its own) and decides, for every
// subscriber, whether he may see each one (checks on a second connection, as his role with his
// claims). Lives in a thread of its own: every call blocks on the database. The hub talks to
// it with queued calls and hears back through its signals.
class ChangeFeed final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangeFeed)
public:
    // Subscribers' checks run over conninfo; installing change capture over adminConninfo (empty: conninfo).
    explicit ChangeFeed(QByteArray conninfo, QByteArray adminConninfo = {}, QObject *parent = nullptr);
    ~ChangeFeed() override;

    // Connects, installs change capture and listens; retries every second until it can.
    void start();
    // Checks the bindings against the catalogue and starts delivering; answers with subscribed().
    void subscribe(const Subscription &subscription, quint64 serial);
    void updateClaims(quint64 session, const QString &topic, const QString &role, const QByteArray &claims);
    void unsubscribe(quint64 session, const QString &topic);
    void dropSession(quint64 session);

signals:
    void started(bool ok, const QString &error);
    void subscribed(quint64 session, const QString &topic, quint64 serial, const QString &error);
    // data is the "data" object of a postgres_changes message; ids the matching binding ids.
    void change(quint64 session, const QString &topic, const QJsonArray &ids, const QJsonObject &data);
    // Sent for every subscription once the feed is listening again after losing its connection:
    // what changed meanwhile was never heard, so the subscription is gone.
    void dropped(quint64 session, const QString &topic, quint64 serial);

private:
    bool _connect(QString *error);
    void _retryLater();
    void _readNotifications();
    void _handleChange(const QByteArray &payload);
    const TableInfo *_tableInfo(const QString &schema, const QString &table);
    QString _checkBinding(const ChangeBinding &b, const QString &role, QHash<QString, QString> &checked);
    std::optional<QJsonObject> _rereadRow(const QString &schema, const QString &table, const TableInfo &info,
                                          const QJsonObject &key);
    QStringList _selectableColumns(const QString &role, const QString &schema, const QString &table);
    bool _visible(const QString &role, const QByteArray &claims, const QString &schema, const QString &table,
                  const TableInfo &info, const QJsonObject &record);

    const QByteArray _conninfo;
    const QByteArray _adminConninfo;
    realtime_db::Conn _listen;
    realtime_db::Conn _db;
    realtime_db::Conn _admin;
    QSocketNotifier *_notifier = nullptr;
    QTimer *_retry = nullptr;
    bool _startReported = false;
    bool _listenLost = false;
    std::map<std::pair<quint64, QString>, Subscription> _subs;
    QHash<QString, TableInfo> _tables;    // "schema.table"; cleared on every subscribe
};
