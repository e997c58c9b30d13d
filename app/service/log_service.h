#pragma once
// The activity-log writer: appends one `log_aktivitas` row for the signed-in user and never fails
// its caller.

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

class Backend;

class LogService final
{
public:
    explicit LogService(Backend &client);

    // Returns when the row is written or the attempt has failed; a failure only writes the console
    // line "❌ Gagal menambahkan log: <error>".
    QCoro::Task<> addLog(QString aktivitas, QString detail, QString halaman);

private:
    Backend *_client;
};

// The row addLog inserts, from the profile's "nama", "role" and "id_usaha" (empty name or role
// become "-", the business ID is kept as stored, null included).
QJsonObject logRow(const QString &userId, const QJsonObject &profile, const QString &aktivitas,
                   const QString &detail, const QString &halaman, const QString &waktu);

// Error text fit for the console: bearer tokens, JWTs and password fields are masked.
QString redactSecrets(QString text);
