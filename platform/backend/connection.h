#pragma once
// What the parts of the backend client share: its settings, the endpoints, the one network access
// manager, the realtime socket and the request headers. Auth, the query builder and the live table
// talk to this base, so none of them needs the whole client that holds them.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkRequest;
class RealtimeClient;
class SecretStore;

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
    // Time limit of a REST request or function call that sets none of its own.
    std::chrono::milliseconds requestLimit = std::chrono::seconds(30);
    // The most rows the server answers to one request (a hosted project's max rows); a longer
    // read comes in pages of this size.
    int maxRows = 1000;
};

class BackendConnection : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackendConnection)
public:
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

protected:
    BackendConnection(BackendOptions options, QObject *parent);
    ~BackendConnection() override;
    // The signed-in user's access token; empty while nobody is signed in.
    virtual QString accessToken() const = 0;

private:
    BackendOptions _options;
    QString _storageKey;
    QUrl _restUrl, _authUrl, _realtimeUrl, _storageUrl, _functionsUrl;
    QNetworkAccessManager _network;
    RealtimeClient *_realtime = nullptr;   // child
};
