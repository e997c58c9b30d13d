#pragma once
// What the auth service's requests share: their failure, the body's fields, mailed tokens and the
// user as the hosted service shows him.
#include "auth_service.h"

#include <QJsonObject>
#include <optional>

namespace lorenta {

class PgConnection;

namespace auth {

inline constexpr int kEmailResendSeconds = 60;   // one mail per address per minute, as hosted
inline constexpr char kInstance[] = "00000000-0000-0000-0000-000000000000";

// Thrown by a request's steps; the service answers with its failure.
struct AuthError
{
    AuthFailure failure;
};

[[noreturn]] void fail(int status, const char *code, const QString &message);

QString randomToken(int bytes);
// Stored in place of the mailed token, so a database read does not give the token away.
QByteArray hashedToken(const QString &email, const QString &token);

QJsonObject parseBody(const QByteArray &body);   // fails on a body that is not a JSON object
QJsonObject parseObject(const QByteArray &text);
QString emailOf(const QJsonObject &body);
std::optional<QByteArray> bearer(const HttpRequest &request);

// The user as the hosted service shows it (column 0), then the fields a token's claims take.
extern const char kUserJsonSql[];
QByteArray userJson(PgConnection &c, const QString &id);
HttpResponse jsonOk(const QByteArray &body);

} // namespace auth
} // namespace lorenta
