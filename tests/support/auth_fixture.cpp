/*
 * Prepares sign-in tests against the local server. authServerMissing() checks the environment and
 * probes the auth and REST endpoints over raw HTTP, and initTestBackend() sets up the Backend
 * client with a memory-only session. makeUsaha() and testSql() write straight to the database
 * through one superuser connection kept for the process, while signUpAccount() goes through the
 * auth service's sign-up endpoint with the anonymous key.
 */
#include "auth_fixture.h"

#include "backend/backend.h"
#include "pg.h"
#include "server_fixture.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QString serverUrl() { return qEnvironmentVariable("LORENTA_TEST_URL"); }
QByteArray anonKey() { return qgetenv("LORENTA_TEST_ANON_KEY"); }

ServerHeaders anonHeaders()
{
    // Every raw request carries the anon key both as apikey and as a bearer token, along with a
    // fixed API version header.
    return {{"apikey", anonKey()}, {"Authorization", "Bearer " + anonKey()},
            {"X-Supabase-Api-Version", "2024-01-01"}};
}

QString randomLetters(int n)
{
    QString s;
    // Uppercase A to Z only, each letter drawn independently.
    for (int i = 0; i < n; ++i)
        s += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    return s;
}

} // namespace

QString authServerMissing()
{
    if (serverUrl().isEmpty() || anonKey().isEmpty() || qgetenv("LORENTA_TEST_PG").isEmpty())
        return u"LORENTA_TEST_URL / LORENTA_TEST_ANON_KEY / LORENTA_TEST_PG not set (run scripts/test.sh)"_s;
    // An empty JSON body is enough for the probe: only status 0 or 404 counts as missing, since
    // even a rejection shows that the endpoint exists.
    const ServerHttpReply token =
        serverHttp("POST", serverUrl() + u"/auth/v1/token?grant_type=password"_s, "{}", anonHeaders());
    if (token.status == 0 || token.status == 404)
        return u"the local server has no auth service yet (POST /auth/v1/token answered %1)"_s.arg(token.status);
    const ServerHttpReply rest = serverHttp("GET", serverUrl() + u"/rest/v1/usaha?select=id_usaha&limit=1"_s, {},
                                            anonHeaders());
    if (rest.status != 200)
        return u"the local server has no REST service for usaha yet (GET answered %1)"_s.arg(rest.status);
    return {};
}

void initTestBackend()
{
    BackendOptions options;
    options.url = serverUrl();
    options.anonKey = QString::fromUtf8(anonKey());
    // Nothing is persisted, refreshed or restored, so no session from an earlier run is picked up.
    options.persistSession = false;
    options.autoRefresh = false;
    options.restoreSession = false;
    options.secretStore = std::make_shared<MemoryStore>();
    Backend::initialize(options);
}

QString uniqueEmail(const QString &prefix)
{
    return prefix + u'.' + QUuid::createUuid().toString(QUuid::Id128).left(12) + u"@contoh.id"_s;
}

QString makeUsaha(const std::optional<QString> &namaUsaha, const QString &lokasi)
{
    // IDs look like USH-KQZ-MPA-417: two three-letter groups and a number from 100 to 998, because
    // the upper bound of bounded() is exclusive.
    const QString id = u"USH-%1-%2-%3"_s.arg(randomLetters(3), randomLetters(3))
                           .arg(QRandomGenerator::global()->bounded(100, 999));
    // A missing namaUsaha is sent as SQL NULL rather than as empty text.
    testSql("insert into public.usaha (id_usaha, nama_usaha, lokasi, kunci_admin_hash) values ($1, $2, $3, $4)",
            {id.toUtf8(), namaUsaha ? std::optional(namaUsaha->toUtf8()) : std::nullopt, lokasi.toUtf8(),
             QByteArray(kTestAdminSecretHash)});
    return id;
}

QString signUpAccount(const QString &email, const QString &password, const QJsonObject &metadata)
{
    const QJsonObject body{{u"email"_s, email}, {u"password"_s, password}, {u"data"_s, metadata}};
    const ServerHttpReply reply = serverHttp("POST", serverUrl() + u"/auth/v1/signup"_s,
                                             QJsonDocument(body).toJson(QJsonDocument::Compact), anonHeaders());
    if (reply.status != 200) {
        qWarning() << "sign-up failed" << reply.status << reply.body;
        return {};
    }
    const QJsonObject answer = reply.json().toObject();
    // Reads the answer either as a wrapper holding a user object or as the user itself, and takes
    // the id from whichever applies.
    const QJsonObject user = answer.contains(u"user"_s) ? answer.value(u"user"_s).toObject() : answer;
    return user.value(u"id"_s).toString();
}

QStringList testSql(const QByteArray &sql, const QList<std::optional<QByteArray>> &params)
{
    // Opened on the first call and kept for the rest of the process.
    static lorenta::PgConnection connection(qgetenv("LORENTA_TEST_PG"));
    lorenta::PgParams values(params.begin(), params.end());
    const lorenta::PgResult result = connection.exec(sql, values);
    QStringList first;
    // Only column 0 is returned, and NULL cells become null QStrings, so callers can tell them
    // from empty text with isNull().
    for (int row = 0; row < result.rows(); ++row)
        first.append(result.isNull(row, 0) ? QString() : result.text(row, 0));
    return first;
}
