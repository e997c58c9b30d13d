/*
 * Turns notifications from the change trigger into per-subscriber change messages. _connect opens
 * three connections (listener, checking, admin), installs change capture and listens; a socket
 * notifier then drives _readNotifications, which passes each payload to _handleChange. subscribe
 * checks a subscription's role and bindings before storing it in _subs under its session and
 * topic. _handleChange walks _subs, cuts each row down to the columns the subscriber's role may
 * select, applies filters and, for tables with row security, asks the database as that subscriber
 * whether the row is visible. A lost listener is retried each second and its return drops every
 * stored subscription.
 */
#include "realtime/change_feed.h"

#include "realtime/change_capture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

using namespace Qt::StringLiterals;
namespace db = realtime_db;

namespace {

// A key value as the text PostgreSQL reads back into the column's type.
QByteArray keyText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toUtf8();
    if (v.isBool())
        return v.toBool() ? "true" : "false";
    // Integral numbers go out without a fraction: 42.0 gives "42", while 1.5 fails the round trip
    // and is written with 17 significant digits as "1.5". The minimum qint64 serves as the failure
    // marker of toInteger.
    if (v.isDouble()) {
        const double d = v.toDouble();
        const qint64 i = v.toInteger(std::numeric_limits<qint64>::min());
        if (i != std::numeric_limits<qint64>::min() && double(i) == d)
            return QByteArray::number(i);
        return QByteArray::number(d, 'g', 17);
    }
    // Objects and arrays are written as compact JSON text.
    if (v.isObject() || v.isArray())
        return QJsonDocument::fromVariant(v.toVariant()).toJson(QJsonDocument::Compact);
    // Null and absent values give an empty text.
    return {};
}

// For a key (id, org) this yields id = $1 and org = $2, each name passed through quoteIdent;
// placeholders follow key order, matching keyParams.
QByteArray keyCondition(const QStringList &primaryKey)
{
    QByteArray where;
    for (int i = 0; i < primaryKey.size(); ++i) {
        if (i)
            where += " and ";
        where += db::quoteIdent(primaryKey[i]) + " = $" + QByteArray::number(i + 1);
    }
    return where;
}

// One parameter per key column in primaryKey order, so the i-th value binds $(i+1) of
// keyCondition; a column missing from row becomes an empty text.
QList<QByteArray> keyParams(const QStringList &primaryKey, const QJsonObject &row)
{
    QList<QByteArray> params;
    for (const QString &k : primaryKey)
        params << keyText(row.value(k));
    return params;
}

QByteArray relation(const QString &schema, const QString &table)
{
    return db::quoteIdent(schema) + '.' + db::quoteIdent(table);
}

// Gives the catalogue type name, or an empty string when the table has no such column; callers
// take empty to mean the column is not in the table.
QString columnType(const TableInfo &info, const QString &column)
{
    for (const QJsonValue &c : info.columns) {
        if (c[u"name"_s].toString() == column)
            return c[u"type"_s].toString();
    }
    return {};
}

// Columns listed but absent from row are left out rather than set to null.
QJsonObject only(const QJsonObject &row, const QStringList &columns)
{
    QJsonObject out;
    for (const QString &c : columns) {
        if (row.contains(c))
            out.insert(c, row.value(c));
    }
    return out;
}

} // namespace

// An empty admin conninfo falls back to the checking one; _conninfo is declared first, so it is
// already set when _adminConninfo is initialised.
ChangeFeed::ChangeFeed(QByteArray conninfo, QByteArray adminConninfo, QObject *parent)
    : QObject(parent), _conninfo(std::move(conninfo)),
      _adminConninfo(adminConninfo.isEmpty() ? _conninfo : std::move(adminConninfo))
{
}

ChangeFeed::~ChangeFeed() = default;

void ChangeFeed::start()
{
    QString error;
    const bool connected = _connect(&error);
    if (!connected) {
        qWarning("realtime: change feed not ready, retrying: %s", qPrintable(error));
        _retryLater();
    }
    // started goes out once only, with the outcome of the first attempt; a later successful retry
    // is not reported through it.
    if (!_startReported) {
        _startReported = true;
        emit started(connected, error);
    }
}

