#pragma once
// /rest/v1: tables, views and functions of the public schema, answered as PostgREST does.
#include "http_types.h"
#include "jwt.h"
#include "read_cache.h"
#include "rest_catalog.h"
#include "server_config.h"

#include <QJsonObject>

namespace lorenta {

class PgPool;
class PgConnection;
struct RestFailure;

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

class RestService final
{
    Q_DISABLE_COPY_MOVE(RestService)
public:
    RestService(const ServerConfig &config, PgPool &pool);

    // `path` is what follows /rest/v1/ ("items", "rpc/fn").
    HttpResponse handle(const HttpRequest &request, const QString &path);

private:
    HttpResponse run(const HttpRequest &request, const QString &path, const RequestIdentity &identity);
    int statementTimeout(const QString &role) const;   // milliseconds, 0 for none

    const ServerConfig _config;
    PgPool &_pool;
    Catalog _catalog;
    JwtCache _tokens;
    ReadCache _reads;
};

} // namespace lorenta
