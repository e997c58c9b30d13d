#pragma once
// The application's backend client on the local test server, signed-up business admins, and
// superuser reads of the throw-away database to check what the application wrote.

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

class Backend;

namespace app_session {

// True when the test server and database are configured (scripts/test.sh sets them).
bool available();

// Backend::instance(), initialised once on the test server with the sign-in state in memory.
Backend &backend();
// Backend::instance() for tests whose pages take the client but never reach it: the test server's
// when there is one, else a client of an address nobody listens on.
Backend &idleBackend();

struct Admin
{
    QString idUsaha;
    QString namaUsaha;
    QString lokasi;
    QString nama;
    QString email;
    QString password;
    QString userId;
};

// The server in use has no auth service (yet).
struct NoAuthService : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A new business (its `usaha` row written as the registration does) and its admin, signed in
// on backend().
Admin signUpAdmin(const QString &namaUsaha, const QString &lokasi, const QString &nama = QStringLiteral("Admin Uji"));

// An ID of the business-ID form that no business holds.
QString freshIdUsaha();

// Runs sql as superuser with $1.. parameters; the rows as JSON objects.
QJsonArray query(const QString &sql, const QStringList &params = {});
void exec(const QString &sql, const QStringList &params = {});

} // namespace app_session
