#include "backend/backend.h"

#include "backend/rest_url.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcBackend, "lorenta.backend")

QCoro::Task<QJsonValue> restRpc(QPointer<Backend> backend, QString fn, QJsonObject args,
                                std::chrono::milliseconds timeout);   // query_builder.cpp

namespace {
Backend *g_instance = nullptr;
} // namespace

Backend::Backend(BackendOptions options, QObject *parent) : QObject(parent), _options(std::move(options))
{
    const QUrl project(_options.url);
    _storageKey = _options.storageKeyOverride.isEmpty() ? defaultStorageKey(project) : _options.storageKeyOverride;
    _restUrl = endpointUrl(project, u"/rest/v1"_s);
    _authUrl = endpointUrl(project, u"/auth/v1"_s);
    _storageUrl = endpointUrl(project, u"/storage/v1"_s);
    _functionsUrl = endpointUrl(project, u"/functions/v1"_s);
    _realtimeUrl = realtimeEndpoint(project);

    _realtime = new RealtimeClient(_realtimeUrl, _options.anonKey, this);
    std::shared_ptr<SecretStore> store = _options.secretStore;
    if (!store)
        store = std::make_shared<KeychainStore>();
    store = std::make_shared<BoundedStore>(std::move(store), _options.secretStoreLimit);
    _auth = new Auth(*this, std::move(store), _storageKey, _options.persistSession, _options.autoRefresh);
    // The socket follows the sign-in: the user's token while signed in, the anon key after.
    connect(_auth, &Auth::authStateChanged, _realtime, [this](AuthChangeEvent, const std::optional<Session> &s) {
        _realtime->setAuth(s ? s->accessToken : QString());
    });
    if (_options.persistSession && _options.restoreSession) {
        // In the background, from the event loop: whoever connects to the state stream right
        // after construction still hears InitialSession. Failures are only logged.
        _auth->_restoring = true;
        QTimer::singleShot(0, _auth, [auth = _auth] { auth->restoreSession(); });
    }
}

Backend::~Backend()
{
    if (g_instance == this)
        g_instance = nullptr;
}

Backend &Backend::initialize(BackendOptions options)
{
    if (g_instance) {
        qCInfo(lcBackend) << "backend client already initialised; the second call is skipped";
        return *g_instance;
    }
    g_instance = new Backend(std::move(options), QCoreApplication::instance());
    return *g_instance;
}

Backend &Backend::instance()
{
    Q_ASSERT_X(g_instance, "Backend::instance", "Backend::initialize() has not run");
    return *g_instance;
}

QueryBuilder Backend::from(const QString &table)
{
    return QueryBuilder(this, table);
}

QCoro::Task<QJsonValue> Backend::rpc(const QString &fn, const QJsonObject &args, std::chrono::milliseconds timeout)
{
    return restRpc(QPointer<Backend>(this), fn, args, timeout);
}

RealtimeChannel *Backend::channel(const QString &name)
{
    return _realtime->channel(name);
}

QCoro::Task<> Backend::removeChannel(RealtimeChannel *channel)
{
    return _realtime->removeChannel(channel);
}

std::unique_ptr<TableStream> Backend::stream(const QString &table, QStringList primaryKey)
{
    return std::make_unique<TableStream>(*this, table, std::move(primaryKey));
}

QByteArray Backend::bearer() const
{
    const QString token = _auth ? _auth->accessToken() : QString();
    return "Bearer " + (token.isEmpty() ? _options.anonKey : token).toUtf8();
}

void Backend::applyRestHeaders(QNetworkRequest &request) const
{
    if (!request.hasRawHeader("apikey"))
        request.setRawHeader("apikey", _options.anonKey.toUtf8());
    if (!request.hasRawHeader("Authorization"))
        request.setRawHeader("Authorization", bearer());
    if (!request.hasRawHeader("X-Client-Info"))
        request.setRawHeader("X-Client-Info", "lorenta-qt/" LORENTA_VERSION);
}

void Backend::applyAuthHeaders(QNetworkRequest &request, const QString &userToken) const
{
    request.setRawHeader("apikey", _options.anonKey.toUtf8());
    request.setRawHeader("Authorization",
                         "Bearer " + (userToken.isEmpty() ? _options.anonKey : userToken).toUtf8());
    request.setRawHeader("Content-Type", "application/json;charset=UTF-8");
    request.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
    request.setRawHeader("X-Client-Info", "lorenta-qt/" LORENTA_VERSION);
}
