/*
 * Reads the server's settings from environment variables and command-line options, loads or
 * creates the JWT signing secret, and writes the files that show the server is up.
 * parseServerConfig collects raw text into one map keyed by option name, environment first and
 * arguments over it. It then converts and range-checks each entry into ServerConfig and stops at
 * the first error. ensureJwtSecret runs after parsing and needs dataDir; makeAnonKey signs with
 * the secret it settled on, and writeReadyFiles writes the key and then the ready file.
 */
#include "server_config.h"

#include "jwt.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

namespace lorenta {

namespace {
constexpr qsizetype kMinSecretLength = 32;   // HS256 keys shorter than this are refused
// 10 × 365 days in seconds, 315,360,000; leap days are not counted.
constexpr qint64 kAnonKeyLifetime = 10LL * 365 * 24 * 3600;

// name is the option after --, env is the variable that can supply it, and flag marks an option
// that takes no value.
struct Option { const char *name; const char *env; bool flag; };
// An option must be listed here to be accepted from either source; its conversion happens
// separately below.
constexpr Option kOptions[] = {
    {"db", "LORENTA_DB", false},           {"port", "LORENTA_PORT", false},
    {"admin-db", "LORENTA_ADMIN_DB", false},
    {"authenticator-password", "LORENTA_AUTHENTICATOR_PASSWORD", false},
    {"auth-password", "LORENTA_AUTH_PASSWORD", false},
    {"data-dir", "LORENTA_DATA_DIR", false}, {"listen", "LORENTA_LISTEN", false},
    {"jwt-secret", "LORENTA_JWT_SECRET", false}, {"max-rows", "LORENTA_MAX_ROWS", false},
    {"jwt-exp", "LORENTA_JWT_EXP", false}, {"require-email-confirmation", "LORENTA_REQUIRE_CONFIRMATION", true},
    {"bcrypt-cost", "LORENTA_BCRYPT_COST", false},
    {"sign-in-attempts-per-email", "LORENTA_SIGN_IN_ATTEMPTS_PER_EMAIL", false},
    {"sign-in-attempts-per-client", "LORENTA_SIGN_IN_ATTEMPTS_PER_CLIENT", false},
    {"sign-in-window", "LORENTA_SIGN_IN_WINDOW", false},
    {"realtime-max-bindings", "LORENTA_REALTIME_MAX_BINDINGS", false},
    {"realtime-max-channels", "LORENTA_REALTIME_MAX_CHANNELS", false},
    {"realtime-max-sockets", "LORENTA_REALTIME_MAX_SOCKETS", false},
    {"anon-statement-timeout-ms", "LORENTA_ANON_STATEMENT_TIMEOUT_MS", false},
    {"authenticated-statement-timeout-ms", "LORENTA_AUTHENTICATED_STATEMENT_TIMEOUT_MS", false},
    {"max-body-bytes", "LORENTA_MAX_BODY_BYTES", false},
    {"max-body-memory", "LORENTA_MAX_BODY_MEMORY", false},
    {"read-timeout", "LORENTA_READ_TIMEOUT", false},
    {"idle-timeout", "LORENTA_IDLE_TIMEOUT", false},
    {"max-connections", "LORENTA_MAX_CONNECTIONS", false},
    {"pool-timeout", "LORENTA_POOL_TIMEOUT", false},
    {"shutdown-grace", "LORENTA_SHUTDOWN_GRACE", false},
};

// Whole-number settings: where each goes and the range it must lie in.
struct IntSetting { const char *name; int ServerConfig::*field; int min; int max; };
// Each entry is written through its pointer to member, so a new whole-number setting needs only a
// ServerConfig field and a line here. A setting that is not given keeps the value ServerConfig
// starts with.
constexpr IntSetting kIntSettings[] = {
    {"bcrypt-cost", &ServerConfig::bcryptCost, 4, 31},   // what pgcrypto's gen_salt('bf', n) takes
    {"sign-in-attempts-per-email", &ServerConfig::signInAttemptsPerEmail, 1, 1'000'000},
    {"sign-in-attempts-per-client", &ServerConfig::signInAttemptsPerClient, 1, 1'000'000},
    {"sign-in-window", &ServerConfig::signInWindow, 1, 24 * 3600},
    {"realtime-max-bindings", &ServerConfig::realtimeMaxBindings, 1, 100'000},
    {"realtime-max-channels", &ServerConfig::realtimeMaxChannels, 1, 100'000},
    {"realtime-max-sockets", &ServerConfig::realtimeMaxSockets, 1, 100'000},
    {"anon-statement-timeout-ms", &ServerConfig::anonStatementTimeoutMs, 0, 3'600'000},
    {"authenticated-statement-timeout-ms", &ServerConfig::authenticatedStatementTimeoutMs, 0, 3'600'000},
    {"max-body-bytes", &ServerConfig::maxBodyBytes, 1, 1024 * 1024 * 1024},
    {"max-body-memory", &ServerConfig::maxBodyMemory, 1, 1024 * 1024 * 1024},
    {"read-timeout", &ServerConfig::readTimeout, 1, 3600},
    {"idle-timeout", &ServerConfig::idleTimeout, 1, 24 * 3600},
    {"max-connections", &ServerConfig::maxConnections, 1, 100'000},
    {"pool-timeout", &ServerConfig::poolTimeout, 1, 3600},
    {"shutdown-grace", &ServerConfig::shutdownGrace, 0, 3600},
};

// toInt fails on non-numeric text or a value beyond int, and both give nullopt; zero and negative
// numbers are refused too.
std::optional<int> positiveInt(const QString &text, int max)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v <= 0 || v > max)
        return std::nullopt;
    return v;
}

// Both bounds are inclusive, so bcrypt-cost accepts 4 and 31.
std::optional<int> intInRange(const QString &text, int min, int max)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}
} // namespace

// The option and variable names in this text are written out separately from kOptions, so a new
// option has to be added to both.
QString serverUsage()
{
    return QStringLiteral(
        "Usage: lorenta-server --db CONNINFO --port P --data-dir DIR [--listen 127.0.0.1]\n"
        "                      [--admin-db CONNINFO] [--authenticator-password PW] [--auth-password PW]\n"
        "                      [--jwt-secret S] [--max-rows 1000] [--jwt-exp 3600]\n"
        "                      [--require-email-confirmation] [--bcrypt-cost 10]\n"
        "                      [--sign-in-attempts-per-email 10] [--sign-in-attempts-per-client 30]\n"
        "                      [--sign-in-window 300] [--realtime-max-bindings 100]\n"
        "                      [--realtime-max-channels 100] [--realtime-max-sockets 20]\n"
        "                      [--anon-statement-timeout-ms 3000] [--authenticated-statement-timeout-ms 8000]\n"
        "                      [--max-body-bytes 33554432] [--max-body-memory 67108864]\n"
        "                      [--read-timeout 10] [--idle-timeout 60] [--max-connections 512]\n"
        "                      [--pool-timeout 10] [--shutdown-grace 10]\n"
        "Each option can also come from the environment: LORENTA_DB, LORENTA_ADMIN_DB,\n"
        "LORENTA_AUTHENTICATOR_PASSWORD, LORENTA_AUTH_PASSWORD, LORENTA_PORT, LORENTA_DATA_DIR,\n"
        "LORENTA_LISTEN, LORENTA_JWT_SECRET, LORENTA_MAX_ROWS, LORENTA_JWT_EXP,\n"
        "LORENTA_REQUIRE_CONFIRMATION=1, LORENTA_BCRYPT_COST, LORENTA_SIGN_IN_ATTEMPTS_PER_EMAIL,\n"
        "LORENTA_SIGN_IN_ATTEMPTS_PER_CLIENT, LORENTA_SIGN_IN_WINDOW, LORENTA_REALTIME_MAX_BINDINGS,\n"
        "LORENTA_REALTIME_MAX_CHANNELS, LORENTA_REALTIME_MAX_SOCKETS, LORENTA_ANON_STATEMENT_TIMEOUT_MS,\n"
        "LORENTA_AUTHENTICATED_STATEMENT_TIMEOUT_MS, LORENTA_MAX_BODY_BYTES, LORENTA_MAX_BODY_MEMORY,\n"
        "LORENTA_READ_TIMEOUT, LORENTA_IDLE_TIMEOUT, LORENTA_MAX_CONNECTIONS, LORENTA_POOL_TIMEOUT,\n"
        "LORENTA_SHUTDOWN_GRACE.\n"
        "Failed password sign-ins per e-mail address and per client address may come that many at\n"
        "once, then as many again per window (seconds); one beyond is answered 429 for the wait until\n"
        "the next is due (window / attempts). The realtime caps are bindings per join, channels per\n"
        "socket and sockets per signed-in user (per key before a socket signs in, where the oldest\n"
        "gives way). A statement time-out of 0 means none. A request whose body is larger than\n"
        "--max-body-bytes is answered 413, and 503 when bodies being read take --max-body-memory\n"
        "bytes; a request not in within --read-timeout seconds of its first byte is answered 408; a\n"
        "connection idle for --idle-timeout seconds is closed, and at --max-connections the one idle\n"
        "longest makes room. A request waits at most --pool-timeout seconds for a database connection\n"
        "(or for a thread, for any but GET and HEAD), then is answered 503 with Retry-After. On SIGTERM\n"
        "the server stops accepting, lets running requests finish for --shutdown-grace seconds, then\n"
        "cancels their queries and exits.\n"
        "Requests run under a login without superuser that may only switch to anon, authenticated and\n"
        "service_role. With --admin-db that login is --db's and --admin-db does the start-up work;\n"
        "with --db alone, --db does it and requests log in over it as role authenticator (created\n"
        "NOINHERIT LOGIN when missing, with --authenticator-password when given). Auth logs in over\n"
        "the start-up login's connection as role auth_admin, granted only the auth tables (created\n"
        "the same way, with --auth-password when given).\n"
        "Without a secret one is generated into DIR/jwt_secret at first start. Once listening the\n"
        "server writes the anonymous key to DIR/anon_key and then DIR/ready.\n");
}

std::variant<ServerConfig, ConfigError> parseServerConfig(const QStringList &args,
                                                          const QProcessEnvironment &env)
{
    QHash<QString, QString> values;
    for (const Option &o : kOptions) {
        // Only variables that are present count; a variable set to empty text still enters the
        // map.
        if (env.contains(QLatin1String(o.env)))
            values.insert(QLatin1String(o.name), env.value(QLatin1String(o.env)));
    }
    // Any value other than empty, 0 or false (in any case) turns the flag on, so
    // LORENTA_REQUIRE_CONFIRMATION=no enables it.
    if (values.contains(u"require-email-confirmation"_qs)) {
        const QString v = values.value(u"require-email-confirmation"_qs);
        if (v.isEmpty() || v == u"0" || v.compare(u"false", Qt::CaseInsensitive) == 0)
            values.remove(u"require-email-confirmation"_qs);
    }
    ServerConfig config;
    // Arguments are read after the environment, so an option given both ways takes the argument's
    // value, and a repeated option keeps its last value.
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args.at(i);
        if (arg == u"--help" || arg == u"-h") {
            // --help stops parsing at once, before later bad arguments are seen, and skips all
            // validation.
            config.help = true;
            return config;
        }
        if (!arg.startsWith(u"--"))
            return ConfigError{u"unexpected argument: "_qs + arg};
        arg.remove(0, 2);
        QString value;
        bool hasValue = false;
        // --port=8080 splits at the first =, so a value may itself contain = signs; --port 8080
        // takes the next argument instead.
        if (const qsizetype eq = arg.indexOf(u'='); eq >= 0) {
            value = arg.mid(eq + 1);
            arg.truncate(eq);
            hasValue = true;
        }
        const Option *option = nullptr;
        for (const Option &o : kOptions)
            if (arg == QLatin1String(o.name))
                option = &o;
        if (!option)
            return ConfigError{u"unknown option: --"_qs + arg};
        if (option->flag) {
            if (hasValue)
                return ConfigError{u"--"_qs + arg + u" takes no value"_qs};
            values.insert(arg, u"1"_qs);
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= args.size())
                return ConfigError{u"--"_qs + arg + u" needs a value"_qs};
            // The next argument is taken as the value even when it starts with --.
            value = args.at(++i);
        }
        values.insert(arg, value);
    }

