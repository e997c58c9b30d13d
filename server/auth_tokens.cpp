/*
 * Handles the token endpoints: password sign-in, refresh-token rotation and PKCE code exchange.
 * Each runs inside a PgTransaction, checks the stored rows, and then calls issueSession or
 * tokenResponse to build the reply. issueSession creates a session and its first refresh token;
 * tokenResponse reads the user through kUserJsonSql and signs the access token. Commit is reached
 * only on success, or just before a failure whose deletion must persist.
 */
#include "auth_service.h"

#include "auth_shared.h"
#include "jwt.h"
#include "pg.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace lorenta {

using namespace auth;

namespace {

// For example, a token rotated at 12:00:00 and presented again at 12:00:05 yields its replacement;
// presented at 12:00:15 it ends the session.
constexpr int kRefreshReuseSeconds = 10;      // a just-rotated token may be presented again this long
// Age in seconds after which a PKCE flow state is refused and deleted.
constexpr int kFlowStateSeconds = 300;

} // namespace

HttpResponse AuthService::passwordGrant(const HttpRequest &request, const QJsonObject &body, PgConnection &c)
{
    const QString email = emailOf(body);
    const QString password = body.value(u"password").toString();
    if (email.isEmpty() || password.isEmpty())
        fail(400, "invalid_credentials", u"Invalid login credentials"_qs);
    // Every attempt counts as failed until its password is found right, so guesses sent all at
    // once are counted too.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // fail never returns, so calling tooMany also leaves the request.
    auto tooMany = [](int seconds) {
        fail(429, "over_request_rate_limit", u"For security purposes, you can only request this after "_qs
                                                 + QString::number(seconds) + u" seconds."_qs);
    };
    // take returns a wait in seconds when the limit is reached; the per-address count is charged
    // before the per-client one.
    if (const auto wait = _signInsPerEmail.take(email, now))
        tooMany(*wait);
    if (const auto wait = _signInsPerClient.take(request.peer, now)) {
        // When the client limiter refuses, the address's attempt is handed back, so only the limit
        // that refused stays charged.
        _signInsPerEmail.giveBack(email);
        tooMany(*wait);
    }
    // No stored password is longer; bcrypt would compare only the first 72 bytes of this one.
    if (password.toUtf8().size() > kMaxPasswordBytes)
        fail(400, "invalid_credentials", u"Invalid login credentials"_qs);
    PgTransaction tx(c, false);
    const PgResult r = c.exec(
        "select id, coalesce(encrypted_password <> '' and encrypted_password = extensions.crypt($2, encrypted_password), false),"
        " email_confirmed_at is not null, coalesce(banned_until > now(), false)"
        " from auth.users where email = $1 and not is_sso_user and deleted_at is null",
        {email.toUtf8(), password.toUtf8()});
    // An empty stored password never matches, and an unknown address gets the same answer as a
    // wrong password.
    if (r.rows() == 0 || r.value(0, 1) != "t")
        fail(400, "invalid_credentials", u"Invalid login credentials"_qs);
    // Once the password is right, the address's failures are cleared and the client's attempt is
    // returned.
    _signInsPerEmail.forget(email);
    _signInsPerClient.giveBack(request.peer);
    // Ban and confirmation are checked only after the password, so these answers are given only to
    // someone who knows it.
    if (r.value(0, 3) == "t")
        fail(400, "user_banned", u"User is banned"_qs);
    if (r.value(0, 2) != "t")
        fail(400, "email_not_confirmed", u"Email not confirmed"_qs);
    const QString id = r.text(0, 0);
    c.exec("update auth.users set last_sign_in_at = now() where id = $1::uuid", {id.toUtf8()});
    c.exec("update auth.identities set last_sign_in_at = now() where user_id = $1::uuid and provider = 'email'",
           {id.toUtf8()});
    const QByteArray session = issueSession(c, id, u"password"_qs);
    tx.commit();
    return jsonOk(session);
}

