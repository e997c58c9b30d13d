// The realtime hub end to end: WebSocket clients in both protocol versions against a hub over
// the throw-away database, changes made with plain SQL as the REST side would make them.
#include "realtime/realtime_hub.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

#include <libpq-fe.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Used as the sub claim of the alice and bob tokens and as the owner of inserted notes; the notes
// policies compare owner with that claim.
const QString kAlice = u"0b7c1f1e-0000-4000-8000-0000000000a1"_s;
const QString kBob = u"0b7c1f1e-0000-4000-8000-0000000000b2"_s;

// Tokens stand for verified JWTs; the hub's own checks (role, exp) still apply to them.
std::optional<QJsonObject> fakeVerify(const QString &token, QString *error)
{
    static const qint64 now = QDateTime::currentSecsSinceEpoch();   // tokens issued once, at start
    // Each known token gets a fixed claim set; anon and authenticated are the two roles the
    // fixture grants rights to.
    if (token == u"anon")
        return QJsonObject{{u"role"_s, u"anon"_s}, {u"exp"_s, now + 3600}};
    if (token == u"alice")
        return QJsonObject{{u"role"_s, u"authenticated"_s}, {u"sub"_s, kAlice}, {u"exp"_s, now + 3600}};
    if (token == u"bob")
        return QJsonObject{{u"role"_s, u"authenticated"_s}, {u"sub"_s, kBob}, {u"exp"_s, now + 3600}};
    if (token == u"alice-short") {
        // Static, so the expiry is fixed the first time this token is verified, two seconds later;
        // verifying it again does not extend it.
        static const qint64 shortExp = QDateTime::currentSecsSinceEpoch() + 2;
        return QJsonObject{{u"role"_s, u"authenticated"_s}, {u"sub"_s, kAlice}, {u"exp"_s, shortExp}};
    }
    // Has no exp claim; joinErrors expects the hub to refuse it.
    if (token == u"no-exp")
        return QJsonObject{{u"role"_s, u"authenticated"_s}, {u"sub"_s, kAlice}};
    // Expired ten seconds before the first verification of any token.
    if (token == u"expired")
        return QJsonObject{{u"role"_s, u"authenticated"_s}, {u"sub"_s, kAlice}, {u"exp"_s, now - 10}};
    // A role name the database does not have.
    if (token == u"ghost-role")
        return QJsonObject{{u"role"_s, u"no_such_role"_s}, {u"exp"_s, now + 3600}};
    *error = u"invalid JWT: unable to parse or verify signature"_s;
    return std::nullopt;
}

// One server frame as the test client reads it, in either protocol version.
struct Frame
{
    QJsonValue joinRef, ref;
    QString topic, event;
    QJsonObject payload;
    // Tells a 1.0.0 frame whose join_ref key is absent from one whose join_ref is null.
    bool hasJoinRefKey = false;   // 1.0.0 only
};

// A client written against the wire format, independent of the server's own frame code.
class Client
{
public:
    // Every text message is parsed into _inbox as soon as it arrives, and next reads from there.
    // Binary messages have no handler, so they never reach the inbox.
    explicit Client(bool v2) : _v2(v2)
    {
        QObject::connect(&_ws, &QWebSocket::textMessageReceived, [this](const QString &t) { _onText(t); });
    }

    // The vsn defaults to the client's own version; vsnOverride lets a test ask for one the server
    // should refuse. Returns false when the handshake does not finish within five seconds.
    bool open(const QUrl &base, const QString &apiKey, const QString &vsnOverride = {})
    {
        QUrl url = base;
        const QString vsn = vsnOverride.isEmpty() ? (_v2 ? u"2.0.0"_s : u"1.0.0"_s) : vsnOverride;
        url.setQuery(u"apikey=%1&vsn=%2"_s.arg(apiKey, vsn));
        QSignalSpy connected(&_ws, &QWebSocket::connected);
        _ws.open(url);
        return connected.wait(5000);
    }

    // Refs count up per client from 1, as strings, so a client's first push has ref "1". An empty
    // joinRef is sent as null; the 1.0.0 object always carries the join_ref key.
    void push(const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef = {})
    {
        const QString ref = QString::number(++_ref);
        const QJsonValue jr = joinRef.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(joinRef);
        QByteArray text;
        if (_v2)
            text = QJsonDocument(QJsonArray{jr, ref, topic, event, payload}).toJson(QJsonDocument::Compact);
        else
            text = QJsonDocument(QJsonObject{{u"topic"_s, topic}, {u"event"_s, event}, {u"payload"_s, payload},
                                             {u"ref"_s, ref}, {u"join_ref"_s, jr}})
                       .toJson(QJsonDocument::Compact);
        _ws.sendTextMessage(QString::fromUtf8(text));
        // Kept so a caller can wait for the reply to what it just sent.
        _lastRef = ref;
    }
    QString lastRef() const { return _lastRef; }
    void sendRaw(const QString &text) { _ws.sendTextMessage(text); }
    void sendBinary(const QByteArray &b) { _ws.sendBinaryMessage(b); }

    // Waits for the next frame that satisfies pred, consuming the frames before it.
    std::optional<Frame> next(const std::function<bool(const Frame &)> &pred, int ms = 5000)
    {
        // Frames that fail pred are dropped, so a later wait cannot see them; tests therefore wait
        // for frames in the order the server sends them.
        QDeadlineTimer deadline(ms);
        while (true) {
            while (!_inbox.isEmpty()) {
                Frame f = _inbox.takeFirst();
                if (pred(f))
                    return f;
            }
            // Gives up on timeout, or at once when the socket is closed, since no more frames can
            // arrive.
            if (deadline.hasExpired() || _ws.state() == QAbstractSocket::UnconnectedState)
                return std::nullopt;
            // qWait runs the event loop, which is what delivers textMessageReceived into _inbox.
            QTest::qWait(10);
        }
    }
    std::optional<Frame> reply(const QString &ref)
    {
        // Replies are matched by event and by ref, as the string the push used.
        return next([ref](const Frame &f) { return f.event == u"phx_reply" && f.ref == QJsonValue(ref); });
    }
    std::optional<Frame> change(int ms = 5000)
    {
        return next([](const Frame &f) { return f.event == u"postgres_changes"; }, ms);
    }

    // Joins topic with the given bindings; returns the reply frame.
    std::optional<Frame> join(const QString &topic, const QJsonArray &bindings, const QString &accessToken = {})
    {
        QJsonObject payload{{u"config"_s, QJsonObject{{u"postgres_changes"_s, bindings}}}};
        if (!accessToken.isEmpty())
            payload.insert(u"access_token"_s, accessToken);
        // The join's own ref is _ref + 1, the value push assigns next, so join_ref equals the
        // join's ref; on a fresh client the first join has join_ref "1", which later pushes to
        // that channel reuse.
        push(topic, u"phx_join"_s, payload, QString::number(_ref + 1));
        return reply(_lastRef);
    }

