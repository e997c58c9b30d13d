#include "backend/auth.h"

#include "backend/backend.h"

using namespace Qt::Literals::StringLiterals;

User User::fromJson(const QJsonObject &o)
{
    User u;
    u.id = o.value(u"id").toString();
    u.email = o.value(u"email").toString();
    u.userMetadata = o.value(u"user_metadata").toObject();
    u.raw = o;
    return u;
}

std::optional<Session> Session::fromJson(const QJsonObject &o, qint64 nowSecs)
{
    Session s;
    s.accessToken = o.value(u"access_token").toString();
    s.refreshToken = o.value(u"refresh_token").toString();
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty())
        return std::nullopt;
    s.raw = o;
    s.expiresAt = o.value(u"expires_at").toInteger();
    if (s.expiresAt <= 0) {
        s.expiresAt = nowSecs + o.value(u"expires_in").toInteger();
        s.raw.insert(u"expires_at"_s, s.expiresAt);
    }
    s.user = User::fromJson(o.value(u"user").toObject());
    return s;
}

QString makeCodeVerifier() { return {}; }
QString codeChallenge(const QString &) { return {}; }

Auth::Auth(Backend &backend, std::shared_ptr<SecretStore> store, QString storageKey, bool persist, bool autoRefresh)
    : QObject(&backend), _backend(backend), _store(std::move(store)), _storageKey(std::move(storageKey)),
      _persist(persist), _autoRefreshOn(autoRefresh)
{
}

Auth::~Auth() = default;

QCoro::Task<AuthResponse> Auth::signInWithPassword(const QString &, const QString &, std::chrono::milliseconds)
{
    throw BackendError(u"not implemented"_s);
    co_return {};
}

QCoro::Task<AuthResponse> Auth::signUp(const QString &, const QString &, const QJsonObject &, const QString &)
{
    throw BackendError(u"not implemented"_s);
    co_return {};
}

QCoro::Task<> Auth::signOut() { co_return; }

QCoro::Task<Session> Auth::refreshSession()
{
    throw BackendError(u"not implemented"_s);
    co_return {};
}

std::optional<User> Auth::currentUser() const
{
    return _session ? std::optional<User>(_session->user) : std::nullopt;
}

std::optional<Session> Auth::currentSession() const { return _session; }

QString Auth::accessToken() const { return _session ? _session->accessToken : QString(); }

QCoro::Task<> Auth::restoreSession() { co_return; }
QCoro::Task<> Auth::waitUntilRestored() { co_return; }
QCoro::Task<> Auth::_setSession(Session, AuthChangeEvent) { co_return; }
QCoro::Task<> Auth::_clearSession(bool) { co_return; }
void Auth::_scheduleRefresh() {}
QCoro::Task<> Auth::_refreshInBackground() { co_return; }
