/*
 * Encodes, signs and checks HS256 tokens. verifyJwt splits a token at its two dots, decodes the
 * header and claims as JSON objects, then checks the algorithm, the HMAC over the text as received
 * and the time claims, in that order; a failure before any status is set leaves Malformed.
 * JwtCache wraps verifyJwt, keeping valid tokens and their derived fields under a mutex.
 */
#include "jwt.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace lorenta {

namespace {
// Applies to nbf and iat only; exp gets no leeway.
constexpr qint64 kClockSkew = 30;   // seconds of leeway for nbf / iat issued on a slightly faster clock

QByteArray hmac(QByteArrayView data, QByteArrayView secret)
{
    return QMessageAuthenticationCode::hash(data.toByteArray(), secret.toByteArray(),
                                            QCryptographicHash::Sha256);
}

std::optional<QJsonObject> decodeJsonPart(QByteArrayView part)
{
    const auto raw = base64UrlDecode(part);
    if (!raw)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*raw, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// A numeric date claim: absent is fine, present must be a number.
bool readTime(const QJsonObject &claims, const char *key, std::optional<qint64> &out)
{
    const QJsonValue v = claims.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isDouble())
        return false;
    // Fractions are truncated, so 1700000000.9 becomes 1700000000. Null counts as absent; any
    // other non-number makes the token Malformed.
    out = qint64(v.toDouble());
    return true;
}
} // namespace

QByteArray base64UrlEncode(QByteArrayView data)
{
    return data.toByteArray().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QByteArray> base64UrlDecode(QByteArrayView text)
{
    // Characters outside the URL-safe alphabet, such as + and /, are refused before Qt decodes;
    // decoding errors then also give nullopt.
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                        || c == '-' || c == '_' || c == '=';
        if (!ok)
            return std::nullopt;
    }
    auto result = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::Base64UrlEncoding
                                                                         | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

bool constantTimeEquals(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray signJwt(const QJsonObject &claims, QByteArrayView secret)
{
    // The header never changes, so it is encoded once.
    static const QByteArray header = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray input = header + '.' + base64UrlEncode(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return input + '.' + base64UrlEncode(hmac(input, secret));
}

JwtVerification verifyJwt(QByteArrayView token, QByteArrayView secret, std::optional<qint64> now)
{
    JwtVerification result;
    const qsizetype dot1 = token.indexOf('.');
    const qsizetype dot2 = dot1 < 0 ? -1 : token.indexOf('.', dot1 + 1);
    // Needs exactly two dots and a non-empty header part; a.b and a.b.c.d are both Malformed.
    if (dot1 <= 0 || dot2 < 0 || token.indexOf('.', dot2 + 1) >= 0)
        return result;
    const auto header = decodeJsonPart(token.first(dot1));
    const auto claims = decodeJsonPart(token.sliced(dot1 + 1, dot2 - dot1 - 1));
    const auto signature = base64UrlDecode(token.sliced(dot2 + 1));
    if (!header || !claims || !signature)
        return result;
    // Checked before the signature, so a token naming another algorithm reports BadAlgorithm
    // whatever its signature.
    if (header->value(u"alg").toString() != u"HS256") {
        result.status = JwtStatus::BadAlgorithm;
        return result;
    }
    // The MAC covers the header and claims text exactly as received, not re-encoded from the
    // parsed JSON, so key order and spacing matter.
    if (!constantTimeEquals(hmac(token.first(dot2), secret), *signature)) {
        result.status = JwtStatus::BadSignature;
        return result;
    }
    std::optional<qint64> exp, nbf, iat;
    if (!readTime(*claims, "exp", exp) || !readTime(*claims, "nbf", nbf) || !readTime(*claims, "iat", iat))
        return result;
    const qint64 t = now.value_or(QDateTime::currentSecsSinceEpoch());
    // exp is exclusive: with exp 1000, t 999 passes and t 1000 is Expired.
    if (exp && t >= *exp) {
        result.status = JwtStatus::Expired;
        return result;
    }
    // With nbf 1020 and t 1000, the 30 s skew lets the token pass; with nbf 1040 it is
    // NotYetValid.
    if ((nbf && t + kClockSkew < *nbf) || (iat && t + kClockSkew < *iat)) {
        result.status = JwtStatus::NotYetValid;
        return result;
    }
    result.status = JwtStatus::Valid;
    result.claims = *claims;
    result.exp = exp;
    return result;
}

// A hit needs the same token and the same secret and rechecks only exp against t; nbf and iat were
// checked when the token was first verified.
JwtVerification JwtCache::verify(QByteArrayView token, QByteArrayView secret, std::optional<qint64> now)
{
    const qint64 t = now.value_or(QDateTime::currentSecsSinceEpoch());
    {
        std::lock_guard lock(_mutex);
        // Looked up without copying the token: this runs on every request.
        const QByteArray key = QByteArray::fromRawData(token.data(), token.size());
        if (auto it = _entries.constFind(key); it != _entries.constEnd() && QByteArrayView(it->secret) == secret) {
            JwtVerification hit;
            hit.status = it->exp && t >= *it->exp ? JwtStatus::Expired : JwtStatus::Valid;
            if (hit.ok()) {
                hit.claims = it->claims;
                hit.claimsJson = it->claimsJson;
                hit.sub = it->sub;
                hit.role = it->role;
                hit.exp = it->exp;
            }
            return hit;
        }
    }
    // Verified outside the lock, so a slow check does not hold up other requests' lookups.
    JwtVerification v = verifyJwt(token, secret, t);
    // Only valid tokens are cached; claimsJson, sub and role are derived once here and copied on
    // each hit.
    if (v.ok()) {
        v.claimsJson = QJsonDocument(v.claims).toJson(QJsonDocument::Compact);
        v.sub = v.claims.value(u"sub").toString().toUtf8();
        v.role = v.claims.value(u"role").toString();
        Entry e{secret.toByteArray(), v.claims, v.claimsJson, v.sub, v.role, v.exp};
        std::lock_guard lock(_mutex);
        // At capacity the whole cache is emptied rather than one entry evicted; with the default
        // 4096, the 4097th distinct valid token starts it over.
        if (_entries.size() >= _capacity)
            _entries.clear();
        _entries.insert(token.toByteArray(), std::move(e));
    }
    return v;
}

QString jwtStatusMessage(JwtStatus status)
{
    switch (status) {
    case JwtStatus::Valid: return QStringLiteral("valid");
    case JwtStatus::Malformed: return QStringLiteral("JWT is malformed");
    case JwtStatus::BadAlgorithm: return QStringLiteral("JWT algorithm is not HS256");
    case JwtStatus::BadSignature: return QStringLiteral("JWT signature does not match");
    case JwtStatus::Expired: return QStringLiteral("JWT expired");
    case JwtStatus::NotYetValid: return QStringLiteral("JWT not yet valid");
    }
    // Reached only for a value outside the enum's named statuses.
    return {};
}

} // namespace lorenta
