#pragma once
// A lorenta-server process of the test's own over the throw-away database, and a blocking HTTP helper.
#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

struct ServerHttpReply
{
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;   // names lower-cased
    QJsonValue json() const;
    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
};

using ServerHeaders = QList<QPair<QByteArray, QByteArray>>;

// method: GET, POST, PATCH, DELETE, HEAD, PUT. `path` is appended to the base URL as is.
ServerHttpReply serverHttp(const QByteArray &method, const QString &url, const QByteArray &body = {},
                           const ServerHeaders &headers = {});

class ServerProcess
{
public:
    static constexpr char kSecret[] = "test-secret-with-at-least-thirty-two-characters";

    ServerProcess() = default;
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;
    ~ServerProcess();

    // Empty when started; otherwise why not (missing environment, or the server's log).
    // `conninfo` defaults to the shared test database. port 0 picks a free one; a restart may
    // pass the previous port to come back at the same URL. Passwords are hashed at bcrypt cost 4
    // unless extraArgs say otherwise.
    QString start(const QStringList &extraArgs = {}, const QByteArray &conninfo = {}, quint16 port = 0);
    void stop();

    static bool environmentReady();   // LORENTA_SERVER_BIN and LORENTA_TEST_PG set
    static QByteArray testConninfo();

    QString url;          // http://127.0.0.1:PORT
    QByteArray anonKey;
    QString dataDir;
    QProcess process;

    // A token signed with kSecret; iat/exp are filled in unless given.
    static QByteArray token(QJsonObject claims);

private:
    std::unique_ptr<QTemporaryDir> _dir;
};

quint16 serverFreePort();

// Waits until a server started with --data-dir `dataDir` wrote its ready file. Empty when it did;
// otherwise why not, with what the process printed.
QString serverWaitReady(QProcess &process, const QString &dataDir);

// A fresh database of the test's own in the throw-away cluster, holding the local platform SQL
// (roles, extensions, the auth schema) but not the application's migrations, so fixture tables
// neither see nor disturb the application's schema. Returns its conninfo; throws on failure.
QByteArray serverPrivateDatabase(const QString &name);
