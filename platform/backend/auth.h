#pragma once
// Client of the authentication service: password sign-in, sign-up, sign-out, the current
// session with automatic refresh, and its persistence in a SecretStore.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class BackendConnection;
class SecretStore;

struct User
{
    QString id;
    QString email;
    QJsonObject userMetadata;
    QJsonObject raw;
    static User fromJson(const QJsonObject &o);
};

struct Session
{
    QString accessToken, refreshToken;
    qint64 expiresAt = 0;   // seconds since the epoch
    User user;
    QJsonObject raw;        // the token answer, with expires_at filled in; what gets persisted
    // nullopt unless the object carries an access and a refresh token.
    static std::optional<Session> fromJson(const QJsonObject &o, qint64 nowSecs);
};

struct AuthResponse
{
    std::optional<User> user;
    std::optional<Session> session;
};

enum class AuthChangeEvent { InitialSession, SignedIn, TokenRefreshed, SignedOut };

// PKCE helpers (pure).
QString makeCodeVerifier();
QString codeChallenge(const QString &verifier);   // base64url(SHA-256), no padding

// The key under which the PKCE verifier of a pending sign-up is kept.
inline constexpr const char kCodeVerifierKey[] = "supabase.auth.token-code-verifier";

class Auth final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Auth)
public:
    Auth(BackendConnection &backend, std::shared_ptr<SecretStore> store, QString storageKey, bool persist,
         bool autoRefresh);
    ~Auth() override;

    QCoro::Task<AuthResponse> signInWithPassword(const QString &email, const QString &password,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // An answer with no identities means the address is already registered: AuthException.
    QCoro::Task<AuthResponse> signUp(const QString &email, const QString &password, const QJsonObject &data,
                                     const QString &emailRedirectTo = {});
    // Always clears the local session and its stored copy, even when the server cannot be reached.
    QCoro::Task<> signOut();
    // Trades the refresh token for a new session (TokenRefreshed). A refusal signs out locally.
    QCoro::Task<Session> refreshSession();

    std::optional<User> currentUser() const;
    std::optional<Session> currentSession() const;
    // The bearer for REST and realtime: the access token, or empty when nobody is signed in.
    QString accessToken() const;

    // Restores a saved session (refreshing it when expired); failures are only logged.
    // Emits InitialSession at the end, with the session or none.
    QCoro::Task<> restoreSession();
    // Resumes once the restore started at start-up has finished (at once when none runs).
    QCoro::Task<> waitUntilRestored();
    bool isRestoring() const { return _restoring; }

signals:
    void authStateChanged(AuthChangeEvent event, const std::optional<Session> &session);
    void restoreFinished();
    void refreshSettled();   // a refresh in flight has ended, either way

private:
    friend class Backend;
    QCoro::Task<> _setSession(Session session, AuthChangeEvent event);
    QCoro::Task<> _clearSession(bool announce);
    void _scheduleRefresh();
    QCoro::Task<> _refreshInBackground();

    BackendConnection &_backend;
    std::shared_ptr<SecretStore> _store;
    const QString _storageKey;
    const bool _persist;
    const bool _autoRefreshOn;
    std::optional<Session> _session;
    bool _restoring = false;
    bool _storeWorks = true;
    QTimer _refreshTimer;
    int _refreshFailures = 0;
    bool _refreshing = false;
    quint64 _sessionGeneration = 0;   // bumped by every sign-in, refresh and sign-out
};
