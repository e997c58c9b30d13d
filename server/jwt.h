#pragma once
// HS256 JSON Web Tokens: the access tokens and API keys the server issues and accepts.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace lorenta {

QByteArray base64UrlEncode(QByteArrayView data);                    // no padding
std::optional<QByteArray> base64UrlDecode(QByteArrayView text);     // nullopt on a bad alphabet

// Compares in time that depends only on the lengths, so a signature cannot be guessed byte by byte.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b);

QByteArray signJwt(const QJsonObject &claims, QByteArrayView secret);

enum class JwtStatus { Valid, Malformed, BadAlgorithm, BadSignature, Expired, NotYetValid };

struct JwtVerification
{
    JwtStatus status = JwtStatus::Malformed;
    QJsonObject claims;          // filled only when Valid
    bool ok() const { return status == JwtStatus::Valid; }
};

// Checks the signature, then exp / nbf / iat (with a small allowance for clock skew).
// `now` is Unix seconds; by default the current time.
JwtVerification verifyJwt(QByteArrayView token, QByteArrayView secret, std::optional<qint64> now = {});

QString jwtStatusMessage(JwtStatus status);

} // namespace lorenta