    // Returns at once when already unconnected, since disconnected would not be emitted again.
    bool waitClosed(int ms = 5000)
    {
        if (_ws.state() == QAbstractSocket::UnconnectedState)
            return true;
        QSignalSpy spy(&_ws, &QWebSocket::disconnected);
        return spy.wait(ms);
    }
    QWebSocketProtocol::CloseCode closeCode() const { return _ws.closeCode(); }
    bool isOpen() const { return _ws.state() == QAbstractSocket::ConnectedState; }
    int rawCount() const { return _raw; }

private:
    void _onText(const QString &t)
    {
        // Counted before parsing, so rawCount shows whether any text frame arrived at all.
        ++_raw;
        const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8());
        Frame f;
        // No shape check: a frame of the wrong form parses to empty or undefined fields, and tests
        // see that as a missing reply.
        if (_v2) {
            const QJsonArray a = doc.array();
            f = Frame{a[0], a[1], a[2].toString(), a[3].toString(), a[4].toObject(), false};
        } else {
            const QJsonObject o = doc.object();
            f = Frame{o.value("join_ref"_L1), o.value("ref"_L1), o.value("topic"_L1).toString(),
                      o.value("event"_L1).toString(), o.value("payload"_L1).toObject(), o.contains("join_ref"_L1)};
        }
        _inbox << f;
    }

    bool _v2;
    QWebSocket _ws;
    QList<Frame> _inbox;
    int _ref = 0;
    int _raw = 0;
    QString _lastRef;
};

} // namespace

// One hub and server are shared by every test, so each test makes its topics unique with
// _topicSeq.
class RealtimeHubTest final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void heartbeatIsAnswered_data();
    void heartbeatIsAnswered();
    void insertUpdateDeleteReachSubscriber_data();
    void insertUpdateDeleteReachSubscriber();
    void rowOfAnotherOwnerIsNotSent();
    void filtersAndEventsApplyOnServer();
    void deleteFiltersSeeOnlyWhatIsSent_data();
    void deleteFiltersSeeOnlyWhatIsSent();
    void capsRefuseJoinsAndSockets();
    void accessTokenUpdateChangesWhatIsSeen();
    void badAccessTokenClosesChannel();
    void expiredTokenClosesChannel();
    void joinErrors_data();
    void joinErrors();
    void rolledBackChangeIsNotSent();
    void changesOfOneTransactionWithoutRowSecurity();
    void largeRowIsSentWhole();
    void leaveStopsDelivery();
    void malformedFramesDoNotBreakServer_data();
    void malformedFramesDoNotBreakServer();
    void badConnectionIsRefused_data();
    void badConnectionIsRefused();
    void recoversFromLostDatabaseConnections();
    void silentSocketIsClosed();

private:
    void sql(const QString &statement);
    QJsonObject b(const QString &table, const QString &event = u"*"_s, const QString &filter = {}) const;
    std::unique_ptr<Client> joined(bool v2, const QString &token, const QString &topic, const QJsonArray &bindings);
    qint64 insertNote(const QString &owner, int n, const QString &body = u"x"_s);

    // The fixture's own connection to the test database, used for setup and for changes made with
    // plain SQL.
    PGconn *_pg = nullptr;
    QString _schema;
    QString _database;
    // Base connection string without the test database, kept to drop that database at cleanup.
    QByteArray _testPg;
    // Listens on localhost at a port the system picks; the URL is built from it in initTestCase.
    QWebSocketServer _server{u"realtime-test"_s, QWebSocketServer::NonSecureMode};
    std::unique_ptr<RealtimeHub> _hub;
    QUrl _url;
    // Counter shared by all tests and data rows to give each a fresh topic name.
    int _topicSeq = 0;
};

// A failed statement records a test failure with its error text; QVERIFY2 returns from this helper
// only, so the calling test goes on.
void RealtimeHubTest::sql(const QString &statement)
{
    // A statement may hold several commands; PQexec runs them all in one call and reports the last
    // result.
    PGresult *r = PQexec(_pg, statement.toUtf8().constData());
    const ExecStatusType s = PQresultStatus(r);
    const QString err = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    QVERIFY2(s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK, qPrintable(statement + u": "_s + err));
}