    config.db = values.value(u"db"_qs);
    config.adminDb = values.value(u"admin-db"_qs);
    config.authenticatorPassword = values.value(u"authenticator-password"_qs).toUtf8();
    config.authPassword = values.value(u"auth-password"_qs).toUtf8();
    config.dataDir = values.value(u"data-dir"_qs);
    // The data folder is the only option required here; db may still be empty at this point.
    if (config.dataDir.isEmpty())
        return ConfigError{u"--data-dir is required"_qs};
    if (values.contains(u"port"_qs)) {
        // 0 takes a port the system knows to be free, with no race between a probe and the bind;
        // the ready file tells which.
        const auto port = intInRange(values.value(u"port"_qs), 0, 65535);
        if (!port)
            return ConfigError{u"--port must be a number from 0 to 65535"_qs};
        config.port = quint16(*port);
    }
    if (values.contains(u"listen"_qs)) {
        // setAddress takes IPv4 or IPv6 text, not host names.
        if (!config.listen.setAddress(values.value(u"listen"_qs)))
            return ConfigError{u"--listen must be an IP address"_qs};
    }
    // max-rows and jwt-exp refuse 0, unlike some entries of the range table whose minimum is 0.
    if (values.contains(u"max-rows"_qs)) {
        const auto rows = positiveInt(values.value(u"max-rows"_qs), 1'000'000);
        if (!rows)
            return ConfigError{u"--max-rows must be a positive number"_qs};
        config.maxRows = *rows;
    }
    if (values.contains(u"jwt-exp"_qs)) {
        const auto exp = positiveInt(values.value(u"jwt-exp"_qs), 365 * 24 * 3600);
        if (!exp)
            return ConfigError{u"--jwt-exp must be a positive number of seconds"_qs};
        config.jwtExp = *exp;
    }
    for (const IntSetting &setting : kIntSettings) {
        const QString name = QLatin1String(setting.name);
        if (!values.contains(name))
            continue;
        const auto v = intInRange(values.value(name), setting.min, setting.max);
        if (!v)
            return ConfigError{u"--%1 must be a whole number from %2 to %3"_qs.arg(name).arg(setting.min).arg(setting.max)};
        // config.*setting.field writes the member this table entry points to.
        config.*setting.field = *v;
    }
    config.jwtSecret = values.value(u"jwt-secret"_qs).toUtf8();
    // Length counts UTF-8 bytes. An empty secret passes here, and ensureJwtSecret supplies one
    // later.
    if (!config.jwtSecret.isEmpty() && config.jwtSecret.size() < kMinSecretLength)
        return ConfigError{u"--jwt-secret must be at least 32 characters"_qs};
    config.requireEmailConfirmation = values.contains(u"require-email-confirmation"_qs);
    return config;
}

