#include "api.h"

#include "pg.h"
#include "auth_service.h"
#include "http_server.h"
#include "rest_service.h"

namespace lorenta {

namespace {

// Auth pages a mailed link opens in a browser, which sends no key; the gateway leaves them open.
bool isOpenAuthPath(const QString &path)
{
    static const QStringList open{u"/auth/v1/verify"_qs, u"/auth/v1/callback"_qs, u"/auth/v1/authorize"_qs};
    return open.contains(path);
}

} // namespace

Api::Api(const ServerConfig &config, PgPool &pool, PgPool &authPool)
    : _secret(config.jwtSecret), _rest(std::make_unique<RestService>(config, pool)),
      _auth(std::make_unique<AuthService>(config, authPool))
{
}

Api::~Api() = default;

std::optional<HttpResponse> Api::refusedKey(const HttpRequest &request) const
{
    if (isOpenAuthPath(request.path))
        return std::nullopt;
    const QByteArray key = request.header("apikey").trimmed();
    if (key.isEmpty())
        return HttpResponse::json(401, R"({"message":"No API key found in request","hint":"No `apikey` request header or url param was found."})");
    if (!_keys.verify(key, _secret).ok())
        return HttpResponse::json(401, R"({"message":"Invalid API key","hint":"Double check your Supabase `anon` or `service_role` API key."})");
    return std::nullopt;
}

HttpResponse Api::handle(const HttpRequest &request) const
{
    // A client that leaves stops its query: nobody would read the answer.
    const PgCancelOnHangUp watch(request.clientDescriptor);
    const bool served = request.path.startsWith(u"/rest/v1") || request.path.startsWith(u"/auth/v1/");
    if (served)
        if (std::optional<HttpResponse> refusal = refusedKey(request))
            return *refusal;
    try {
        static const QString rest = QStringLiteral("/rest/v1/");
        if (request.path.startsWith(rest))
            return _rest->handle(request, request.path.mid(rest.size()));
        static const QString auth = QStringLiteral("/auth/v1/");
        if (request.path.startsWith(auth))
            return _auth->handle(request, request.path.mid(auth.size()));
        if (request.path == u"/rest/v1")
            return _rest->handle(request, {});
    } catch (const PgPoolBusy &) {
        // Answered rather than left waiting, so one client's slow requests cannot hold up everyone.
        HttpResponse busy = HttpResponse::json(
            503, R"({"code":"PGRST003","details":null,"hint":null,"message":"Timed out acquiring connection from connection pool."})");
        busy.setHeader("Retry-After", "1");
        return busy;
    }
    // The realtime endpoint takes WebSocket handshakes only; one it could not take ends here.
    if (request.path == QLatin1String(kRealtimePath))
        return HttpResponse::json(400, R"({"error":"Bad Request: a WebSocket handshake with its key and version is expected"})");
    return HttpResponse::json(404, R"({"message":"no route matches the request"})");
}

} // namespace lorenta
