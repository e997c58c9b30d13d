// HS256 tokens and the server's settings.
#include "jwt.h"
#include "server_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace lorenta;

class ServerJwtTest final : public QObject
{
    Q_OBJECT

private slots:
    void signsAReferenceToken()
    {
        // The widely published HS256 sample token, signed with "your-256-bit-secret".
        const QByteArray token =
            "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0IjoxNTE2MjM5MDIyfQ."
            "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";
        const auto v = verifyJwt(token, "your-256-bit-secret", 1516239022);
        QCOMPARE(v.status, JwtStatus::Valid);
        QCOMPARE(v.claims.value(u"name").toString(), u"John Doe"_qs);
    }

    void roundTripsClaims()
    {
        const QJsonObject claims{{u"role"_qs, u"authenticated"_qs}, {u"sub"_qs, u"u-1"_qs}, {u"exp"_qs, 2000}};
        const QByteArray token = signJwt(claims, "secret-a");
        QVERIFY(!token.contains('='));
        const auto v = verifyJwt(token, "secret-a", 1000);
        QVERIFY(v.ok());
        QCOMPARE(v.claims, claims);
    }

    void rejects_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<JwtStatus>("expected");
        const QByteArray good = signJwt(QJsonObject{{u"exp"_qs, 2000}, {u"nbf"_qs, 500}}, "k");
        const QList<QByteArray> parts = good.split('.');
        QByteArray tamperedSig = good;
        tamperedSig[tamperedSig.size() - 2] = tamperedSig.at(tamperedSig.size() - 2) == 'A' ? 'B' : 'A';
        const QByteArray otherClaims = base64UrlEncode(R"({"exp":2000,"nbf":500,"role":"service_role"})");
        const QByteArray noneAlg = base64UrlEncode(R"({"alg":"none"})") + '.' + parts[1] + '.';
        QTest::newRow("expired") << good << qint64(2000) << JwtStatus::Expired;
        QTest::newRow("not yet valid") << good << qint64(100) << JwtStatus::NotYetValid;
        QTest::newRow("signature changed") << tamperedSig << qint64(1000) << JwtStatus::BadSignature;
        QTest::newRow("claims swapped") << QByteArray(parts[0] + '.' + otherClaims + '.' + parts[2]) << qint64(1000)
                                        << JwtStatus::BadSignature;
        QTest::newRow("alg none") << noneAlg << qint64(1000) << JwtStatus::BadAlgorithm;
        QTest::newRow("two parts") << QByteArray(parts[0] + '.' + parts[1]) << qint64(1000) << JwtStatus::Malformed;
        QTest::newRow("four parts") << QByteArray(good + ".x") << qint64(1000) << JwtStatus::Malformed;
        QTest::newRow("not base64") << QByteArray("a*b.c.d") << qint64(1000) << JwtStatus::Malformed;
        QTest::newRow("claims not json") << QByteArray(parts[0] + '.' + base64UrlEncode("nope") + '.' + parts[2])
                                         << qint64(1000) << JwtStatus::Malformed;
        QTest::newRow("empty") << QByteArray() << qint64(1000) << JwtStatus::Malformed;
        const QByteArray textExp = signJwt(QJsonObject{{u"exp"_qs, u"2000"_qs}}, "k");
        QTest::newRow("exp not a number") << textExp << qint64(1000) << JwtStatus::Malformed;
    }

    void rejects()
    {
        QFETCH(QByteArray, token);
        QFETCH(qint64, now);
        QFETCH(JwtStatus, expected);
        const auto v = verifyJwt(token, "k", now);
        QCOMPARE(v.status, expected);
        QVERIFY(v.claims.isEmpty());
    }

    void wrongSecretFails()
    {
        QCOMPARE(verifyJwt(signJwt(QJsonObject{{u"a"_qs, 1}}, "one"), "two").status, JwtStatus::BadSignature);
    }

    // A cached token still expires, belongs to its secret only, and a full cache keeps answering.
    void cacheKeepsExpiryAndSecret()
    {
        JwtCache cache(1);
        const QByteArray token = signJwt(QJsonObject{{u"sub"_qs, u"u1"_qs}, {u"exp"_qs, 2000}}, "k");
        QCOMPARE(cache.verify(token, "k", 1000).claims.value(u"sub").toString(), u"u1"_qs);
        QCOMPARE(cache.verify(token, "k", 1999).status, JwtStatus::Valid);
        QCOMPARE(cache.verify(token, "k", 2000).status, JwtStatus::Expired);
        QVERIFY(cache.verify(token, "k", 2000).claims.isEmpty());
        QCOMPARE(cache.verify(token, "other", 1000).status, JwtStatus::BadSignature);

        const QByteArray second = signJwt(QJsonObject{{u"sub"_qs, u"u2"_qs}}, "k");
        QCOMPARE(cache.verify(second, "k", 1000).claims.value(u"sub").toString(), u"u2"_qs);
        // A cached token gives its claims as JSON too.
        QCOMPARE(cache.verify(second, "k", 1000).claimsJson, QByteArray(R"({"sub":"u2"})"));
        QCOMPARE(cache.verify(token, "k", 1000).claims.value(u"sub").toString(), u"u1"_qs);
        QCOMPARE(cache.verify(second, "k", 1000).claims.value(u"sub").toString(), u"u2"_qs);
    }

    // The sub and role claims' text comes with a token checked anew and with one from the cache
    // alike; a claim that is not a string gives none.
    void cacheGivesSubAndRole_data()
    {
        QTest::addColumn<QJsonObject>("claims");
        QTest::addColumn<QByteArray>("sub");
        QTest::addColumn<QString>("role");
        QTest::newRow("both") << QJsonObject{{u"sub"_qs, u"u1"_qs}, {u"role"_qs, u"authenticated"_qs}}
                              << QByteArray("u1") << u"authenticated"_qs;
        QTest::newRow("none") << QJsonObject{{u"aud"_qs, u"x"_qs}} << QByteArray() << QString();
        QTest::newRow("not strings") << QJsonObject{{u"sub"_qs, 5}, {u"role"_qs, QJsonArray{u"a"_qs}}} << QByteArray()
                                     << QString();
    }

    void cacheGivesSubAndRole()
    {
        QFETCH(QJsonObject, claims);
        QFETCH(QByteArray, sub);
        QFETCH(QString, role);
        JwtCache cache;
        const QByteArray token = signJwt(claims, "k");
        for (int use = 0; use < 2; ++use) {   // checked, then from the cache
            const auto v = cache.verify(token, "k", 1000);
            QVERIFY(v.ok());
            QCOMPARE(v.sub, sub);
            QCOMPARE(v.role, role);
        }
    }

    void comparesInFullLength()
    {
        QVERIFY(constantTimeEquals("abc", "abc"));
        QVERIFY(!constantTimeEquals("abc", "abd"));
        QVERIFY(!constantTimeEquals("abc", "abcd"));
        QVERIFY(constantTimeEquals("", ""));
    }

    void parsesSettings_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("error");   // empty: parses
        QTest::newRow("minimal") << QStringList{u"--data-dir"_qs, u"/tmp/x"_qs} << QStringList{} << QString();
        QTest::newRow("no data dir") << QStringList{u"--db"_qs, u"x"_qs} << QStringList{} << u"--data-dir"_qs;
        QTest::newRow("any free port") << QStringList{u"--data-dir=/d"_qs, u"--port=0"_qs} << QStringList{} << QString();
        QTest::newRow("bad port") << QStringList{u"--data-dir=/d"_qs, u"--port"_qs, u"70000"_qs} << QStringList{}
                                  << u"--port"_qs;
        QTest::newRow("short secret") << QStringList{u"--data-dir=/d"_qs, u"--jwt-secret=short"_qs} << QStringList{}
                                      << u"32 characters"_qs;
        QTest::newRow("unknown option") << QStringList{u"--data-dir=/d"_qs, u"--colour"_qs} << QStringList{}
                                        << u"unknown option"_qs;
        QTest::newRow("missing value") << QStringList{u"--data-dir"_qs} << QStringList{} << u"needs a value"_qs;
        QTest::newRow("bad listen") << QStringList{u"--data-dir=/d"_qs, u"--listen"_qs, u"local"_qs} << QStringList{}
                                    << u"--listen"_qs;
        QTest::newRow("rows zero") << QStringList{u"--data-dir=/d"_qs, u"--max-rows=0"_qs} << QStringList{}
                                   << u"--max-rows"_qs;
        QTest::newRow("env bad rows") << QStringList{u"--data-dir=/d"_qs} << QStringList{u"LORENTA_MAX_ROWS=x"_qs}
                                      << u"--max-rows"_qs;
        QTest::newRow("bcrypt cost below pgcrypto's") << QStringList{u"--data-dir=/d"_qs, u"--bcrypt-cost=3"_qs}
                                                      << QStringList{} << u"--bcrypt-cost"_qs;
        QTest::newRow("bcrypt cost above pgcrypto's") << QStringList{u"--data-dir=/d"_qs}
                                                      << QStringList{u"LORENTA_BCRYPT_COST=32"_qs} << u"--bcrypt-cost"_qs;
        QTest::newRow("no sign-in attempts") << QStringList{u"--data-dir=/d"_qs, u"--sign-in-attempts-per-email=0"_qs}
                                             << QStringList{} << u"--sign-in-attempts-per-email"_qs;
        QTest::newRow("window not a number") << QStringList{u"--data-dir=/d"_qs, u"--sign-in-window=5m"_qs}
                                             << QStringList{} << u"--sign-in-window"_qs;
        QTest::newRow("no realtime sockets") << QStringList{u"--data-dir=/d"_qs}
                                             << QStringList{u"LORENTA_REALTIME_MAX_SOCKETS=0"_qs}
                                             << u"--realtime-max-sockets"_qs;
    }

    void parsesSettings()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(QString, error);
        QProcessEnvironment e;
        for (const QString &kv : env)
            e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        const auto parsed = parseServerConfig(args, e);
        if (error.isEmpty()) {
            QVERIFY(std::holds_alternative<ServerConfig>(parsed));
        } else {
            QVERIFY(std::holds_alternative<ConfigError>(parsed));
            QVERIFY2(std::get<ConfigError>(parsed).message.contains(error),
                     qPrintable(std::get<ConfigError>(parsed).message));
        }
    }

    void settingsDefaultsAndPrecedence()
    {
        QProcessEnvironment env;
        env.insert(u"LORENTA_PORT"_qs, u"6000"_qs);
        env.insert(u"LORENTA_DATA_DIR"_qs, u"/env/dir"_qs);
        env.insert(u"LORENTA_REQUIRE_CONFIRMATION"_qs, u"1"_qs);
        env.insert(u"LORENTA_JWT_EXP"_qs, u"60"_qs);
        const auto c = std::get<ServerConfig>(parseServerConfig({u"--port"_qs, u"7000"_qs}, env));
        QCOMPARE(c.port, quint16(7000));          // the command line wins
        QCOMPARE(c.dataDir, u"/env/dir"_qs);
        QVERIFY(c.requireEmailConfirmation);
        QCOMPARE(c.jwtExp, 60);
        QCOMPARE(c.maxRows, 1000);
        QCOMPARE(c.listen, QHostAddress(QHostAddress::LocalHost));

        const auto d = std::get<ServerConfig>(parseServerConfig({u"--data-dir=/x"_qs}, {}));
        QCOMPARE(d.port, quint16(54321));
        QVERIFY(!d.requireEmailConfirmation);
        QVERIFY(d.jwtSecret.isEmpty());
        QCOMPARE(d.bcryptCost, 10);

        env.insert(u"LORENTA_BCRYPT_COST"_qs, u"5"_qs);
        env.insert(u"LORENTA_REALTIME_MAX_CHANNELS"_qs, u"7"_qs);
        const auto e = std::get<ServerConfig>(parseServerConfig({u"--bcrypt-cost=12"_qs,
                                                                 u"--sign-in-attempts-per-client"_qs, u"3"_qs}, env));
        QCOMPARE(e.bcryptCost, 12);
        QCOMPARE(e.signInAttemptsPerClient, 3);
        QCOMPARE(e.signInAttemptsPerEmail, d.signInAttemptsPerEmail);
        QCOMPARE(e.realtimeMaxChannels, 7);
        env.insert(u"LORENTA_REQUIRE_CONFIRMATION"_qs, u"0"_qs);
        QVERIFY(!std::get<ServerConfig>(parseServerConfig({}, env)).requireEmailConfirmation);
    }

    void generatesSecretOnceAndKeepsItPrivate()
    {
        QTemporaryDir dir;
        ServerConfig a;
        a.dataDir = dir.path() + u"/data"_qs;
        QCOMPARE(ensureJwtSecret(a), QString());
        QVERIFY(a.jwtSecret.size() >= 32);
        QFile file(a.dataDir + u"/jwt_secret"_qs);
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        ServerConfig b;
        b.dataDir = a.dataDir;
        QCOMPARE(ensureJwtSecret(b), QString());
        QCOMPARE(b.jwtSecret, a.jwtSecret);

        ServerConfig given;
        given.dataDir = dir.path() + u"/other"_qs;
        given.jwtSecret = "x";
        QCOMPARE(ensureJwtSecret(given), QString());
        QVERIFY(!QFile::exists(given.dataDir + u"/jwt_secret"_qs));
    }

    void anonKeyCarriesTheHostedClaims()
    {
        const QByteArray key = makeAnonKey("0123456789abcdef0123456789abcdef", 1000);
        const auto v = verifyJwt(key, "0123456789abcdef0123456789abcdef", 1000);
        QVERIFY(v.ok());
        QCOMPARE(v.claims.value(u"role").toString(), u"anon"_qs);
        QCOMPARE(v.claims.value(u"iss").toString(), u"supabase"_qs);
        QVERIFY(v.claims.contains(u"ref"));
        QCOMPARE(v.claims.value(u"iat").toInteger(), 1000);
        QVERIFY(v.claims.value(u"exp").toInteger() > 1000 + 365 * 24 * 3600);
        QVERIFY(!v.claims.contains(u"sub"));
    }
};

QTEST_GUILESS_MAIN(ServerJwtTest)
#include "server_jwt.moc"
