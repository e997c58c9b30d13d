#include "rest_identity.h"

#include "rest_answers.h"

#include <QJsonDocument>

namespace lorenta {

using namespace rest;

std::variant<RequestIdentity, RestFailure> restIdentity(const HttpRequest &request, const QByteArray &secret,
                                                        JwtCache &tokens)
{
    const QByteArray auth = request.header("authorization").trimmed();
    if (auth.isEmpty())
        return RequestIdentity{u"anon"_qs, QJsonObject{{u"role"_qs, u"anon"_qs}}, R"({"role":"anon"})", {}};
    if (auth.size() < 7 || qstrnicmp(auth.constData(), "bearer ", 7) != 0) {
        RestFailure f = failure(401, u"PGRST301"_qs, u"Authorization header is not a Bearer token"_qs);
        f.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
        return f;
    }
    const auto v = tokens.verify(QByteArrayView(auth).sliced(7).trimmed(), secret);
    if (v.status == JwtStatus::Expired) {
        RestFailure f = failure(401, u"PGRST303"_qs, u"JWT expired"_qs);
        f.headers.append(qMakePair(QByteArray("WWW-Authenticate"),
                                   QByteArray(R"(Bearer error="invalid_token", error_description="JWT expired")")));
        return f;
    }
    if (!v.ok()) {
        RestFailure f = failure(401, u"PGRST301"_qs, jwtStatusMessage(v.status));
        f.headers.append(qMakePair(QByteArray("WWW-Authenticate"),
                                   QByteArray(R"(Bearer error="invalid_token", error_description=")")
                                       + jwtStatusMessage(v.status).toUtf8() + '"'));
        return f;
    }
    // A token that never expires would be good for ever once it leaked.
    if (!v.exp) {
        RestFailure f = failure(401, u"PGRST301"_qs, u"JWT has no exp claim"_qs);
        f.headers.append(qMakePair(QByteArray("WWW-Authenticate"),
                                   QByteArray(R"(Bearer error="invalid_token", error_description="JWT has no exp claim")")));
        return f;
    }
    RequestIdentity id;
    id.claims = v.claims;
    id.sub = v.sub;
    const QString &role = v.role;   // empty when not a string
    id.role = role.isEmpty() ? u"anon"_qs : role;
    // Requests run as one of the API roles only, whatever else a signed token names.
    if (id.role != u"anon" && id.role != u"authenticated" && id.role != u"service_role")
        return failure(403, u"42501"_qs, u"permission denied to set role \""_qs + id.role + u"\""_qs);
    // The cached JSON stands when the token already names its role; inserting would copy the claims.
    if (role.isEmpty()) {
        id.claims.insert(u"role"_qs, id.role);
        id.claimsJson = QJsonDocument(id.claims).toJson(QJsonDocument::Compact);
    } else {
        id.claimsJson = v.claimsJson.isEmpty() ? QJsonDocument(id.claims).toJson(QJsonDocument::Compact) : v.claimsJson;
    }
    return id;
}

} // namespace lorenta