bool ChangeFeed::_connect(QString *error)
{
    // Each attempt starts afresh: the old notifier watches the old listener's socket, so it is
    // deleted before the connections are replaced.
    delete _notifier;
    _notifier = nullptr;
    _listen.reset(PQconnectdb(_conninfo.constData()));
    _db.reset(PQconnectdb(_conninfo.constData()));
    _admin.reset(PQconnectdb(_adminConninfo.constData()));
    auto fail = [this] {
        _listen.reset();
        _db.reset();
        _admin.reset();
        return false;
    };
    // Any connection not OK resets all three, as every later failure in this method does, so a
    // half-connected feed never remains.
    for (PGconn *c : {_listen.get(), _db.get(), _admin.get()}) {
        if (PQstatus(c) != CONNECTION_OK) {
            *error = QString::fromUtf8(PQerrorMessage(c)).trimmed();
            return fail();
        }
    }
    _tables.clear();
    if (!installChangeCapture(_admin.get(), error))
        return fail();
    // Capture is installed over the admin connection before LISTEN is issued.
    const db::Result r = db::exec(_listen.get(), "listen "_ba + kChangeChannel);
    if (!db::ok(r.get())) {
        *error = db::errorOf(_listen.get(), r.get());
        return fail();
    }
    _notifier = new QSocketNotifier(PQsocket(_listen.get()), QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &ChangeFeed::_readNotifications);
    // After a lost listener the changes made meanwhile were never heard, so _subs is emptied and
    // each taken subscription is announced through dropped; on a first connect nothing is dropped.
    if (_listenLost) {
        _listenLost = false;
        const auto subs = std::exchange(_subs, {});
        for (const auto &[key, sub] : subs)
            emit dropped(sub.session, sub.topic, sub.serial);
    }
    return true;
}

void ChangeFeed::_retryLater()
{
    // One single-shot timer is created on first use and reused; each failed attempt restarts it,
    // giving one try per second until _connect succeeds.
    if (!_retry) {
        _retry = new QTimer(this);
        _retry->setSingleShot(true);
        _retry->setInterval(1000);
        connect(_retry, &QTimer::timeout, this, [this] {
            QString error;
            if (!_connect(&error))
                _retry->start();
        });
    }
    _retry->start();
}

void ChangeFeed::_readNotifications()
{
    if (!_listen)
        return;
    // A failed read or a broken status means the listener is gone: the notifier is disabled before
    // the connection is freed, and _listenLost makes the next successful connect drop all
    // subscriptions.
    if (!PQconsumeInput(_listen.get()) || PQstatus(_listen.get()) != CONNECTION_OK) {
        qWarning("realtime: lost the change feed connection (%s); reconnecting",
                 qPrintable(QString::fromUtf8(PQerrorMessage(_listen.get())).trimmed()));
        _notifier->setEnabled(false);
        _listen.reset();
        _listenLost = true;
        _retryLater();
        return;
    }
    // Drains every queued notification; the payload is copied out before PQfreemem frees the
    // struct that holds it.
    while (PGnotify *n = PQnotifies(_listen.get())) {
        const QByteArray payload(n->extra);
        PQfreemem(n);
        _handleChange(payload);
    }
}

void ChangeFeed::subscribe(const Subscription &subscription, quint64 serial)
{
    QString error;
    // A broken checking or admin connection gets one blocking reset before the checks; a null one,
    // left by a failed connect, stays null and the subscription is refused just below.
    for (PGconn *c : {_db.get(), _admin.get()})
        if (c && PQstatus(c) != CONNECTION_OK)
            PQreset(c);
    if (!_listen || !_db || !_admin || PQstatus(_db.get()) != CONNECTION_OK
        || PQstatus(_admin.get()) != CONNECTION_OK) {
        error = u"Realtime is not connected to the database"_s;
    } else {
        _tables.clear();   // columns or policies may have changed since
        QString captureError;
        // A failure here only warns; the subscription can still be accepted, but a table without
        // the trigger sends no notifications.
        if (!captureNewlyPublishedTables(_admin.get(), &captureError))
            qWarning("realtime: could not capture new tables: %s", qPrintable(captureError));
        const db::Result role = db::exec(_db.get(), "select 1 from pg_roles where rolname = $1",
                                         {subscription.role.toUtf8()});
        if (!db::ok(role.get()) || PQntuples(role.get()) != 1)
            error = u"Unknown role in JWT: %1"_s.arg(subscription.role);
        // Only the first failing binding's error is kept: once error is set the rest are skipped,
        // and checked shares answers among the bindings of this call.
        QHash<QString, QString> checked;
        for (const ChangeBinding &b : subscription.bindings) {
            if (error.isEmpty())
                error = _checkBinding(b, subscription.role, checked);
        }
    }
    // Only an accepted subscription is stored, and one with the same session and topic replaces
    // the earlier one; subscribed goes out either way, with an empty error on success.
    if (error.isEmpty()) {
        Subscription &stored = _subs[{subscription.session, subscription.topic}];
        stored = subscription;
        stored.serial = serial;
    }
    emit subscribed(subscription.session, subscription.topic, serial, error);
}

