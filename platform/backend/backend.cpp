/*
 * Process-wide backend client. initialize() creates one Backend parented to the application, and
 * instance() returns it. The constructor wraps the secret store in a BoundedStore, creates the
 * Auth child over it, and passes each auth state change to the realtime socket. When persistence
 * and restore are both on, it schedules restoreSession on the event loop. Queries, RPC calls,
 * channels and table streams delegate to the shared connection.
 */
#include "backend/backend.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcBackend, "lorenta.backend")

QCoro::Task<QJsonValue> restRpc(QPointer<BackendConnection> backend, QString fn, QJsonObject args,
                                std::chrono::milliseconds timeout);   // query_builder.cpp

namespace {
Backend *g_instance = nullptr;
} // namespace

Backend::Backend(BackendOptions options, QObject *parent) : BackendConnection(std::move(options), parent)
{
    // Without a store in the options the keychain store is used, and either store is wrapped with
    // the options' size limit.
    std::shared_ptr<SecretStore> store = this->options().secretStore;
    if (!store)
        store = std::make_shared<KeychainStore>();
    store = std::make_shared<BoundedStore>(std::move(store), this->options().secretStoreLimit);
    _auth = new Auth(*this, std::move(store), storageKey(), this->options().persistSession,
                     this->options().autoRefresh);
    // The socket follows the sign-in: the user's token while signed in, the anon key after.
    RealtimeClient *socket = &realtime();
    // A signed-out event carries no session, so the socket gets an empty token.
    connect(_auth, &Auth::authStateChanged, socket, [socket](AuthChangeEvent, const std::optional<Session> &s) {
        socket->setAuth(s ? s->accessToken : QString());
    });
    if (this->options().persistSession && this->options().restoreSession) {
        // In the background, from the event loop: whoever connects to the state stream right
        // after construction still hears InitialSession. Failures are only logged.
        _auth->_restoring = true;
        QTimer::singleShot(0, _auth, [auth = _auth] { auth->restoreSession(); });
    }
}

Backend::~Backend()
{
    // Only the registered instance clears the global, so destroying any other Backend leaves it in
    // place.
    if (g_instance == this)
        g_instance = nullptr;
}

Backend &Backend::initialize(BackendOptions options)
{
    // A second call returns the existing client and ignores the options it was given.
    if (g_instance) {
        qCInfo(lcBackend) << "backend client already initialised; the second call is skipped";
        return *g_instance;
    }
    // Parented to the application object, so the client is deleted with it.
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

QCoro::Task<QJsonValue> Backend::rpc(const QString &fn, const QJsonObject &args,
                                     std::optional<std::chrono::milliseconds> timeout)
{
    // Without an explicit timeout, the options' requestLimit applies; the QPointer lets restRpc
    // notice a destroyed client.
    return restRpc(QPointer<BackendConnection>(this), fn, args, timeout.value_or(options().requestLimit));
}

RealtimeChannel *Backend::channel(const QString &name)
{
    return realtime().channel(name);
}

QCoro::Task<> Backend::removeChannel(RealtimeChannel *channel)
{
    return realtime().removeChannel(channel);
}

std::unique_ptr<TableStream> Backend::stream(const QString &table, QStringList primaryKey)
{
    return std::make_unique<TableStream>(*this, table, std::move(primaryKey));
}

QString Backend::accessToken() const
{
    // Before _auth exists the token is empty, the same as when nobody is signed in.
    return _auth ? _auth->accessToken() : QString();
}
