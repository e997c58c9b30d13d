// The auth interface over HTTP against a server process of the test's own.
#include "jwt.h"
#include "pg.h"
#include "server_fixture.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using lorenta::PgConnection;

// Every test drives the auth endpoints of one server process started in initTestCase, then checks
// both the HTTP reply and the rows it left in the database through _db. Tests that need other
// server flags start their own ServerProcess on the same database, so users made by any server are
// visible to every later test.
class ServerAuthTest final : public QObject
{
    Q_OBJECT

    QByteArray _conninfo;
    // Connection to the same private database the server uses, opened in initTestCase; scalar and
    // every direct insert or update go through it, so none of them may run before initTestCase.
    std::unique_ptr<PgConnection> _db;
    ServerProcess _server;
    // All tests and all data rows share one database, so addresses must not repeat within a run;
    // each freshEmail call takes the next number from here.
    int _serial = 0;

    QString freshEmail(const QString &tag) { return tag + u'.' + QString::number(++_serial) + u"@example.test"_qs; }

    // Without a token the anon key also goes in the bearer header, as a signed-out client sends
    // it. With versioned false the API version header is left out, which makes the server answer
    // errors in the older shape checked in errorsWithoutApiVersionUseTheOlderShape.
    ServerHttpReply post(ServerProcess &server, const QString &pathAndQuery, const QJsonObject &body,
                         const QByteArray &token = {}, bool versioned = true)
    {
        ServerHeaders h{{"apikey", server.anonKey}, {"Authorization", "Bearer " + (token.isEmpty() ? server.anonKey : token)}};
        if (versioned)
            h.append(qMakePair(QByteArray("X-Supabase-Api-Version"), QByteArray("2024-01-01")));
        return serverHttp("POST", server.url + u"/auth/v1/"_qs + pathAndQuery,
                          QJsonDocument(body).toJson(QJsonDocument::Compact), h);
    }

    // Same request, sent to the fixture's own server rather than to one a test started for itself.
    ServerHttpReply post(const QString &pathAndQuery, const QJsonObject &body, const QByteArray &token = {})
    {
        return post(_server, pathAndQuery, body, token);
    }

    // The Authorization header is sent only when given, so an empty argument is how currentUser
    // tests the no_authorization case.
    ServerHttpReply getUser(const QByteArray &authorization)
    {
        ServerHeaders h{{"apikey", _server.anonKey}, {"X-Supabase-Api-Version", "2024-01-01"}};
        if (!authorization.isEmpty())
            h.append(qMakePair(QByteArray("Authorization"), authorization));
        return serverHttp("GET", _server.url + u"/auth/v1/user"_qs, {}, h);
    }

    // A failed sign-up only warns; the parsed body is still returned, so callers that need a
    // session must check its fields, as longPasswordsAreNotCut does with isEmpty.
    QJsonObject signUp(const QString &email, const QString &password = u"rahasia123"_qs, const QJsonObject &data = {})
    {
        const auto r = post(u"signup"_qs, {{u"email"_qs, email}, {u"password"_qs, password}, {u"data"_qs, data}});
        if (r.status != 200)
            qWarning("sign-up failed: %s", r.body.constData());
        return r.json().toObject();
    }

    // Returns the first column of the first row as text bytes, which is why counts are compared
    // with QByteArray("1") or "0" and booleans with "t".
    QByteArray scalar(const QByteArray &sql, const lorenta::PgParams &params = {})
    {
        return _db->exec(sql, params).value(0, 0);
    }