// Inserts as the owner would through REST: his role and claims, so the capture trigger runs
// without the superuser's rights.
qint64 RealtimeHubTest::insertNote(const QString &owner, int n, const QString &body)
{
    // The claims become request.jwt.claims, which the own_insert policy reads: sub must equal
    // owner for the insert to pass.
    const QByteArray claims = QJsonDocument(QJsonObject{{u"sub"_s, owner}, {u"role"_s, u"authenticated"_s}})
                                  .toJson(QJsonDocument::Compact);
    const QByteArray insert = u"insert into %1.notes(owner, n, body) values ($1, $2, $3) returning id"_s
                                  .arg(_schema).toUtf8();
    const QByteArray nText = QByteArray::number(n), bodyText = body.toUtf8(), ownerText = owner.toUtf8();
    const char *values[] = {ownerText.constData(), nText.constData(), bodyText.constData()};
    const char *asOwner[] = {claims.constData()};

    // set_config with true as its last argument lasts only to the end of the transaction, so role
    // and claims end at the commit or rollback below.
    PQclear(PQexec(_pg, "begin"));
    PQclear(PQexecParams(_pg, "select set_config('role', 'authenticated', true), "
                              "set_config('request.jwt.claims', $1, true)", 1, nullptr, asOwner, nullptr, nullptr, 0));
    PGresult *r = PQexecParams(_pg, insert.constData(), 3, nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        qWarning("insert as %s failed: %s", ownerText.constData(), PQresultErrorMessage(r));
    // Returns -1 when the insert fails, after logging the error; the transaction is then rolled
    // back.
    const qint64 id = ok ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : -1;
    PQclear(r);
    PQclear(PQexec(_pg, ok ? "commit" : "rollback"));
    return id;
}

// One postgres_changes binding in the fixture schema; a filter key is added only when one is
// given, and event "*" stands for every change.
QJsonObject RealtimeHubTest::b(const QString &table, const QString &event, const QString &filter) const
{
    QJsonObject o{{u"event"_s, event}, {u"schema"_s, _schema}, {u"table"_s, table}};
    if (!filter.isEmpty())
        o.insert(u"filter"_s, filter);
    return o;
}

// Skips the whole test case when no database is configured; otherwise makes a fresh database, the
// tables and the hub under test.
void RealtimeHubTest::initTestCase()
{
    const QByteArray testPg = qgetenv("LORENTA_TEST_PG");
    if (testPg.isEmpty())
        QSKIP("LORENTA_TEST_PG is not set (run scripts/test.sh)");
    // A database of its own: the publication is per database, and other tests read it.
    _schema = u"rt_hub"_s;
    // The process id in the name keeps concurrent runs apart.
    _database = u"rt_hub_%1"_s.arg(QCoreApplication::applicationPid());
    {
        PGconn *admin = PQconnectdb(testPg.constData());
        QVERIFY2(PQstatus(admin) == CONNECTION_OK, PQerrorMessage(admin));
        // Any database of that name is dropped first, with force ending its connections.
        PQclear(PQexec(admin, u"drop database if exists %1 with (force)"_s.arg(_database).toUtf8().constData()));
        PGresult *r = PQexec(admin, u"create database %1"_s.arg(_database).toUtf8().constData());
        const bool created = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        PQfinish(admin);
        QVERIFY(created);
    }
    _testPg = testPg;
    const QByteArray conninfo = testPg + " dbname=" + _database.toUtf8();   // the last dbname wins
    _pg = PQconnectdb(conninfo.constData());
    QVERIFY2(PQstatus(_pg) == CONNECTION_OK, PQerrorMessage(_pg));

    // The hub creates the publication when a database has none; let it, so the tables can join
    // it before the hub under test starts.
    QString error;
    {
        // Started and destroyed within this scope: only its creation of the publication is wanted,
        // since the alter publication below needs it.
        RealtimeHub first(conninfo, fakeVerify);
        QVERIFY2(first.start(&error), qPrintable(error));
    }
    sql(u"drop schema if exists %1 cascade"_s.arg(_schema));
    // notes has row security, owner policies and a column, secret, that no role may read;
    // open_items has no row security and replica identity full, so updates and deletes carry the
    // whole old row; ledger is readable by authenticated only. The _private schema gets no usage
    // grant.
    sql(uR"(create schema %1;
      grant usage on schema %1 to anon, authenticated;
      create table %1.notes(id bigint generated always as identity primary key, owner uuid not null,
                            n int not null default 0, body text, secret text default 's');
      alter table %1.notes enable row level security;
      grant select (id, owner, n, body), insert (owner, n, body) on %1.notes to authenticated;
      grant select (id, owner, n, body) on %1.notes to anon;
      create policy own_insert on %1.notes for insert to authenticated
        with check (owner = (current_setting('request.jwt.claims', true)::jsonb ->> 'sub')::uuid);
      create policy own on %1.notes for select to authenticated
        using (owner = (current_setting('request.jwt.claims', true)::jsonb ->> 'sub')::uuid);
      create table %1.open_items(code text primary key, label text);
      alter table %1.open_items replica identity full;
      grant select on %1.open_items to anon, authenticated;
      create table %1.ledger(id int primary key, amount int);
      grant select on %1.ledger to authenticated;
      alter publication supabase_realtime add table %1.notes, %1.open_items, %1.ledger;
      drop schema if exists %1_private cascade;
      create schema %1_private;)"_s.arg(_schema));

    // The hub the tests talk to, started after the tables joined the publication.
    _hub = std::make_unique<RealtimeHub>(conninfo, fakeVerify);
    QVERIFY2(_hub->start(&error), qPrintable(error));
    QVERIFY(_server.listen(QHostAddress::LocalHost, 0));
    // The hub takes ownership of each pending socket; the loop drains all that are queued when the
    // signal fires.
    connect(&_server, &QWebSocketServer::newConnection, this, [this] {
        while (_server.hasPendingConnections())
            _hub->accept(std::unique_ptr<QWebSocket>(_server.nextPendingConnection()));
    });
    _url = QUrl(u"ws://127.0.0.1:%1/realtime/v1/websocket"_s.arg(_server.serverPort()));
}

// The hub goes first, so its database connections end before its database is dropped.
void RealtimeHubTest::cleanupTestCase()
{
    _hub.reset();
    if (_pg)
        PQfinish(_pg);
    if (!_database.isEmpty()) {
        PGconn *admin = PQconnectdb(_testPg.constData());
        PQclear(PQexec(admin, u"drop database if exists %1 with (force)"_s.arg(_database).toUtf8().constData()));
        PQfinish(admin);
    }
}

// Opens with the anon apikey and sends the user's token in the join. Returns nullptr when the
// connection or join fails, logging the reply, so callers check the pointer with QVERIFY.
std::unique_ptr<Client> RealtimeHubTest::joined(bool v2, const QString &token, const QString &topic,
                                                const QJsonArray &bindings)
{
    auto c = std::make_unique<Client>(v2);
    if (!c->open(_url, u"anon"_s))
        return nullptr;
    const std::optional<Frame> r = c->join(topic, bindings, token);
    if (!r || r->payload[u"status"_s] != u"ok"_s) {
        qWarning() << "join failed" << (r ? r->payload : QJsonObject());
        return nullptr;
    }
    return c;
}

void RealtimeHubTest::heartbeatIsAnswered_data()
{
    // Rows shared by tests that run the same steps in both versions; v2 selects 2.0.0.
    QTest::addColumn<bool>("v2");
    QTest::newRow("1.0.0") << false;
    QTest::newRow("2.0.0") << true;
}

void RealtimeHubTest::heartbeatIsAnswered()
{
    QFETCH(bool, v2);
    Client c(v2);
    QVERIFY(c.open(_url, u"anon"_s));
    // The topic phoenix carries socket-level events.
    c.push(u"phoenix"_s, u"heartbeat"_s, {});
    const std::optional<Frame> r = c.reply(c.lastRef());
    QVERIFY(r);
    QCOMPARE(r->topic, u"phoenix"_s);
    QCOMPARE(r->payload, (QJsonObject{{u"status"_s, u"ok"_s}, {u"response"_s, QJsonObject{}}}));
    // 2.0.0 writes null here, 1.0.0 leaves the key out.
    QVERIFY(r->joinRef.isNull() || r->joinRef.isUndefined());
    QVERIFY(!r->hasJoinRefKey);   // 1.0.0 servers leave it out
}

void RealtimeHubTest::insertUpdateDeleteReachSubscriber_data()
{
    heartbeatIsAnswered_data();
}

// One subscriber of all notes changes follows one row through insert, update and delete.
void RealtimeHubTest::insertUpdateDeleteReachSubscriber()
{
    QFETCH(bool, v2);
    const QString topic = u"realtime:notes-%1"_s.arg(++_topicSeq);
    Client c(v2);
    QVERIFY(c.open(_url, u"anon"_s));
    const std::optional<Frame> reply = c.join(topic, {b(u"notes"_s)}, u"alice"_s);
    QVERIFY(reply);
    QCOMPARE(reply->payload[u"status"_s].toString(), u"ok"_s);
    // The join reply echoes each binding with a server-assigned id, which the changes name in
    // their ids list.
    const QJsonArray echoed = reply->payload[u"response"_s][u"postgres_changes"_s].toArray();
    QCOMPARE(echoed.size(), 1);
    QCOMPARE(echoed[0][u"table"_s].toString(), u"notes"_s);
    QCOMPARE(echoed[0][u"event"_s].toString(), u"*"_s);
    QVERIFY(echoed[0][u"id"_s].isDouble());
    const qint64 id = echoed[0][u"id"_s].toInteger();
    // An integral id read as a double equals the same value read as an integer; a fraction would
    // differ.
    QCOMPARE(double(id), echoed[0][u"id"_s].toDouble());   // an integer, not a fraction

    // After the ok reply the channel sends a system message saying postgres_changes is ready.
    const std::optional<Frame> system = c.next([](const Frame &f) { return f.event == u"system"; });
    QVERIFY(system);
    QCOMPARE(system->payload[u"status"_s].toString(), u"ok"_s);
    QCOMPARE(system->payload[u"extension"_s].toString(), u"postgres_changes"_s);
    // mid(9) drops "realtime:", which has nine characters.
    QCOMPARE(system->payload[u"channel"_s].toString(), topic.mid(9));

    // Inserted as Alice, so her policy lets the row reach her.
    const qint64 row = insertNote(kAlice, 4, u"nasi"_s);
    std::optional<Frame> ins = c.change();
    QVERIFY(ins);
    QCOMPARE(ins->topic, topic);
    // Server pushes carry a null ref.
    QVERIFY(ins->ref.isNull());
    QCOMPARE(ins->payload[u"ids"_s].toArray(), QJsonArray{id});
    QJsonObject data = ins->payload[u"data"_s].toObject();
    QCOMPARE(data[u"type"_s].toString(), u"INSERT"_s);
    QCOMPARE(data[u"schema"_s].toString(), _schema);
    QCOMPARE(data[u"table"_s].toString(), u"notes"_s);
    QVERIFY2(QDateTime::fromString(data[u"commit_timestamp"_s].toString(), Qt::ISODateWithMs).isValid(),
             qPrintable(data[u"commit_timestamp"_s].toString()));
    // The column the role may not select is neither in the record nor in the columns.
    QCOMPARE(data[u"record"_s].toObject(),
             (QJsonObject{{u"id"_s, row}, {u"owner"_s, kAlice}, {u"n"_s, 4}, {u"body"_s, u"nasi"_s}}));
    const QJsonArray columns = data[u"columns"_s].toArray();
    QCOMPARE(columns.size(), 4);
    // bigint is reported as int8, uuid as uuid.
    QCOMPARE(columns[0].toObject(), (QJsonObject{{u"name"_s, u"id"_s}, {u"type"_s, u"int8"_s}}));
    QCOMPARE(columns[1].toObject(), (QJsonObject{{u"name"_s, u"owner"_s}, {u"type"_s, u"uuid"_s}}));
    // An insert has no old row.
    QVERIFY(!data.contains("old_record"_L1));

    sql(u"update %1.notes set n = 5 where id = %2"_s.arg(_schema).arg(row));
    std::optional<Frame> upd = c.change();
    QVERIFY(upd);
    data = upd->payload[u"data"_s].toObject();
    QCOMPARE(data[u"type"_s].toString(), u"UPDATE"_s);
    QCOMPARE(data[u"record"_s][u"n"_s].toInt(), 5);
    QCOMPARE(data[u"old_record"_s].toObject(), (QJsonObject{{u"id"_s, row}}));   // row security: key only

    sql(u"delete from %1.notes where id = %2"_s.arg(_schema).arg(row));
    std::optional<Frame> del = c.change();
    QVERIFY(del);
    data = del->payload[u"data"_s].toObject();
    QCOMPARE(data[u"type"_s].toString(), u"DELETE"_s);
    QCOMPARE(data[u"old_record"_s].toObject(), (QJsonObject{{u"id"_s, row}}));
    // A delete has no new row.
    QVERIFY(!data.contains("record"_L1));
}

// Alice joins with 2.0.0 and Bob with 1.0.0 on the same topic; each must see only rows the owner
// policy gives them.
void RealtimeHubTest::rowOfAnotherOwnerIsNotSent()
{
    const QString topic = u"realtime:owners-%1"_s.arg(++_topicSeq);
    auto alice = joined(true, u"alice"_s, topic, {b(u"notes"_s)});
    auto bob = joined(false, u"bob"_s, topic, {b(u"notes"_s)});
    QVERIFY(alice && bob);

    const qint64 bobs = insertNote(kBob, 1);
    const qint64 alices = insertNote(kAlice, 2);
    // Changes go out in commit order, so the first one Alice gets tells whether Bob's leaked.
    const std::optional<Frame> a = alice->change();
    QVERIFY(a);
    QCOMPARE(a->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), alices);
    // Bob, in turn, gets his own row.
    const std::optional<Frame> b1 = bob->change();
    QVERIFY(b1);
    QCOMPARE(b1->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), bobs);

    // An update moving Alice's row to Bob is Bob's to see, no longer Alice's.
    sql(u"update %1.notes set owner = '%2' where id = %3"_s.arg(_schema, kBob).arg(alices));
    // Inserted after the update: if Alice's next change is this one, the update that moved her row
    // away was not sent to her.
    const qint64 marker = insertNote(kAlice, 3);
    const std::optional<Frame> a2 = alice->change();
    QVERIFY(a2);
    QCOMPARE(a2->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), marker);
    const std::optional<Frame> b2 = bob->change();
    QVERIFY(b2);
    // Bob gets the update because the row is his after it.
    QCOMPARE(b2->payload[u"data"_s][u"type"_s].toString(), u"UPDATE"_s);
}

