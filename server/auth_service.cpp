#include "auth_service.h"

#include "jwt.h"
#include "pg.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QUuid>

namespace lorenta {

namespace {

constexpr int kMinPasswordLength = 6;
constexpr int kEmailResendSeconds = 60;       // one mail per address per minute, as hosted
constexpr int kRefreshReuseSeconds = 10;      // a just-rotated token may be presented again this long
constexpr int kFlowStateSeconds = 300;
constexpr char kInstance[] = "00000000-0000-0000-0000-000000000000";

struct AuthError
{
    AuthFailure failure;
};

[[noreturn]] void fail(int status, const char *code, const QString &message)
{
    throw AuthError{AuthFailure{status, QString::fromLatin1(code), message, {}}};
}

QString randomToken(int bytes)
{
    QByteArray raw(bytes + 3, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(raw.data()),
                                         reinterpret_cast<quint32 *>(raw.data()) + raw.size() / 4);
    return QString::fromLatin1(base64UrlEncode(raw.left(bytes)));
}

// Stored in place of the mailed token, so a database read does not give the token away.
QByteArray hashedToken(const QString &email, const QString &token)
{
    return QCryptographicHash::hash((email + token).toUtf8(), QCryptographicHash::Sha224).toHex();
}

QJsonObject parseBody(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        fail(400, "bad_json", u"Could not parse request body as JSON: "_qs + error.errorString());
    if (const QString field = fieldWithNul(doc.object()); !field.isEmpty())
        fail(400, "validation_failed", field + u" must not contain the character U+0000"_qs);
    return doc.object();
}

QJsonObject parseObject(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

QString emailOf(const QJsonObject &body)
{
    return body.value(u"email").toString().trimmed().toLower();
}

// The user as the hosted service shows it; absent values are left out.
const char kUserJsonSql[] =
    "select (select jsonb_object_agg(k, v) from jsonb_each(jsonb_build_object("
    "  'id', u.id, 'aud', u.aud, 'role', u.role, 'email', u.email, 'phone', coalesce(u.phone, ''),"
    "  'email_confirmed_at', u.email_confirmed_at, 'confirmed_at', u.confirmed_at,"
    "  'confirmation_sent_at', u.confirmation_sent_at, 'recovery_sent_at', u.recovery_sent_at,"
    "  'new_email', nullif(u.email_change, ''), 'email_change_sent_at', u.email_change_sent_at,"
    "  'last_sign_in_at', u.last_sign_in_at, 'banned_until', u.banned_until,"
    "  'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data,"
    "  'identities', coalesce((select jsonb_agg(jsonb_build_object('identity_id', i.id, 'id', i.provider_id,"
    "      'user_id', i.user_id, 'identity_data', i.identity_data, 'provider', i.provider,"
    "      'last_sign_in_at', i.last_sign_in_at, 'created_at', i.created_at, 'updated_at', i.updated_at,"
    "      'email', i.email) order by i.created_at) from auth.identities i where i.user_id = u.id), '[]'::jsonb),"
    "  'created_at', u.created_at, 'updated_at', u.updated_at, 'is_anonymous', u.is_anonymous)) e(k, v)"
    "  where v <> 'null'::jsonb)::text,"
    " u.email, coalesce(u.phone, ''), u.role, u.aud, u.raw_app_meta_data::text, u.raw_user_meta_data::text,"
    " u.is_anonymous "
    "from auth.users u where u.id = $1::uuid";

QByteArray userJson(PgConnection &c, const QString &id)
{
    const PgResult r = c.exec(kUserJsonSql, {id.toUtf8()});
    if (r.rows() == 0)
        fail(404, "user_not_found", u"User not found"_qs);
    return r.value(0, 0);
}

std::optional<QByteArray> bearer(const HttpRequest &request)
{
    const QByteArray auth = request.header("authorization").trimmed();
    if (!auth.toLower().startsWith("bearer "))
        return std::nullopt;
    const QByteArray token = auth.mid(7).trimmed();
    return token.isEmpty() ? std::nullopt : std::optional(token);
}

HttpResponse jsonOk(const QByteArray &body)
{
    return HttpResponse::json(200, body);
}

} // namespace

HttpResponse authErrorResponse(const AuthFailure &f, bool versioned)
{
    QJsonObject body = f.extra;
    if (versioned) {
        body.insert(u"code"_qs, f.code);
        body.insert(u"message"_qs, f.message);
    } else {
        body.insert(u"code"_qs, f.status);
        body.insert(u"error_code"_qs, f.code);
        body.insert(u"msg"_qs, f.message);
    }
    HttpResponse r = HttpResponse::json(f.status, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!versioned)
        r.setHeader("x-sb-error-code", f.code.toUtf8());
    return r;
}

std::optional<AuthFailure> checkPasswordStrength(const QString &password)
{
    if (password.size() >= kMinPasswordLength)
        return std::nullopt;
    return AuthFailure{422, u"weak_password"_qs,
                       u"Password should be at least "_qs + QString::number(kMinPasswordLength) + u" characters."_qs,
                       QJsonObject{{u"weak_password"_qs, QJsonObject{{u"reasons"_qs, QJsonArray{u"length"_qs}}}}}};
}

bool plausibleEmail(const QString &email)
{
    static const QRegularExpression re(uR"(^[^@\s]+@[^@\s.]+(\.[^@\s.]+)+$)"_qs);
    return email.size() <= 255 && re.match(email).hasMatch();
}

bool pkceVerifierMatches(const QString &method, const QString &challenge, const QString &verifier)
{
    if (method == u"plain")
        return constantTimeEquals(challenge.toUtf8(), verifier.toUtf8());
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return constantTimeEquals(base64UrlEncode(digest), challenge.toUtf8());
}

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
    const bool versioned = !version.isEmpty() && version >= "2024-01-01";
    HttpResponse response;
    try {
        PgPool::Lease conn = _pool.acquire();
        response = route(request, path, *conn);
    } catch (const AuthError &e) {
        response = authErrorResponse(e.failure, versioned);
    } catch (const PgException &e) {
        qWarning("auth: database error: %s", qPrintable(e.error.message));
        response = authErrorResponse(AuthFailure{500, u"unexpected_failure"_qs, u"Database error"_qs, {}}, versioned);
    }
    if (versioned)
        response.setHeader("X-Supabase-Api-Version", "2024-01-01");
    return response;
}

HttpResponse AuthService::route(const HttpRequest &request, const QString &path, PgConnection &c)
{
    const QByteArray &m = request.method;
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
    if (m != "POST")
        fail(404, "not_found", u"Not found"_qs);
    const QJsonObject body = parseBody(request.body);
    if (path == u"signup")
        return signup(request, body, c);
    if (path == u"token") {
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
    const QString email = emailOf(body);
    const QString password = body.value(u"password").toString();
    if (email.isEmpty())
        fail(400, "validation_failed", u"To signup, please provide your email"_qs);
    if (password.isEmpty())
        fail(400, "validation_failed", u"Signup requires a valid password"_qs);
    if (auto weak = checkPasswordStrength(password))
        throw AuthError{*weak};
    if (password.toUtf8().size() > kMaxPasswordBytes)
        fail(422, "validation_failed",
             u"Password cannot be longer than "_qs + QString::number(kMaxPasswordBytes) + u" bytes"_qs);
    if (!plausibleEmail(email))
        fail(400, "validation_failed", u"Unable to validate email address: invalid format"_qs);
    const QJsonValue data = body.value(u"data");
    if (!data.isUndefined() && !data.isNull() && !data.isObject())
        fail(400, "validation_failed", u"data must be an object"_qs);
    const QString challenge = body.value(u"code_challenge").toString();
    const QString challengeMethod = body.value(u"code_challenge_method").toString().toLower();
    if (!challenge.isEmpty() && challengeMethod != u"s256" && challengeMethod != u"plain")
        fail(400, "validation_failed", u"Code challenge method must be s256 or plain"_qs);
    const bool confirm = !_config.requireEmailConfirmation;

    PgTransaction tx(c, false);
    const PgResult existing = c.exec("select id, email_confirmed_at is not null from auth.users "
                                     "where email = $1 and not is_sso_user for update",
                                     {email.toUtf8()});
    if (existing.rows() > 0) {
        if (confirm)
            fail(422, "user_already_exists", u"User already registered"_qs);
        if (existing.value(0, 1) == "t") {
            // Confirmation required: answer as for a new address, so sign-up tells nobody who is registered.
            tx.rollback();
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
        const QString token = randomToken(24);
        c.exec("update auth.users set confirmation_token = $2, confirmation_sent_at = now() where id = $1::uuid",
               {id.toUtf8(), hashedToken(email, token)});
        const QByteArray user = userJson(c, id);
        tx.commit();
        return jsonOk(user);
    }

    QJsonObject metadata = data.toObject();
    if (confirm)
        metadata.insert(u"email_verified"_qs, true);
    const QString token = confirm ? QString() : randomToken(24);
    QString id;
    try {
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
        c.exec("insert into auth.identities (provider_id, user_id, identity_data, provider, last_sign_in_at)"
               " values ($1::text, $1::uuid, jsonb_build_object('sub', $1::text, 'email', $2::text, 'email_verified', $3::bool,"
               " 'phone_verified', false), 'email', now())",
               {id.toUtf8(), email.toUtf8(), confirm ? "true" : "false"});
    } catch (const PgException &e) {
        // A trigger on auth.users (the profile it makes) refused the new account.
        qWarning("auth: sign-up refused by the database: %s", qPrintable(e.error.message));
        if (e.error.sqlstate == "23505")
            fail(422, "user_already_exists", u"User already registered"_qs);
        fail(500, "unexpected_failure", u"Database error saving new user"_qs);
    }
    if (!confirm && !challenge.isEmpty())
        c.exec("insert into auth.flow_state (user_id, auth_code, code_challenge_method, code_challenge, provider_type,"
               " authentication_method) values ($1::uuid, $2, $3, $4, 'email', 'email/signup')",
               {id.toUtf8(), QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8(), challengeMethod.toUtf8(),
                challenge.toUtf8()});
    if (!confirm) {
        const QByteArray user = userJson(c, id);
        tx.commit();
        return jsonOk(user);
    }
    const QByteArray session = issueSession(c, id, u"password"_qs);
    tx.commit();
    return jsonOk(session);
}

HttpResponse AuthService::passwordGrant(const HttpRequest &request, const QJsonObject &body, PgConnection &c)
{
    const QString email = emailOf(body);
    const QString password = body.value(u"password").toString();
    if (email.isEmpty() || password.isEmpty())
        fail(400, "invalid_credentials", u"Invalid login credentials"_qs);
    // Every attempt counts as failed until its password is found right, so guesses sent all at
    // once are counted too.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    auto tooMany = [](int seconds) {
        fail(429, "over_request_rate_limit", u"For security purposes, you can only request this after "_qs
                                                 + QString::number(seconds) + u" seconds."_qs);
    };
    if (const auto wait = _signInsPerEmail.take(email, now))
        tooMany(*wait);
    if (const auto wait = _signInsPerClient.take(request.peer, now)) {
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
    if (r.rows() == 0 || r.value(0, 1) != "t")
        fail(400, "invalid_credentials", u"Invalid login credentials"_qs);
    _signInsPerEmail.forget(email);
    _signInsPerClient.giveBack(request.peer);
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
    const qint64 authTime = r.value(0, 6).toLongLong();
    if (r.value(0, 4) == "t")
        fail(400, "session_expired", u"Invalid Refresh Token: Session Expired"_qs);
    if (r.value(0, 1) == "t") {
        // Two refreshes racing in one client: within the interval the token that replaced this one is
        // handed out again. Later, a reused token means it leaked: the whole session is ended.
        const PgResult child = c.exec("select token from auth.refresh_tokens where parent = $1 and not revoked",
                                      {token.toUtf8()});
        if (r.value(0, 5) == "t" && child.rows() > 0) {
            const QByteArray response = tokenResponse(c, userId, sessionId, child.text(0, 0), u"password"_qs, authTime);
            tx.commit();
            return jsonOk(response);
        }
        c.exec("delete from auth.sessions where id = $1::uuid", {sessionId.toUtf8()});
        tx.commit();
        fail(400, "refresh_token_already_used", u"Invalid Refresh Token: Already Used"_qs);
    }
    const QString next = randomToken(24);
    c.exec("update auth.refresh_tokens set revoked = true, updated_at = now() where id = $1", {r.value(0, 0)});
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
    if (r.rows() == 0 || r.isNull(0, 1))
        fail(404, "flow_state_not_found", u"invalid flow state, no valid flow state found"_qs);
    if (r.value(0, 5) == "t") {
        c.exec("delete from auth.flow_state where id = $1::uuid", {r.value(0, 0)});
        tx.commit();
        fail(422, "flow_state_expired", u"invalid flow state, flow state has expired"_qs);
    }
    if (!pkceVerifierMatches(r.text(0, 2), r.text(0, 3), verifier))
        fail(400, "bad_code_verifier", u"code challenge does not match previously saved code verifier"_qs);
    c.exec("delete from auth.flow_state where id = $1::uuid", {r.value(0, 0)});
    const QString method = r.text(0, 4).contains(u"recovery") ? u"recovery"_qs : u"email/signup"_qs;
    const QByteArray session = issueSession(c, r.text(0, 1), method);
    tx.commit();
    return jsonOk(session);
}

QByteArray AuthService::issueSession(PgConnection &c, const QString &userId, const QString &method)
{
    const PgResult s = c.exec("insert into auth.sessions (user_id, aal) values ($1::uuid, 'aal1')"
                              " returning id, extract(epoch from created_at)::bigint",
                              {userId.toUtf8()});
    const QString sessionId = s.text(0, 0);
    const QString token = randomToken(24);
    c.exec("insert into auth.refresh_tokens (instance_id, token, user_id, session_id) values ($1::uuid, $2, $3, $4::uuid)",
           {QByteArray(kInstance), token.toUtf8(), userId.toUtf8(), sessionId.toUtf8()});
    return tokenResponse(c, userId, sessionId, token, method, s.value(0, 1).toLongLong());
}

QByteArray AuthService::tokenResponse(PgConnection &c, const QString &userId, const QString &sessionId,
                                      const QString &refreshToken, const QString &method, qint64 authTime)
{
    const PgResult u = c.exec(kUserJsonSql, {userId.toUtf8()});
    if (u.rows() == 0)
        fail(403, "user_not_found", u"User from sub claim in JWT does not exist"_qs);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject claims{
        {u"iss"_qs, _issuer}, {u"sub"_qs, userId}, {u"aud"_qs, u.text(0, 4)}, {u"exp"_qs, now + _config.jwtExp},
        {u"iat"_qs, now}, {u"email"_qs, u.text(0, 1)}, {u"phone"_qs, u.text(0, 2)},
        {u"app_metadata"_qs, parseObject(u.value(0, 5))}, {u"user_metadata"_qs, parseObject(u.value(0, 6))},
        {u"role"_qs, u.text(0, 3)}, {u"aal"_qs, u"aal1"_qs},
        {u"amr"_qs, QJsonArray{QJsonObject{{u"method"_qs, method}, {u"timestamp"_qs, authTime}}}},
        {u"session_id"_qs, sessionId}, {u"is_anonymous"_qs, u.value(0, 7) == "t"}};
    const QJsonObject response{{u"access_token"_qs, QString::fromLatin1(signJwt(claims, _config.jwtSecret))},
                               {u"token_type"_qs, u"bearer"_qs}, {u"expires_in"_qs, _config.jwtExp},
                               {u"expires_at"_qs, now + _config.jwtExp}, {u"refresh_token"_qs, refreshToken},
                               {u"user"_qs, parseObject(u.value(0, 0))}};
    return QJsonDocument(response).toJson(QJsonDocument::Compact);
}

namespace {
struct UserClaims
{
    QString userId;
    QString sessionId;
};
} // namespace

static UserClaims requireUser(const HttpRequest &request, PgConnection &c, const QByteArray &secret)
{
    const auto token = bearer(request);
    if (!token)
        fail(401, "no_authorization", u"This endpoint requires a valid Bearer token"_qs);
    const auto v = verifyJwt(*token, secret);
    if (v.status == JwtStatus::Expired)
        fail(403, "bad_jwt", u"invalid JWT: unable to parse or verify signature, token has invalid claims: token is expired"_qs);
    if (!v.ok())
        fail(403, "bad_jwt", u"invalid JWT: unable to parse or verify signature, "_qs + jwtStatusMessage(v.status));
    const QString sub = v.claims.value(u"sub").toString();
    if (sub.isEmpty())
        fail(403, "bad_jwt", u"invalid claim: missing sub claim"_qs);
    if (QUuid::fromString(sub).isNull())
        fail(403, "bad_jwt", u"invalid claim: sub claim must be a UUID"_qs);
    if (c.exec("select 1 from auth.users where id = $1::uuid", {sub.toUtf8()}).rows() == 0)
        fail(403, "user_not_found", u"User from sub claim in JWT does not exist"_qs);
    const QString session = v.claims.value(u"session_id").toString();
    if (!session.isEmpty()) {
        if (QUuid::fromString(session).isNull()
            || c.exec("select 1 from auth.sessions where id = $1::uuid and user_id = $2::uuid",
                      {session.toUtf8(), sub.toUtf8()}).rows() == 0)
            fail(403, "session_not_found", u"Session from session_id claim in JWT does not exist"_qs);
    }
    return UserClaims{sub, session};
}

HttpResponse AuthService::user(const HttpRequest &request, PgConnection &c)
{
    const UserClaims who = requireUser(request, c, _config.jwtSecret);
    return jsonOk(userJson(c, who.userId));
}

HttpResponse AuthService::logout(const HttpRequest &request, PgConnection &c)
{
    const QString scope = QUrlQuery(QString::fromUtf8(request.rawQuery)).queryItemValue(u"scope"_qs);
    if (!scope.isEmpty() && scope != u"global" && scope != u"local" && scope != u"others")
        fail(400, "validation_failed", u"Unsupported logout scope \""_qs + scope + u"\""_qs);
    const UserClaims who = requireUser(request, c, _config.jwtSecret);
    if (scope == u"local") {
        if (!who.sessionId.isEmpty())
            c.exec("delete from auth.sessions where id = $1::uuid", {who.sessionId.toUtf8()});
    } else if (scope == u"others") {
        c.exec("delete from auth.sessions where user_id = $1::uuid and id::text <> $2",
               {who.userId.toUtf8(), who.sessionId.toUtf8()});
    } else {
        c.exec("delete from auth.sessions where user_id = $1::uuid", {who.userId.toUtf8()});
    }
    return HttpResponse::empty(204);
}

HttpResponse AuthService::resend(const QJsonObject &body, PgConnection &c)
{
    const QString type = body.value(u"type").toString();
    static const QStringList types{u"signup"_qs, u"email_change"_qs, u"sms"_qs, u"phone_change"_qs};
    if (!types.contains(type))
        fail(400, "validation_failed", u"Missing one of these types: signup, email_change, sms, phone_change"_qs);
    if (type == u"sms" || type == u"phone_change")
        fail(400, "validation_failed", u"Phone sign-in is not enabled"_qs);
    const QString email = emailOf(body);
    if (email.isEmpty())
        fail(400, "validation_failed", u"An email address is required"_qs);
    PgTransaction tx(c, false);
    const PgResult r = c.exec(
        "select id, email_confirmed_at is not null,"
        " coalesce(confirmation_sent_at > now() - make_interval(secs => $2), false),"
        " greatest(1, ceil(extract(epoch from confirmation_sent_at + make_interval(secs => $2) - now())))::int"
        " from auth.users where email = $1 for update",
        {email.toUtf8(), QByteArray::number(kEmailResendSeconds)});
    // Unknown and already confirmed addresses get the same answer: nobody learns who is registered.
    if (r.rows() == 0 || (type == u"signup" && r.value(0, 1) == "t"))
        return jsonOk("{}");
    if (r.value(0, 2) == "t")
        fail(429, "over_email_send_rate_limit",
             u"For security purposes, you can only request this after "_qs + r.text(0, 3) + u" seconds."_qs);
    c.exec("update auth.users set confirmation_token = $2, confirmation_sent_at = now() where id = $1::uuid",
           {r.value(0, 0), hashedToken(email, randomToken(24))});
    tx.commit();
    return jsonOk("{}");
}

HttpResponse AuthService::recover(const QJsonObject &body, PgConnection &c)
{
    const QString email = emailOf(body);
    if (email.isEmpty())
        fail(400, "validation_failed", u"Password recovery requires an email"_qs);
    PgTransaction tx(c, false);
    const PgResult r = c.exec(
        "select id, coalesce(recovery_sent_at > now() - make_interval(secs => $2), false),"
        " greatest(1, ceil(extract(epoch from recovery_sent_at + make_interval(secs => $2) - now())))::int"
        " from auth.users where email = $1 for update",
        {email.toUtf8(), QByteArray::number(kEmailResendSeconds)});
    if (r.rows() == 0)
        return jsonOk("{}");
    if (r.value(0, 1) == "t")
        fail(429, "over_email_send_rate_limit",
             u"For security purposes, you can only request this after "_qs + r.text(0, 2) + u" seconds."_qs);
    c.exec("update auth.users set recovery_token = $2, recovery_sent_at = now() where id = $1::uuid",
           {r.value(0, 0), hashedToken(email, randomToken(24))});
    const QString challenge = body.value(u"code_challenge").toString();
    const QString method = body.value(u"code_challenge_method").toString().toLower();
    if (!challenge.isEmpty() && (method == u"s256" || method == u"plain"))
        c.exec("insert into auth.flow_state (user_id, auth_code, code_challenge_method, code_challenge, provider_type,"
               " authentication_method) values ($1::uuid, $2, $3, $4, 'recovery', 'recovery')",
               {r.value(0, 0), QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8(), method.toUtf8(),
                challenge.toUtf8()});
    tx.commit();
    return jsonOk("{}");
}

// The signed-in user changes his own password and metadata at once. A new e-mail address waits
// for its confirmation, as every change of a permanent user's address does on the hosted service:
// the address stays as it was, new_email shows the one asked for.
HttpResponse AuthService::updateUser(const HttpRequest &request, const QJsonObject &body, PgConnection &c)
{
    const UserClaims who = requireUser(request, c, _config.jwtSecret);
    const QJsonValue data = body.value(u"data");
    if (!data.isUndefined() && !data.isNull() && !data.isObject())
        fail(400, "bad_json", u"Could not parse request body as JSON: data must be an object"_qs);
    if (const QJsonValue app = body.value(u"app_metadata"); !app.isUndefined() && !app.isNull())
        fail(403, "not_admin", u"Updating app_metadata requires admin privileges"_qs);
    if (!body.value(u"phone").toString().isEmpty())
        fail(400, "phone_provider_disabled", u"Phone logins are disabled"_qs);
    const QString email = emailOf(body);
    if (!email.isEmpty() && !plausibleEmail(email))
        fail(400, "validation_failed", u"Unable to validate email address: invalid format"_qs);
    const std::optional<QString> password =
        body.value(u"password").isString() ? std::optional(body.value(u"password").toString()) : std::nullopt;
    if (password) {
        if (auto weak = checkPasswordStrength(*password))
            throw AuthError{*weak};
        if (password->toUtf8().size() > kMaxPasswordBytes)
            fail(422, "validation_failed",
                 u"Password cannot be longer than "_qs + QString::number(kMaxPasswordBytes) + u" bytes"_qs);
    }

    PgTransaction tx(c, false);
    const QByteArray id = who.userId.toUtf8();
    const PgResult current = c.exec(
        "select email, coalesce(encrypted_password <> '' and encrypted_password = extensions.crypt($2, encrypted_password), false),"
        " coalesce(email_change_sent_at > now() - make_interval(secs => $3), false),"
        " greatest(1, ceil(extract(epoch from email_change_sent_at + make_interval(secs => $3) - now())))::int"
        " from auth.users where id = $1::uuid for update",
        {id, password.value_or(QString()).toUtf8(), QByteArray::number(kEmailResendSeconds)});
    if (password && current.value(0, 1) == "t")
        fail(422, "same_password", u"New password should be different from the old password."_qs);
    const bool newEmail = !email.isEmpty() && email != current.text(0, 0);
    if (newEmail && c.exec("select 1 from auth.users where email = $1 and id <> $2::uuid and not is_sso_user",
                           {email.toUtf8(), id}).rows() > 0)
        fail(422, "email_exists", u"A user with this email address has already been registered"_qs);
    if (newEmail && current.value(0, 2) == "t")
        fail(429, "over_email_send_rate_limit",
             u"For security purposes, you can only request this after "_qs + current.text(0, 3) + u" seconds."_qs);

    if (password) {
        // Links mailed under the old password are no longer trusted, and the other sessions end.
        c.exec("update auth.users set encrypted_password = extensions.crypt($2, extensions.gen_salt('bf', $3::int)),"
               " confirmation_token = '', confirmation_sent_at = null, recovery_token = '', recovery_sent_at = null,"
               " email_change_token_current = '', email_change_token_new = '', email_change_sent_at = null,"
               " reauthentication_token = '', reauthentication_sent_at = null, updated_at = now() where id = $1::uuid",
               {id, password->toUtf8(), QByteArray::number(_config.bcryptCost)});
        c.exec("delete from auth.sessions where user_id = $1::uuid and id::text <> $2", {id, who.sessionId.toUtf8()});
    }
    if (data.isObject()) {
        // The keys given replace those stored, a null removes its key, the others stay.
        c.exec("update auth.users set raw_user_meta_data = (coalesce(raw_user_meta_data, '{}') || $2::jsonb)"
               " - (select coalesce(array_agg(k), '{}') from jsonb_each($2::jsonb) e(k, v) where v = 'null'::jsonb),"
               " updated_at = now() where id = $1::uuid",
               {id, QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact)});
    }
    if (newEmail) {
        // Both addresses get a link to confirm with, as with the hosted default (secure e-mail change).
        c.exec("update auth.users set email_change = $2, email_change_token_new = $3, email_change_token_current = $4,"
               " email_change_confirm_status = 0, email_change_sent_at = now(), updated_at = now() where id = $1::uuid",
               {id, email.toUtf8(), hashedToken(email, randomToken(24)),
                hashedToken(current.text(0, 0), randomToken(24))});
    }
    const QByteArray user = userJson(c, who.userId);
    tx.commit();
    return jsonOk(user);
}

} // namespace lorenta
