#pragma once
// A live table: an initial select, then every change of the realtime feed merged by primary key,
// kept in order and re-read after each rejoin.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

class BackendConnection;
class RealtimeChannel;
struct PostgresChange;

// Pure merge rules, shared by the stream and its tests.
// Whether a and b name the same row by the primary-key columns.
bool samePrimaryKey(const QJsonObject &a, const QJsonObject &b, const QStringList &primaryKey);
// Applies one change: insert adds (or replaces), update replaces (or adds), delete removes.
void applyChange(QList<QJsonObject> &rows, const PostgresChange &change, const QStringList &primaryKey);
// Stable sort by col: numbers as numbers, texts by characters, any other pair equal.
void sortRows(QList<QJsonObject> &rows, const QString &col, bool ascending);
// Whether a failed read says only that the server was out of reach for now (unreachable, too
// slow, stopping, its query cancelled), so that reading again later may succeed.
bool isPassingReadFailure(const std::exception &e);

class TableStream final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableStream)
public:
    TableStream(BackendConnection &backend, QString table, QStringList primaryKey, QObject *parent = nullptr);
    ~TableStream() override;   // leaves the channel

    TableStream &eq(const QString &col, const QVariant &v);   // one filter: it is the realtime filter too
    TableStream &order(const QString &col, bool ascending);
    TableStream &limit(int n);
    void start();

    QJsonArray rows() const;

signals:
    void rowsChanged(const QJsonArray &rows);
    void failed(const QString &message);

private:
    QCoro::Task<> _fetch();
    void _retryLater();
    void _onChange(const PostgresChange &change);
    void _publish();

    BackendConnection &_backend;
    const QString _table;
    const QStringList _primaryKey;
    std::optional<std::pair<QString, QVariant>> _eq;
    std::optional<std::pair<QString, bool>> _order;
    std::optional<int> _limit;
    QPointer<RealtimeChannel> _channel;
    QList<QJsonObject> _rows;
    QList<PostgresChange> _buffered;   // changes that arrive while a read runs
    QTimer _retry;                     // the next read after one the server could not answer
    int _retries = 0;
    bool _fetching = false;
    bool _fetchAgain = false;
    bool _stopping = false;
};