// A filter and an event type restrict what one binding sends, and the hub applies both before
// sending.
void RealtimeHubTest::filtersAndEventsApplyOnServer()
{
    const QString topic = u"realtime:filters-%1"_s.arg(++_topicSeq);
    auto c = joined(true, u"alice"_s, topic, {b(u"notes"_s, u"INSERT"_s, u"n=gt.5"_s)});
    QVERIFY(c);

    // n = 3 fails the gt.5 filter, so the first change must be the row with n = 10.
    const qint64 small = insertNote(kAlice, 3);
    const qint64 big = insertNote(kAlice, 10);
    std::optional<Frame> f = c->change();
    QVERIFY(f);
    QCOMPARE(f->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), big);
    // One binding matched, so one id.
    QCOMPARE(f->payload[u"ids"_s].toArray().size(), 1);

    // Deletes of a table with row security are filtered by their key, the one column they carry.
    const QString deletes = u"realtime:filters-del-%1"_s.arg(_topicSeq);
    // A second channel on the same client, for deletes of the small row or of id 30.
    const std::optional<Frame> r = c->join(deletes, {b(u"notes"_s, u"DELETE"_s, u"id=in.(%1,30)"_s.arg(small))},
                                           u"alice"_s);
    QVERIFY(r && r->payload[u"status"_s] == u"ok"_s);

    // An update matches neither binding; the delete of the small row matches the second one only.
    sql(u"update %1.notes set n = 11 where id = %2"_s.arg(_schema).arg(big));
    // The big row's delete fails the id filter; the small row's passes.
    sql(u"delete from %1.notes where id in (%2, %3)"_s.arg(_schema).arg(big).arg(small));
    f = c->change();
    QVERIFY(f);
    QCOMPARE(f->topic, deletes);
    QCOMPARE(f->payload[u"data"_s][u"type"_s].toString(), u"DELETE"_s);
    QCOMPARE(f->payload[u"data"_s][u"old_record"_s][u"id"_s].toInteger(), small);
    // Nothing else arrives within 300 ms.
    QVERIFY(!c->change(300));
}

