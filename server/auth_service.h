#pragma once
// /auth/v1: sign-up, tokens (password, refresh, PKCE), the current user and his changes, logout,
// resend and recovery over the auth schema, answered as the hosted auth service does.
#include "attempt_limiter.h"
#include "http_types.h"
#include "json_nul.h"
#include "server_config.h"

#include <QJsonObject>

namespace lorenta {

class PgPool;
class PgConnection;

struct AuthFailure
{
    int status = 400;
    QString code;
    QString message;
    QJsonObject extra;    // further top-level fields (weak_password)
};

class AuthService final
{
    Q_DISABLE_COPY_MOVE(AuthService)
public:
    AuthService(const ServerConfig &config, PgPool &pool);

    // `path` is what follows /auth/v1/ ("signup", "token", ...).
    HttpResponse handle(const HttpRequest &request, const QString &path);

private:
    HttpResponse route(const HttpRequest &request, const QString &path, PgConnection &c);
    HttpResponse signup(const HttpRequest &request, const QJsonObject &body, PgConnection &c);
    HttpResponse passwordGrant(const HttpRequest &request, const QJsonObject &body, PgConnection &c);
    HttpResponse refreshGrant(const QJsonObject &body, PgConnection &c);
    HttpResponse pkceGrant(const QJsonObject &body, PgConnection &c);
    HttpResponse user(const HttpRequest &request, PgConnection &c);
    HttpResponse updateUser(const HttpRequest &request, const QJsonObject &body, PgConnection &c);
    HttpResponse logout(const HttpRequest &request, PgConnection &c);
    HttpResponse resend(const QJsonObject &body, PgConnection &c);
    HttpResponse recover(const QJsonObject &body, PgConnection &c);

    // A new session with its first refresh token, as the token response.
    QByteArray issueSession(PgConnection &c, const QString &userId, const QString &method);
    QByteArray tokenResponse(PgConnection &c, const QString &userId, const QString &sessionId,
                             const QString &refreshToken, const QString &method, qint64 authTime);

    const ServerConfig _config;
    PgPool &_pool;
    const QString _issuer;
    AttemptLimiter _signInsPerEmail;
    AttemptLimiter _signInsPerClient;
};

// The error body: {code, message} for API version 2024-01-01 and later, the older
// {code: status, error_code, msg} otherwise.
HttpResponse authErrorResponse(const AuthFailure &failure, bool versioned);

// Password rules of the hosted default: at least 6 characters.
std::optional<AuthFailure> checkPasswordStrength(const QString &password);
// bcrypt reads no more than 72 bytes; a longer password would be cut without a word.
inline constexpr qsizetype kMaxPasswordBytes = 72;
bool plausibleEmail(const QString &email);
// base64url(SHA-256(verifier)) without padding, compared with the stored challenge.
bool pkceVerifierMatches(const QString &method, const QString &challenge, const QString &verifier);

} // namespace lorenta
