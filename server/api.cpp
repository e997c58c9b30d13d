#include "api.h"

#include "pg.h"
#include "auth_service.h"
#include "rest_service.h"

namespace lorenta {

Api::Api(const ServerConfig &config, PgPool &pool)
    : _rest(std::make_unique<RestService>(config, pool)), _auth(std::make_unique<AuthService>(config, pool))
{
}

Api::~Api() = default;

HttpResponse Api::handle(const HttpRequest &request) const
{
    static const QString rest = QStringLiteral("/rest/v1/");
    if (request.path.startsWith(rest))
        return _rest->handle(request, request.path.mid(rest.size()));
    static const QString auth = QStringLiteral("/auth/v1/");
    if (request.path.startsWith(auth))
        return _auth->handle(request, request.path.mid(auth.size()));
    if (request.path == u"/rest/v1")
        return _rest->handle(request, {});
    return HttpResponse::json(404, R"({"message":"no route matches the request"})");
}

} // namespace lorenta