QString ensureJwtSecret(ServerConfig &config)
{
    // Returns empty text on success and an error message otherwise; a secret that came from the
    // options is kept unchanged.
    if (!config.jwtSecret.isEmpty())
        return {};
    if (!QDir().mkpath(config.dataDir))
        return u"cannot create the data folder "_qs + config.dataDir;
    const QString path = QDir(config.dataDir).filePath(u"jwt_secret"_qs);
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return u"cannot read "_qs + path;
        // Trimmed so that a trailing newline, like the one this function writes, is not part of
        // the key.
        config.jwtSecret = existing.readAll().trimmed();
        if (config.jwtSecret.size() < kMinSecretLength)
            return path + u" holds a secret shorter than 32 characters"_qs;
        return {};
    }
    // 48 random bytes become 96 hex characters, well above the 32-character minimum. The generator
    // fills whole 32-bit words, and 48 is a multiple of four.
    QByteArray random(48, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(random.data()),
                                         reinterpret_cast<quint32 *>(random.data() + random.size()));
    const QByteArray secret = random.toHex();
    QFile file(path);
    // Created private from the start: the secret signs every token.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return u"cannot create "_qs + path;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(secret + '\n') < 0 || !file.flush())
        return u"cannot write "_qs + path;
    config.jwtSecret = secret;
    return {};
}

