#pragma once
// Settings of the local backend, from the command line with the environment as fallback.
#include <QByteArray>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <variant>

namespace lorenta {

struct ServerConfig
{
    QString db;                               // libpq conninfo
    // Start-up work (the authenticator and auth roles, change capture) uses this login; requests
    // use db as given. Without it db does the start-up work too, and requests log in as the
    // authenticator role over db, with authenticatorPassword when one is set.
    QString adminDb;
    QByteArray authenticatorPassword;
    // Auth's queries log in as the auth role over the start-up login's connection, with this password.
    QByteArray authPassword;
    QHostAddress listen{QHostAddress::LocalHost};
    quint16 port = 54321;
    QString dataDir;
    QByteArray jwtSecret;                     // empty: read or generate DIR/jwt_secret
    int maxRows = 1000;
    int jwtExp = 3600;
    bool requireEmailConfirmation = false;
    int bcryptCost = 10;                      // work factor of stored password hashes
    // Failed password sign-ins per e-mail address and per client address: that many at once, then
    // as many again per signInWindow seconds. An attempt beyond is answered 429 for the short wait
    // until the next is due (window / attempts), the right password included.
    int signInAttemptsPerEmail = 10;
    int signInAttemptsPerClient = 30;
    int signInWindow = 300;
    // Realtime caps: postgres_changes bindings in one join, channels of one socket, and open
    // sockets of one signed-in user (or of one key, before a socket signs in: there the oldest
    // gives way to a new one).
    int realtimeMaxBindings = 100;
    int realtimeMaxChannels = 100;
    int realtimeMaxSockets = 20;
    // Statement time-outs per role in milliseconds (0: none), as the hosted defaults.
    int anonStatementTimeoutMs = 3000;
    int authenticatedStatementTimeoutMs = 8000;
    // HTTP: a larger announced body is refused with 413 before it is read; bodies being read or
    // answered take at most maxBodyMemory bytes together (past it, 503); a request must arrive
    // within readTimeout seconds of its first byte (408); a connection with no request for
    // idleTimeout seconds is closed; at maxConnections the one idle longest makes room, and only
    // when none is idle are new ones refused.
    int maxBodyBytes = 32 * 1024 * 1024;
    int maxBodyMemory = 64 * 1024 * 1024;
    int readTimeout = 10;
    int idleTimeout = 60;
    int maxConnections = 512;
    // Seconds a request waits for a database connection, or for a thread to run a write on,
    // before it is answered 503 with Retry-After.
    int poolTimeout = 10;
    // On SIGTERM, running requests get this many seconds to finish before their queries are cancelled.
    int shutdownGrace = 10;
    bool help = false;
};

struct ConfigError { QString message; };

// `args` excludes the program name.
std::variant<ServerConfig, ConfigError> parseServerConfig(const QStringList &args,
                                                          const QProcessEnvironment &env);
QString serverUsage();

// Fills config.jwtSecret from DIR/jwt_secret, generating that file (mode 600) at first start.
// Returns an error text, empty on success.
QString ensureJwtSecret(ServerConfig &config);

// The anonymous key: a long-lived JWT for role anon signed with the secret.
QByteArray makeAnonKey(const QByteArray &secret, qint64 now);

// Writes DIR/anon_key, then DIR/ready, which is the run script's signal that the server answers.
QString writeReadyFiles(const ServerConfig &config, const QByteArray &anonKey);

} // namespace lorenta