HttpResponse AuthService::refreshGrant(const QJsonObject &body, PgConnection &c)
{
    const QString token = body.value(u"refresh_token").toString();
    if (token.isEmpty())
        fail(400, "refresh_token_not_found", u"Invalid Refresh Token: Refresh Token Not Found"_qs);
    PgTransaction tx(c, false);
    // Columns are 0 token id, 1 revoked, 2 session, 3 user, 4 session past not_after, 5 touched
    // within the reuse window, and 6 session start in epoch seconds. The for update clause locks
    // the token row, so two refreshes of one token run one after the other.
    const PgResult r = c.exec(
        "select rt.id, rt.revoked, rt.session_id, s.user_id, coalesce(s.not_after < now(), false),"
        " rt.updated_at > now() - make_interval(secs => $2), extract(epoch from s.created_at)::bigint"
        " from auth.refresh_tokens rt join auth.sessions s on s.id = rt.session_id"
        " join auth.users u on u.id = s.user_id"
        " where rt.token = $1 for update of rt",
        {token.toUtf8(), QByteArray::number(kRefreshReuseSeconds)});
    if (r.rows() == 0)
        fail(400, "refresh_token_not_found", u"Invalid Refresh Token: Refresh Token Not Found"_qs);
    const QString sessionId = r.text(0, 2);
    const QString userId = r.text(0, 3);
    // Every token from this session carries the session's start as the amr timestamp, not the time
    // of the refresh.
    const qint64 authTime = r.value(0, 6).toLongLong();
    if (r.value(0, 4) == "t")
        fail(400, "session_expired", u"Invalid Refresh Token: Session Expired"_qs);
    if (r.value(0, 1) == "t") {
        // Two refreshes racing in one client: within the interval the token that replaced this one is
        // handed out again. Later, a reused token means it leaked: the whole session is ended.
        const PgResult child = c.exec("select token from auth.refresh_tokens where parent = $1 and not revoked",
                                      {token.toUtf8()});
        // Only an unrevoked child inside the window is handed out again; any other reuse of a
        // revoked token ends the session.
        if (r.value(0, 5) == "t" && child.rows() > 0) {
            const QByteArray response = tokenResponse(c, userId, sessionId, child.text(0, 0), u"password"_qs, authTime);
            tx.commit();
            return jsonOk(response);
        }
        // Committed before the throw, so the session's deletion stays despite the error answer.
        c.exec("delete from auth.sessions where id = $1::uuid", {sessionId.toUtf8()});
        tx.commit();
        fail(400, "refresh_token_already_used", u"Invalid Refresh Token: Already Used"_qs);
    }
    const QString next = randomToken(24);
    // The old token is revoked and stamped now, which starts the reuse window for a late copy of
    // it.
    c.exec("update auth.refresh_tokens set revoked = true, updated_at = now() where id = $1", {r.value(0, 0)});
    // The new token records the old one as its parent; the revoked branch above finds the
    // replacement by that link.
    c.exec("insert into auth.refresh_tokens (instance_id, token, user_id, parent, session_id)"
           " values ($1::uuid, $2, $3, $4, $5::uuid)",
           {QByteArray(kInstance), next.toUtf8(), userId.toUtf8(), token.toUtf8(), sessionId.toUtf8()});
    c.exec("update auth.sessions set refreshed_at = now() at time zone 'utc', updated_at = now() where id = $1::uuid",
           {sessionId.toUtf8()});
    const QByteArray response = tokenResponse(c, userId, sessionId, next, u"password"_qs, authTime);
    tx.commit();
    return jsonOk(response);
}

