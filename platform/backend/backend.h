#pragma once
// The one client of the backend service (REST at /rest/v1, auth at /auth/v1, realtime at
// /realtime/v1). Pages keep a reference to Backend::instance().

#include "backend/auth.h"
#include "backend/errors.h"
#include "backend/query_builder.h"
#include "backend/realtime.h"
#include "backend/secret_store.h"
#include "backend/table_stream.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

struct BackendOptions
{
    QString url;
    QString anonKey;
    bool persistSession = true;
    bool autoRefresh = true;
    QString storageKeyOverride;                 // default "sb-<first host label>-auth-token"
    std::shared_ptr<SecretStore> secretStore;   // default: the OS credential store (QtKeychain)
    bool restoreSession = true;                 // restore a saved session in the background at start
    // Longest wait on the store; after one call runs out of time the sign-in lives in memory only.
    std::chrono::milliseconds secretStoreLimit = std::chrono::seconds(3);
};

class Backend final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Backend)
public:
    explicit Backend(BackendOptions, QObject *parent = nullptr);
    ~Backend() override;

    static Backend &initialize(BackendOptions);   // process-wide; a second call changes nothing
    static Backend &instance();                   // after initialize()

    QueryBuilder from(const QString &table);
    QCoro::Task<QJsonValue> rpc(const QString &fn, const QJsonObject &args = {},
                                std::chrono::milliseconds timeout = std::chrono::seconds(30));
    Auth &auth() { return *_auth; }
    RealtimeChannel *channel(const QString &name);   // owned by the client
    QCoro::Task<> removeChannel(RealtimeChannel *);
    std::unique_ptr<TableStream> stream(const QString &table, QStringList primaryKey);

    const BackendOptions &options() const { return _options; }
    QString storageKey() const { return _storageKey; }
    QUrl restUrl() const { return _restUrl; }
    QUrl authUrl() const { return _authUrl; }
    QUrl realtimeUrl() const { return _realtimeUrl; }
    QUrl storageUrl() const { return _storageUrl; }
    QUrl functionsUrl() const { return _functionsUrl; }
    QNetworkAccessManager &network() { return _network; }
    RealtimeClient &realtime() { return *_realtime; }
    // "Bearer " + the access token of the signed-in user, or of the anon key.
    QByteArray bearer() const;
    // apikey and Authorization, each unless the request already carries it.
    void applyRestHeaders(QNetworkRequest &request) const;
    // apikey, Authorization (the anon key unless userToken is given) and the API version.
    void applyAuthHeaders(QNetworkRequest &request, const QString &userToken = {}) const;

private:
    BackendOptions _options;
    QString _storageKey;
    QUrl _restUrl, _authUrl, _realtimeUrl, _storageUrl, _functionsUrl;
    QNetworkAccessManager _network;
    RealtimeClient *_realtime = nullptr;   // child
    Auth *_auth = nullptr;                 // child
    int _streams = 0;
};
