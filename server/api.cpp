#include "api.h"

#include "pg.h"

namespace lorenta {

Api::Api(const ServerConfig &config, PgPool &pool) : _config(config), _pool(pool) {}

Api::~Api() = default;

HttpResponse Api::handle(const HttpRequest &request) const
{
    Q_UNUSED(request);
    return HttpResponse::json(404, R"({"message":"no route matches the request"})");
}

} // namespace lorenta
