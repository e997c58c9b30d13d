/*
 * Client of the authentication service. Every request goes through authCall, which POSTs to a path
 * under the service's URL and turns error answers into exceptions, and token answers become a
 * Session. Sign-in, refresh and sign-out go through _setSession or _clearSession. These bump
 * _sessionGeneration, restart or stop the single-shot refresh timer, emit authStateChanged, and
 * mirror the session's raw JSON into the SecretStore while persistence is on and the store has not
 * failed. refreshSession lets only one refresh run at a time through _refreshing and
 * refreshSettled. It compares the generation it captured at the start to drop results overtaken by
 * a newer sign-in or sign-out.
 */
#include "backend/auth.h"

#include "backend/connection.h"
#include "backend/secret_store.h"
#include "backend/http.h"
#include "backend/rest_json.h"
#include "backend/rest_url.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QCoro/QCoroSignal>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcAuth, "lorenta.backend.auth")

User User::fromJson(const QJsonObject &o)
{
    // Missing keys give empty strings or objects, never a failure; raw keeps the whole object.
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
    // Both tokens are required; without them the answer is not a session, though callers may still
    // read a user from it.
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty())
        return std::nullopt;
    s.raw = o;
    s.expiresAt = o.value(u"expires_at").toInteger();
    // When expires_at is missing or not positive, it is derived from expires_in and written into
    // raw, so a persisted copy carries an absolute time. For example, nowSecs 1000 and expires_in
    // 3600 give 4600. With expires_in also missing, expires_at equals now, which counts as
    // expired.
    if (s.expiresAt <= 0) {
        s.expiresAt = nowSecs + o.value(u"expires_in").toInteger();
        s.raw.insert(u"expires_at"_s, s.expiresAt);
    }
    s.user = User::fromJson(o.value(u"user").toObject());
    return s;
}

