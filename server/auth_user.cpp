/*
 * Serves the endpoints for a signed-in or registering user: reading the user, logging out,
 * resending a confirmation, starting password recovery, and changing password, metadata or
 * address. requireUser turns the bearer JWT into a user id and session id, checking that both
 * still exist, and each endpoint that needs a sign-in calls it first. The mailing endpoints keep a
 * per-address window through the *_sent_at columns and store only hashedToken results.
 */
#include "auth_service.h"

#include "auth_shared.h"
#include "jwt.h"
#include "pg.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <QUuid>

namespace lorenta {

using namespace auth;

namespace {
// What requireUser hands back from a verified token.
struct UserClaims
{
    QString userId;
    // Empty when the token has no session_id claim.
    QString sessionId;
};
} // namespace

static UserClaims requireUser(const HttpRequest &request, PgConnection &c, const QByteArray &secret)
{
    const auto token = bearer(request);
    if (!token)
        fail(401, "no_authorization", u"This endpoint requires a valid Bearer token"_qs);
    const auto v = verifyJwt(*token, secret);
    // Expiry gets its own message; every other failed verification reuses jwtStatusMessage.
    if (v.status == JwtStatus::Expired)
        fail(403, "bad_jwt", u"invalid JWT: unable to parse or verify signature, token has invalid claims: token is expired"_qs);
    if (!v.ok())
        fail(403, "bad_jwt", u"invalid JWT: unable to parse or verify signature, "_qs + jwtStatusMessage(v.status));
    const QString sub = v.claims.value(u"sub").toString();
    if (sub.isEmpty())
        fail(403, "bad_jwt", u"invalid claim: missing sub claim"_qs);
    // QUuid::fromString gives a null id for text that is not a UUID, so "abc" fails here before
    // reaching the database cast.
    if (QUuid::fromString(sub).isNull())
        fail(403, "bad_jwt", u"invalid claim: sub claim must be a UUID"_qs);
    if (c.exec("select 1 from auth.users where id = $1::uuid", {sub.toUtf8()}).rows() == 0)
        fail(403, "user_not_found", u"User from sub claim in JWT does not exist"_qs);
    const QString session = v.claims.value(u"session_id").toString();
    // A token without session_id is accepted; a session it does name must exist and belong to the
    // sub's user.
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
    // Scope is checked before the token, so an unknown scope gets a 400 even without a bearer
    // token.
    if (!scope.isEmpty() && scope != u"global" && scope != u"local" && scope != u"others")
        fail(400, "validation_failed", u"Unsupported logout scope \""_qs + scope + u"\""_qs);
    const UserClaims who = requireUser(request, c, _config.jwtSecret);
    // An empty scope falls through to the last branch and ends every session of the user.
    if (scope == u"local") {
        if (!who.sessionId.isEmpty())
            c.exec("delete from auth.sessions where id = $1::uuid", {who.sessionId.toUtf8()});
    } else if (scope == u"others") {
        // With an empty session id the comparison holds for every row, so all of the user's
        // sessions are deleted.
        c.exec("delete from auth.sessions where user_id = $1::uuid and id::text <> $2",
               {who.userId.toUtf8(), who.sessionId.toUtf8()});
    } else {
        c.exec("delete from auth.sessions where user_id = $1::uuid", {who.userId.toUtf8()});
    }
    // Answers 204 with no body, whatever was deleted.
    return HttpResponse::empty(204);
}

HttpResponse AuthService::resend(const QJsonObject &body, PgConnection &c)
{
    const QString type = body.value(u"type").toString();
    static const QStringList types{u"signup"_qs, u"email_change"_qs, u"sms"_qs, u"phone_change"_qs};
    if (!types.contains(type))
        fail(400, "validation_failed", u"Missing one of these types: signup, email_change, sms, phone_change"_qs);
    // Phone types pass the first check and are refused here with their own message.
    if (type == u"sms" || type == u"phone_change")
        fail(400, "validation_failed", u"Phone sign-in is not enabled"_qs);
    const QString email = emailOf(body);
    if (email.isEmpty())
        fail(400, "validation_failed", u"An email address is required"_qs);
    PgTransaction tx(c, false);
    // Columns are 0 id, 1 confirmed, 2 last mail within the window (false when none was sent), and
    // 3 seconds left, at least 1. A mail sent 45.2 seconds ago gives ceil(14.8) = 15.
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
    // Only the hash of a fresh token is stored, and setting the send time restarts the window.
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
    // Uses the same window as resend but on recovery_sent_at; column 2 holds the seconds left.
    const PgResult r = c.exec(
        "select id, coalesce(recovery_sent_at > now() - make_interval(secs => $2), false),"
        " greatest(1, ceil(extract(epoch from recovery_sent_at + make_interval(secs => $2) - now())))::int"
        " from auth.users where email = $1 for update",
        {email.toUtf8(), QByteArray::number(kEmailResendSeconds)});
    // An unknown address gets the same empty success as a known one.
    if (r.rows() == 0)
        return jsonOk("{}");
    if (r.value(0, 1) == "t")
        fail(429, "over_email_send_rate_limit",
             u"For security purposes, you can only request this after "_qs + r.text(0, 2) + u" seconds."_qs);
    c.exec("update auth.users set recovery_token = $2, recovery_sent_at = now() where id = $1::uuid",
           {r.value(0, 0), hashedToken(email, randomToken(24))});
    // A flow state is written only for a non-empty challenge whose method, after lowercasing, is
    // s256 or plain. Its auth_code is a fresh UUID, which pkceGrant later exchanges.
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
    // All checks on the body run before the transaction. Only a string password counts, so a
    // number or null leaves the password unchanged.
    const UserClaims who = requireUser(request, c, _config.jwtSecret);
    const QJsonValue data = body.value(u"data");
    if (!data.isUndefined() && !data.isNull() && !data.isObject())
        fail(400, "bad_json", u"Could not parse request body as JSON: data must be an object"_qs);
    // Any non-null app_metadata, even an empty object, is refused.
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
        // The strength failure is thrown whole, so its weak_password reasons reach the reply.
        if (auto weak = checkPasswordStrength(*password))
            throw AuthError{*weak};
        if (password->toUtf8().size() > kMaxPasswordBytes)
            fail(422, "validation_failed",
                 u"Password cannot be longer than "_qs + QString::number(kMaxPasswordBytes) + u" bytes"_qs);
    }

