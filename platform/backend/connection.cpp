/*
 * Builds the shared backend state from its options: it derives the storage key and each service
 * endpoint from the project URL, creates the realtime client as a child object, and adds to
 * outgoing requests the headers each service expects. REST requests keep any of these headers the
 * caller has already set, while auth requests always have theirs overwritten. bearer() relies on
 * the subclass's accessToken() and falls back to the anon key while nobody is signed in.
 */
#include "backend/connection.h"

#include "backend/realtime.h"
#include "backend/rest_url.h"
#include "app_settings.h"

#include <QNetworkRequest>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray clientInfo()
{
    // Static, so the string is built once, on the first call, from the version reported at that
    // moment.
    static const QByteArray info = "lorenta-qt/" + app_settings::version().toUtf8();
    return info;
}

} // namespace

BackendConnection::BackendConnection(BackendOptions options, QObject *parent)
    : QObject(parent), _options(std::move(options))
{
    const QUrl project(_options.url);
    // An empty override means the storage key is derived from the project URL.
    _storageKey = _options.storageKeyOverride.isEmpty() ? defaultStorageKey(project) : _options.storageKeyOverride;
    _restUrl = endpointUrl(project, u"/rest/v1"_s);
    _authUrl = endpointUrl(project, u"/auth/v1"_s);
    _storageUrl = endpointUrl(project, u"/storage/v1"_s);
    _functionsUrl = endpointUrl(project, u"/functions/v1"_s);
    _realtimeUrl = realtimeEndpoint(project);
    // The realtime client is given only the anon key here, not a user's token.
    _realtime = new RealtimeClient(_realtimeUrl, _options.anonKey, this);
}

BackendConnection::~BackendConnection() = default;

QByteArray BackendConnection::bearer() const
{
    const QString token = accessToken();
    // An empty token, meaning nobody is signed in, makes the anon key the bearer.
    return "Bearer " + (token.isEmpty() ? _options.anonKey : token).toUtf8();
}

void BackendConnection::applyRestHeaders(QNetworkRequest &request) const
{
    if (!request.hasRawHeader("apikey"))
        request.setRawHeader("apikey", _options.anonKey.toUtf8());
    if (!request.hasRawHeader("Authorization"))
        request.setRawHeader("Authorization", bearer());
    if (!request.hasRawHeader("X-Client-Info"))
        request.setRawHeader("X-Client-Info", clientInfo());
}

void BackendConnection::applyAuthHeaders(QNetworkRequest &request, const QString &userToken) const
{
    // Unlike applyRestHeaders, these calls overwrite headers the request already carries.
    request.setRawHeader("apikey", _options.anonKey.toUtf8());
    request.setRawHeader("Authorization",
                         "Bearer " + (userToken.isEmpty() ? _options.anonKey : userToken).toUtf8());
    request.setRawHeader("Content-Type", "application/json;charset=UTF-8");
    request.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
    request.setRawHeader("X-Client-Info", clientInfo());
}
