#pragma once
// A live table: the rows read once the change feed is joined (and again after each rejoin), then
// every change of the feed merged by primary key in place, the changes of one turn of the event
// loop together.

#include "backend/ordered_rows.h"

#include <QHash>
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
    // Joins the change feed; the rows are read once it is joined (at once when it cannot be), and
    // again after every rejoin, since changes made meanwhile never arrive. The first read that finds
    // no rows held shows its pages as they come: the first by rowsReset, the later ones by
    // rowsAppended; the changes heard meanwhile follow as edits once the last page is in.
    void start();
    // Reads the rows again now; throws what the read threw (the rows stay as they were).
    QCoro::Task<> reload();

    const OrderedRows &orderedRows() const { return _rows; }
    QJsonArray rows() const;

    // How long the first read waits for the join before it reads anyway.
    static constexpr int kJoinWaitMs = 2000;
    // How long pages of the first read may wait to be told together: about a frame. A list that
    // measures only the cards put in then measures each page's cards while the later pages are on
    // their way, not all of them behind the last page; pages closer together share one layout.
    static constexpr int kAnnounceMs = 16;

signals:
    void rowsReset();                              // a read's answer replaced the rows
    void rowsEdited(const QList<RowEdit> &edits);  // the live changes of one turn, applied in place
    // Later pages of the first read: the rows from first on. Pages that come close together are
    // told at once (a list lays out and draws after each); always before any other signal.
    void rowsAppended(int first);
    void rowsChanged(const QJsonArray &rows);      // the whole list after either (built only when heard)
    void readEnded(const QString &error);          // after each read that decides the rows; "" on success
    void failed(const QString &message);

private:
    QCoro::Task<> _read();
    void _takePage(quint64 generation, QList<QByteArray> page, bool first);
    void _appended(int from);
    void _announceAppended();
    QCoro::Task<> _readQuietly();
    void _readUnlessRead();
    void _retryLater();
    void _onChange(const PostgresChange &change);
    void _flush();
    void _emitRowsChanged();

    BackendConnection &_backend;
    const QString _table;
    const QStringList _primaryKey;
    std::optional<std::pair<QString, QVariant>> _eq;
    std::optional<std::pair<QString, bool>> _order;
    std::optional<int> _limit;
    QPointer<RealtimeChannel> _channel;
    OrderedRows _rows;
    QList<PostgresChange> _pending;    // heard in this turn of the event loop
    QList<PostgresChange> _buffered;   // heard while a read runs: replayed onto its answer
    QTimer _retry;                     // the next read after one the server could not answer
    QTimer _joinWait;                  // the first read without waiting longer for the join
    QTimer _announce;                  // rowsAppended for the pages that came since the last one
    int _unannounced = -1;             // the first row appended and not yet told
    quint64 _generation = 0;           // the newest read; an older answer is dropped
    int _retries = 0;
    bool _reading = false;             // the newest read runs
    bool _everRead = false;
    bool _flushPosted = false;
    bool _stopping = false;
};