// Whether the role may read what the binding names: the schema, any column of the table, and
// the filter's column. A binding is refused when it could never deliver, and a filter on a
// column hidden from the role would tell him its values. `checked` keeps answers of one join,
// whose bindings often name the same table.
QString ChangeFeed::_checkBinding(const ChangeBinding &b, const QString &role, QHash<QString, QString> &checked)
{
    // Parts are joined with newlines; a binding without a filter uses an empty filter column, so
    // its answer is kept apart from filtered bindings on the same table.
    const QString key = b.schema + u'\n' + b.table + u'\n' + (b.filter ? b.filter->column : QString());
    if (const auto it = checked.constFind(key); it != checked.constEnd())
        return *it;
    QString error;
    const db::Result schema = db::exec(_db.get(),
                                       "select has_schema_privilege($2::name, n.oid, 'USAGE') from pg_namespace n"
                                       " where nspname = $1",
                                       {b.schema.toUtf8(), role.toUtf8()});
    // An empty table name stands for the whole schema, and then only schema usage is checked.
    const TableInfo *info = b.table.isEmpty() ? nullptr : _tableInfo(b.schema, b.table);
    if (!db::ok(schema.get()) || PQntuples(schema.get()) != 1) {
        error = u"Unable to subscribe to changes: schema \"%1\" does not exist"_s.arg(b.schema);
    } else if (db::value(schema.get(), 0, 0) != "t") {
        error = u"Unable to subscribe to changes: role %1 may not use schema \"%2\""_s.arg(role, b.schema);
    } else if (!b.table.isEmpty() && !info) {
        error = u"Unable to subscribe to changes: table \"%1.%2\" does not exist"_s.arg(b.schema, b.table);
    } else if (info) {
        const QStringList readable = _selectableColumns(role, b.schema, b.table);
        // An empty list covers both a table with no column the role may select and a failed query.
        if (readable.isEmpty())
            error = u"Unable to subscribe to changes: role %1 may not read table \"%2.%3\""_s.arg(role, b.schema, b.table);
        else if (b.filter && columnType(*info, b.filter->column).isEmpty())
            error = u"Unable to subscribe to changes: column \"%1\" of filter is not in table \"%2\""_s.arg(
                b.filter->column, b.table);
        else if (b.filter && !readable.contains(b.filter->column))
            error = u"Unable to subscribe to changes: role %1 may not read column \"%2\" of filter"_s.arg(
                role, b.filter->column);
    }
    // Successes are remembered too, as an empty string.
    checked.insert(key, error);
    return error;
}

void ChangeFeed::updateClaims(quint64 session, const QString &topic, const QString &role, const QByteArray &claims)
{
    const auto it = _subs.find({session, topic});
    // An unknown session and topic pair is ignored; the stored bindings are not checked again for
    // the new role.
    if (it == _subs.end())
        return;
    it->second.role = role;
    it->second.claims = claims;
}

void ChangeFeed::unsubscribe(quint64 session, const QString &topic)
{
    _subs.erase({session, topic});
}

void ChangeFeed::dropSession(quint64 session)
{
    // erase returns the next iterator, so the loop advances by hand only for an entry it keeps.
    for (auto it = _subs.begin(); it != _subs.end();)
        it = it->first.first == session ? _subs.erase(it) : std::next(it);
}

// The returned pointer points into _tables and is valid until that hash is next cleared or grows.
const TableInfo *ChangeFeed::_tableInfo(const QString &schema, const QString &table)
{
    const QString key = schema + u'.' + table;
    if (const auto it = _tables.constFind(key); it != _tables.constEnd())
        return &*it;
    // Only ordinary and partitioned tables match. Key columns are ordered by their position in the
    // primary key index, so a composite key keeps its declared order.
    static const QByteArray sql = R"SQL(
      select c.relrowsecurity, c.relreplident = 'f',
             (select json_agg(json_build_object('name', a.attname, 'type', t.typname) order by a.attnum)
                from pg_attribute a join pg_type t on t.oid = a.atttypid
               where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped),
             (select json_agg(a.attname order by array_position(i.indkey::int2[], a.attnum))
                from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey)
               where i.indrelid = c.oid and i.indisprimary)
        from pg_class c join pg_namespace n on n.oid = c.relnamespace
       where n.nspname = $1 and c.relname = $2 and c.relkind in ('r', 'p'))SQL"_ba;
    const db::Result r = db::exec(_db.get(), sql, {schema.toUtf8(), table.toUtf8()});
    // A missing relation, or one of another kind, gives nullptr and is not cached, so it is looked
    // up again on the next change.
    if (!db::ok(r.get()) || PQntuples(r.get()) != 1)
        return nullptr;
    TableInfo info;
    info.rowSecurity = db::value(r.get(), 0, 0) == "t";
    info.replicaFull = db::value(r.get(), 0, 1) == "t";
    info.columns = QJsonDocument::fromJson(db::value(r.get(), 0, 2)).array();
    for (const QJsonValue &k : QJsonDocument::fromJson(db::value(r.get(), 0, 3)).array())
        info.primaryKey << k.toString();
    return &*_tables.insert(key, info);
}

