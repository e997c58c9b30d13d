// The server as a process: start-up files, answers, shutdown under load, a database that
// ended its sessions, the logins it runs under.
#include "jwt.h"
#include "pg.h"
#include "request_login.h"
#include "server_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <libpq-fe.h>

namespace {
// The settings a conninfo names, as libpq reads them.
QHash<QByteArray, QByteArray> conninfoSettings(const QByteArray &conninfo)
{
    QHash<QByteArray, QByteArray> out;
    PQconninfoOption *options = PQconninfoParse(conninfo.constData(), nullptr);
    for (const PQconninfoOption *o = options; o && o->keyword; ++o)
        if (o->val)
            out.insert(o->keyword, o->val);
    PQconninfoFree(options);
    return out;
}

QByteArray rpcRequest(const ServerProcess &server, const QByteArray &function, const QByteArray &body)
{
    return "POST /rest/v1/rpc/" + function + " HTTP/1.1\r\nHost: x\r\napikey: " + server.anonKey
           + "\r\nAuthorization: Bearer " + ServerProcess::token(QJsonObject{{u"role"_qs, u"service_role"_qs}})
           + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Everything the server sends until it closes, for up to `ms`.
QByteArray readUntilClosed(QTcpSocket &s, int ms)
{
    QByteArray all;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && s.state() == QAbstractSocket::ConnectedState) {
        s.waitForReadyRead(100);
        all += s.readAll();
    }
    return all + s.readAll();
}
} // namespace

class ServerProcessTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_SERVER_BIN and LORENTA_TEST_PG (scripts/test.sh)");
    }

    void writesAnonKeyAndAnswersUnknownPaths()
    {
        ServerProcess server;
        const QString error = server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto v = lorenta::verifyJwt(server.anonKey, ServerProcess::kSecret);
        QVERIFY(v.ok());
        QCOMPARE(v.claims.value(u"role").toString(), u"anon"_qs);

        const auto reply = serverHttp("GET", server.url + u"/nowhere"_qs);
        QCOMPARE(reply.status, 404);
        QVERIFY(reply.json().isObject());
    }

    void generatesItsSecretWhenNoneGiven()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("no server");
        QTemporaryDir dir;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(qEnvironmentVariable("LORENTA_SERVER_BIN"),
                {u"--db"_qs, QString::fromUtf8(ServerProcess::testConninfo()), u"--port"_qs,
                 u"0"_qs, u"--data-dir"_qs, dir.path()});
        const QString e = serverWaitReady(p, dir.path());
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QFile secretFile(dir.filePath(u"jwt_secret"_qs));
        QVERIFY(secretFile.open(QIODevice::ReadOnly));
        const QByteArray secret = secretFile.readAll().trimmed();
        QFile keyFile(dir.filePath(u"anon_key"_qs));
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        QVERIFY(lorenta::verifyJwt(keyFile.readAll().trimmed(), secret).ok());

        // SIGTERM ends it cleanly.
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    // SIGTERM under load: a running write finishes, commits and is answered; a query still running
    // after the grace is cancelled and answered; the process ends with 0.
    void drainsOnSigterm()
    {
        const QByteArray conninfo = serverPrivateDatabase(u"srvtest_drain"_qs);
        lorenta::PgConnection db(conninfo);
        db.execScript("create table srvdrain_log (at timestamptz default now()); "
                      "create function srvdrain_write(s float8) returns int language sql volatile "
                      "as $$ insert into srvdrain_log default values; select 1 from pg_sleep(s) $$; "
                      "grant insert on srvdrain_log to service_role; ");
        ServerProcess server;
        const QString e = server.start({u"--shutdown-grace"_qs, u"4"_qs}, conninfo);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        const QUrl url(server.url);
        // Both are running in the database before the signal comes, however loaded the machine: the
        // stuck one first, then the quick one, whose sleep ends well inside the grace.
        auto sleeping = [&db] {
            return db.exec("select count(*) from pg_stat_activity where datname = current_database()"
                           " and wait_event = 'PgSleep'").value(0, 0);
        };
        QTcpSocket quick, stuck;
        for (auto [s, seconds, running] : {std::tuple{&stuck, "120", "1"}, std::tuple{&quick, "2", "2"}}) {
            s->connectToHost(url.host(), quint16(url.port()));
            QVERIFY(s->waitForConnected(5000));
            s->write(rpcRequest(server, "srvdrain_write", R"({"s":)" + QByteArray(seconds) + "}"));
            QVERIFY(s->waitForBytesWritten(3000));
            QTRY_COMPARE_WITH_TIMEOUT(sleeping(), QByteArray(running), 10000);
        }

        server.process.terminate();
        const QByteArray quickAnswer = readUntilClosed(quick, 10000);
        QVERIFY2(quickAnswer.startsWith("HTTP/1.1 200"), quickAnswer.constData());
        QVERIFY2(quickAnswer.contains("Connection: close"), quickAnswer.constData());
        const QByteArray stuckAnswer = readUntilClosed(stuck, 10000);
        QVERIFY2(stuckAnswer.startsWith("HTTP/1.1 5"), stuckAnswer.constData());
        QVERIFY(server.process.waitForFinished(10000));
        QCOMPARE(server.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process.exitCode(), 0);
        QCOMPARE(db.exec("select count(*) from srvdrain_log").value(0, 0), QByteArray("1"));   // the stuck one rolled back
    }

    // The database ended every session (as a restart does): idle pooled connections are found
    // broken before a request is sent on them, and replaced; no request fails for it.
    void replacesSessionsTheDatabaseEnded()
    {
        const QByteArray conninfo = serverPrivateDatabase(u"srvtest_stale"_qs);
        lorenta::PgConnection db(conninfo);
        db.execScript("create table srvstale_items (id int); insert into srvstale_items values (1); "
                      "grant select on srvstale_items to anon;");
        ServerProcess server;
        const QString e = server.start({}, conninfo);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        const ServerHeaders key{{"apikey", server.anonKey}};
        auto read = [&] { return serverHttp("GET", server.url + u"/rest/v1/srvstale_items"_qs, {}, key); };
        auto signIn = [&] {
            return serverHttp("POST", server.url + u"/auth/v1/token?grant_type=password"_qs,
                              R"({"email":"nobody@example.test","password":"salah-sekali"})", key);
        };
        QCOMPARE(read().status, 200);
        QCOMPARE(signIn().status, 400);

        db.exec("select pg_terminate_backend(pid) from pg_stat_activity "
                "where datname = current_database() and pid <> pg_backend_pid()");
        // Every one of them gone, however long a loaded machine takes to end them.
        QTRY_COMPARE_WITH_TIMEOUT(db.exec("select count(*) from pg_stat_activity where datname = current_database()"
                                          " and pid <> pg_backend_pid()").value(0, 0),
                                  QByteArray("0"), 15000);
        for (int i = 0; i < 3; ++i) {
            const auto r = read();
            QVERIFY2(r.status == 200, r.body.constData());
            const auto a = signIn();
            QVERIFY2(a.status == 400, a.body.constData());
        }
    }

    // The request login's conninfo: the same server and database, the user and password replaced.
    void conninfoWithLoginReplacesTheUser_data()
    {
        QTest::addColumn<QByteArray>("conninfo");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("dbname");
        QTest::newRow("key=value") << QByteArray("host=127.0.0.1 port=5432 user=postgres dbname=buku") << QByteArray()
                                   << QByteArray("127.0.0.1") << QByteArray("buku");
        QTest::newRow("URI with a password") << QByteArray("postgresql://postgres:rahasia@db.local:5432/buku")
                                             << QByteArray("it's \\ new") << QByteArray("db.local") << QByteArray("buku");
        QTest::newRow("quoted value") << QByteArray("host=/run/pg dbname='buku lama' password=lama") << QByteArray()
                                      << QByteArray("/run/pg") << QByteArray("buku lama");
    }

    void conninfoWithLoginReplacesTheUser()
    {
        QFETCH(QByteArray, conninfo);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, dbname);
        const auto settings = conninfoSettings(lorenta::conninfoWithLogin(conninfo, "authenticator", password));
        QCOMPARE(settings.value("user"), QByteArray("authenticator"));
        QCOMPARE(settings.value("password"), password);   // the admin's password never goes along
        QCOMPARE(settings.value("host"), host);
        QCOMPARE(settings.value("dbname"), dbname);
    }

    // With a login of its own for start-up work and auth, requests run under --db's login as given.
    void servesWithASeparateAdminLogin()
    {
        const QByteArray admin = serverPrivateDatabase(u"srvtest_logins"_qs);
        lorenta::PgConnection db(admin);
        db.execScript("create table srvlogin_items (id int); insert into srvlogin_items values (1); "
                      "grant select on srvlogin_items to anon; "
                      "create function srvlogin_who() returns text language sql as $$ select session_user $$; ");
        ServerProcess first;   // --db alone makes the authenticator role when the cluster lacks it
        QString e = first.start();
        QVERIFY2(e.isEmpty(), qPrintable(e));
        first.stop();
        ServerProcess server;
        e = server.start({u"--admin-db"_qs, QString::fromUtf8(admin)}, admin + " user=authenticator");
        QVERIFY2(e.isEmpty(), qPrintable(e));
        const ServerHeaders key{{"apikey", server.anonKey}};
        QCOMPARE(serverHttp("GET", server.url + u"/rest/v1/srvlogin_items"_qs, {}, key).status, 200);
        const auto who = serverHttp("POST", server.url + u"/rest/v1/rpc/srvlogin_who"_qs, "{}", key);
        QCOMPARE(who.json().toString(), u"authenticator"_qs);
        const auto signUp = serverHttp("POST", server.url + u"/auth/v1/signup"_qs,
                                       R"({"email":"login@example.test","password":"rahasia-panjang"})", key);
        QVERIFY2(signUp.status == 200, signUp.body.constData());
    }

    // Auth's queries run as a login of their own: no superuser, and no reach beyond auth's tables.
    void authRunsUnderItsOwnLogin()
    {
        const QByteArray conninfo = serverPrivateDatabase(u"srvtest_authlogin"_qs);
        lorenta::PgConnection db(conninfo);
        db.execScript("create table public.srvauth_seen (login text, super boolean); "
                      "create function public.srvauth_note() returns trigger language plpgsql security definer as $$ "
                      "begin insert into public.srvauth_seen select session_user, rolsuper from pg_roles "
                      "where rolname = session_user; return new; end $$; "
                      "create trigger srvauth_note after insert on auth.users "
                      "for each row execute function public.srvauth_note();");
        ServerProcess server;
        const QString e = server.start({}, conninfo);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        const auto signUp = serverHttp("POST", server.url + u"/auth/v1/signup"_qs,
                                       R"({"email":"auth-login@example.test","password":"rahasia-panjang"})",
                                       {{"apikey", server.anonKey}});
        QVERIFY2(signUp.status == 200, signUp.body.constData());
        const lorenta::PgResult seen = db.exec("select login, super::text from public.srvauth_seen");
        QCOMPARE(seen.rows(), 1);
        QCOMPARE(seen.text(0, 0), QString::fromLatin1(lorenta::kAuthRole));
        QCOMPARE(seen.text(0, 1), u"false"_qs);
        lorenta::PgConnection asAuth(lorenta::conninfoWithLogin(conninfo, lorenta::kAuthRole, {}));
        QVERIFY_THROWS_EXCEPTION(lorenta::PgException, asAuth.exec("select * from public.srvauth_seen"));
    }

    void refusesBadSettings_data()
    {
        QTest::addColumn<QStringList>("args");
        // A superuser for requests, even beside an admin login, is refused.
        const QString superuser = QString::fromUtf8(ServerProcess::testConninfo());
        QTest::newRow("superuser for requests")
            << QStringList{u"--db"_qs, superuser, u"--admin-db"_qs, superuser, u"--data-dir"_qs, u"/tmp"_qs,
                           u"--jwt-secret"_qs, QString::fromLatin1(ServerProcess::kSecret)};
        QTest::newRow("unreachable database")
            << QStringList{u"--db"_qs, u"host=127.0.0.1 port=1 connect_timeout=2"_qs, u"--data-dir"_qs, u"/tmp"_qs};
        QTest::newRow("unknown option") << QStringList{u"--nope"_qs};
    }

    void refusesBadSettings()
    {
        QFETCH(QStringList, args);
        QProcess p;
        p.start(qEnvironmentVariable("LORENTA_SERVER_BIN"), args);
        QVERIFY(p.waitForFinished(15000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(!p.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ServerProcessTest)
#include "server_process.moc"