QString makeCodeVerifier()
{
    // 64 random bytes from the system generator, base64url-encoded without padding, give an
    // 86-character verifier.
    QByteArray bytes(64, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString codeChallenge(const QString &verifier)
{
    // Hashes the verifier's UTF-8 bytes; the 32-byte digest becomes 43 characters.
    const QByteArray hash = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

namespace {

using Query = QList<std::pair<QString, QString>>;

qint64 nowSecs()
{
    return QDateTime::currentSecsSinceEpoch();
}

// One call to the authentication service; an error answer becomes AuthException.
QCoro::Task<QJsonObject> authCall(QPointer<BackendConnection> backend, QString path, Query query,
                                  QJsonObject body, QString userToken, std::chrono::milliseconds timeout)
{
    // The connection may be destroyed while a caller waits; a null pointer fails at once with
    // BackendError.
    if (!backend)
        throw BackendError(u"Klien backend sudah ditutup."_s);
    QUrl url = backend->authUrl();
    // path is appended to the auth URL's existing path rather than replacing it.
    url.setPath(url.path() + path);
    QNetworkRequest request(withQuery(url, query));
    // Sign-in, sign-up and refresh pass an empty userToken; only logout passes the user's access
    // token.
    backend->applyAuthHeaders(request, userToken);
    const HttpAnswer a = co_await sendHttp(backend->network(), request, "POST",
                                           QJsonDocument(body).toJson(QJsonDocument::Compact), timeout);
    // Any status of 400 or above becomes the exception authError builds. On success, toObject()
    // gives an empty object when the body is not a JSON object.
    if (a.status >= 400)
        throw authError(a.status, a.body);
    co_return jsonValueOf(a.body).toObject();
}

// Seconds until the refresh: a minute before expiry, or half the time left when that is short.
qint64 refreshDelaySecs(qint64 expiresAt, qint64 now)
{
    // Worked values: 3600 s left gives 3540, exactly 120 s left gives 60, 100 s left gives 50, and
    // 0 or less refreshes at once.
    const qint64 left = expiresAt - now;
    if (left <= 0)
        return 0;
    return left > 120 ? left - 60 : left / 2;
}

} // namespace

Auth::Auth(BackendConnection &backend, std::shared_ptr<SecretStore> store, QString storageKey, bool persist, bool autoRefresh)
    : QObject(&backend), _backend(backend), _store(std::move(store)), _storageKey(std::move(storageKey)),
      _persist(persist), _autoRefreshOn(autoRefresh)
{
    // Single-shot: each successful session change schedules it again, and _refreshInBackground
    // restarts it after failures.
    _refreshTimer.setSingleShot(true);
    connect(&_refreshTimer, &QTimer::timeout, this, [this] { _refreshInBackground(); });
}

Auth::~Auth() = default;

QCoro::Task<AuthResponse> Auth::signInWithPassword(const QString &email, const QString &password,
                                                   std::chrono::milliseconds timeout)
{
    // (Arguments built first: g++ 12 mis-compiles braced lists inside co_await.)
    const Query query{{u"grant_type"_s, u"password"_s}};
    const QJsonObject body{{u"email"_s, email}, {u"password"_s, password},
                           {u"gotrue_meta_security"_s, QJsonObject()}};
    // A token answer becomes the stored session. An answer carrying only a user object (no tokens)
    // yields a user and no session.
    const QJsonObject answer = co_await authCall(&_backend, u"/token"_s, query, body, QString(), timeout);
    AuthResponse r;
    r.session = Session::fromJson(answer, nowSecs());
    if (r.session) {
        r.user = r.session->user;
        co_await _setSession(*r.session, AuthChangeEvent::SignedIn);
    } else if (answer.value(u"user").isObject()) {
        r.user = User::fromJson(answer.value(u"user").toObject());
    }
    co_return r;
}

QCoro::Task<AuthResponse> Auth::signUp(const QString &email, const QString &password, const QJsonObject &data,
                                       const QString &emailRedirectTo)
{
    // The verifier stays behind for the exchange of the code the confirmation link carries.
    const QString verifier = makeCodeVerifier();
    // The verifier is saved only while persistence is on and the store still works. The write's
    // result becomes the store's health flag, so a failed write stops later writes for this run.
    if (_persist && _storeWorks)
        _storeWorks = co_await _store->write(QString::fromLatin1(kCodeVerifierKey), verifier);
    Query query;
    if (!emailRedirectTo.isEmpty())
        query.append({u"redirect_to"_s, emailRedirectTo});
    const QJsonObject body{{u"email"_s, email},
                           {u"password"_s, password},
                           {u"data"_s, data},
                           {u"gotrue_meta_security"_s, QJsonObject()},
                           {u"code_challenge"_s, codeChallenge(verifier)},
                           {u"code_challenge_method"_s, u"s256"_s}};
    const QJsonObject answer = co_await authCall(&_backend, u"/signup"_s, query, body, QString(), 30s);

    AuthResponse r;
    r.session = Session::fromJson(answer, nowSecs());
    // With a session, the user comes from "user"; without one, from a nested "user" object if
    // present, otherwise the whole answer is read as the user.
    const QJsonObject userJson = r.session ? answer.value(u"user").toObject()
                                 : answer.value(u"user").isObject() ? answer.value(u"user").toObject()
                                                                    : answer;
    // An object counts as a user only when its id is a string.
    if (userJson.value(u"id").isString())
        r.user = User::fromJson(userJson);
    // The service hides an address that is already taken behind a user without identities.
    if (r.user && userJson.value(u"identities").isArray() && userJson.value(u"identities").toArray().isEmpty())
        throw AuthException(u"User already registered"_s, 422, u"user_already_exists"_s);
    if (r.session)
        co_await _setSession(*r.session, AuthChangeEvent::SignedIn);
    co_return r;
}

QCoro::Task<> Auth::signOut()
{
    // The token is read first because _clearSession drops it. The server call comes after the
    // local state is gone, so SignedOut is announced even if the call fails or takes the full 10
    // s.
    const QString token = accessToken();
    QPointer self(this);
    co_await _clearSession(true);
    // There is nothing to tell the server when nobody was signed in, or when the object was
    // destroyed during the store removal.
    if (!self || token.isEmpty())
        co_return;
    try {
        const Query query{{u"scope"_s, u"local"_s}};
        co_await authCall(&_backend, u"/logout"_s, query, QJsonObject(), token, 10s);
    } catch (const std::exception &e) {
        // The local session is gone either way; the server's copy expires on its own.
        qCInfo(lcAuth) << "sign-out not confirmed by the server:" << e.what();
    }
}

QCoro::Task<Session> Auth::refreshSession()
{
    QPointer self(this);
    // A caller arriving during a refresh sends no request of its own. It waits for refreshSettled
    // and answers with whatever session is then current.
    if (_refreshing) {
        co_await qCoro(this, &Auth::refreshSettled);
        if (!self)
            throw BackendError(u"Klien backend sudah ditutup."_s);
        if (!_session)
            throw AuthException(u"Auth session missing!"_s, 400, u"session_not_found"_s);
        co_return *_session;
    }
    if (!_session)
        throw AuthException(u"Auth session missing!"_s, 400, u"session_not_found"_s);

    _refreshing = true;
    // The generation and refresh token are captured before the await, since either may change
    // while the request is in flight.
    const quint64 generation = _sessionGeneration;
    const QString refreshToken = _session->refreshToken;
    std::optional<Session> fresh;
    std::optional<AuthException> refused;
    try {
        const Query query{{u"grant_type"_s, u"refresh_token"_s}};
        const QJsonObject body{{u"refresh_token"_s, refreshToken}};
        const QJsonObject answer = co_await authCall(&_backend, u"/token"_s, query, body, QString(), 30s);
        fresh = Session::fromJson(answer, nowSecs());
        // A success answer without both tokens is treated as a 400 refusal, which below leads to a
        // local sign-out.
        if (!fresh)
            refused = AuthException(u"Invalid Refresh Token"_s, 400, u"refresh_token_not_found"_s);
    } catch (const AuthException &e) {
        refused = e;
    } catch (...) {
        if (self) {
            _refreshing = false;
            emit refreshSettled();
        }
        throw;
    }
    if (!self)
        throw BackendError(u"Klien backend sudah ditutup."_s);
    _refreshing = false;

    // The fresh tokens are dropped and no TokenRefreshed is emitted.
    if (generation != _sessionGeneration) {
        // Signed out or in again meanwhile: that newer state wins.
        emit refreshSettled();
        if (!_session)
            throw AuthException(u"Auth session missing!"_s, 400, u"session_not_found"_s);
        co_return *_session;
    }
    if (refused) {
        // Only a 4xx refusal clears the session; a 5xx refusal keeps it so the background refresh
        // can retry.
        if (refused->statusCode >= 400 && refused->statusCode < 500) {
            qCWarning(lcAuth) << "refresh refused, signing out:" << refused->message;
            co_await _clearSession(true);
        }
        // The object may be destroyed during _clearSession's store removal, so the signal is
        // emitted only if it survived.
        if (self)
            emit refreshSettled();
        throw *refused;
    }
    // The new tokens are installed, scheduled and announced before waiters wake and read _session.
    co_await _setSession(*fresh, AuthChangeEvent::TokenRefreshed);
    if (self)
        emit refreshSettled();
    co_return *fresh;
}

std::optional<User> Auth::currentUser() const
{
    return _session ? std::optional<User>(_session->user) : std::nullopt;
}

std::optional<Session> Auth::currentSession() const
{
    return _session;
}

QString Auth::accessToken() const
{
    return _session ? _session->accessToken : QString();
}

QCoro::Task<> Auth::restoreSession()
{
    QPointer self(this);
    _restoring = true;
    const quint64 generation = _sessionGeneration;
    try {
        const std::optional<QString> text = co_await _store->read(_storageKey);
        if (!self)
            co_return;
        // A sign-in or sign-out during the read bumps the generation, and the saved copy is then
        // ignored.
        if (text && generation == _sessionGeneration) {
            const std::optional<Session> saved =
                Session::fromJson(QJsonDocument::fromJson(text->toUtf8()).object(), nowSecs());
            if (!saved) {
                qCWarning(lcAuth) << "saved sign-in state unreadable; dropped";
                // Unreadable or token-less saved text is removed so that the next start does not
                // try it again.
                co_await _store->remove(_storageKey);
            } else if (saved->expiresAt - nowSecs() < 60) {
                _session = saved;   // the refresh needs its refresh token
                co_await refreshSession();
            } else {
                // A session that is still valid is installed directly: it triggers no SignedIn
                // event and no rewrite of the store; InitialSession below announces it.
                _session = saved;
                ++_sessionGeneration;
                _scheduleRefresh();
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "restoring the saved sign-in state failed:" << e.what();
        // A failure caught here keeps any installed session. With auto refresh on, the timer tries
        // again in 5 s, and later failures back off through _refreshInBackground.
        if (self && _session && _autoRefreshOn)
            _refreshTimer.start(5s);   // offline at start: keep trying to refresh the saved state
    }
    if (!self)
        co_return;
    // _restoring is cleared before the signals, so code resuming on restoreFinished already sees
    // it as false.
    _restoring = false;
    emit authStateChanged(AuthChangeEvent::InitialSession, _session);
    emit restoreFinished();
}

QCoro::Task<> Auth::waitUntilRestored()
{
    // Returns at once when no restore is running; Backend sets _restoring before scheduling the
    // restore, so a call right after construction still waits.
    if (_restoring)
        co_await qCoro(this, &Auth::restoreFinished);
}

QCoro::Task<> Auth::_setSession(Session session, AuthChangeEvent event)
{
    QPointer self(this);
    _session = session;
    ++_sessionGeneration;
    // A new session resets the failure count and schedules its refresh from the new expiry before
    // it is announced.
    _refreshFailures = 0;
    _scheduleRefresh();
    emit authStateChanged(event, _session);
    // Listeners run inside the emit and may destroy the object, so it is checked before the store
    // is touched.
    if (!self || !_persist || !_storeWorks)
        co_return;
    const QString text = QString::fromUtf8(QJsonDocument(session.raw).toJson(QJsonDocument::Compact));
    // The raw JSON, with expires_at filled in, is what restoreSession parses back on the next
    // start.
    const bool stored = co_await _store->write(_storageKey, text);
    if (!self)
        co_return;
    if (!stored) {
        // No credential store here: the sign-in lives in memory for this run only.
        qCInfo(lcAuth) << "no credential store; the sign-in state is kept in memory only";
        // After one failed write, later session changes skip the store for this run.
        _storeWorks = false;
    }
}

QCoro::Task<> Auth::_clearSession(bool announce)
{
    QPointer self(this);
    const bool hadSession = _session.has_value();
    _session.reset();
    ++_sessionGeneration;
    _refreshTimer.stop();
    // SignedOut is announced only when a session existed, so clearing twice emits it once.
    if (announce && hadSession)
        emit authStateChanged(AuthChangeEvent::SignedOut, std::nullopt);
    if (!self || !_persist || !_storeWorks)
        co_return;
    co_await _store->remove(_storageKey);
    if (!self)
        co_return;
    // The pending sign-up verifier is removed along with the session.
    co_await _store->remove(QString::fromLatin1(kCodeVerifierKey));
}

void Auth::_scheduleRefresh()
{
    // Nothing is scheduled when auto refresh is off or no session exists; start() replaces any
    // pending timeout.
    if (!_autoRefreshOn || !_session)
        return;
    _refreshTimer.start(std::chrono::seconds(refreshDelaySecs(_session->expiresAt, nowSecs())));
}

QCoro::Task<> Auth::_refreshInBackground()
{
    QPointer self(this);
    try {
        co_await refreshSession();
    } catch (const AuthException &e) {
        if (!self)
            co_return;
        // A 5xx answer retries with linear backoff of 5 s, 10 s, 15 s and so on, capped at 60 s.
        // 4xx refusals have already signed out and are not retried.
        if (e.statusCode >= 500 && _session) {
            ++_refreshFailures;
            _refreshTimer.start(std::min(5s * _refreshFailures, 60s));
        }
    } catch (const std::exception &e) {
        // Offline or slow: try again shortly; the session stays until the server refuses it.
        if (!self || !_session)
            co_return;
        // Retries happen only while a session remains; the next successful _setSession resets the
        // count to 0.
        ++_refreshFailures;
        qCInfo(lcAuth) << "token refresh failed, retrying:" << e.what();
        _refreshTimer.start(std::min(5s * _refreshFailures, 60s));
    }
}
