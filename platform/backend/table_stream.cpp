#include "backend/table_stream.h"

#include "backend/connection.h"
#include "backend/errors.h"
#include "backend/query_builder.h"
#include "backend/realtime.h"
#include "backend/rest_url.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

bool samePrimaryKey(const QJsonObject &a, const QJsonObject &b, const QStringList &primaryKey)
{
    if (primaryKey.isEmpty())
        return false;
    for (const QString &col : primaryKey) {
        const QJsonValue x = a.value(col), y = b.value(col);
        if (x.isUndefined() || y.isUndefined() || x != y)
            return false;
    }
    return true;
}

void applyChange(QList<QJsonObject> &rows, const PostgresChange &change, const QStringList &primaryKey)
{
    const QJsonObject &key = change.type == ChangeEvent::Delete ? change.oldRecord : change.record;
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const QJsonObject &row) { return samePrimaryKey(row, key, primaryKey); });
    switch (change.type) {
    case ChangeEvent::Insert:
    case ChangeEvent::Update:
        if (it != rows.end())
            *it = change.record;
        else
            rows.append(change.record);
        break;
    case ChangeEvent::Delete:
        if (it != rows.end())
            rows.erase(it);
        break;
    case ChangeEvent::All:
        break;
    }
}

namespace {
// Numbers before texts before anything else; within numbers and texts by value. The order
// between the families is arbitrary but fixed, so the comparison stays a strict weak order.
int family(const QJsonValue &v)
{
    return v.isDouble() ? 0 : v.isString() ? 1 : 2;
}
bool lessThan(const QJsonValue &a, const QJsonValue &b)
{
    const int fa = family(a), fb = family(b);
    if (fa != fb)
        return fa < fb;
    if (fa == 0)
        return a.toDouble() < b.toDouble();
    if (fa == 1)
        return a.toString() < b.toString();
    return false;
}
} // namespace

void sortRows(QList<QJsonObject> &rows, const QString &col, bool ascending)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const QJsonObject &x, const QJsonObject &y) {
        const QJsonValue a = x.value(col), b = y.value(col);
        const int fa = family(a), fb = family(b);
        if (fa != fb)
            return fa < fb;   // families keep one place whatever the direction
        return ascending ? lessThan(a, b) : lessThan(b, a);
    });
}

bool isPassingReadFailure(const std::exception &e)
{
    if (dynamic_cast<const NetworkError *>(&e) || dynamic_cast<const TimeoutError *>(&e))
        return true;
    if (const auto *rest = dynamic_cast<const PostgrestException *>(&e))
        return rest->status == 502 || rest->status == 503 || rest->status == 504 || rest->code == u"57014";
    return false;
}

TableStream::TableStream(BackendConnection &backend, QString table, QStringList primaryKey, QObject *parent)
    : QObject(parent), _backend(backend), _table(std::move(table)), _primaryKey(std::move(primaryKey))
{
    _retry.setSingleShot(true);
    connect(&_retry, &QTimer::timeout, this, [this] { _fetch(); });
}

TableStream::~TableStream()
{
    _stopping = true;
    if (_channel)
        _backend.realtime().removeChannel(_channel);   // leaves in the background
}

TableStream &TableStream::eq(const QString &col, const QVariant &v)
{
    _eq = std::pair{col, v};
    return *this;
}

TableStream &TableStream::order(const QString &col, bool ascending)
{
    _order = std::pair{col, ascending};
    return *this;
}

TableStream &TableStream::limit(int n)
{
    _limit = n;
    return *this;
}

void TableStream::start()
{
    if (_channel)
        return;
    static int streams = 0;
    const QString name = u"public:"_s + _table + u':' + QString::number(++streams);
    const QString filter = _eq ? _eq->first + u"=eq."_s + filterText(_eq->second) : QString();
    QPointer self(this);
    _channel = _backend.realtime().channel(name);
    _channel->onPostgresChanges(ChangeEvent::All, u"public"_s, _table, filter, [self](const PostgresChange &c) {
        if (self)
            self->_onChange(c);
    });
    // A delete from a table with row security carries only its key, so no filter on another
    // column ever matches it: hear every delete, and those of rows not held remove nothing.
    if (!filter.isEmpty())
        _channel->onPostgresChanges(ChangeEvent::Delete, u"public"_s, _table, QString(), [self](const PostgresChange &c) {
            if (self)
                self->_onChange(c);
        });
    _channel->subscribe([self](ChannelStatus status, const QString &error) {
        if (!self || self->_stopping)
            return;
        switch (status) {
        case ChannelStatus::Subscribed:
            // Changes made while the channel was down never arrive: read the table again.
            self->_retry.stop();
            self->_fetch();
            break;
        case ChannelStatus::ChannelError:
            if (error != kRealtimeConnectionLost)   // a dropped socket rejoins by itself
                emit self->failed(error);
            break;
        case ChannelStatus::Closed:
            emit self->failed(u"Saluran realtime ditutup oleh server."_s);
            break;
        case ChannelStatus::TimedOut:
            break;   // the channel tries again
        }
    });
    _fetch();
}

QJsonArray TableStream::rows() const
{
    QJsonArray a;
    for (const QJsonObject &o : _rows)
        a.append(o);
    return a;
}

QCoro::Task<> TableStream::_fetch()
{
    if (_fetching) {
        _fetchAgain = true;   // the read in flight may predate the (re)join
        co_return;
    }
    _fetching = true;
    _retry.stop();
    QPointer self(this);
    QJsonArray snapshot;
    do {
        _fetchAgain = false;
        QueryBuilder q(&_backend, _table);
        q.select().primaryKey(_primaryKey);
        if (_eq)
            q.eq(_eq->first, _eq->second);
        if (_order)
            q.order(_order->first, _order->second);
        if (_limit)
            q.limit(*_limit);
        try {
            snapshot = co_await q.execute();
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            _fetching = false;
            if (!_stopping && isPassingReadFailure(e)) {
                // A server that stops or restarts drops the read; the socket comes back by itself,
                // and so does the list. Changes heard meanwhile stay buffered for the next read.
                _retryLater();
                co_return;
            }
            _buffered.clear();
            emit failed(QString::fromUtf8(e.what()));
            co_return;
        }
        if (!self)
            co_return;
    } while (_fetchAgain);

    _rows.clear();
    for (const QJsonValue &v : std::as_const(snapshot))
        _rows.append(v.toObject());
    // Changes that arrived during the read, in order: replaying them onto the snapshot ends at the
    // newest state whether or not the snapshot already held them.
    for (const PostgresChange &c : std::as_const(_buffered))
        applyChange(_rows, c, _primaryKey);
    _buffered.clear();
    _fetching = false;
    _retries = 0;
    _publish();
}

void TableStream::_retryLater()
{
    _retry.start(reconnectDelay(++_retries));   // a rejoin before then reads at once
}

void TableStream::_onChange(const PostgresChange &change)
{
    if (change.table != _table)
        return;
    if (_fetching || _retry.isActive()) {
        _buffered.append(change);
        return;
    }
    applyChange(_rows, change, _primaryKey);
    _publish();
}

void TableStream::_publish()
{
    if (_order)
        sortRows(_rows, _order->first, _order->second);
    if (_limit && _rows.size() > *_limit)
        _rows.resize(*_limit);
    emit rowsChanged(rows());
}
