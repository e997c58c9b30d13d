#pragma once
// Who a REST request runs as, from its bearer token.
#include "http_types.h"
#include "jwt.h"
#include "rest_errors.h"

#include <QJsonObject>
#include <variant>

namespace lorenta {

struct RequestIdentity
{
    QString role;
    QJsonObject claims;     // what request.jwt.claims holds
    QByteArray claimsJson;  // the same as compact JSON
    QByteArray sub;         // the sub claim's text, empty when none
};

// The identity of a REST request from its bearer token; no token means the anonymous role.
std::variant<RequestIdentity, RestFailure> restIdentity(const HttpRequest &request, const QByteArray &secret,
                                                        JwtCache &tokens);

} // namespace lorenta