    // Reads code as a string, as the versioned error shape sends it; in the older shape code is
    // the numeric status, so this helper gives an empty string there.
    static QString code(const ServerHttpReply &r) { return r.json().toObject().value(u"code").toString(); }

private slots:
    // The whole suite is skipped when the server binary or the database is not configured.
    // srvauth_me echoes the user id, role and address the server hands the database for a request,
    // which lets signUpGivesASession prove the token is honoured by the REST interface. --jwt-exp
    // 120 is the lifetime that expires_in and exp - iat are compared with.
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_SERVER_BIN and LORENTA_TEST_PG (scripts/test.sh)");
        _conninfo = serverPrivateDatabase(u"srvtest_auth"_qs);
        _db = std::make_unique<PgConnection>(_conninfo);
        _db->execScript("create function public.srvauth_me() returns text language sql stable"
                        " as $$ select auth.uid()::text || '/' || auth.role() || '/' || auth.email() $$;");
        const QString error = _server.start({u"--jwt-exp"_qs, u"120"_qs}, _conninfo);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void signUpGivesASession()
    {
        // The capital in the tag checks that the stored address and the one in the token are the
        // lower-case form.
        const QString email = freshEmail(u"Admin"_qs);
        const QJsonObject s = signUp(email, u"rahasia123"_qs, {{u"nama"_qs, u"Budi"_qs}, {u"role"_qs, u"admin_usaha"_qs}});
        QCOMPARE(s.value(u"token_type").toString(), u"bearer"_qs);
        QCOMPARE(s.value(u"expires_in").toInt(), 120);
        QVERIFY(!s.value(u"refresh_token").toString().isEmpty());
        const QJsonObject user = s.value(u"user").toObject();
        QCOMPARE(user.value(u"email").toString(), email.toLower());   // addresses are kept in lower case
        QCOMPARE(user.value(u"user_metadata").toObject().value(u"nama").toString(), u"Budi"_qs);
        QVERIFY(user.value(u"user_metadata").toObject().value(u"email_verified").toBool());
        QCOMPARE(user.value(u"identities").toArray().size(), 1);
        QVERIFY(!user.value(u"email_confirmed_at").toString().isEmpty());

        // The fixture starts the server with ServerProcess::kSecret, so a token the server signed
        // must verify with it.
        const auto v = lorenta::verifyJwt(s.value(u"access_token").toString().toUtf8(), ServerProcess::kSecret);
        QVERIFY(v.ok());
        const QJsonObject c = v.claims;
        QCOMPARE(c.value(u"sub").toString(), user.value(u"id").toString());
        QCOMPARE(c.value(u"aud").toString(), u"authenticated"_qs);
        QCOMPARE(c.value(u"role").toString(), u"authenticated"_qs);
        QCOMPARE(c.value(u"email").toString(), email.toLower());
        QCOMPARE(c.value(u"aal").toString(), u"aal1"_qs);
        QCOMPARE(c.value(u"amr").toArray().at(0).toObject().value(u"method").toString(), u"password"_qs);
        // The token lives exactly the --jwt-exp seconds the fixture passed, 120.
        QCOMPARE(c.value(u"exp").toInteger() - c.value(u"iat").toInteger(), 120);
        QCOMPARE(c.value(u"user_metadata").toObject().value(u"role").toString(), u"admin_usaha"_qs);
        QCOMPARE(c.value(u"app_metadata").toObject().value(u"provider").toString(), u"email"_qs);
        QVERIFY(!c.value(u"session_id").toString().isEmpty());
        QCOMPARE(c.value(u"is_anonymous").toBool(true), false);

        // Stored as the hosted service stores it: bcrypt, metadata in raw_user_meta_data.
        const lorenta::PgParams id{user.value(u"id").toString().toUtf8()};
        // bcrypt hashes begin with "$2", so this shows the password is kept hashed in that form.
        QVERIFY(scalar("select encrypted_password from auth.users where id = $1::uuid", id).startsWith("$2"));
        QCOMPARE(scalar("select raw_user_meta_data ->> 'nama' from auth.users where id = $1::uuid", id), QByteArray("Budi"));
        // Sign-up alone opens exactly one session for the new user.
        QCOMPARE(scalar("select count(*) from auth.sessions where user_id = $1::uuid", id), QByteArray("1"));

        // The token works against the REST interface as that user.
        const auto me = serverHttp("POST", _server.url + u"/rest/v1/rpc/srvauth_me"_qs, "{}",
                                   {{"apikey", _server.anonKey},
                                    {"Authorization", "Bearer " + s.value(u"access_token").toString().toUtf8()}});
        // srvauth_me joins uid, role and address with '/', so the expected text is the user id,
        // then "/authenticated/", then the lower-case address.
        QCOMPARE(me.json().toString(), user.value(u"id").toString() + u"/authenticated/"_qs + email.toLower());
    }

