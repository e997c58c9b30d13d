#include "api.h"
#include "http_server.h"
#include "jwt.h"
#include "pg.h"
#include "realtime/realtime_hub.h"
#include "request_login.h"
#include "server_config.h"
#include "signal_watcher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QThread>
#include <QWebSocket>

#include <malloc.h>

using namespace lorenta;

int main(int argc, char *argv[])
{
    // Qt's own event loop, not glib's: glib wakes its loop through an eventfd whenever a socket
    // notifier changes, two extra system calls for every answer a connection thread writes.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // Blocks of a megabyte and more (request bodies, their JSON) are mapped and unmapped on their
    // own: otherwise the allocator raises that threshold as they are freed, and keeps them.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    QCoreApplication app(argc, argv);
    // Installed first: a SIGTERM that arrives while starting still ends the server cleanly.
    SignalWatcher watcher;
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, &app, &QCoreApplication::quit);
    QTextStream err(stderr);
    QTextStream out(stdout);

    const auto parsed = parseServerConfig(app.arguments().mid(1), QProcessEnvironment::systemEnvironment());
    if (const auto *error = std::get_if<ConfigError>(&parsed)) {
        err << "lorenta-server: " << error->message << "\n" << serverUsage();
        return 2;
    }
    ServerConfig config = std::get<ServerConfig>(parsed);
    if (config.help) {
        out << serverUsage();
        return 0;
    }
    if (const QString e = ensureJwtSecret(config); !e.isEmpty()) {
        err << "lorenta-server: " << e << "\n";
        return 1;
    }

    // Requests never run under the login that does the start-up work: with --db alone, they log in
    // over it as the authenticator role instead.
    const QByteArray adminConninfo = (config.adminDb.isEmpty() ? config.db : config.adminDb).toUtf8();
    const QByteArray requestConninfo =
        config.adminDb.isEmpty()
            ? conninfoWithLogin(config.db.toUtf8(), kAuthenticatorRole, config.authenticatorPassword)
            : config.db.toUtf8();
    // Auth neither runs as the start-up login nor as requests do: a login of its own, limited to its tables.
    const QByteArray authConninfo = conninfoWithLogin(adminConninfo, kAuthRole, config.authPassword);
    const int workers = std::max(8, QThread::idealThreadCount() * 2);
    const std::chrono::seconds poolWait(config.poolTimeout);
    PgPool authPool(authConninfo, workers, poolWait);
    PgPool pool(requestConninfo, workers, poolWait);
    try {
        // Fail at start, not at the first request, when the database is unreachable.
        {
            PgConnection admin(adminConninfo);
            if (config.adminDb.isEmpty())
                if (const QString e = ensureAuthenticator(admin, config.authenticatorPassword); !e.isEmpty()) {
                    err << "lorenta-server: " << e << "\n";
                    return 1;
                }
            if (const QString e = ensureAuthLogin(admin, config.authPassword); !e.isEmpty()) {
                err << "lorenta-server: " << e << "\n";
                return 1;
            }
        }
        for (const QString &e : {requestLoginProblem(*pool.acquire()), authLoginProblem(*authPool.acquire())})
            if (!e.isEmpty()) {
                err << "lorenta-server: " << e << "\n";
                return 1;
            }
    } catch (const PgException &e) {
        err << "lorenta-server: cannot connect to the database: " << e.error.message << "\n";
        return 1;
    }

    Api api(config, pool, authPool);
    HttpServerSettings http;
    http.request.maxBodyBytes = config.maxBodyBytes;
    http.maxBodyMemory = config.maxBodyMemory;
    http.readTimeoutMs = config.readTimeout * 1000;
    http.idleTimeoutMs = config.idleTimeout * 1000;
    http.maxConnections = config.maxConnections;
    // Writes hold at most three quarters of each pool, so reads always find a connection.
    http.longRequestThreads = std::max(1, workers * 3 / 4);
    http.longRequestWaitMs = config.poolTimeout * 1000;
    HttpServer server([&api](const HttpRequest &r) { return api.handle(r); }, workers, http);

    // ---- Realtime: WebSocket upgrades on /realtime/v1/websocket are handed to this callback. ----
    RealtimeHub realtime(
        requestConninfo,
        [secret = config.jwtSecret](const QString &token, QString *error) {
            JwtVerification v = verifyJwt(token.toUtf8(), secret);
            if (!v.ok())
                *error = jwtStatusMessage(v.status);
            return v.ok() ? std::optional<QJsonObject>(std::move(v.claims)) : std::nullopt;
        },
        adminConninfo);
    realtime.setLimits({config.realtimeMaxBindings, config.realtimeMaxChannels, config.realtimeMaxSockets});
    if (QString e; !realtime.start(&e))
        err << "lorenta-server: realtime waits for the database: " << e << "\n";
    server.setWebSocketHandler([&realtime](QWebSocket *socket, QUrl) {
        realtime.accept(std::unique_ptr<QWebSocket>(socket));
    });
    // Refused upgrades get an HTTP answer, as the hosted service gives them.
    server.setUpgradeCheck([&realtime](const QUrl &url, const QString &) -> std::optional<HttpResponse> {
        const std::optional<UpgradeRefusal> refused = realtime.refusal(url);
        if (!refused)
            return std::nullopt;
        return HttpResponse::json(refused->status, QJsonDocument(QJsonObject{{u"error"_qs, refused->error}})
                                                       .toJson(QJsonDocument::Compact));
    });

    const quint16 bound = server.listenOn(config.listen, config.port);
    if (bound == 0) {
        err << "lorenta-server: cannot listen on " << config.listen.toString() << ":" << config.port << "\n";
        return 1;
    }
    config.port = bound;   // the one the system chose for --port 0
    const QByteArray anonKey = makeAnonKey(config.jwtSecret, QDateTime::currentSecsSinceEpoch());
    if (const QString e = writeReadyFiles(config, anonKey); !e.isEmpty()) {
        err << "lorenta-server: " << e << "\n";
        return 1;
    }
    out << "lorenta-server listening on http://" << config.listen.toString() << ":" << config.port << "\n"
        << "anon key: " << anonKey << "\n";
    out.flush();

    const int rc = app.exec();
    // Answers in flight are finished and sent; queries still running after the grace are cancelled.
    server.shutdown(std::chrono::seconds(config.shutdownGrace), [&pool, &authPool] {
        pool.cancelRunning();
        authPool.cancelRunning();
    });
    return rc;
}
