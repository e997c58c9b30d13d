/*
 * Runs a realtime hub for tests over a PostgreSQL database made for this process, with a verifier
 * that maps fixed token strings to claim sets. startHub must run first. It creates the database,
 * lets a short-lived hub create the publication, builds the schema and adds its tables to that
 * publication, then starts the hub under test behind a local WebSocket server. sql and insertNote
 * drive the database through the shared `_pg` connection, b builds binding objects, and joined
 * opens a Client and joins a topic. stopHub destroys the hub and drops the database.
 */
#include "realtime_hub_fixture.h"

#include <QDateTime>

// Fixed subject ids that fakeVerify puts in `sub` and that tests pass to insertNote as owners.
const QString kAlice = u"0b7c1f1e-0000-4000-8000-0000000000a1"_s;
const QString kBob = u"0b7c1f1e-0000-4000-8000-0000000000b2"_s;

// Tokens stand for verified JWTs; the hub's own checks (role, exp) still apply to them.
std::optional<QJsonObject> fakeVerify(const QString &token, QString *error)
{
    // Set on the first call and kept, so every later call measures `exp` from the same moment.
    static const qint64 now = QDateTime::currentSecsSinceEpoch();   // tokens issued once, at start
    if (token == u"anon")
        return QJsonObject{{u"role"_s, u"anon"_s}, {u"exp"_s, now + 3600}};
    if (token == u"alice")
        return QJsonObject{{u"role"_s, u"authenticated"_s}, {u"sub"_s, kAlice}, {u"exp"_s, now + 3600}};
    if (token == u"bob")
        return QJsonObject{{u"role"_s, u"authenticated"_s}, {u"sub"_s, kBob}, {u"exp"_s, now + 3600}};
    if (token == u"alice-short") {
        // A separate static, computed at its first use: the token lapses about two seconds after
        // it is first verified, and later calls give that same, by then past, time.
        static const qint64 shortExp = QDateTime::currentSecsSinceEpoch() + 2;
        return QJsonObject{{u"role"_s, u"authenticated"_s}, {u"sub"_s, kAlice}, {u"exp"_s, shortExp}};
    }
    // A valid role and subject but no `exp` claim at all.
    if (token == u"no-exp")
        return QJsonObject{{u"role"_s, u"authenticated"_s}, {u"sub"_s, kAlice}};
    // Expired ten seconds before the shared base time.
    if (token == u"expired")
        return QJsonObject{{u"role"_s, u"authenticated"_s}, {u"sub"_s, kAlice}, {u"exp"_s, now - 10}};
    // A role that the test database does not define.
    if (token == u"ghost-role")
        return QJsonObject{{u"role"_s, u"no_such_role"_s}, {u"exp"_s, now + 3600}};
    *error = u"invalid JWT: unable to parse or verify signature"_s;
    return std::nullopt;
}

void RealtimeHubFixture::sql(const QString &statement)
{
    // Runs a single statement or a semicolon-separated script. Both a command result and a row
    // result count as success. The result is freed before the check, and QVERIFY2 returns only
    // from this helper, not from the calling test.
    PGresult *r = PQexec(_pg, statement.toUtf8().constData());
    const ExecStatusType s = PQresultStatus(r);
    const QString err = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    QVERIFY2(s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK, qPrintable(statement + u": "_s + err));
}

