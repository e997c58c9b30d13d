/*
 * Helpers shared by the auth endpoints. fail throws an AuthError, which authErrorResponse later
 * turns into a JSON reply in either the versioned or the older error shape. The parsers, token
 * helpers and checks below feed the request handlers. userJson runs kUserJsonSql, whose first
 * column is the user document sent back to clients.
 */
#include "auth_shared.h"

#include "jwt.h"
#include "pg.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace lorenta {

namespace auth {

// Never returns; callers rely on the throw to leave the request, with the failure's extra fields
// left empty.
[[noreturn]] void fail(int status, const char *code, const QString &message)
{
    throw AuthError{AuthFailure{status, QString::fromLatin1(code), message, {}}};
}

QString randomToken(int bytes)
{
    // Three spare bytes make room for whole 32-bit words. For 10 bytes the buffer is 13, generate
    // fills 13/4 = 3 words = 12 bytes, and left keeps 10. For 24 bytes the 27-byte buffer gets
    // exactly 6 words, or 24 bytes.
    QByteArray raw(bytes + 3, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(raw.data()),
                                         reinterpret_cast<quint32 *>(raw.data()) + raw.size() / 4);
    return QString::fromLatin1(base64UrlEncode(raw.left(bytes)));
}

// Stored in place of the mailed token, so a database read does not give the token away.
QByteArray hashedToken(const QString &email, const QString &token)
{
    // The address is part of the hash, so one token under two addresses hashes differently; the
    // result is 56 lowercase hex characters.
    return QCryptographicHash::hash((email + token).toUtf8(), QCryptographicHash::Sha224).toHex();
}

QJsonObject parseBody(const QByteArray &body)
{
    // An empty or all-whitespace body is taken as an empty object, not as an error.
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Valid JSON that is not an object, such as an array or a number, fails here as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        fail(400, "bad_json", u"Could not parse request body as JSON: "_qs + error.errorString());
    // A non-empty result from fieldWithNul names the field, and that name goes into the message.
    if (const QString field = fieldWithNul(doc.object()); !field.isEmpty())
        fail(400, "validation_failed", field + u" must not contain the character U+0000"_qs);
    return doc.object();
}

QJsonObject parseObject(const QByteArray &text)
{
    // Unlike parseBody it never fails: text that is not a JSON object, a null column included,
    // yields an empty object.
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
    // The header is trimmed first, so "Bearer" with nothing after it never matches "bearer ".
    const QByteArray auth = request.header("authorization").trimmed();
    // The scheme is matched case-insensitively; 7 is the length of "bearer ".
    if (!auth.toLower().startsWith("bearer "))
        return std::nullopt;
    const QByteArray token = auth.mid(7).trimmed();
    // A header with only spaces after the scheme counts as no token.
    return token.isEmpty() ? std::nullopt : std::optional(token);
}

HttpResponse jsonOk(const QByteArray &body)
{
    return HttpResponse::json(200, body);
}

} // namespace auth

namespace {

constexpr int kMinPasswordLength = 6;

} // namespace

HttpResponse authErrorResponse(const AuthFailure &f, bool versioned)
{
    // Fields from extra go in first, so the code and message keys inserted below overwrite any of
    // the same name.
    QJsonObject body = f.extra;
    if (versioned) {
        body.insert(u"code"_qs, f.code);
        body.insert(u"message"_qs, f.message);
    } else {
        // The older shape puts the numeric status under code and carries the string code in
        // error_code and in the x-sb-error-code header.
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
    // Length counts UTF-16 code units, not bytes: "abcde" (5) fails with reasons ["length"], while
    // "abcdef" passes.
    if (password.size() >= kMinPasswordLength)
        return std::nullopt;
    return AuthFailure{422, u"weak_password"_qs,
                       u"Password should be at least "_qs + QString::number(kMinPasswordLength) + u" characters."_qs,
                       QJsonObject{{u"weak_password"_qs, QJsonObject{{u"reasons"_qs, QJsonArray{u"length"_qs}}}}}};
}

bool plausibleEmail(const QString &email)
{
    static const QRegularExpression re(uR"(^[^@\s]+@[^@\s.]+(\.[^@\s.]+)+$)"_qs);
    // The 255 limit is counted in UTF-16 code units.
    return email.size() <= 255 && re.match(email).hasMatch();
}

bool pkceVerifierMatches(const QString &method, const QString &challenge, const QString &verifier)
{
    // Any method other than "plain", an empty one included, is handled as S256: the verifier's
    // SHA-256, base64url-encoded, must equal the challenge.
    if (method == u"plain")
        return constantTimeEquals(challenge.toUtf8(), verifier.toUtf8());
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return constantTimeEquals(base64UrlEncode(digest), challenge.toUtf8());
}

} // namespace lorenta