QByteArray makeAnonKey(const QByteArray &secret, qint64 now)
{
    // The anonymous key carries role anon, is issued at now and expires kAnonKeyLifetime seconds
    // later, and is signed with the server's secret.
    return signJwt(QJsonObject{{u"iss"_qs, u"supabase"_qs}, {u"ref"_qs, u"local"_qs}, {u"role"_qs, u"anon"_qs},
                               {u"iat"_qs, now}, {u"exp"_qs, now + kAnonKeyLifetime}},
                   secret);
}

QString writeReadyFiles(const ServerConfig &config, const QByteArray &anonKey)
{
    const QDir dir(config.dataDir);
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees half a
    // key. anon_key is committed before ready, so whoever waits for ready finds the key already in
    // place.
    QSaveFile key(dir.filePath(u"anon_key"_qs));
    if (!key.open(QIODevice::WriteOnly) || key.write(anonKey) < 0 || !key.commit())
        return u"cannot write "_qs + key.fileName();
    QSaveFile ready(dir.filePath(u"ready"_qs));
    // The ready file holds config.port in decimal, followed by a newline.
    if (!ready.open(QIODevice::WriteOnly) || ready.write(QByteArray::number(config.port) + '\n') < 0
        || !ready.commit())
        return u"cannot write "_qs + ready.fileName();
    return {};
}

} // namespace lorenta
