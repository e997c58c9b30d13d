// The backend client's auth side against lorenta-server: sign-in, sign-up, refresh, sign-out,
// the state stream, persistence in a credential store (or memory only) and the restore at start.
#include "await_task.h"
#include "backend/backend.h"
#include "client_tenant.h"
#include "hanging_store.h"
#include "server_fixture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Registers both types with Qt's meta-type system so values of them can be held in a QVariant, as
// the signal machinery and QSignalSpy need for the arguments of authStateChanged.
Q_DECLARE_METATYPE(AuthChangeEvent)
Q_DECLARE_METATYPE(std::optional<Session>)

namespace {

// Every state change a client announced, in order.
struct Events
{
    // The connection is made in the constructor, so only changes emitted after an Events exists
    // are recorded; tests that build it after signing in therefore see no SignedIn. The auth
    // object is the connection's context, so the lambda stops being called once that object is
    // destroyed.
    explicit Events(Auth &auth)
    {
        QObject::connect(&auth, &Auth::authStateChanged, &auth,
                         [this](AuthChangeEvent e, const std::optional<Session> &s) {
                             events << e;
                             sessions << s;
                         });
    }
    // Filled in step with sessions, so events[i] and sessions[i] come from the same emission.
    QList<AuthChangeEvent> events;
    QList<std::optional<Session>> sessions;
};

// Whether the caller may read the user's profile (anonymous callers are refused outright).
bool profileVisible(Backend &db, const QString &userId)
{
    // maybeSingle gives an empty optional when no row is visible, and a refused request throws, so
    // both a hidden row and an outright refusal count as not visible.
    try {
        return awaitTask(db.from(u"profiles"_s).select(u"id"_s).eq(u"id"_s, userId).maybeSingle()).has_value();
    } catch (const PostgrestException &) {
        return false;
    }
}

} // namespace

class ClientAuth final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void signInSignOutAndTheStream();
    void signInRefusals_data();
    void signInRefusals();
    void refreshByHandAndBeforeExpiry();
    void signOutWhenTheServerIsGone();
    void persistenceRoundTrip();
    void restoreFailuresAreOnlyLogged_data();
    void restoreFailuresAreOnlyLogged();
    void withoutCredentialStoreMemoryOnly();
    void hangingCredentialStoreMemoryOnly();
    void signUpWithMetadata();
    void signUpOfATakenAddress_data();
    void signUpOfATakenAddress();
    void signInTimeOut();

private:
    // Each call makes a fresh MemoryStore unless one is passed, and restore is off by default, so
    // a Backend only reads a saved session when a test asks for it; tests that need their own
    // server overwrite url and anonKey afterwards.
    BackendOptions options(std::shared_ptr<SecretStore> store = std::make_shared<MemoryStore>(),
                           bool restore = false) const
    {
        BackendOptions o;
        o.url = _server.url;
        o.anonKey = QString::fromLatin1(_server.anonKey);
        o.secretStore = std::move(store);
        o.restoreSession = restore;
        return o;
    }
    // Returns an error text, empty on success, which every caller checks with QVERIFY2.
    QString startOwn(ServerProcess &server, const QStringList &args = {}) { return server.start(args, _conninfo); }
    // The shared server started once in initTestCase; tests that stop or reconfigure a server
    // start their own instead, so this one keeps serving the rest.
    ServerProcess _server;
    QByteArray _conninfo;
    // A direct database connection, used to create tenants and to read tables without going
    // through the client.
    std::unique_ptr<lorenta::PgConnection> _pg;
};

void ClientAuth::initTestCase()
{
    if (!ServerProcess::environmentReady())
        QSKIP("LORENTA_SERVER_BIN / LORENTA_TEST_PG not set (run scripts/test.sh)");
    _conninfo = clientSchemaDatabase(u"client_auth"_s);
    _pg = std::make_unique<lorenta::PgConnection>(_conninfo);
    const QString why = startOwn(_server);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // A password grant with an empty body: only a 404 means the route is missing, and any other
    // status shows the auth service exists.
    const ServerHttpReply probe = serverHttp("POST", _server.url + u"/auth/v1/token?grant_type=password"_s, "{}",
                                             {{"apikey", _server.anonKey}});
    if (probe.status == 404)
        QSKIP("server lacks the auth service");
}