    PgTransaction tx(c, false);
    const QByteArray id = who.userId.toUtf8();
    // Column 1 tells whether the new password equals the stored one; without a password the empty
    // string is compared and the column goes unread. Columns 2 and 3 are the email-change window.
    const PgResult current = c.exec(
        "select email, coalesce(encrypted_password <> '' and encrypted_password = extensions.crypt($2, encrypted_password), false),"
        " coalesce(email_change_sent_at > now() - make_interval(secs => $3), false),"
        " greatest(1, ceil(extract(epoch from email_change_sent_at + make_interval(secs => $3) - now())))::int"
        " from auth.users where id = $1::uuid for update",
        {id, password.value_or(QString()).toUtf8(), QByteArray::number(kEmailResendSeconds)});
    if (password && current.value(0, 1) == "t")
        fail(422, "same_password", u"New password should be different from the old password."_qs);
    // An address equal to the current one after lowercasing is no change.
    const bool newEmail = !email.isEmpty() && email != current.text(0, 0);
    // Only other users who are not SSO users block the address.
    if (newEmail && c.exec("select 1 from auth.users where email = $1 and id <> $2::uuid and not is_sso_user",
                           {email.toUtf8(), id}).rows() > 0)
        fail(422, "email_exists", u"A user with this email address has already been registered"_qs);
    // The window applies only when the address really changes.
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
        // Keeps the caller's session; with no session_id claim the comparison holds for every row,
        // and all sessions end.
        c.exec("delete from auth.sessions where user_id = $1::uuid and id::text <> $2", {id, who.sessionId.toUtf8()});
    }
    // For example, stored {"a":1,"b":2} with data {"b":null,"c":3} becomes {"a":1,"b":null,"c":3}
    // after the merge, then loses "b", giving {"a":1,"c":3}.
    if (data.isObject()) {
        // The keys given replace those stored, a null removes its key, the others stay.
        c.exec("update auth.users set raw_user_meta_data = (coalesce(raw_user_meta_data, '{}') || $2::jsonb)"
               " - (select coalesce(array_agg(k), '{}') from jsonb_each($2::jsonb) e(k, v) where v = 'null'::jsonb),"
               " updated_at = now() where id = $1::uuid",
               {id, QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact)});
    }
    // Each token is hashed with its own address, and the confirm status restarts at 0.
    if (newEmail) {
        // Both addresses get a link to confirm with, as with the hosted default (secure e-mail change).
        c.exec("update auth.users set email_change = $2, email_change_token_new = $3, email_change_token_current = $4,"
               " email_change_confirm_status = 0, email_change_sent_at = now(), updated_at = now() where id = $1::uuid",
               {id, email.toUtf8(), hashedToken(email, randomToken(24)),
                hashedToken(current.text(0, 0), randomToken(24))});
    }
    // Read inside the transaction, so the reply shows the changes just made, new_email included.
    const QByteArray user = userJson(c, who.userId);
    tx.commit();
    return jsonOk(user);
}

} // namespace lorenta