// A delete carries only what its subscriber may see, and filters see no more: otherwise a
// filter on another business's deleted rows would tell what was in them.
void RealtimeHubTest::deleteFiltersSeeOnlyWhatIsSent_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter");        // ROW stands for the key of the deleted row
    QTest::addColumn<bool>("sent");
    // A notes delete carries only the key, so a filter on n has nothing to match and the change is
    // not sent.
    QTest::newRow("row security, filter on another column") << u"notes"_s << u"n=gt.5"_s << false;
    QTest::newRow("row security, filter on the key") << u"notes"_s << u"id=eq.ROW"_s << true;
    QTest::newRow("row security, no filter") << u"notes"_s << QString() << true;
    // open_items has replica identity full and no row security, so the old row's label is there to
    // filter on.
    QTest::newRow("whole old row, filter on another column") << u"open_items"_s << u"label=eq.Teh"_s << true;
    QTest::newRow("whole old row, filter that fails") << u"open_items"_s << u"label=eq.Kopi"_s << false;
}

// The row is made by Alice and the subscriber is Bob.
void RealtimeHubTest::deleteFiltersSeeOnlyWhatIsSent()
{
    QFETCH(QString, table);
    QFETCH(QString, filter);
    QFETCH(bool, sent);
    QString key;
    if (table == u"notes") {
        key = QString::number(insertNote(kAlice, 10));
    } else {
        // A fresh uuid keeps the code unique across rows and runs.
        key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        sql(u"insert into %1.open_items values ('%2', 'Teh')"_s.arg(_schema, key));
    }
    const QString topic = u"realtime:del-filter-%1"_s.arg(++_topicSeq);
    filter.replace(u"ROW"_s, key);
    auto bob = joined(true, u"bob"_s, topic, {b(table, u"DELETE"_s, filter)});
    QVERIFY(bob);
    sql(table == u"notes" ? u"delete from %1.notes where id = %2"_s.arg(_schema, key)
                          : u"delete from %1.open_items where code = '%2'"_s.arg(_schema, key));
    // A shorter wait when nothing is expected keeps the test quick.
    const std::optional<Frame> f = bob->change(sent ? 5000 : 500);
    QCOMPARE(bool(f), sent);
    if (f && table == u"notes")
        QCOMPARE(f->payload[u"data"_s][u"old_record"_s].toObject(), (QJsonObject{{u"id"_s, key.toLongLong()}}));
}

// A 1.0.0 channel's role changes with each access_token push; the first change seen tells whose
// rows reach it.
void RealtimeHubTest::accessTokenUpdateChangesWhatIsSeen()
{
    const QString topic = u"realtime:token-%1"_s.arg(++_topicSeq);
    Client c(false);
    QVERIFY(c.open(_url, u"anon"_s));
    // No access token in the join: the apikey's role (anon) applies; no policy shows anon a note.
    const std::optional<Frame> r = c.join(topic, {b(u"notes"_s), b(u"open_items"_s, u"INSERT"_s)});
    QVERIFY(r);
    QCOMPARE(r->payload[u"status"_s].toString(), u"ok"_s);
    // The join was this client's first push, so its join_ref is "1".
    const QString joinRef = u"1"_s;
    auto firstChangeTable = [&c]() -> QString {
        const std::optional<Frame> f = c.change();
        return f ? f->payload[u"data"_s][u"table"_s].toString() : u"(nothing)"_s;
    };
    // Makes an open_items row that any role may see, used as a marker after a note.
    const auto openItem = [this] {
        sql(u"insert into %1.open_items values ('%2', 'x')"_s.arg(_schema,
                                                              QUuid::createUuid().toString(QUuid::WithoutBraces)));
    };

    insertNote(kAlice, 1);
    openItem();
    QCOMPARE(firstChangeTable(), u"open_items"_s);   // Alice's note did not go to anon

    c.push(topic, u"access_token"_s, {{u"access_token"_s, u"alice"_s}}, joinRef);
    c.push(u"phoenix"_s, u"heartbeat"_s, {});   // the token is applied before anything sent after it
    // The heartbeat reply shows the hub has handled the token push sent before it.
    QVERIFY(c.reply(c.lastRef()));
    const qint64 seen = insertNote(kAlice, 2);
    std::optional<Frame> f = c.change();
    QVERIFY(f);
    QCOMPARE(f->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), seen);

    // With Bob's token, Alice's rows are no longer sent.
    c.push(topic, u"access_token"_s, {{u"access_token"_s, u"bob"_s}}, joinRef);
    c.push(u"phoenix"_s, u"heartbeat"_s, {});
    QVERIFY(c.reply(c.lastRef()));
    // Alice's note commits first; with Bob's token it must be skipped, so the first change is
    // Bob's.
    insertNote(kAlice, 3);
    const qint64 bobs = insertNote(kBob, 4);
    f = c.change();
    QVERIFY(f);
    QCOMPARE(f->payload[u"data"_s][u"record"_s][u"id"_s].toInteger(), bobs);
}

// A token that fakeVerify refuses ends the channel with a system error and phx_close, but not the
// socket.
void RealtimeHubTest::badAccessTokenClosesChannel()
{
    const QString topic = u"realtime:badtoken-%1"_s.arg(++_topicSeq);
    auto c = joined(true, u"alice"_s, topic, {b(u"notes"_s)});
    QVERIFY(c);
    // "1" is the join's ref from joined, so this push is addressed to the joined channel.
    c->push(topic, u"access_token"_s, {{u"access_token"_s, u"forged"_s}}, u"1"_s);
    const std::optional<Frame> sys = c->next([](const Frame &f) {
        return f.event == u"system" && f.payload[u"status"_s] == u"error"_s;
    });
    QVERIFY(sys);
    QVERIFY(sys->payload[u"message"_s].toString().contains(u"invalid JWT"_s));
    QVERIFY(c->next([](const Frame &f) { return f.event == u"phx_close"; }));
    insertNote(kAlice, 1);
    // Nothing is sent to the closed channel.
    QVERIFY(!c->change(300));
    QVERIFY(c->isOpen());   // the socket stays; only the channel ended
}

// alice-short expires two seconds after its first verification; the hub must close the channel
// then, well within the eight-second wait.
void RealtimeHubTest::expiredTokenClosesChannel()
{
    const QString topic = u"realtime:expiry-%1"_s.arg(++_topicSeq);
    auto c = joined(false, u"alice-short"_s, topic, {b(u"notes"_s)});
    QVERIFY(c);
    const std::optional<Frame> sys = c->next(
        [](const Frame &f) { return f.event == u"system" && f.payload[u"status"_s] == u"error"_s; }, 8000);
    QVERIFY(sys);
    QVERIFY(sys->payload[u"message"_s].toString().contains(u"expired"_s));
    QVERIFY(c->next([](const Frame &f) { return f.event == u"phx_close"; }));
}