void ClientAuth::signInSignOutAndTheStream()
{
    const ClientTenant t = ClientTenant::create(*_pg);
    auto store = std::make_shared<MemoryStore>();
    Backend db(options(store));
    Events seen(db.auth());
    QVERIFY(!db.auth().currentUser());
    // Checked before sign-in, so the later successful read of the same profile shows that REST
    // requests now carry the user's token rather than the anon key.
    QVERIFY(!profileVisible(db, t.userId));   // anonymous

    const AuthResponse r = awaitTask(db.auth().signInWithPassword(t.email, t.password));
    QVERIFY(r.user && r.session);
    QCOMPARE(r.user->id, t.userId);
    QCOMPARE(r.user->email, t.email);
    QCOMPARE(r.user->userMetadata.value(u"role").toString(), u"admin_usaha"_s);
    QCOMPARE(r.user->userMetadata.value(u"id_usaha").toString(), t.idUsaha);
    QCOMPARE(db.auth().currentUser()->id, t.userId);
    QCOMPARE(seen.events, QList<AuthChangeEvent>{AuthChangeEvent::SignedIn});
    QCOMPARE(seen.sessions[0]->accessToken, r.session->accessToken);
    QVERIFY(r.session->expiresAt > QDateTime::currentSecsSinceEpoch());
    // The session is persisted under the backend's storage key as soon as sign-in succeeds.
    QVERIFY(store->values().contains(db.storageKey()));
    QCOMPARE(db.realtime().accessToken(), r.session->accessToken);   // handed to the socket

    // REST now runs as the user.
    const std::optional<QJsonObject> me =
        awaitTask(db.from(u"profiles"_s).select(u"nama, role, id_usaha"_s).eq(u"id"_s, t.userId).maybeSingle());
    QVERIFY(me);
    QCOMPARE(me->value(u"id_usaha").toString(), t.idUsaha);

    awaitTask(db.auth().signOut());
    QVERIFY(!db.auth().currentUser());
    QVERIFY(!db.auth().currentSession());
    QCOMPARE(seen.events, (QList<AuthChangeEvent>{AuthChangeEvent::SignedIn, AuthChangeEvent::SignedOut}));
    QVERIFY(!seen.sessions.last());
    QVERIFY(!store->values().contains(db.storageKey()));
    // After sign-out the socket falls back to the anon key instead of keeping the old user token.
    QCOMPARE(db.realtime().accessToken(), QString::fromLatin1(_server.anonKey));
    QVERIFY(!profileVisible(db, t.userId));
    // The server forgot the session too: its refresh token no longer works.
    const ServerHttpReply reuse = serverHttp(
        "POST", _server.url + u"/auth/v1/token?grant_type=refresh_token"_s,
        QJsonDocument(QJsonObject{{u"refresh_token"_s, r.session->refreshToken}}).toJson(),
        {{"apikey", _server.anonKey}});
    // A 400 for the old refresh token shows that signOut revoked the session on the server, not
    // just locally.
    QCOMPARE(reuse.status, 400);
}

void ClientAuth::signInRefusals_data()
{
    QTest::addColumn<bool>("rightEmail");
    QTest::addColumn<QString>("password");
    // Both rows must fail in the same way, so the reply does not reveal whether the address
    // exists.
    QTest::newRow("wrong password") << true << u"salah-sekali"_s;
    QTest::newRow("unknown e-mail") << false << u"apa-saja-123"_s;
}

void ClientAuth::signInRefusals()
{
    QFETCH(bool, rightEmail);
    QFETCH(QString, password);
    const ClientTenant t = ClientTenant::create(*_pg);
    Backend db(options());
    Events seen(db.auth());
    try {
        awaitTask(db.auth().signInWithPassword(rightEmail ? t.email : u"tidak.ada@contoh.test"_s, password));
        QFAIL("signed in");
    } catch (const AuthException &e) {
        QCOMPARE(e.statusCode, 400);
        QCOMPARE(e.code, u"invalid_credentials"_s);
        QVERIFY(!e.message.isEmpty());
        // The error text must not expose the server's address.
        QVERIFY(!e.message.contains(u"127.0.0.1"_s));
    }
    QVERIFY(!db.auth().currentUser());
    // A failed sign-in announces nothing on the state stream.
    QVERIFY(seen.events.isEmpty());
}

