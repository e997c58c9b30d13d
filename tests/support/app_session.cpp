/*
 * Gives the tests one shared Backend client and a direct superuser connection to the test
 * database. backend() and idleBackend() both go through Backend::initialize, while run() opens one
 * libpq connection on first use and query() and exec() wrap it. signUpAdmin() joins the two paths:
 * it writes the business row through exec(), then signs its admin up and in through the backend's
 * auth client, so both environment variables must be set.
 */
#include "app_session.h"

#include "admin_secret.h"

#include "await_task.h"
#include "backend/backend.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <libpq-fe.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace app_session {

bool available()
{
    return !qEnvironmentVariableIsEmpty("LORENTA_TEST_URL") && !qEnvironmentVariableIsEmpty("LORENTA_TEST_PG");
}

Backend &backend()
{
    // The static is set on the first call only, so later calls reuse that client, whose session
    // lives in a MemoryStore and is not restored.
    static Backend *b = [] {
        BackendOptions o;
        o.url = qEnvironmentVariable("LORENTA_TEST_URL");
        o.anonKey = qEnvironmentVariable("LORENTA_TEST_ANON_KEY");
        o.secretStore = std::make_shared<MemoryStore>();
        o.restoreSession = false;
        return &Backend::initialize(o);
    }();
    return *b;
}

Backend &idleBackend()
{
    if (available())
        return backend();
    // Without a configured server, each call initialises the client again on the unreachable URL.
    BackendOptions o;
    o.url = u"http://127.0.0.1:9"_s;
    o.secretStore = std::make_shared<MemoryStore>();
    o.restoreSession = false;
    return Backend::initialize(o);
}

namespace {

PGresult *run(const QString &sql, const QStringList &params)
{
    static PGconn *conn = nullptr;
    // Opened by the first statement and reused by every later one in the process.
    if (!conn) {
        conn = PQconnectdb(qgetenv("LORENTA_TEST_PG").constData());
        if (PQstatus(conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(conn));
    }
    // The UTF-8 copies stay in values so that the pointers in ptrs remain valid until PQexecParams
    // returns; every parameter is sent as text.
    QList<QByteArray> values;
    std::vector<const char *> ptrs;
    for (const QString &p : params)
        values << p.toUtf8();
    for (const QByteArray &v : values)
        ptrs.push_back(v.constData());
    PGresult *res = PQexecParams(conn, sql.toUtf8().constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr,
                                 nullptr, 0);
    const auto status = PQresultStatus(res);
    // A failed statement frees its result and throws the server's message, so callers only ever
    // get successful results, which they must PQclear.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const std::string msg = PQresultErrorMessage(res);
        PQclear(res);
        throw std::runtime_error(msg);
    }
    return res;
}

int counter = 0;

} // namespace

QJsonArray query(const QString &sql, const QStringList &params)
{
    // Wrapping the statement makes the server return all rows as one JSON array in a single cell;
    // coalesce turns zero rows into an empty array instead of null.
    PGresult *res = run(u"select coalesce(json_agg(t), '[]') from ("_s + sql + u") t"_s, params);
    const QByteArray json(PQgetvalue(res, 0, 0));
    PQclear(res);
    return QJsonDocument::fromJson(json).array();
}

void exec(const QString &sql, const QStringList &params)
{
    PQclear(run(sql, params));
}

QString freshIdUsaha()
{
    // Unique across the test processes that run side by side.
    const quint64 n = quint64(QCoreApplication::applicationPid()) * 1000 + quint64(++counter) * 7
                      + QRandomGenerator::global()->bounded(7);
    // Example: pid 4321, third call, random 5 gives n = 4321000 + 21 + 5 = 4321026, so the ID is
    // USH-TST-DRW-4421026.
    return u"USH-TST-DRW-"_s + QString::number(100000 + n);
}

Admin signUpAdmin(const QString &namaUsaha, const QString &lokasi, const QString &nama)
{
    Admin a;
    a.idUsaha = freshIdUsaha();
    a.namaUsaha = namaUsaha;
    a.lokasi = lokasi;
    a.nama = nama;
    a.email = u"admin-"_s + a.idUsaha.toLower() + u"@contoh.test"_s;
    a.password = u"rahasia-uji-123"_s;
    Backend &db = backend();
    // Signing out, then trying an unknown account, probes the auth service: a 404 becomes
    // NoAuthService, and any other auth error is expected and ignored.
    awaitTask(db.auth().signOut());
    try {
        awaitTask(db.auth().signInWithPassword(u"nobody@contoh.test"_s, u"x"_s));
    } catch (const AuthException &e) {
        if (e.statusCode == 404)
            throw NoAuthService(e.what());
    }
    // The row is written before sign-up so that the id_usaha and kunci_admin in the metadata refer
    // to it.
    exec(u"insert into public.usaha (id_usaha, nama_usaha, lokasi, kunci_admin_hash) values ($1, $2, $3, $4)"_s,
         {a.idUsaha, namaUsaha, lokasi, QString::fromLatin1(kTestAdminSecretHash)});
    const QJsonObject meta{{u"nama"_s, nama}, {u"role"_s, u"admin_usaha"_s}, {u"id_usaha"_s, a.idUsaha},
                           {u"kunci_admin"_s, QString::fromLatin1(kTestAdminSecret)}};
    awaitTask(db.auth().signUp(a.email, a.password, meta));
    // The sign-in leaves the admin's session on backend() and supplies the user ID; an answer
    // without a user throws.
    const AuthResponse r = awaitTask(db.auth().signInWithPassword(a.email, a.password));
    if (!r.user)
        throw std::runtime_error("sign-in of the test admin failed");
    a.userId = r.user->id;
    return a;
}

} // namespace app_session