HttpResponse AuthService::pkceGrant(const QJsonObject &body, PgConnection &c)
{
    const QString code = body.value(u"auth_code").toString();
    const QString verifier = body.value(u"code_verifier").toString();
    if (code.isEmpty() || verifier.isEmpty())
        fail(400, "validation_failed", u"invalid request: both auth code and code verifier should be non-empty"_qs);
    PgTransaction tx(c, false);
    const PgResult r = c.exec(
        "select id, user_id, code_challenge_method, code_challenge, authentication_method,"
        " created_at < now() - make_interval(secs => $2)"
        " from auth.flow_state where auth_code = $1 for update",
        {code.toUtf8(), QByteArray::number(kFlowStateSeconds)});
    // A flow state without a user cannot yield a session and counts as not found.
    if (r.rows() == 0 || r.isNull(0, 1))
        fail(404, "flow_state_not_found", u"invalid flow state, no valid flow state found"_qs);
    if (r.value(0, 5) == "t") {
        // An expired code is deleted, and the deletion is committed before the error is thrown.
        c.exec("delete from auth.flow_state where id = $1::uuid", {r.value(0, 0)});
        tx.commit();
        fail(422, "flow_state_expired", u"invalid flow state, flow state has expired"_qs);
    }
    if (!pkceVerifierMatches(r.text(0, 2), r.text(0, 3), verifier))
        fail(400, "bad_code_verifier", u"code challenge does not match previously saved code verifier"_qs);
    // Deleted in the same transaction that creates the session, so a code can be exchanged only
    // once.
    c.exec("delete from auth.flow_state where id = $1::uuid", {r.value(0, 0)});
    // An authentication_method containing "recovery" gives amr "recovery"; every other value gives
    // "email/signup".
    const QString method = r.text(0, 4).contains(u"recovery") ? u"recovery"_qs : u"email/signup"_qs;
    const QByteArray session = issueSession(c, r.text(0, 1), method);
    tx.commit();
    return jsonOk(session);
}

QByteArray AuthService::issueSession(PgConnection &c, const QString &userId, const QString &method)
{
    // The session starts at aal1; its creation time becomes the amr timestamp of this token and of
    // every later refresh.
    const PgResult s = c.exec("insert into auth.sessions (user_id, aal) values ($1::uuid, 'aal1')"
                              " returning id, extract(epoch from created_at)::bigint",
                              {userId.toUtf8()});
    const QString sessionId = s.text(0, 0);
    const QString token = randomToken(24);
    // A session's first refresh token has no parent.
    c.exec("insert into auth.refresh_tokens (instance_id, token, user_id, session_id) values ($1::uuid, $2, $3, $4::uuid)",
           {QByteArray(kInstance), token.toUtf8(), userId.toUtf8(), sessionId.toUtf8()});
    return tokenResponse(c, userId, sessionId, token, method, s.value(0, 1).toLongLong());
}

QByteArray AuthService::tokenResponse(PgConnection &c, const QString &userId, const QString &sessionId,
                                      const QString &refreshToken, const QString &method, qint64 authTime)
{
    const PgResult u = c.exec(kUserJsonSql, {userId.toUtf8()});
    // The 403 matches requireUser's answer for a user who no longer exists.
    if (u.rows() == 0)
        fail(403, "user_not_found", u"User from sub claim in JWT does not exist"_qs);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Claim columns come from kUserJsonSql: 1 email, 2 phone, 3 role, 4 aud, 5 and 6 metadata (a
    // null column becomes {}), and 7 is_anonymous. With jwtExp 3600 and now 1000, both exp and
    // expires_at are 4600.
    const QJsonObject claims{
        {u"iss"_qs, _issuer}, {u"sub"_qs, userId}, {u"aud"_qs, u.text(0, 4)}, {u"exp"_qs, now + _config.jwtExp},
        {u"iat"_qs, now}, {u"email"_qs, u.text(0, 1)}, {u"phone"_qs, u.text(0, 2)},
        {u"app_metadata"_qs, parseObject(u.value(0, 5))}, {u"user_metadata"_qs, parseObject(u.value(0, 6))},
        {u"role"_qs, u.text(0, 3)}, {u"aal"_qs, u"aal1"_qs},
        {u"amr"_qs, QJsonArray{QJsonObject{{u"method"_qs, method}, {u"timestamp"_qs, authTime}}}},
        {u"session_id"_qs, sessionId}, {u"is_anonymous"_qs, u.value(0, 7) == "t"}};
    // The user field is column 0 parsed, the same document that userJson returns.
    const QJsonObject response{{u"access_token"_qs, QString::fromLatin1(signJwt(claims, _config.jwtSecret))},
                               {u"token_type"_qs, u"bearer"_qs}, {u"expires_in"_qs, _config.jwtExp},
                               {u"expires_at"_qs, now + _config.jwtExp}, {u"refresh_token"_qs, refreshToken},
                               {u"user"_qs, parseObject(u.value(0, 0))}};
    return QJsonDocument(response).toJson(QJsonDocument::Compact);
}

} // namespace lorenta