void ClientAuth::refreshByHandAndBeforeExpiry()
{
    const ClientTenant t = ClientTenant::create(*_pg);
    // The same store is reused by the second Backend below; restore stays off there, so the saved
    // entry is simply overwritten by the new sign-in.
    auto store = std::make_shared<MemoryStore>();
    {
        Backend db(options(store));
        const AuthResponse r = awaitTask(db.auth().signInWithPassword(t.email, t.password));
        // Created after sign-in, so the only event expected is the refresh.
        Events seen(db.auth());
        const Session fresh = awaitTask(db.auth().refreshSession());
        QVERIFY(fresh.refreshToken != r.session->refreshToken);   // rotated
        QCOMPARE(seen.events, QList<AuthChangeEvent>{AuthChangeEvent::TokenRefreshed});
        QCOMPARE(db.auth().currentSession()->refreshToken, fresh.refreshToken);
        QCOMPARE(db.realtime().accessToken(), fresh.accessToken);
        const std::optional<Session> saved =
            Session::fromJson(QJsonDocument::fromJson(store->values().value(db.storageKey()).toUtf8()).object(), 0);
        QCOMPARE(saved->refreshToken, fresh.refreshToken);
    }

    // Tokens of a few seconds: the client refreshes on its own before they expire.
    ServerProcess shortLived;
    // Tokens live four seconds, so the 8000 ms wait below covers two lifetimes for the client's
    // own refresh to happen.
    const QString why = startOwn(shortLived, {u"--jwt-exp"_s, u"4"_s});
    QVERIFY2(why.isEmpty(), qPrintable(why));
    BackendOptions o = options(store);
    o.url = shortLived.url;
    o.anonKey = QString::fromLatin1(shortLived.anonKey);
    Backend db(o);
    const AuthResponse r = awaitTask(db.auth().signInWithPassword(t.email, t.password));
    Events seen(db.auth());
    QTRY_VERIFY_WITH_TIMEOUT(seen.events.contains(AuthChangeEvent::TokenRefreshed), 8000);
    QVERIFY(db.auth().currentSession()->accessToken != r.session->accessToken);
    // The refreshed session must not expire earlier than the one it replaced.
    QVERIFY(db.auth().currentSession()->expiresAt >= r.session->expiresAt);
    // The automatic refresh must not end in a sign-out.
    QVERIFY(!seen.events.contains(AuthChangeEvent::SignedOut));
}

void ClientAuth::signOutWhenTheServerIsGone()
{
    const ClientTenant t = ClientTenant::create(*_pg);
    // A private server, because it is stopped below and the shared one must stay up.
    ServerProcess own;
    const QString why = startOwn(own);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    auto store = std::make_shared<MemoryStore>();
    BackendOptions o = options(store);
    o.url = own.url;
    o.anonKey = QString::fromLatin1(own.anonKey);
    Backend db(o);
    awaitTask(db.auth().signInWithPassword(t.email, t.password));
    Events seen(db.auth());
    // Stopped before signOut: the server call fails, yet local state, the stream and the store
    // must still be cleared.
    own.stop();
    awaitTask(db.auth().signOut());   // no exception
    QVERIFY(!db.auth().currentUser());
    QCOMPARE(seen.events, QList<AuthChangeEvent>{AuthChangeEvent::SignedOut});
    QVERIFY(!store->values().contains(db.storageKey()));
}

void ClientAuth::persistenceRoundTrip()
{
    const ClientTenant t = ClientTenant::create(*_pg);
    auto store = std::make_shared<MemoryStore>();   // stands for the desktop's credential store
    QString token;
    {
        Backend first(options(store));
        token = awaitTask(first.auth().signInWithPassword(t.email, t.password)).session->accessToken;
    }
    // Exactly one entry remains after the first Backend is destroyed; the steps below read and
    // rewrite it by this key directly.
    QCOMPARE(store->values().keys(), QStringList{u"sb-127-auth-token"_s});

    // The next run restores it in the background and announces it.
    Backend second(options(store, true));
    Events seen(second.auth());
    // True right after construction: the restore runs asynchronously, and waitUntilRestored is
    // what waits for it.
    QVERIFY(second.auth().isRestoring());
    awaitTask(second.auth().waitUntilRestored());
    QCOMPARE(second.auth().currentUser()->id, t.userId);
    QCOMPARE(second.auth().currentUser()->email, t.email);
    QCOMPARE(seen.events.last(), AuthChangeEvent::InitialSession);
    QVERIFY(seen.sessions.last());
    QCOMPARE(second.realtime().accessToken(), second.auth().accessToken());
    QVERIFY(profileVisible(second, t.userId));

    // A saved state past its expiry is refreshed during the restore.
    QJsonObject saved = QJsonDocument::fromJson(store->values().value(u"sb-127-auth-token"_s).toUtf8()).object();
    // An expiry ten seconds in the past forces a refresh during the restore, so TokenRefreshed
    // must come before InitialSession.
    saved.insert(u"expires_at"_s, QDateTime::currentSecsSinceEpoch() - 10);
    awaitTask(store->write(u"sb-127-auth-token"_s, QString::fromUtf8(QJsonDocument(saved).toJson())));
    Backend third(options(store, true));
    Events later(third.auth());
    awaitTask(third.auth().waitUntilRestored());
    QCOMPARE(later.events, (QList<AuthChangeEvent>{AuthChangeEvent::TokenRefreshed, AuthChangeEvent::InitialSession}));
    QVERIFY(third.auth().currentSession()->expiresAt > QDateTime::currentSecsSinceEpoch());
}