// Reads the whole row back by the key columns the truncated payload carried, on the checking
// connection without setting a role; no key, no matching row or a failed query gives nullopt.
std::optional<QJsonObject> ChangeFeed::_rereadRow(const QString &schema, const QString &table, const TableInfo &info,
                                                  const QJsonObject &key)
{
    if (info.primaryKey.isEmpty())
        return std::nullopt;
    const QByteArray sql = "select row_to_json(t) from " + relation(schema, table) + " t where "
                           + keyCondition(info.primaryKey);
    const db::Result r = db::exec(_db.get(), sql, keyParams(info.primaryKey, key));
    if (!db::ok(r.get()) || PQntuples(r.get()) != 1)
        return std::nullopt;
    return QJsonDocument::fromJson(db::value(r.get(), 0, 0)).object();
}

QStringList ChangeFeed::_selectableColumns(const QString &role, const QString &schema, const QString &table)
{
    static const QByteArray sql = R"SQL(
      select a.attname from pg_attribute a
       where a.attrelid = $1::regclass and a.attnum > 0 and not a.attisdropped
         and has_column_privilege($2::name, a.attrelid, a.attnum, 'SELECT')
       order by a.attnum)SQL"_ba;
    // The quoted schema.table text is cast by $1::regclass; a relation that no longer exists makes
    // the query fail and the list come back empty.
    const db::Result r = db::exec(_db.get(), sql, {relation(schema, table), role.toUtf8()});
    QStringList out;
    if (!db::ok(r.get()))
        return out;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out << QString::fromUtf8(db::value(r.get(), i, 0));
    return out;
}

// Looks the row up by its key as the subscriber. Role and claims are set with is_local true, so
// they end with the transaction, and once begun the transaction is always rolled back, leaving the
// connection as it was. Any failure counts as not visible.
bool ChangeFeed::_visible(const QString &role, const QByteArray &claims, const QString &schema, const QString &table,
                          const TableInfo &info, const QJsonObject &record)
{
    PGconn *c = _db.get();
    db::Result begin = db::exec(c, "begin isolation level read committed read only");
    if (!db::ok(begin.get()))
        return false;
    bool visible = false;
    const db::Result as = db::exec(c, "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
                                   {role.toUtf8(), claims});
    if (db::ok(as.get())) {
        const QByteArray sql = "select exists(select 1 from " + relation(schema, table) + " where "
                               + keyCondition(info.primaryKey) + ")";
        const db::Result r = db::exec(c, sql, keyParams(info.primaryKey, record));
        visible = db::ok(r.get()) && db::value(r.get(), 0, 0) == "t";
    }
    db::Result rollback = db::exec(c, "rollback");
    return visible;
}

