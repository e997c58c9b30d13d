#pragma once
// Routes a request to the REST or auth service by its path prefix.
#include "http_types.h"
#include "jwt.h"
#include "server_config.h"

#include <memory>

namespace lorenta {

class PgPool;
class RestService;
class AuthService;

class Api final
{
    Q_DISABLE_COPY_MOVE(Api)
public:
    // REST runs over `pool`, the request login; auth over `authPool`, which may write its tables.
    Api(const ServerConfig &config, PgPool &pool, PgPool &authPool);
    ~Api();

    HttpResponse handle(const HttpRequest &request) const;   // thread-safe

private:
    // The hosted gateway's key check: nullopt lets the request through.
    std::optional<HttpResponse> refusedKey(const HttpRequest &request) const;

    const QByteArray _secret;
    mutable JwtCache _keys;
    std::unique_ptr<RestService> _rest;
    std::unique_ptr<AuthService> _auth;
};

} // namespace lorenta
