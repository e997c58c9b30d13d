#pragma once
// /rest/v1: tables, views and functions of the public schema, answered as PostgREST does.
#include "http_types.h"
#include "jwt.h"
#include "read_cache.h"
#include "rest_catalog.h"
#include "rest_identity.h"
#include "rest_request.h"
#include "server_config.h"

namespace lorenta {

class PgPool;
class PgConnection;

class RestService final
{
    Q_DISABLE_COPY_MOVE(RestService)
public:
    RestService(const ServerConfig &config, PgPool &pool);

    // `path` is what follows /rest/v1/ ("items", "rpc/fn").
    HttpResponse handle(const HttpRequest &request, const QString &path);

private:
    HttpResponse run(const HttpRequest &request, const QString &path, const RequestIdentity &identity);
    HttpResponse callFunction(const HttpRequest &request, const QString &path, const RequestIdentity &identity,
                              const rest::ParsedQuery &q, const rest::Preferences &prefer, bool single,
                              const rest::CastTypes &casts, PgConnection &c);
    int statementTimeout(const QString &role) const;   // milliseconds, 0 for none

    const ServerConfig _config;
    PgPool &_pool;
    Catalog _catalog;
    JwtCache _tokens;
    ReadCache _reads;
};

} // namespace lorenta
