#include "backend/table_stream.h"

#include "backend/connection.h"
#include "backend/errors.h"
#include "backend/query_builder.h"
#include "backend/realtime.h"
#include "backend/rest_url.h"

#include <QMetaMethod>

#include <algorithm>
#include <memory>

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
// Within numbers and texts by value (families apart, as orderFamily gives them).
bool lessThan(const QJsonValue &a, const QJsonValue &b)
{
    const int fa = orderFamily(a), fb = orderFamily(b);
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
        const int fa = orderFamily(a), fb = orderFamily(b);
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

// ---- the stream ----

TableStream::TableStream(BackendConnection &backend, QString table, QStringList primaryKey, QObject *parent)
    : QObject(parent), _backend(backend), _table(std::move(table)), _primaryKey(std::move(primaryKey))
{
    _retry.setSingleShot(true);
    connect(&_retry, &QTimer::timeout, this, &TableStream::_readQuietly);
    _joinWait.setSingleShot(true);
    connect(&_joinWait, &QTimer::timeout, this, &TableStream::_readUnlessRead);
    _announce.setSingleShot(true);
    connect(&_announce, &QTimer::timeout, this, &TableStream::_announceAppended);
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
    _rows = OrderedRows(_primaryKey, _order, _limit);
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
            // The first read, or a rejoin: changes made while the channel was down never arrive.
            self->_readQuietly();
            break;
        case ChannelStatus::ChannelError:
            if (error != kRealtimeConnectionLost)   // a dropped socket rejoins by itself
                emit self->failed(error);
            if (self)
                self->_readUnlessRead();
            break;
        case ChannelStatus::Closed:
            emit self->failed(u"Saluran realtime ditutup oleh server."_s);
            if (self)
                self->_readUnlessRead();
            break;
        case ChannelStatus::TimedOut:
            self->_readUnlessRead();   // the channel tries again
            break;
        }
    });
    // Without the feed the rows still show: a socket that cannot open reads at once, a join that
    // takes long reads after a while.
    connect(&_backend.realtime(), &RealtimeClient::disconnected, this, &TableStream::_readUnlessRead);
    _joinWait.start(kJoinWaitMs);
}

void TableStream::_readUnlessRead()
{
    if (!_everRead && !_stopping)
        _readQuietly();
}

QJsonArray TableStream::rows() const
{
    QJsonArray a;
    for (qsizetype i = 0; i < _rows.size(); ++i)
        a.append(_rows.at(i));
    return a;
}

QCoro::Task<> TableStream::reload()
{
    co_await _read();
}

QCoro::Task<> TableStream::_readQuietly()
{
    try {
        co_await _read();
    } catch (const std::exception &) {
        // Told through readEnded and failed.
    }
}

