/*
 * AuthService answers /auth/v1 requests: handle() leases one pooled connection, route() dispatches
 * on path and method, and an endpoint's refusal, arriving as AuthError, becomes the error body
 * from authErrorResponse; a database error becomes a 500 "Database error". signup validates the
 * body, then in one transaction creates the user and its identity, resends the confirmation to an
 * unconfirmed address, or, for a confirmed address while confirmation is required, answers with a
 * made-up user. With confirmation off, a new account gets a session at once.
 */
#include "auth_service.h"

#include "auth_shared.h"
#include "pg.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QUuid>

namespace lorenta {

using namespace auth;

// Both limiters share signInWindow but count separately, one keyed per e-mail, one per client.
AuthService::AuthService(const ServerConfig &config, PgPool &pool)
    : _config(config), _pool(pool),
      _issuer(u"http://"_qs + config.listen.toString() + u':' + QString::number(config.port) + u"/auth/v1"_qs),
      _signInsPerEmail(config.signInAttemptsPerEmail, config.signInWindow),
      _signInsPerClient(config.signInAttemptsPerClient, config.signInWindow)
{
}

HttpResponse AuthService::handle(const HttpRequest &request, const QString &path)
{
    // Clients that name an API version get the newer error shape and the version echoed.
    const QByteArray version = request.header("x-supabase-api-version");
    // A bytewise comparison, which orders dates of this form: "2024-03-15" passes, "2023-12-31"
    // does not.
    const bool versioned = !version.isEmpty() && version >= "2024-01-01";
    HttpResponse response;
    try {
        // The lease covers the whole route call and is released on any exception too.
        PgPool::Lease conn = _pool.acquire();
        response = route(request, path, *conn);
    } catch (const AuthError &e) {
        response = authErrorResponse(e.failure, versioned);
    } catch (const PgException &e) {
        // The database message goes to the log only; the client sees the generic text.
        qWarning("auth: database error: %s", qPrintable(e.error.message));
        response = authErrorResponse(AuthFailure{500, u"unexpected_failure"_qs, u"Database error"_qs, {}}, versioned);
    }
    // Set on error answers too.
    if (versioned)
        response.setHeader("X-Supabase-Api-Version", "2024-01-01");
    return response;
}

HttpResponse AuthService::route(const HttpRequest &request, const QString &path, PgConnection &c)
{
    const QByteArray &m = request.method;
    // user, logout, health and settings are matched before the POST-only check; health and
    // settings answer any method.
    if (path == u"user" && m == "GET")
        return user(request, c);
    if (path == u"user" && m == "PUT")
        return updateUser(request, parseBody(request.body), c);
    if (path == u"logout" && m == "POST")
        return logout(request, c);
    if (path == u"health" || path == u"settings")
        return jsonOk(path == u"health" ? R"({"name":"GoTrue","description":"local"})"
                                        : QByteArray(R"({"external":{"email":true},"disable_signup":false,"mailer_autoconfirm":)")
                                              + (_config.requireEmailConfirmation ? "false" : "true") + "}");
    // Every remaining endpoint takes POST only; other methods get 404.
    if (m != "POST")
        fail(404, "not_found", u"Not found"_qs);
    const QJsonObject body = parseBody(request.body);
    if (path == u"signup")
        return signup(request, body, c);
    if (path == u"token") {
        // The grant type comes from the query string, not the body; an unknown one is refused with
        // 400.
        const QString grant = QUrlQuery(QString::fromUtf8(request.rawQuery)).queryItemValue(u"grant_type"_qs);
        if (grant == u"password")
            return passwordGrant(request, body, c);
        if (grant == u"refresh_token")
            return refreshGrant(body, c);
        if (grant == u"pkce")
            return pkceGrant(body, c);
        fail(400, "invalid_credentials", u"unsupported_grant_type"_qs);
    }
    if (path == u"resend")
        return resend(body, c);
    if (path == u"recover")
        return recover(body, c);
    fail(404, "not_found", u"Not found"_qs);
}

HttpResponse AuthService::signup(const HttpRequest &, const QJsonObject &body, PgConnection &c)
{
    // Checks run in a fixed order, and the first failing one decides the error returned.
    const QString email = emailOf(body);
    const QString password = body.value(u"password").toString();
    if (email.isEmpty())
        fail(400, "validation_failed", u"To signup, please provide your email"_qs);
    if (password.isEmpty())
        fail(400, "validation_failed", u"Signup requires a valid password"_qs);
    if (auto weak = checkPasswordStrength(password))
        throw AuthError{*weak};
    // Counted in UTF-8 bytes: 40 two-byte letters make 80 bytes and are refused, though only 40
    // characters.
    if (password.toUtf8().size() > kMaxPasswordBytes)
        fail(422, "validation_failed",
             u"Password cannot be longer than "_qs + QString::number(kMaxPasswordBytes) + u" bytes"_qs);
    if (!plausibleEmail(email))
        fail(400, "validation_failed", u"Unable to validate email address: invalid format"_qs);
    const QJsonValue data = body.value(u"data");
    if (!data.isUndefined() && !data.isNull() && !data.isObject())
        fail(400, "validation_failed", u"data must be an object"_qs);
    const QString challenge = body.value(u"code_challenge").toString();
    // Lowered, so "S256" is accepted; the method is only checked when a challenge is given.
    const QString challengeMethod = body.value(u"code_challenge_method").toString().toLower();
    if (!challenge.isEmpty() && challengeMethod != u"s256" && challengeMethod != u"plain")
        fail(400, "validation_failed", u"Code challenge method must be s256 or plain"_qs);
    const bool confirm = !_config.requireEmailConfirmation;

    PgTransaction tx(c, false);
    // "for update" locks an existing row until the transaction ends, so concurrent requests for
    // the same address wait on it.
    const PgResult existing = c.exec("select id, email_confirmed_at is not null from auth.users "
                                     "where email = $1 and not is_sso_user for update",
                                     {email.toUtf8()});
    if (existing.rows() > 0) {
        // With confirmation off, a taken address is refused plainly.
        if (confirm)
            fail(422, "user_already_exists", u"User already registered"_qs);
        // PostgreSQL sends a true boolean in text form as "t".
        if (existing.value(0, 1) == "t") {
            // Confirmation required: answer as for a new address, so sign-up tells nobody who is registered.
            tx.rollback();
            // Nothing is stored for this answer; its id is a fresh random UUID.
            const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
            return jsonOk(QJsonDocument(QJsonObject{
                                            {u"id"_qs, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                            {u"aud"_qs, u"authenticated"_qs}, {u"role"_qs, u"authenticated"_qs},
                                            {u"email"_qs, email}, {u"phone"_qs, QString()},
                                            {u"confirmation_sent_at"_qs, now}, {u"app_metadata"_qs, QJsonObject{
                                                {u"provider"_qs, u"email"_qs}, {u"providers"_qs, QJsonArray{u"email"_qs}}}},
                                            {u"user_metadata"_qs, QJsonObject{}}, {u"identities"_qs, QJsonArray{}},
                                            {u"created_at"_qs, now}, {u"updated_at"_qs, now}, {u"is_anonymous"_qs, false}})
                              .toJson(QJsonDocument::Compact));
        }
        // Unconfirmed: the confirmation is sent again and the same user answered.
        const QString id = existing.text(0, 0);
        // The new token replaces any earlier one, and only its hash, combined with the e-mail, is
        // stored.
        const QString token = randomToken(24);
        c.exec("update auth.users set confirmation_token = $2, confirmation_sent_at = now() where id = $1::uuid",
               {id.toUtf8(), hashedToken(email, token)});
        const QByteArray user = userJson(c, id);
        tx.commit();
        return jsonOk(user);
    }

    // Absent or null data becomes an empty object.
    QJsonObject metadata = data.toObject();
    if (confirm)
        metadata.insert(u"email_verified"_qs, true);
    const QString token = confirm ? QString() : randomToken(24);
    QString id;
    try {
        // The password is hashed inside the database with a bcrypt salt at bcryptCost; $5 sets
        // email_confirmed_at and last_sign_in_at when confirming, and confirmation_sent_at
        // otherwise.
        const PgResult inserted = c.exec(
            "insert into auth.users (instance_id, aud, role, email, encrypted_password, raw_app_meta_data,"
            " raw_user_meta_data, email_confirmed_at, confirmation_token, confirmation_sent_at, last_sign_in_at)"
            " values ($1::uuid, 'authenticated', 'authenticated', $2, extensions.crypt($3, extensions.gen_salt('bf', $7::int)),"
            " '{\"provider\":\"email\",\"providers\":[\"email\"]}'::jsonb, $4::jsonb,"
            " case when $5::bool then now() end, $6, case when $5::bool then null else now() end,"
            " case when $5::bool then now() end) returning id",
            {QByteArray(kInstance), email.toUtf8(), password.toUtf8(),
             QJsonDocument(metadata).toJson(QJsonDocument::Compact), confirm ? "true" : "false",
             confirm ? QByteArray() : hashedToken(email, token), QByteArray::number(_config.bcryptCost)});
        id = inserted.text(0, 0);
        // The identity uses the new user's id both as its provider id and as its user id.
        c.exec("insert into auth.identities (provider_id, user_id, identity_data, provider, last_sign_in_at)"
               " values ($1::text, $1::uuid, jsonb_build_object('sub', $1::text, 'email', $2::text, 'email_verified', $3::bool,"
               " 'phone_verified', false), 'email', now())",
               {id.toUtf8(), email.toUtf8(), confirm ? "true" : "false"});
    } catch (const PgException &e) {
        // A trigger on auth.users (the profile it makes) refused the new account.
        qWarning("auth: sign-up refused by the database: %s", qPrintable(e.error.message));
        // 23505 is a unique violation, as when a concurrent sign-up for the same address inserted
        // first; it gets the same answer as an existing user.
        if (e.error.sqlstate == "23505")
            fail(422, "user_already_exists", u"User already registered"_qs);
        fail(500, "unexpected_failure", u"Database error saving new user"_qs);
    }
    // A PKCE flow is recorded only while confirmation is pending and a challenge was given; its
    // auth code is a random UUID.
    if (!confirm && !challenge.isEmpty())
        c.exec("insert into auth.flow_state (user_id, auth_code, code_challenge_method, code_challenge, provider_type,"
               " authentication_method) values ($1::uuid, $2, $3, $4, 'email', 'email/signup')",
               {id.toUtf8(), QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8(), challengeMethod.toUtf8(),
                challenge.toUtf8()});
    // Pending confirmation: the user is returned without a session.
    if (!confirm) {
        const QByteArray user = userJson(c, id);
        tx.commit();
        return jsonOk(user);
    }
    // The session is issued in the same transaction, so the user and the session are committed
    // together.
    const QByteArray session = issueSession(c, id, u"password"_qs);
    tx.commit();
    return jsonOk(session);
}

} // namespace lorenta