    // Malformed input answers 400; well-formed input the server refuses (taken address, too short,
    // too long) answers 422. Each row must also leave the user count unchanged.
    void signUpErrors_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("registered, other case") << QJsonObject{{u"email"_qs, u"TAKEN@example.test"_qs},
                                                               {u"password"_qs, u"rahasia123"_qs}}
                                                << 422 << u"user_already_exists"_qs;
        // The five-character password is under the minimum length; signUpErrors checks that the
        // reasons list is just "length".
        QTest::newRow("weak password") << QJsonObject{{u"email"_qs, u"weak@example.test"_qs}, {u"password"_qs, u"12345"_qs}}
                                       << 422 << u"weak_password"_qs;
        QTest::newRow("no password") << QJsonObject{{u"email"_qs, u"np@example.test"_qs}} << 400 << u"validation_failed"_qs;
        QTest::newRow("no email") << QJsonObject{{u"password"_qs, u"rahasia123"_qs}} << 400 << u"validation_failed"_qs;
        QTest::newRow("bad email") << QJsonObject{{u"email"_qs, u"not-an-address"_qs}, {u"password"_qs, u"rahasia123"_qs}}
                                   << 400 << u"validation_failed"_qs;
        QTest::newRow("metadata not an object") << QJsonObject{{u"email"_qs, u"md@example.test"_qs},
                                                               {u"password"_qs, u"rahasia123"_qs}, {u"data"_qs, 5}}
                                                << 400 << u"validation_failed"_qs;
        // bcrypt reads 72 bytes; the rest would be ignored without a word.
        QTest::newRow("password of 73 bytes") << QJsonObject{{u"email"_qs, u"long@example.test"_qs},
                                                             {u"password"_qs, QString(73, u'a')}}
                                              << 422 << u"validation_failed"_qs;
        // U+00E9 takes two bytes in UTF-8, so 37 of them make 74 bytes: the 72-byte bcrypt limit
        // is counted in bytes, not characters.
        QTest::newRow("37 characters, 74 bytes") << QJsonObject{{u"email"_qs, u"long2@example.test"_qs},
                                                                {u"password"_qs, QString(37, QChar(0xE9))}}
                                                 << 422 << u"validation_failed"_qs;
        // U+0000 would cut the text on its way to the database.
        const QString nul(1, QChar(0));
        // Each NUL row puts U+0000 in a different field, so every field is checked for it, not
        // just the address.
        QTest::newRow("NUL in the address") << QJsonObject{{u"email"_qs, u"nul"_qs + nul + u"@x.io"_qs},
                                                           {u"password"_qs, u"rahasia123"_qs}}
                                            << 400 << u"validation_failed"_qs;
        QTest::newRow("NUL in the password") << QJsonObject{{u"email"_qs, u"nulpw@example.test"_qs},
                                                            {u"password"_qs, u"rahasia"_qs + nul + u"123"_qs}}
                                             << 400 << u"validation_failed"_qs;
        QTest::newRow("NUL in the metadata") << QJsonObject{{u"email"_qs, u"nulmd@example.test"_qs},
                                                            {u"password"_qs, u"rahasia123"_qs},
                                                            {u"data"_qs, QJsonObject{{u"nama"_qs, u"Bu"_qs + nul}}}}
                                             << 400 << u"validation_failed"_qs;
    }

    // The data rows run one after another in the same database, so the taken address is created
    // only when it is missing. The count before and after proves a refused sign-up writes no row,
    // and the reply must echo the API version header.
    void signUpErrors()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        // scalar returns the count as text, so "0" is compared as a string.
        if (scalar("select count(*) from auth.users where email = 'taken@example.test'") == "0")
            signUp(u"taken@example.test"_qs);
        const QByteArray before = scalar("select count(*) from auth.users");
        const auto r = post(u"signup"_qs, body);
        QCOMPARE(r.status, status);
        QCOMPARE(ServerAuthTest::code(r), code);
        QVERIFY(!r.json().toObject().value(u"message").toString().isEmpty());
        QCOMPARE(r.header("x-supabase-api-version"), QByteArray("2024-01-01"));
        QCOMPARE(scalar("select count(*) from auth.users"), before);
        // Only a weak password comes with a list of reasons.
        if (code == u"weak_password")
            QCOMPARE(r.json().toObject().value(u"weak_password").toObject().value(u"reasons").toArray(),
                     QJsonArray{u"length"_qs});
    }

    // Without the version header, code carries the numeric status, the reason moves to error_code
    // and to the x-sb-error-code header, the text is in msg rather than message, and no version
    // header comes back.
    void errorsWithoutApiVersionUseTheOlderShape()
    {
        const auto r = post(_server, u"token?grant_type=password"_qs,
                            {{u"email"_qs, u"nobody@example.test"_qs}, {u"password"_qs, u"x"_qs}}, {}, false);
        QCOMPARE(r.status, 400);
        const QJsonObject e = r.json().toObject();
        QCOMPARE(e.value(u"code").toInt(), 400);
        QCOMPARE(e.value(u"error_code").toString(), u"invalid_credentials"_qs);
        QCOMPARE(e.value(u"msg").toString(), u"Invalid login credentials"_qs);
        QCOMPARE(r.header("x-sb-error-code"), QByteArray("invalid_credentials"));
        QVERIFY(r.header("x-supabase-api-version").isEmpty());
    }

    // Every failure that concerns the credentials gives the same invalid_credentials, whether the
    // address is unknown, the password is wrong or empty, or the address is SQL text. Only a NUL
    // gives validation_failed, even after the right password, so a NUL cannot cut the password
    // down to one that matches.
    void passwordGrant_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("right") << u"login@example.test"_qs << u"rahasia123"_qs << 200 << QString();
        // Sign-in lower-cases the address before looking it up; passwordGrant expects the stored
        // lower-case address back.
        QTest::newRow("address in capitals") << u"LOGIN@example.test"_qs << u"rahasia123"_qs << 200 << QString();
        QTest::newRow("wrong password") << u"login@example.test"_qs << u"rahasia124"_qs << 400 << u"invalid_credentials"_qs;
        QTest::newRow("unknown address") << u"who@example.test"_qs << u"rahasia123"_qs << 400 << u"invalid_credentials"_qs;
        QTest::newRow("empty password") << u"login@example.test"_qs << QString() << 400 << u"invalid_credentials"_qs;
        QTest::newRow("sql in the address") << u"' or 1=1 --"_qs << u"x"_qs << 400 << u"invalid_credentials"_qs;
        const QString nul(1, QChar(0));
        QTest::newRow("right password, then NUL") << u"login@example.test"_qs << u"rahasia123"_qs + nul + u"x"_qs
                                                  << 400 << u"validation_failed"_qs;
        QTest::newRow("NUL in the address") << u"login@example.test"_qs + nul << u"rahasia123"_qs << 400
                                            << u"validation_failed"_qs;
    }

    // A password of 72 bytes signs in with exactly those bytes, not with more after them.
    void longPasswordsAreNotCut()
    {
        // 72 characters of 'p' are exactly 72 bytes, the most bcrypt reads, so sign-up accepts
        // them.
        const QString email = freshEmail(u"long"_qs);
        const QString password(72, u'p');
        QVERIFY(!signUp(email, password).isEmpty());
        // The 73rd byte would be beyond what bcrypt reads; sign-in refuses it as
        // invalid_credentials, whereas sign-up refuses the same length as validation_failed.
        const auto withMore = post(u"token?grant_type=password"_qs, {{u"email"_qs, email}, {u"password"_qs, password + u'q'}});
        QCOMPARE(withMore.status, 400);
        QCOMPARE(code(withMore), u"invalid_credentials"_qs);
        QCOMPARE(post(u"token?grant_type=password"_qs, {{u"email"_qs, email}, {u"password"_qs, password}}).status, 200);
    }

    // The bcrypt prefix carries the cost as two digits after "$2a$": 04 for the fixture's server,
    // 11 for one started with --bcrypt-cost 11 on the same database.
    void hashesUseTheConfiguredCost()
    {
        // The fixture's server hashes at the cheapest cost to keep the suite quick.
        const QJsonObject s = signUp(freshEmail(u"cost"_qs));
        const lorenta::PgParams id{s.value(u"user").toObject().value(u"id").toString().toUtf8()};
        QCOMPARE(scalar("select left(encrypted_password, 7) from auth.users where id = $1::uuid", id),
                 QByteArray("$2a$04$"));
        // A second server on the same database, so only the flag differs between the two hashes.
        ServerProcess costly;
        const QString error = costly.start({u"--bcrypt-cost"_qs, u"11"_qs}, _conninfo);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto r = post(costly, u"signup"_qs, {{u"email"_qs, freshEmail(u"cost"_qs)}, {u"password"_qs, u"rahasia123"_qs}});
        QCOMPARE(r.status, 200);
        const lorenta::PgParams id11{r.json().toObject().value(u"user").toObject().value(u"id").toString().toUtf8()};
        QCOMPARE(scalar("select left(encrypted_password, 7) from auth.users where id = $1::uuid", id11),
                 QByteArray("$2a$11$"));
    }

    // Failed sign-ins are counted per address and per client. Past either allowance the answer is
    // 429, even for the right password, and nothing is checked; but only for the short wait until
    // the next attempt is due (window / limit), after which the owner's right password gets in.
    void signInAttemptsAreLimited()
    {
        // Failures pay off one every window / limit: 10 s for an address, 6 s for the client. The
        // attempts below must come faster than that to be refused, however loaded the machine.
        constexpr int kWindow = 30, kPerEmail = 3, kPerClient = 5;
        // A separate server with small allowances, so its failure counts cannot affect the
        // fixture's server or other tests.
        ServerProcess limited;
        const QString error = limited.start({u"--sign-in-attempts-per-email"_qs, QString::number(kPerEmail),
                                             u"--sign-in-attempts-per-client"_qs, QString::number(kPerClient),
                                             u"--sign-in-window"_qs, QString::number(kWindow)}, _conninfo);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Sign-ups do not count as failed sign-ins, so all three addresses start with nothing
        // against them.
        const QString victim = freshEmail(u"victim"_qs), other = freshEmail(u"other"_qs), third = freshEmail(u"third"_qs);
        for (const QString &e : {victim, other, third})
            QCOMPARE(post(limited, u"signup"_qs, {{u"email"_qs, e}, {u"password"_qs, u"rahasia123"_qs}}).status, 200);
        // Every sign-in here goes to the limited server.
        auto signIn = [&](const QString &email, const QString &password) {
            return post(limited, u"token?grant_type=password"_qs, {{u"email"_qs, email}, {u"password"_qs, password}});
        };
        // The seconds a 429 asks to wait.
        auto waitOf = [](const ServerHttpReply &r) {
            // static so the pattern is compiled once, not on every reply.
            static const QRegularExpression seconds(u"after (\\d+) seconds"_qs);
            return seconds.match(r.json().toObject().value(u"message").toString()).captured(1).toInt();
        };

        // Three wrong passwords use up the allowance of three for this address.
        for (int i = 0; i < kPerEmail; ++i)
            QCOMPARE(signIn(victim, u"tebakan%1"_qs.arg(i)).status, 400);
        // The fourth attempt is refused with 429 even though the password is right, because past
        // the allowance nothing is checked.
        const auto blocked = signIn(victim, u"rahasia123"_qs);
        QCOMPARE(blocked.status, 429);
        QCOMPARE(code(blocked), u"over_request_rate_limit"_qs);
        // The wait must lie between 1 second and the spacing for one address, 30 / 3 = 10 seconds.
        QVERIFY2(waitOf(blocked) >= 1 && waitOf(blocked) <= kWindow / kPerEmail, blocked.body.constData());

        // Another address from the same client: its successes do not count, its failures do.
        QCOMPARE(signIn(other, u"rahasia123"_qs).status, 200);
        QCOMPARE(signIn(other, u"salah1"_qs).status, 400);
        // Two more failures bring the client to 5, its whole allowance, while the address "other"
        // is only at 2 of its 3.
        QCOMPARE(signIn(other, u"salah2"_qs).status, 400);
        const auto busy = signIn(third, u"rahasia123"_qs);
        QCOMPARE(busy.status, 429);
        // third has no failures of its own, so this 429 comes from the client limit, with a wait
        // of at most 30 / 5 = 6 seconds.
        QVERIFY2(waitOf(busy) >= 1 && waitOf(busy) <= kWindow / kPerClient, busy.body.constData());

        // Once the wait asked for is over, the right passwords are answered again.
        QTest::qWait(1000 * std::max(waitOf(blocked), waitOf(busy)) + 100);
        QCOMPARE(signIn(victim, u"rahasia123"_qs).status, 200);
        QCOMPARE(signIn(third, u"rahasia123"_qs).status, 200);
        // The counts are the limited server's own.
        QCOMPARE(post(u"token?grant_type=password"_qs, {{u"email"_qs, victim}, {u"password"_qs, u"rahasia123"_qs}}).status,
                 200);
    }

    // The user is created on first use, so the rows can run in any order. A success must return
    // the stored lower-case address, including for the row in capitals.
    void passwordGrant()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, code);
        if (scalar("select count(*) from auth.users where email = 'login@example.test'") == "0")
            signUp(u"login@example.test"_qs);
        const auto r = post(u"token?grant_type=password"_qs, {{u"email"_qs, email}, {u"password"_qs, password}});
        QCOMPARE(r.status, status);
        if (status == 200)
            QCOMPARE(r.json().toObject().value(u"user").toObject().value(u"email").toString(), u"login@example.test"_qs);
        else
            QCOMPARE(ServerAuthTest::code(r), code);
    }

    // Each exchange of a refresh token gives a new one for the same user. Presenting the old one
    // again right away returns the same replacement; presenting it later is taken as theft, and
    // the whole session ends.
    void refreshTokensRotate()
    {
        const QJsonObject s = signUp(freshEmail(u"refresh"_qs));
        const QString first = s.value(u"refresh_token").toString();
        const auto r1 = post(u"token?grant_type=refresh_token"_qs, {{u"refresh_token"_qs, first}});
        QCOMPARE(r1.status, 200);
        const QString second = r1.json().toObject().value(u"refresh_token").toString();
        QVERIFY(second != first);
        QCOMPARE(r1.json().toObject().value(u"user").toObject().value(u"id"), s.value(u"user").toObject().value(u"id"));

        // Presented again right away (a race inside one client): the same replacement comes back.
        const auto again = post(u"token?grant_type=refresh_token"_qs, {{u"refresh_token"_qs, first}});
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json().toObject().value(u"refresh_token").toString(), second);

        // Presented later, the old token counts as stolen: refused, and its session ends.
        _db->exec("update auth.refresh_tokens set updated_at = now() - interval '1 hour' where token = $1", {first.toUtf8()});
        const auto reused = post(u"token?grant_type=refresh_token"_qs, {{u"refresh_token"_qs, first}});
        QCOMPARE(reused.status, 400);
        QCOMPARE(code(reused), u"refresh_token_already_used"_qs);
        // After the reuse is refused the session is revoked, so even the newest token is no longer
        // found.
        const auto afterTheft = post(u"token?grant_type=refresh_token"_qs, {{u"refresh_token"_qs, second}});
        QCOMPARE(code(afterTheft), u"refresh_token_not_found"_qs);

        const auto unknown = post(u"token?grant_type=refresh_token"_qs, {{u"refresh_token"_qs, u"nope"_qs}});
        QCOMPARE(unknown.status, 400);
        QCOMPARE(code(unknown), u"refresh_token_not_found"_qs);
        // An unknown grant type gets invalid_credentials, not a validation error.
        QCOMPARE(code(post(u"token?grant_type=magic"_qs, {})), u"invalid_credentials"_qs);
    }

    // Flow states are written straight into auth.flow_state. The S256 challenge is the base64url
    // form of the SHA-256 of the verifier, as PKCE defines it. A wrong verifier does not use the
    // code up, a right one uses it once, and an old flow state is expired.
    void pkceExchange()
    {
        const QString userId = signUp(freshEmail(u"pkce"_qs)).value(u"user").toObject().value(u"id").toString();
        const QString verifier = u"verifier-0123456789-abcdefghijklmnopqrstuvwxyz"_qs;
        const QString challenge = QString::fromLatin1(
            lorenta::base64UrlEncode(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)));
        // age is interval text such as "0 seconds" or "1 hour", subtracted from now(), so
        // created_at can be backdated.
        auto flow = [&](const QString &code, const char *age) {
            _db->exec("insert into auth.flow_state (user_id, auth_code, code_challenge_method, code_challenge,"
                      " provider_type, authentication_method, created_at) values ($1::uuid, $2, 's256', $3, 'email',"
                      " 'email/signup', now() - $4::interval)",
                      {userId.toUtf8(), code.toUtf8(), challenge.toUtf8(), QByteArray(age)});
        };
        flow(u"code-1"_qs, "0 seconds");
        // The code stays usable after this refusal: the next request with the right verifier still
        // succeeds.
        const auto wrong = post(u"token?grant_type=pkce"_qs, {{u"auth_code"_qs, u"code-1"_qs}, {u"code_verifier"_qs, u"other"_qs}});
        QCOMPARE(wrong.status, 400);
        QCOMPARE(code(wrong), u"bad_code_verifier"_qs);
        const auto ok = post(u"token?grant_type=pkce"_qs, {{u"auth_code"_qs, u"code-1"_qs}, {u"code_verifier"_qs, verifier}});
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.json().toObject().value(u"user").toObject().value(u"id").toString(), userId);
        // A code is used up by its successful exchange; a second use finds no flow state and
        // answers 404.
        const auto twice = post(u"token?grant_type=pkce"_qs, {{u"auth_code"_qs, u"code-1"_qs}, {u"code_verifier"_qs, verifier}});
        QCOMPARE(twice.status, 404);
        QCOMPARE(code(twice), u"flow_state_not_found"_qs);

        // A flow state an hour old is past the server's allowance and answers 422, even with the
        // right verifier.
        flow(u"code-2"_qs, "1 hour");
        const auto late = post(u"token?grant_type=pkce"_qs, {{u"auth_code"_qs, u"code-2"_qs}, {u"code_verifier"_qs, verifier}});
        QCOMPARE(late.status, 422);
        QCOMPARE(code(late), u"flow_state_expired"_qs);
        // Without code_verifier the request fails validation; no flow state was inserted for
        // code-3.
        QCOMPARE(code(post(u"token?grant_type=pkce"_qs, {{u"auth_code"_qs, u"code-3"_qs}})), u"validation_failed"_qs);
    }

    void currentUser_data()
    {
        // Kind 1 leaves the header empty, so getUser sends no Authorization at all.
        QTest::addColumn<int>("kind");   // 0 own token, 1 none, 2 anon key, 3 expired, 4 unknown user, 5 garbage
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("own token") << 0 << 200 << QString();
        QTest::newRow("no token") << 1 << 401 << u"no_authorization"_qs;
        QTest::newRow("anon key has no subject") << 2 << 403 << u"bad_jwt"_qs;
        QTest::newRow("expired") << 3 << 403 << u"bad_jwt"_qs;
        QTest::newRow("user gone") << 4 << 403 << u"user_not_found"_qs;
        QTest::newRow("not a token") << 5 << 403 << u"bad_jwt"_qs;
    }

    // Each row signs up a new user, so the cases with a subject use an id that really exists.
    void currentUser()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, code);
        const QString email = freshEmail(u"me"_qs);
        const QJsonObject s = signUp(email);
        const QString id = s.value(u"user").toObject().value(u"id").toString();
        QByteArray auth;
        switch (kind) {
        case 0: auth = "Bearer " + s.value(u"access_token").toString().toUtf8(); break;
        case 2: auth = "Bearer " + _server.anonKey; break;
        case 3:
            // A token signed with the server's secret but with exp at 2000 seconds after the
            // epoch, long past, so only the expiry can be what is refused.
            auth = "Bearer " + ServerProcess::token(QJsonObject{{u"sub"_qs, id}, {u"role"_qs, u"authenticated"_qs},
                                                                {u"iat"_qs, 1000}, {u"exp"_qs, 2000}});
            break;
        case 4:
            // A well-formed subject with no row in auth.users, so the signature passes and only
            // the user lookup fails.
            auth = "Bearer " + ServerProcess::token(QJsonObject{{u"sub"_qs, u"9d2d7a53-0000-4000-8000-000000000000"_qs},
                                                                {u"role"_qs, u"authenticated"_qs}});
            break;
        case 5: auth = "Bearer not-a-jwt"; break;
        default: break;
        }
        const auto r = getUser(auth);
        QCOMPARE(r.status, status);
        if (status == 200) {
            QCOMPARE(r.json().toObject().value(u"id").toString(), id);
            // The tag "me" is already lower case, so the returned address must equal freshEmail's
            // text exactly.
            QCOMPARE(r.json().toObject().value(u"email").toString(), email);
        } else {
            QCOMPARE(ServerAuthTest::code(r), code);
        }
    }

    // Each run leaves the user with three sessions: one from sign-up and two from the sign-ins.
    // global ends all three; local ends only the token's own, leaving 2; others ends the two other
    // sessions, leaving only the current one.
    void logoutScopes_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<int>("left");          // sessions of the user afterwards
        QTest::addColumn<bool>("currentLeft");  // whether the session logging out remains
        QTest::newRow("default is global") << QString() << 0 << false;
        QTest::newRow("global") << u"global"_qs << 0 << false;
        QTest::newRow("local") << u"local"_qs << 2 << false;
        QTest::newRow("others") << u"others"_qs << 1 << true;
    }

    void logoutScopes()
    {
        QFETCH(QString, scope);
        QFETCH(int, left);
        QFETCH(bool, currentLeft);
        const QString email = freshEmail(u"logout"_qs);
        signUp(email);
        QString token;
        // The token kept is from the last sign-in, so it belongs to a session other than the
        // sign-up's.
        for (int i = 0; i < 2; ++i)
            token = post(u"token?grant_type=password"_qs, {{u"email"_qs, email}, {u"password"_qs, u"rahasia123"_qs}})
                        .json().toObject().value(u"access_token").toString();
        const auto r = post(scope.isEmpty() ? u"logout"_qs : u"logout?scope="_qs + scope, {}, token.toUtf8());
        QCOMPARE(r.status, 204);
        QCOMPARE(scalar("select count(*) from auth.sessions s join auth.users u on u.id = s.user_id where u.email = $1",
                        {email.toUtf8()}),
                 QByteArray::number(left));
        // The token's signature is still valid, so a 200 here shows that getUser also checks its
        // session still exists.
        QCOMPARE(getUser("Bearer " + token.toUtf8()).status == 200, currentLeft);
    }

    // An unknown scope is refused with 400 before anything is ended, so the token still works.
    void logoutRefusesUnknownScope()
    {
        const QString token = signUp(freshEmail(u"scope"_qs)).value(u"access_token").toString();
        const auto r = post(u"logout?scope=everything"_qs, {}, token.toUtf8());
        QCOMPARE(r.status, 400);
        QCOMPARE(getUser("Bearer " + token.toUtf8()).status, 200);
    }

    void recoverAndResend()
    {
        const QString email = freshEmail(u"recover"_qs);
        signUp(email);
        // An unknown address gets the same "{}" as a known one, so the reply does not tell whether
        // an account exists.
        QCOMPARE(post(u"recover"_qs, {{u"email"_qs, u"unknown@example.test"_qs}}).body, QByteArray("{}"));
        const auto first = post(u"recover"_qs, {{u"email"_qs, email}});
        QCOMPARE(first.status, 200);
        QCOMPARE(scalar("select recovery_sent_at is not null from auth.users where email = $1", {email.toUtf8()}),
                 QByteArray("t"));
        // A second request right after the first is refused with 429 over_email_send_rate_limit.
        const auto soon = post(u"recover"_qs, {{u"email"_qs, email}});
        QCOMPARE(soon.status, 429);
        QCOMPARE(code(soon), u"over_email_send_rate_limit"_qs);
        QCOMPARE(code(post(u"recover"_qs, {})), u"validation_failed"_qs);

        // A confirmed address gets nothing sent, and the same answer as anyone.
        QCOMPARE(post(u"resend"_qs, {{u"email"_qs, email}, {u"type"_qs, u"signup"_qs}}).body, QByteArray("{}"));
        QCOMPARE(code(post(u"resend"_qs, {{u"email"_qs, email}, {u"type"_qs, u"letter"_qs}})), u"validation_failed"_qs);
    }

    // With --require-email-confirmation, sign-up returns the user itself without a session and
    // records confirmation_sent_at. The code_challenge in the request makes one flow_state row.
    // Until confirmation, the right password gets email_not_confirmed, while a wrong one gets
    // invalid_credentials.
    void confirmationRequired()
    {
        ServerProcess strict;
        const QString error = strict.start({u"--require-email-confirmation"_qs}, _conninfo);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString email = freshEmail(u"confirm"_qs);
        const auto r = post(strict, u"signup?redirect_to=http%3A%2F%2Flocalhost%2Fcb"_qs,
                            {{u"email"_qs, email}, {u"password"_qs, u"rahasia123"_qs}, {u"code_challenge"_qs, u"abc"_qs},
                             {u"code_challenge_method"_qs, u"s256"_qs}});
        QCOMPARE(r.status, 200);
        const QJsonObject user = r.json().toObject();
        QVERIFY(!user.contains(u"access_token"));
        QCOMPARE(user.value(u"email").toString(), email);
        QVERIFY(!user.value(u"confirmation_sent_at").toString().isEmpty());
        QVERIFY(!user.contains(u"email_confirmed_at"));
        QCOMPARE(scalar("select count(*) from auth.flow_state f join auth.users u on u.id = f.user_id where u.email = $1",
                        {email.toUtf8()}),
                 QByteArray("1"));

        const auto signIn = post(strict, u"token?grant_type=password"_qs, {{u"email"_qs, email}, {u"password"_qs, u"rahasia123"_qs}});
        QCOMPARE(signIn.status, 400);
        QCOMPARE(code(signIn), u"email_not_confirmed"_qs);
        const auto wrong = post(strict, u"token?grant_type=password"_qs, {{u"email"_qs, email}, {u"password"_qs, u"salah"_qs}});
        // The password is checked before confirmation, so the email_not_confirmed answer is given
        // only to someone who knows the password.
        QCOMPARE(code(wrong), u"invalid_credentials"_qs);   // the password is checked first

        // Resend: limited to one per minute, then sent again.
        const auto soon = post(strict, u"resend"_qs, {{u"email"_qs, email}, {u"type"_qs, u"signup"_qs}});
        // Resend is refused with 429 within a minute of the confirmation sent at sign-up.
        QCOMPARE(soon.status, 429);
        // Backdating confirmation_sent_at by two minutes puts it past that minute, so the next
        // resend succeeds.
        _db->exec("update auth.users set confirmation_sent_at = now() - interval '2 minutes' where email = $1", {email.toUtf8()});
        QCOMPARE(post(strict, u"resend"_qs, {{u"email"_qs, email}, {u"type"_qs, u"signup"_qs}}).status, 200);

        // A confirmed address signing up again gets a stand-in user, and no account changes.
        _db->exec("update auth.users set email_confirmed_at = now() where email = $1", {email.toUtf8()});
        const QByteArray users = scalar("select count(*) from auth.users");
        // A new sign-up for the confirmed address gets 200 and a user with no identities and a
        // different id. The user count does not change, and the old password still signs in, so
        // the account is untouched.
        const auto dup = post(strict, u"signup"_qs, {{u"email"_qs, email}, {u"password"_qs, u"lainlain1"_qs}});
        QCOMPARE(dup.status, 200);
        QCOMPARE(dup.json().toObject().value(u"identities").toArray().size(), 0);
        QVERIFY(dup.json().toObject().value(u"id").toString() != user.value(u"id").toString());
        QCOMPARE(scalar("select count(*) from auth.users"), users);
        QCOMPARE(post(strict, u"token?grant_type=password"_qs, {{u"email"_qs, email}, {u"password"_qs, u"rahasia123"_qs}}).status,
                 200);
    }

    // The trigger is dropped right after the request and before any check, because a failing
    // QCOMPARE returns at once and would otherwise leave the trigger to refuse nothing in later
    // tests. The server answers with a generic 500 message, and no user whose address starts with
    // "trig." is left behind.
    void failingTriggerIsReported()
    {
        _db->execScript("create function public.srvauth_refuse() returns trigger language plpgsql as $$"
                        " begin if new.raw_user_meta_data ->> 'role' = 'forbidden' then raise exception 'refused'; end if;"
                        " return new; end $$;"
                        "create trigger srvauth_refuse before insert on auth.users for each row"
                        " execute function public.srvauth_refuse();");
        const auto r = post(u"signup"_qs, {{u"email"_qs, freshEmail(u"trig"_qs)}, {u"password"_qs, u"rahasia123"_qs},
                                           {u"data"_qs, QJsonObject{{u"role"_qs, u"forbidden"_qs}}}});
        _db->execScript("drop trigger srvauth_refuse on auth.users; drop function public.srvauth_refuse();");
        QCOMPARE(r.status, 500);
        QCOMPARE(r.json().toObject().value(u"message").toString(), u"Database error saving new user"_qs);
        QCOMPARE(scalar("select count(*) from auth.users where email like 'trig.%'"), QByteArray("0"));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application; qWait in signInAttemptsAreLimited
// still runs the event loop while it waits.
QTEST_GUILESS_MAIN(ServerAuthTest)
#include "server_auth.moc"