void ClientAuth::restoreFailuresAreOnlyLogged_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("keptInStore");
    // An empty value means nothing is written (see the check on saved below); in every row the
    // failed restore must leave no entry behind.
    QTest::newRow("nothing saved") << QString() << false;
    QTest::newRow("not JSON") << u"{kacau"_s << false;
    // The expiry lies long in the past, so the restore tries a refresh with a token the server
    // rejects.
    QTest::newRow("refresh token the server does not know")
        << u"{\"access_token\":\"x\",\"refresh_token\":\"tidak-dikenal\",\"expires_at\":1,\"user\":{\"id\":\"u\"}}"_s
        << false;
}

void ClientAuth::restoreFailuresAreOnlyLogged()
{
    QFETCH(QString, saved);
    QFETCH(bool, keptInStore);
    auto store = std::make_shared<MemoryStore>();
    if (!saved.isEmpty())
        awaitTask(store->write(u"sb-127-auth-token"_s, saved));
    Backend db(options(store, true));
    Events seen(db.auth());
    awaitTask(db.auth().waitUntilRestored());
    QVERIFY(!db.auth().currentUser());
    // Even a failed restore ends with InitialSession carrying no session, so listeners always
    // learn that the restore is over.
    QCOMPARE(seen.events.last(), AuthChangeEvent::InitialSession);
    QVERIFY(!seen.sessions.last());
    QCOMPARE(store->values().contains(u"sb-127-auth-token"_s), keptInStore);
}

void ClientAuth::withoutCredentialStoreMemoryOnly()
{
    // This machine has no desktop session, so the system credential store cannot be reached.
    auto keychain = std::make_shared<KeychainStore>(u"lorenta-test"_s);
    // A successful probe write means a working store, where the memory-only path cannot be
    // exercised, so the probe is removed and the test skipped.
    if (awaitTask(keychain->write(u"probe"_s, u"x"_s))) {
        awaitTask(keychain->remove(u"probe"_s));
        QSKIP("a credential store is available here");
    }
    const ClientTenant t = ClientTenant::create(*_pg);
    {
        Backend db(options(keychain));
        const AuthResponse r = awaitTask(db.auth().signInWithPassword(t.email, t.password));
        QVERIFY(r.session);
        QCOMPARE(db.auth().currentUser()->id, t.userId);   // signed in, in memory
        // Refreshing also succeeds although saving the new session to the store fails.
        awaitTask(db.auth().refreshSession());
        QVERIFY(db.auth().currentUser());
    }
    // Nothing survived the run.
    Backend next(options(keychain, true));
    awaitTask(next.auth().waitUntilRestored());
    QVERIFY(!next.auth().currentUser());
}

void ClientAuth::hangingCredentialStoreMemoryOnly()
{
    // A keyring that never answers: sign-in, refresh and sign-out still come back, in memory.
    const ClientTenant t = ClientTenant::create(*_pg);
    auto hanging = std::make_shared<HangingStore>();
    BackendOptions o = options(hanging);
    // Bounds each credential-store call at 200 ms so a store that never answers cannot block
    // authentication.
    o.secretStoreLimit = 200ms;
    Backend db(o);
    std::optional<AuthResponse> r;
    // The coroutine is started by hand and polled with qWaitFor, so a sign-in stuck on the store
    // fails after ten seconds with a message instead of hanging the test.
    auto signIn = [&]() -> QCoro::Task<> { r = co_await db.auth().signInWithPassword(t.email, t.password); };
    // The task is kept in a named variable for as long as the wait runs.
    QCoro::Task<> running = signIn();
    QVERIFY2(QTest::qWaitFor([&] { return r.has_value(); }, 10000), "the sign-in waited on the credential store");
    QVERIFY(r->session);
    QCOMPARE(db.auth().currentUser()->id, t.userId);
    awaitTask(db.auth().refreshSession());
    QVERIFY(db.auth().currentUser());
    bool out = false;
    auto signOut = [&]() -> QCoro::Task<> { co_await db.auth().signOut(); out = true; };
    QCoro::Task<> leaving = signOut();
    QVERIFY2(QTest::qWaitFor([&] { return out; }, 10000), "the sign-out waited on the credential store");
    QVERIFY(!db.auth().currentUser());
    // After the first call timed out, the refresh's save and the sign-out's removal never reach
    // the store again.
    QCOMPARE(hanging->calls, 1);   // given up after the first call that ran out of time
}