void ChangeFeed::_handleChange(const QByteArray &payload)
{
    const QJsonObject msg = QJsonDocument::fromJson(payload).object();
    const QString schema = msg.value("schema"_L1).toString();
    const QString table = msg.value("table"_L1).toString();
    const QString type = msg.value("type"_L1).toString();
    QJsonObject record = msg.value("record"_L1).toObject();
    const QJsonObject oldRecord = msg.value("old_record"_L1).toObject();
    const bool isDelete = type == u"DELETE";

    // A binding wants the change when the schema matches, its table is empty or the same, and its
    // event is * or the trigger's operation name (INSERT, UPDATE or DELETE).
    auto wants = [&](const ChangeBinding &b) {
        return b.schema == schema && (b.table.isEmpty() || b.table == table) && (b.event == u"*" || b.event == type);
    };
    bool anyone = false;
    for (const auto &[key, sub] : _subs) {
        for (const ChangeBinding &b : sub.bindings)
            anyone = anyone || wants(b);
    }
    // Nothing is read from the database when no subscription wants the change.
    if (!anyone || !_db)
        return;
    if (PQstatus(_db.get()) != CONNECTION_OK)
        PQreset(_db.get());   // the checking connection dropped while the listener kept going
    const TableInfo *infoPtr = _tableInfo(schema, table);
    if (!infoPtr)
        return;
    const TableInfo info = *infoPtr;
    // A truncated payload holds only key columns, so the full row is read back for inserts and
    // updates; a delete has no row left, so its key-only old record stands.
    if (msg.value("truncated"_L1).toBool() && !isDelete) {
        const std::optional<QJsonObject> full = _rereadRow(schema, table, info, record);
        if (!full)
            return;   // gone again before we got to it
        record = *full;
    }
    // This is when this server handled the notification, not the transaction's commit time.
    const QString commitTimestamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);

    // What goes out depends on the role only; visibility on the claims as well.
    QHash<QString, std::optional<QJsonObject>> dataByRole;
    // Built once per role and cached, the nullopt answer included. Example: key (id), columns id,
    // name, secret, role may select id and name: columns lists id and name, and record holds only
    // those two.
    auto dataFor = [&](const QString &role) -> std::optional<QJsonObject> {
        if (const auto it = dataByRole.constFind(role); it != dataByRole.constEnd())
            return *it;
        std::optional<QJsonObject> data;
        const QStringList cols = _selectableColumns(role, schema, table);
        const bool keyVisible = std::all_of(info.primaryKey.cbegin(), info.primaryKey.cend(),
                                            [&](const QString &k) { return cols.contains(k); });
        // Without a key no row can be checked: such a table sends nothing.
        if (!info.primaryKey.isEmpty() && keyVisible) {
            QJsonArray columns;
            for (const QJsonValue &c : info.columns) {
                if (cols.contains(c[u"name"_s].toString()))
                    columns.append(c);
            }
            QJsonObject d{{u"schema"_s, schema}, {u"table"_s, table}, {u"commit_timestamp"_s, commitTimestamp},
                          {u"type"_s, type}, {u"columns"_s, columns}, {u"errors"_s, QJsonValue::Null}};
            if (!isDelete)
                d.insert(u"record"_s, only(record, cols));
            if (type != u"INSERT") {
                // The old row beyond its key is shown only where the hosted service shows it.
                const bool wholeOld = info.replicaFull && !info.rowSecurity;
                d.insert(u"old_record"_s, only(oldRecord, wholeOld ? cols : info.primaryKey));
            }
            data = d;
        }
        return *dataByRole.insert(role, data);
    };
    QHash<QByteArray, bool> visibleByClaims;
    for (const auto &[key, sub] : _subs) {
        if (std::none_of(sub.bindings.cbegin(), sub.bindings.cend(), wants))
            continue;
        const std::optional<QJsonObject> data = dataFor(sub.role);
        if (!data)
            continue;
        // Filters see what the subscriber is sent and nothing more: on a delete from a table
        // with row security that is the key, so other columns cannot be probed through them.
        const QJsonObject shown = data->value(isDelete ? "old_record"_L1 : "record"_L1).toObject();
        QJsonArray ids;
        for (const ChangeBinding &b : sub.bindings) {
            if (!wants(b))
                continue;
            // A binding whose filter fails is skipped while others of the same subscription may
            // still match; ids gathers each matching binding id once.
            if (b.filter && !changeFilterMatches(*b.filter, shown.value(b.filter->column),
                                                 columnType(info, b.filter->column)))
                continue;
            if (!ids.contains(b.id))
                ids.append(b.id);
        }
        if (ids.isEmpty())
            continue;
        // As the hosted service does, only a table with row security has the row read again to
        // see whether the subscriber may see it; otherwise the change record is what goes out, so
        // a row changed and deleted in one transaction is not lost. Deletes are never checked:
        // the row is gone, and only its key goes out.
        if (!isDelete && info.rowSecurity) {
            // Subscribers with the same role and claims share one visibility answer; the newline
            // keeps role and claims apart in the key.
            const QByteArray who = sub.role.toUtf8() + '\n' + sub.claims;
            if (!visibleByClaims.contains(who))
                visibleByClaims.insert(who, _visible(sub.role, sub.claims, schema, table, info, record));
            if (!visibleByClaims[who])
                continue;
        }
        emit change(sub.session, sub.topic, ids, *data);
    }
}