// Each row is a join that must fail; reason is a part of the reply's reason, matched ignoring
// case.
void RealtimeHubTest::joinErrors_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("bindings");   // JSON; SCHEMA stands for the fixture's schema
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("reason");        // part of the reply's reason

    const QByteArray notes = R"([{"event":"*","schema":"SCHEMA","table":"notes"}])";
    // "realtime:" with nothing after it, and a topic without that prefix, are both refused.
    QTest::newRow("bare topic") << u"realtime:"_s << notes << u"alice"_s << u"topic"_s;
    QTest::newRow("topic without prefix") << u"room1"_s << notes << u"alice"_s << u"topic"_s;
    QTest::newRow("unknown table") << u"realtime:e1"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"nope"}])"_ba << u"alice"_s << u"does not exist"_s;
    QTest::newRow("unknown schema") << u"realtime:e2"_s << R"([{"event":"*","schema":"nope_schema"}])"_ba
                                    << u"alice"_s << u"does not exist"_s;
    QTest::newRow("filter on unknown column") << u"realtime:e3"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"notes","filter":"nope=eq.1"}])"_ba << u"alice"_s
        << u"column"_s;
    QTest::newRow("unsupported filter operator") << u"realtime:e4"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"notes","filter":"n=like.1"}])"_ba << u"alice"_s
        << u"operator"_s;
    // TRUNCATE is not one of the events a binding may name.
    QTest::newRow("bad event") << u"realtime:e5"_s << R"([{"event":"TRUNCATE","schema":"SCHEMA","table":"notes"}])"_ba
                               << u"alice"_s << u"event"_s;
    QTest::newRow("binding not an object") << u"realtime:e6"_s << R"(["notes"])"_ba << u"alice"_s << u"object"_s;
    // This and the next three rows fail on the token or its role rather than on the bindings.
    QTest::newRow("forged token") << u"realtime:e7"_s << notes << u"forged"_s << u"invalid JWT"_s;
    QTest::newRow("token without exp") << u"realtime:e8"_s << notes << u"no-exp"_s << u"exp"_s;
    QTest::newRow("expired token") << u"realtime:e9"_s << notes << u"expired"_s << u"expired"_s;
    QTest::newRow("role that does not exist") << u"realtime:e10"_s << notes << u"ghost-role"_s << u"role"_s;
    // ledger is granted to authenticated only, so anon may not read it.
    QTest::newRow("table the role may not read") << u"realtime:e11"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"ledger"}])"_ba << u"anon"_s << u"may not read table"_s;
    // After SCHEMA is replaced this names rt_hub_private, whose usage no role was granted.
    QTest::newRow("schema the role may not use") << u"realtime:e12"_s
        << R"([{"event":"*","schema":"SCHEMA_private"}])"_ba << u"alice"_s << u"may not use schema"_s;
    // secret is the notes column left out of every grant.
    QTest::newRow("filter on a column the role may not read") << u"realtime:e13"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"notes","filter":"secret=eq.s"}])"_ba << u"alice"_s
        << u"may not read column"_s;
    // The readable open_items binding does not make the join pass when ledger's is refused.
    QTest::newRow("one readable binding does not carry another") << u"realtime:e14"_s
        << R"([{"event":"*","schema":"SCHEMA","table":"open_items"},{"event":"*","schema":"SCHEMA","table":"ledger"}])"_ba
        << u"anon"_s << u"may not read table"_s;
}

void RealtimeHubTest::joinErrors()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, bindings);
    QFETCH(QString, token);
    QFETCH(QString, reason);
    Client c(true);
    QVERIFY(c.open(_url, u"anon"_s));
    // Replaces every occurrence, so SCHEMA_private becomes the private schema too.
    bindings.replace("SCHEMA", _schema.toUtf8());
    const std::optional<Frame> r = c.join(topic, QJsonDocument::fromJson(bindings).array(), token);
    QVERIFY(r);
    QCOMPARE(r->payload[u"status"_s].toString(), u"error"_s);
    const QString got = r->payload[u"response"_s][u"reason"_s].toString();
    QVERIFY2(got.contains(reason, Qt::CaseInsensitive), qPrintable(got));

    // The channel is not joined: its events are unmatched, and the socket still works.
    c.push(topic, u"phx_leave"_s, {});
    const std::optional<Frame> leave = c.reply(c.lastRef());
    QVERIFY(leave);
    QCOMPARE(leave->payload[u"status"_s].toString(), u"error"_s);
    // The socket still answers heartbeats after the failed join.
    c.push(u"phoenix"_s, u"heartbeat"_s, {});
    QVERIFY(c.reply(c.lastRef()));
}

// A rolled-back insert is never sent, and rows of one committed transaction come as one change
// each.
void RealtimeHubTest::rolledBackChangeIsNotSent()
{
    const QString topic = u"realtime:rollback-%1"_s.arg(++_topicSeq);
    auto c = joined(true, u"alice"_s, topic, {b(u"notes"_s)});
    QVERIFY(c);
    // n = 99 would show up in the loop below if the rolled-back row were sent.
    sql(u"begin; insert into %1.notes(owner, n) values ('%2', 99); rollback"_s.arg(_schema, kAlice));
    // Two rows in one transaction arrive as two changes, once it commits.
    sql(u"begin; insert into %1.notes(owner, n) values ('%2', 1), ('%2', 1); commit"_s.arg(_schema, kAlice));
    for (int i = 0; i < 2; ++i) {
        const std::optional<Frame> f = c->change();
        QVERIFY(f);
        QCOMPARE(f->payload[u"data"_s][u"record"_s][u"n"_s].toInt(), 1);
    }
}

// Without row security a change is sent from its record, even when the row is gone by the time
// the server gets to it; with row security the row is read again, and a gone row is not sent.
void RealtimeHubTest::changesOfOneTransactionWithoutRowSecurity()
{
    const QString topic = u"realtime:one-tx-%1"_s.arg(++_topicSeq);
    auto c = joined(true, u"alice"_s, topic, {b(u"open_items"_s), b(u"notes"_s)});
    QVERIFY(c);
    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Insert, update and delete of one row in one transaction; by commit the row is gone.
    sql(u"begin; insert into %1.open_items values ('%2', 'Teh'); update %1.open_items set label = 'Kopi' where code = '%2';"
        " delete from %1.open_items where code = '%2'; commit"_s.arg(_schema, code));
    QStringList types;
    QJsonObject inserted, updated, deleted;
    for (int i = 0; i < 3; ++i) {
        const std::optional<Frame> f = c->change();
        QVERIFY2(f, qPrintable(types.join(u',')));
        const QJsonObject data = f->payload[u"data"_s].toObject();
        types << data[u"type"_s].toString();
        (i == 0 ? inserted : i == 1 ? updated : deleted) = data;
    }
    QCOMPARE(types, (QStringList{u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s}));
    QCOMPARE(inserted[u"record"_s].toObject(), (QJsonObject{{u"code"_s, code}, {u"label"_s, u"Teh"_s}}));
    QCOMPARE(updated[u"record"_s][u"label"_s].toString(), u"Kopi"_s);
    QCOMPARE(updated[u"old_record"_s][u"label"_s].toString(), u"Teh"_s);
    // The delete's old row is the state after the update, given whole by replica identity full.
    QCOMPARE(deleted[u"old_record"_s][u"label"_s].toString(), u"Kopi"_s);

    // notes has row security: the insert's row is gone when it is checked, so only the delete goes.
    sql(u"begin; insert into %1.notes(owner, n) values ('%2', 77); delete from %1.notes where n = 77; commit"_s
            .arg(_schema, kAlice));
    const std::optional<Frame> f = c->change();
    QVERIFY(f);
    QCOMPARE(f->payload[u"data"_s][u"type"_s].toString(), u"DELETE"_s);
    // Nothing more arrives: the insert was dropped.
    QVERIFY(!c->change(300));
}