QCoro::Task<> TableStream::_read()
{
    const quint64 generation = ++_generation;
    _reading = true;
    _everRead = true;
    _joinWait.stop();
    _retry.stop();
    // Changes not yet applied: the answer decides, and they are replayed onto it.
    _buffered += std::exchange(_pending, {});
    QueryBuilder q(&_backend, _table);
    q.select().primaryKey(_primaryKey);
    if (_eq)
        q.eq(_eq->first, _eq->second);
    if (_order)
        q.order(_order->first, _order->second);
    if (_limit)
        q.limit(*_limit);
    // With nothing shown yet, each page shows as it comes; otherwise the rows shown stay until the
    // whole answer replaces them, so the reader keeps his place.
    const bool byPages = _rows.size() == 0;
    QPointer self(this);
    QJsonArray snapshot;
    const auto firstPage = std::make_shared<bool>(true);
    try {
        if (byPages) {
            // A page of a read that a newer one overtook, or of a stream gone, is dropped. Its rows
            // are kept as the server wrote them: no parse, no writing out again.
            co_await q.forEachPageText([self, generation, firstPage](QList<QByteArray> page) {
                if (self)
                    self->_takePage(generation, std::move(page), std::exchange(*firstPage, false));
            });
            if (self && generation == _generation && *firstPage)
                _takePage(generation, {}, true);   // no page at all: an empty answer
        } else {
            snapshot = co_await q.execute();
        }
    } catch (const std::exception &e) {
        if (self && generation == _generation) {
            _announceAppended();
            if (!self)
                throw;
            _reading = false;
            const QString message = QString::fromUtf8(e.what());
            if (!_stopping && isPassingReadFailure(e)) {
                // A server that stops or restarts drops the read; the socket comes back by itself,
                // and so does the list. Changes heard meanwhile stay buffered for the next read.
                _retryLater();
            } else {
                _buffered.clear();
                emit failed(message);
            }
            if (self)
                emit readEnded(message);
        }
        throw;
    }
    if (!self || generation != _generation)
        co_return;   // closed, or a newer read decides
    _reading = false;
    _retries = 0;
    if (byPages) {
        // The rows show already: what changed meanwhile follows as edits, each row once whether
        // or not its page already held it.
        _announceAppended();
        if (!self)
            co_return;
        QList<RowEdit> edits;
        for (const PostgresChange &c : std::exchange(_buffered, {}))
            edits += _rows.apply(c);
        if (!edits.isEmpty())
            emit rowsEdited(edits);
    } else {
        _rows.reset(snapshot);
        snapshot = {};
        // Replaying the changes heard during the read ends at the newest state whether or not the
        // answer already held them.
        for (const PostgresChange &c : std::as_const(_buffered))
            _rows.apply(c);
        _buffered.clear();
        _unannounced = -1;
        emit rowsReset();
    }
    if (!self)
        co_return;
    _emitRowsChanged();
    if (self)
        emit readEnded(QString());
}

// One page of a read shown as it comes, unless a newer read decides.
void TableStream::_takePage(quint64 generation, QList<QByteArray> page, bool first)
{
    if (generation != _generation || _stopping)
        return;
    if (first) {
        _rows.resetTexts(std::move(page));
        _unannounced = -1;
        emit rowsReset();
    } else {
        const int from = int(_rows.size());
        if (_rows.appendTexts(std::move(page))) {
            _appended(from);
        } else {
            _unannounced = -1;
            emit rowsReset();
        }
    }
}

void TableStream::_appended(int from)
{
    if (_unannounced >= 0)
        return;
    _unannounced = from;
    _announce.start(kAnnounceMs);
}

void TableStream::_announceAppended()
{
    _announce.stop();
    if (_unannounced >= 0)
        emit rowsAppended(std::exchange(_unannounced, -1));
}

void TableStream::_retryLater()
{
    _retry.start(reconnectDelay(++_retries));   // a rejoin before then reads at once
}

void TableStream::_onChange(const PostgresChange &change)
{
    if (change.table != _table)
        return;
    if (_reading || !_everRead || _retry.isActive()) {
        _buffered.append(change);
        return;
    }
    _pending.append(change);
    if (!_flushPosted) {
        // The changes that arrive in this turn of the event loop go to the rows as one batch.
        _flushPosted = true;
        QMetaObject::invokeMethod(this, &TableStream::_flush, Qt::QueuedConnection);
    }
}

void TableStream::_flush()
{
    _flushPosted = false;
    if (_pending.isEmpty())
        return;
    QPointer self(this);
    _announceAppended();   // the rows of an overtaken read, before edits that count them
    if (!self)
        return;
    QList<RowEdit> edits;
    for (const PostgresChange &c : std::exchange(_pending, {}))
        edits += _rows.apply(c);
    if (edits.isEmpty())
        return;
    emit rowsEdited(edits);
    if (self)
        _emitRowsChanged();
}

void TableStream::_emitRowsChanged()
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TableStream::rowsChanged);
    if (isSignalConnected(signal))
        emit rowsChanged(rows());
}