void ClientAuth::signUpWithMetadata()
{
    const ClientTenant business = ClientTenant::create(*_pg, false);
    auto store = std::make_shared<MemoryStore>();
    Backend db(options(store));
    Events seen(db.auth());
    // A random number keeps addresses from clashing with users created by earlier runs against the
    // same database.
    const QString email = u"staf"_s + QString::number(QRandomGenerator::global()->bounded(1000000)) + u"@contoh.test"_s;
    const QJsonObject meta{{u"nama"_s, u"Sari"_s}, {u"role"_s, u"staff"_s}, {u"id_usaha"_s, business.idUsaha}};
    const AuthResponse r = awaitTask(
        db.auth().signUp(email, u"rahasia-123"_s, meta, u"https://contoh.test/auth-callback/index.html"_s));
    QVERIFY(r.user);
    QCOMPARE(r.user->email, email);
    QCOMPARE(r.user->userMetadata.value(u"nama").toString(), u"Sari"_s);
    QCOMPARE(r.user->userMetadata.value(u"id_usaha").toString(), business.idUsaha);
    // The verifier of the PKCE challenge is kept for the link in the confirmation mail.
    QVERIFY(store->values().value(QString::fromLatin1(kCodeVerifierKey)).size() >= 43);
    // Whether sign-up returns a session depends on the server's confirmation setting; both
    // outcomes are accepted here.
    if (r.session) {   // confirmed at once: signed in
        QCOMPARE(seen.events, QList<AuthChangeEvent>{AuthChangeEvent::SignedIn});
        QCOMPARE(db.auth().currentUser()->id, r.user->id);
    }
    // The profile was made from the metadata.
    const lorenta::PgResult p = _pg->exec("select role, id_usaha from public.profiles where id = $1",
                                          {r.user->id.toUtf8()});
    QCOMPARE(p.rows(), 1);
    QCOMPARE(p.text(0, 0), u"staff"_s);
    QCOMPARE(p.text(0, 1), business.idUsaha);
}

void ClientAuth::signUpOfATakenAddress_data()
{
    QTest::addColumn<QStringList>("serverArgs");
    // Each row starts its own server with these arguments; a taken address must be refused both
    // with and without mail confirmation.
    QTest::newRow("confirmed at once") << QStringList();
    QTest::newRow("confirmation by mail") << QStringList{u"--require-email-confirmation"_s};
}

void ClientAuth::signUpOfATakenAddress()
{
    QFETCH(QStringList, serverArgs);
    ServerProcess own;
    const QString why = startOwn(own, serverArgs);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const ClientTenant t = ClientTenant::create(*_pg);
    BackendOptions o = options();
    o.url = own.url;
    o.anonKey = QString::fromLatin1(own.anonKey);
    Backend db(o);
    const QJsonObject meta{{u"nama"_s, u"Lagi"_s}, {u"role"_s, u"staff"_s}, {u"id_usaha"_s, t.idUsaha}};
    try {
        awaitTask(db.auth().signUp(t.email, u"rahasia-456"_s, meta));
        QFAIL("a taken address signed up");
    } catch (const AuthException &e) {
        QCOMPARE(e.code, u"user_already_exists"_s);
        QVERIFY(!e.message.isEmpty());
    }
    // A refused sign-up leaves the client signed out.
    QVERIFY(!db.auth().currentUser());
}

void ClientAuth::signInTimeOut()
{
    // Accepts connections but never replies; keeping the sockets in held keeps each connection
    // open, so the client meets a timeout rather than a closed connection.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
    BackendOptions o = options();
    o.url = u"http://127.0.0.1:"_s + QString::number(silent.serverPort());
    Backend db(o);
    // The third argument limits this call to 300 ms; running out of it must throw TimeoutError.
    QVERIFY_THROWS_EXCEPTION(TimeoutError, awaitTask(db.auth().signInWithPassword(u"a@b.c"_s, u"x"_s, 300ms)));
    QVERIFY(!db.auth().currentUser());
    qDeleteAll(held);
}

// Runs the test object under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(ClientAuth)
#include "client_auth.moc"