// A 20,000-character body must arrive in one change, whole.
void RealtimeHubTest::largeRowIsSentWhole()
{
    const QString topic = u"realtime:large-%1"_s.arg(++_topicSeq);
    auto c = joined(false, u"alice"_s, topic, {b(u"notes"_s)});
    QVERIFY(c);
    const QString body(20000, u'a');
    const qint64 row = insertNote(kAlice, 7, body);
    const std::optional<Frame> f = c->change();
    QVERIFY(f);
    const QJsonObject record = f->payload[u"data"_s][u"record"_s].toObject();
    QCOMPARE(record[u"id"_s].toInteger(), row);
    QCOMPARE(record[u"body"_s].toString(), body);
    // secret, granted to no role, is still left out.
    QVERIFY(!record.contains("secret"_L1));
}

// Leaving one of two channels on the same socket stops only that one.
void RealtimeHubTest::leaveStopsDelivery()
{
    const QString kept = u"realtime:kept-%1"_s.arg(++_topicSeq);
    const QString left = u"realtime:left-%1"_s.arg(_topicSeq);
    // Joined first, so "1" is its join_ref below.
    auto c = joined(true, u"alice"_s, left, {b(u"open_items"_s)});
    QVERIFY(c);
    const std::optional<Frame> r = c->join(kept, {b(u"open_items"_s)}, u"alice"_s);
    QVERIFY(r && r->payload[u"status"_s] == u"ok"_s);

    c->push(left, u"phx_leave"_s, {}, u"1"_s);
    const std::optional<Frame> leave = c->reply(c->lastRef());
    QVERIFY(leave);
    QCOMPARE(leave->payload[u"status"_s].toString(), u"ok"_s);

    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    sql(u"insert into %1.open_items values ('%2', 'Gula')"_s.arg(_schema, code));
    const std::optional<Frame> ins = c->change();
    QVERIFY(ins);
    QCOMPARE(ins->topic, kept);
    QCOMPARE(ins->payload[u"data"_s][u"type"_s].toString(), u"INSERT"_s);
    sql(u"delete from %1.open_items where code = '%2'"_s.arg(_schema, code));
    const std::optional<Frame> del = c->change();
    QVERIFY(del);
    QCOMPARE(del->topic, kept);
    // Without row security and with replica identity full, a delete shows the whole old row.
    QCOMPARE(del->payload[u"data"_s][u"old_record"_s].toObject(),
             (QJsonObject{{u"code"_s, code}, {u"label"_s, u"Gula"_s}}));
    // Nothing arrives for the left channel.
    QVERIFY(!c->change(300));
}

// Each row is a frame a client sends; closes tells whether the server drops the socket or answers
// with an error reply whose reason contains the given text.
void RealtimeHubTest::malformedFramesDoNotBreakServer_data()
{
    QTest::addColumn<bool>("v2");
    QTest::addColumn<QByteArray>("text");      // empty: a binary frame
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("reason");       // of the error reply when it stays open

    // Not JSON, a 1.0.0 object on a 2.0.0 socket and an array of three all close the socket.
    QTest::newRow("not json") << true << "{{{"_ba << true << QString();
    QTest::newRow("v1 frame on a 2.0.0 socket") << true
        << R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"1"})"_ba << true << QString();
    QTest::newRow("array of three") << true << R"([1,2,3])"_ba << true << QString();
    // 5000 open brackets with nothing closing them, on a 1.0.0 socket.
    QTest::newRow("huge nesting") << false << QByteArray(5000, '[') << true << QString();
    QTest::newRow("binary frame") << true << QByteArray() << true << QString();
    // Frames that parse far enough to name a ref get an error reply instead; every such row uses
    // ref "1".
    QTest::newRow("payload not an object") << true << R"(["1","1","realtime:x","phx_join","nope"])"_ba << false
                                           << u"malformed"_s;
    QTest::newRow("v1 event missing") << false << R"({"topic":"realtime:x","payload":{},"ref":"1"})"_ba << false
                                      << u"malformed"_s;
    QTest::newRow("unknown topic") << true << R"([null,"1","realtime:never-joined","broadcast",{}])"_ba << false
                                   << u"unmatched topic"_s;
    QTest::newRow("unknown phoenix event") << false
        << R"({"topic":"phoenix","event":"reboot","payload":{},"ref":"1"})"_ba << false << u"unmatched topic"_s;
    // This row and the next are well-formed frames whose join payload has the wrong shape.
    QTest::newRow("config not an object") << true << R"(["1","1","realtime:x","phx_join",{"config":[1]}])"_ba
                                          << false << u"postgres_changes"_s;
    QTest::newRow("postgres_changes not a list") << true
        << R"(["1","1","realtime:x","phx_join",{"config":{"postgres_changes":{"event":"*"}}}])"_ba << false
        << u"list"_s;
}

void RealtimeHubTest::malformedFramesDoNotBreakServer()
{
    QFETCH(bool, v2);
    QFETCH(QByteArray, text);
    QFETCH(bool, closes);
    QFETCH(QString, reason);

    Client c(v2);
    QVERIFY(c.open(_url, u"anon"_s));
    // An empty text stands for a binary frame; its two bytes are arbitrary.
    if (text.isEmpty())
        c.sendBinary("\x01\x02");
    else
        c.sendRaw(QString::fromUtf8(text));
    if (closes) {
        QVERIFY(c.waitClosed());
        // Any close code but normal.
        QVERIFY(c.closeCode() != QWebSocketProtocol::CloseCodeNormal);
    } else {
        const std::optional<Frame> r = c.reply(u"1"_s);
        QVERIFY(r);
        QCOMPARE(r->payload[u"status"_s].toString(), u"error"_s);
        const QString got = r->payload[u"response"_s][u"reason"_s].toString();
        QVERIFY2(got.contains(reason), qPrintable(got));
        QVERIFY(c.isOpen());
    }
    // The server is still there for everyone else.
    Client other(true);
    QVERIFY(other.open(_url, u"anon"_s));
    other.push(u"phoenix"_s, u"heartbeat"_s, {});
    QVERIFY(other.reply(other.lastRef()));
}

// Each row is a connection the hub must refuse: a bad or missing apikey, or an unknown vsn.
void RealtimeHubTest::badConnectionIsRefused_data()
{
    QTest::addColumn<QString>("apikey");
    QTest::addColumn<QString>("vsn");
    QTest::newRow("forged apikey") << u"forged"_s << u"2.0.0"_s;
    QTest::newRow("no apikey") << QString() << u"2.0.0"_s;
    QTest::newRow("expired apikey") << u"expired"_s << u"1.0.0"_s;
    QTest::newRow("unknown vsn") << u"anon"_s << u"9.9.9"_s;
}