// Inserts as the owner would through REST: his role and claims, so the capture trigger runs
// without the superuser's rights.
qint64 RealtimeHubFixture::insertNote(const QString &owner, int n, const QString &body)
{
    // The owner becomes `sub`, the value that the row policies read from request.jwt.claims.
    const QByteArray claims = QJsonDocument(QJsonObject{{u"sub"_s, owner}, {u"role"_s, u"authenticated"_s}})
                                  .toJson(QJsonDocument::Compact);
    const QByteArray insert = u"insert into %1.notes(owner, n, body) values ($1, $2, $3) returning id"_s
                                  .arg(_schema).toUtf8();
    const QByteArray nText = QByteArray::number(n), bodyText = body.toUtf8(), ownerText = owner.toUtf8();
    const char *values[] = {ownerText.constData(), nText.constData(), bodyText.constData()};
    const char *asOwner[] = {claims.constData()};

    // set_config with true is local to the transaction, so the role and claims end at commit or
    // rollback, and `_pg` is back to its own role for the next call.
    PQclear(PQexec(_pg, "begin"));
    PQclear(PQexecParams(_pg, "select set_config('role', 'authenticated', true), "
                              "set_config('request.jwt.claims', $1, true)", 1, nullptr, asOwner, nullptr, nullptr, 0));
    // The three parameters go as text, and the server casts them to the column types uuid, int and
    // text.
    PGresult *r = PQexecParams(_pg, insert.constData(), 3, nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        qWarning("insert as %s failed: %s", ownerText.constData(), PQresultErrorMessage(r));
    // -1 tells the caller the insert failed; the warning above carries the server's message.
    const qint64 id = ok ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : -1;
    PQclear(r);
    PQclear(PQexec(_pg, ok ? "commit" : "rollback"));
    return id;
}

// Builds one postgres_changes binding in the fixture's schema. An empty filter is left out of the
// object instead of being sent as an empty string.
QJsonObject RealtimeHubFixture::b(const QString &table, const QString &event, const QString &filter) const
{
    QJsonObject o{{u"event"_s, event}, {u"schema"_s, _schema}, {u"table"_s, table}};
    if (!filter.isEmpty())
        o.insert(u"filter"_s, filter);
    return o;
}

void RealtimeHubFixture::startHub()
{
    const QByteArray testPg = qgetenv("LORENTA_TEST_PG");
    if (testPg.isEmpty())
        QSKIP("LORENTA_TEST_PG is not set (run scripts/test.sh)");
    // A database of its own: the publication is per database, and other tests read it.
    _schema = u"rt_hub"_s;
    // The process id in the name keeps test processes that run in parallel on separate databases.
    _database = u"rt_hub_%1"_s.arg(QCoreApplication::applicationPid());
    {
        PGconn *admin = PQconnectdb(testPg.constData());
        QVERIFY2(PQstatus(admin) == CONNECTION_OK, PQerrorMessage(admin));
        // with (force) ends any session still open on a leftover database of the same name, so the
        // create that follows can succeed.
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
        // Scoped so that this hub is destroyed at the closing brace, once start has had its chance
        // to create the publication.
        RealtimeHub first(conninfo, fakeVerify);
        QVERIFY2(first.start(&error), qPrintable(error));
    }
    sql(u"drop schema if exists %1 cascade"_s.arg(_schema));
    // On notes, row security lets the authenticated role insert and read only rows whose owner
    // equals the claims' sub, and the secret column is granted to no role. open_items has replica
    // identity full, so its old row images hold every column. ledger is readable by authenticated
    // only. The private schema is left empty.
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

    // Started only after the tables have joined the publication.
    _hub = std::make_unique<RealtimeHub>(conninfo, fakeVerify);
    QVERIFY2(_hub->start(&error), qPrintable(error));
    // Port 0 lets the system pick a free port, which serverPort reports below.
    QVERIFY(_server.listen(QHostAddress::LocalHost, 0));
    // Drains every queued connection on each signal and hands each socket to the hub as an owning
    // pointer.
    QObject::connect(&_server, &QWebSocketServer::newConnection, &_server, [this] {
        while (_server.hasPendingConnections())
            _hub->accept(std::unique_ptr<QWebSocket>(_server.nextPendingConnection()));
    });
    _url = QUrl(u"ws://127.0.0.1:%1/realtime/v1/websocket"_s.arg(_server.serverPort()));
}

void RealtimeHubFixture::stopHub()
{
    // The hub is destroyed before the database it is connected to is dropped.
    _hub.reset();
    if (_pg)
        PQfinish(_pg);
    // `_database` is still empty when startHub was skipped early, so then nothing is dropped.
    if (!_database.isEmpty()) {
        // Uses the base conninfo rather than the test database, because a database cannot be
        // dropped from a session connected to it.
        PGconn *admin = PQconnectdb(_testPg.constData());
        PQclear(PQexec(admin, u"drop database if exists %1 with (force)"_s.arg(_database).toUtf8().constData()));
        PQfinish(admin);
    }
}

std::unique_ptr<Client> RealtimeHubFixture::joined(bool v2, const QString &token, const QString &topic,
                                                const QJsonArray &bindings)
{
    auto c = std::make_unique<Client>(v2);
    // The socket always opens with anon as its apikey; the token under test travels in the join
    // payload instead.
    if (!c->open(_url, u"anon"_s))
        return nullptr;
    const std::optional<Frame> r = c->join(topic, bindings, token);
    // No reply in time, or a status other than ok, gives nullptr after a warning that shows the
    // payload.
    if (!r || r->payload[u"status"_s] != u"ok"_s) {
        qWarning() << "join failed" << (r ? r->payload : QJsonObject());
        return nullptr;
    }
    return c;
}
