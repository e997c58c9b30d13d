#pragma once
// HS256 JSON Web Tokens: the access tokens and API keys the server issues and accepts.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QHash>
#include <QString>
#include <mutex>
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
    std::optional<qint64> exp;   // the exp claim; filled only when Valid
    QByteArray claimsJson;       // the claims as compact JSON; filled by JwtCache only
    QByteArray sub;              // the sub claim's text (empty when not a string); filled by JwtCache only
    QString role;                // the role claim's text (empty when not a string); filled by JwtCache only
    bool ok() const { return status == JwtStatus::Valid; }
};

// Checks the signature, then exp / nbf / iat (with a small allowance for clock skew).
// `now` is Unix seconds; by default the current time.
JwtVerification verifyJwt(QByteArrayView token, QByteArrayView secret, std::optional<qint64> now = {});

QString jwtStatusMessage(JwtStatus status);

// Tokens already verified, so a request with a known token skips the signature and the JSON of
// its claims; `exp` is checked on every use. Bounded: when full it starts over. Thread-safe.
class JwtCache final
{
public:
    explicit JwtCache(qsizetype capacity = 4096) : _capacity(capacity) {}
    JwtVerification verify(QByteArrayView token, QByteArrayView secret, std::optional<qint64> now = {});

private:
    struct Entry
    {
        QByteArray secret;   // the token verified with it only
        QJsonObject claims;
        QByteArray claimsJson;
        QByteArray sub;
        QString role;
        std::optional<qint64> exp;
    };
    const qsizetype _capacity;
    std::mutex _mutex;
    QHash<QByteArray, Entry> _entries;   // by token
};

} // namespace lorenta