void RealtimeHubTest::badConnectionIsRefused()
{
    QFETCH(QString, apikey);
    QFETCH(QString, vsn);
    Client c(true);
    // Its result is not checked; what matters is that the socket ends up closed.
    c.open(_url, apikey, vsn);
    QVERIFY(c.waitClosed());
    QCOMPARE(c.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // No text frame arrived before the close.
    QCOMPARE(c.rawCount(), 0);
}

// A database restart ends the hub's connections. Changes made before it listens again are never
// heard, so once it does, every subscribed channel errs and the client joins again and re-reads.
void RealtimeHubTest::recoversFromLostDatabaseConnections()
{
    const QString topic = u"realtime:reconnect-%1"_s.arg(++_topicSeq);
    const QString idle = u"realtime:reconnect-idle-%1"_s.arg(_topicSeq);
    auto c = joined(true, u"alice"_s, topic, {b(u"notes"_s, u"INSERT"_s)});
    QVERIFY(c);
    // A second channel with no bindings.
    const std::optional<Frame> plain = c->join(idle, {}, u"alice"_s);   // listens to no table
    QVERIFY(plain && plain->payload[u"status"_s] == u"ok"_s);
    // Ends every other backend in the test database, the hub's included; pid <> pg_backend_pid()
    // keeps the fixture's own connection.
    sql(u"select pg_terminate_backend(pid) from pg_stat_activity "
        "where datname = current_database() and pid <> pg_backend_pid()"_s);
    insertNote(kAlice, 1000);   // may well be lost: the channel must say so

    // Up to 15 seconds for the hub to reconnect and report the lost channel.
    const std::optional<Frame> error = c->next([](const Frame &f) { return f.event == u"phx_error"; }, 15000);
    QVERIFY(error);
    QCOMPARE(error->topic, topic);
    // The join_ref of the first join on this client.
    QCOMPARE(error->joinRef, QJsonValue(u"1"_s));
    QVERIFY(c->isOpen());
    c->push(topic, u"phx_leave"_s, {});   // the channel is gone on the server too
    const std::optional<Frame> leave = c->reply(c->lastRef());
    QVERIFY(leave && leave->payload[u"status"_s] == u"error"_s);

    const std::optional<Frame> rejoin = c->join(topic, {b(u"notes"_s, u"INSERT"_s)}, u"alice"_s);
    QVERIFY(rejoin && rejoin->payload[u"status"_s] == u"ok"_s);
    const qint64 row = insertNote(kAlice, 1001);
    std::optional<Frame> f = c->change();
    // Skips any other change, such as the n = 1000 row if it does arrive, so the check rests on
    // the row inserted after the rejoin.
    while (f && f->payload[u"data"_s][u"record"_s][u"id"_s].toInteger() != row)
        f = c->change();
    QVERIFY(f);
    QCOMPARE(f->topic, topic);
    c->push(idle, u"phx_leave"_s, {});   // a channel without table bindings lost nothing and stays
    const std::optional<Frame> idleLeave = c->reply(c->lastRef());
    QVERIFY(idleLeave && idleLeave->payload[u"status"_s] == u"ok"_s);
}

// Caps on what one client may hold; a refusal is an error reply, and the socket stays usable.
void RealtimeHubTest::capsRefuseJoinsAndSockets()
{
    QTRY_COMPARE_WITH_TIMEOUT(_hub->sessionCount(), 0, 10000);   // sockets of earlier tests are gone
    // Limits this test runs into: two bindings per join, two channels per socket and three
    // unsigned sockets per key.
    _hub->setLimits({2, 2, 3});
    // Limits go back to their defaults when the test ends, even after a failed check.
    auto restore = qScopeGuard([this] { _hub->setLimits({}); });
    Client c(true);
    QVERIFY(c.open(_url, u"anon"_s));
    const QString t = u"realtime:caps-%1-"_s.arg(++_topicSeq);
    // Three bindings on one join are one too many.
    std::optional<Frame> r = c.join(t + u"a"_s, {b(u"open_items"_s), b(u"open_items"_s, u"INSERT"_s),
                                                 b(u"open_items"_s, u"DELETE"_s)});
    QVERIFY(r);
    QCOMPARE(r->payload[u"status"_s].toString(), u"error"_s);
    QVERIFY(r->payload[u"response"_s][u"reason"_s].toString().contains(u"Too many postgres_changes"_s));

    for (const QString &name : {u"a"_s, u"b"_s, u"a"_s}) {   // joining a topic again replaces it
        // After the loop the client holds two channels, a and b.
        r = c.join(t + name, {b(u"open_items"_s), b(u"open_items"_s, u"INSERT"_s)});
        QVERIFY(r && r->payload[u"status"_s] == u"ok"_s);
    }
    // A third channel is refused even with no bindings.
    r = c.join(t + u"c"_s, {});
    QVERIFY(r);
    QCOMPARE(r->payload[u"status"_s].toString(), u"error"_s);
    QVERIFY(r->payload[u"response"_s][u"reason"_s].toString().contains(u"Too many channels"_s));
    // Leaving b frees a slot for c.
    c.push(t + u"b"_s, u"phx_leave"_s, {});
    QVERIFY(c.reply(c.lastRef()));
    r = c.join(t + u"c"_s, {});
    QVERIFY(r && r->payload[u"status"_s] == u"ok"_s);

    // Sockets nobody signed in count for their key: past the cap the oldest gives way.
    Client second(true), third(true), fourth(false);
    QVERIFY(second.open(_url, u"anon"_s));
    QVERIFY(third.open(_url, u"anon"_s));
    QVERIFY(fourth.open(_url, u"anon"_s));
    QVERIFY(c.waitClosed());
    QCOMPARE(c.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // The three newer sockets remain open.
    QVERIFY(second.isOpen() && third.isOpen() && fourth.isOpen());
}

// A client that stops sending heartbeats is gone; its socket and channels do not linger.
void RealtimeHubTest::silentSocketIsClosed()
{
    // Long enough that a loaded machine's pause between two heartbeats of the talking client
    // does not pass for silence.
    constexpr auto kIdle = std::chrono::milliseconds(2000);
    // Sockets silent for this long are closed by the hub.
    _hub->setIdleTimeout(kIdle);
    // Restored to 60 seconds at the end of the test.
    auto restore = qScopeGuard([this] { _hub->setIdleTimeout(std::chrono::seconds(60)); });
    Client talking(true), silent(true);
    QVERIFY(talking.open(_url, u"anon"_s));
    QVERIFY(silent.open(_url, u"anon"_s));
    // Heartbeats keep it open well past the timeout.
    for (QDeadlineTimer past(kIdle * 2); !past.hasExpired();) {
        talking.push(u"phoenix"_s, u"heartbeat"_s, {});
        QVERIFY(talking.reply(talking.lastRef()));
        QTest::qWait(100);
    }
    // The silent client sent nothing after connecting.
    QVERIFY(silent.waitClosed(15000));
    QCOMPARE(silent.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    QVERIFY(talking.isOpen());
}

// QTEST_GUILESS_MAIN runs with a QCoreApplication, giving the sockets an event loop without a GUI.
QTEST_GUILESS_MAIN(RealtimeHubTest)
#include "realtime_hub.moc"
