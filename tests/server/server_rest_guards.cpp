// What the REST interface refuses or bounds, against a server process of the test's own: casts
// that are not a type, huge ranges, exact numbers, empty rows, U+0000, roles and keys, and
// statements that run too long or for a client that left, and SQL that reaches for more than its role.
#include "jwt.h"
#include "pg.h"
#include "server_fixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

using lorenta::PgConnection;

// Slots run in declaration order against one server and one shared srvguard_items table. The cast
// and range tests expect exactly 3 rows only because they run before insertsRowsOfDefaults adds
// three more. refusesU0000 then updates id 3 from 'x', which keepsEveryDigit does not touch.
class ServerRestGuardsTest final : public QObject
{
    Q_OBJECT

    ServerProcess _server;
    // Direct connection to the same private database the server uses. It seeds the schema and
    // reads back what requests changed, without passing through the REST layer.
    std::unique_ptr<PgConnection> _db;

    // Token whose role claim is service_role. Tests use it for the one role expected to run
    // without anon's statement time-out.
    static QByteArray serviceToken() { return ServerProcess::token(QJsonObject{{u"role"_qs, u"service_role"_qs}}); }

    // Every request carries the anon key as apikey. With an empty token, Authorization also falls
    // back to the anon key, so leaving the token out means the request runs as anon. pathAndQuery
    // is relative to /rest/v1/.
    ServerHttpReply call(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
                         ServerHeaders headers = {}, const QByteArray &token = {})
    {
        headers.append({"apikey", _server.anonKey});
        headers.append({"Authorization", "Bearer " + (token.isEmpty() ? _server.anonKey : token)});
        return serverHttp(method, _server.url + u"/rest/v1/"_qs + pathAndQuery, body, headers);
    }

    // Text of the first column of the first row, read over the direct connection.
    QByteArray scalar(const QByteArray &sql) { return _db->exec(sql).value(0, 0); }

    // Polls until `sql` gives `expected`, for up to `ms`.
    bool becomes(const QByteArray &sql, const QByteArray &expected, int ms)
    {
        // Checks every 50 ms. The check after the loop means a value that appears right at the
        // deadline still counts, so with ms = 5000 there are up to 100 checks plus one.
        for (int waited = 0; waited < ms; waited += 50) {
            if (scalar(sql) == expected)
                return true;
            QTest::qWait(50);
        }
        return scalar(sql) == expected;
    }

private slots:
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_SERVER_BIN and LORENTA_TEST_PG (scripts/test.sh)");
        // Each test binary gets its own database, so the tables and functions below cannot clash
        // with other server tests.
        const QByteArray conninfo = serverPrivateDatabase(u"srvtest_guards"_qs);
        _db = std::make_unique<PgConnection>(conninfo);
        // The 'tanpa nama' default is what insertsRowsOfDefaults reads back. The rows 'abcd' and
        // 'ab' let a filter cut at U+0000 match 'ab' instead of nothing. srvguard_become returns a
        // count from pg_authid, and cannotLeaveItsRole expects that read to fail with 42501.
        _db->execScript(
            "create table srvguard_items (id serial primary key, name text not null default 'tanpa nama', amount numeric); "
            "insert into srvguard_items (name, amount) values ('abcd', 1), ('ab', 2), ('x', 3); "
            "grant select, insert, update, delete on srvguard_items to anon, authenticated; "
            "grant usage on sequence srvguard_items_id_seq to anon, authenticated; "
            "create function srvguard_echo(x numeric) returns numeric language sql immutable as $$ select x $$; "
            "create function srvguard_sleep(s float8) returns int language sql volatile "
            "as $$ select 1 from pg_sleep(s) $$; "
            "create function srvguard_logins() returns text language sql stable "
            "as $$ select session_user || ',' || current_user $$; "
            // Leaves the request's role ('' for the session's own), then reads the role passwords.
            "create function srvguard_become(r text) returns bigint language plpgsql volatile as $$ "
            "begin if r = '' then reset role; else execute format('set local role %I', r); end if; "
            "return (select count(*) from pg_authid); end $$; ");
        // A 400 ms anon time-out. boundsStatementsByRole relies on it: a 5 s sleep as anon must be
        // cancelled, while 0.6 s as the service role must finish.
        const QString error = _server.start({u"--anon-statement-timeout-ms"_qs, u"400"_qs}, conninfo);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A cast is one type the catalogue knows, written quoted; anything else is 400.
    void castsNameOneType_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<int>("status");
        QTest::newRow("text") << u"id::text"_qs << 200;
        // The '+' decodes to a space, so the two-word type "double precision" has to be accepted
        // as a single type name.
        QTest::newRow("two words") << u"amount::double+precision"_qs << 200;
        // Tries to smuggle a whole UNION query through the text after "::". It must be refused
        // because it is not one type name.
        QTest::newRow("union through the cast")
            << u"id::text+as+a+from+srvguard_items+union+all+select+usename+from+pg_user+union+all+select+name"_qs << 400;
        QTest::newRow("no such type") << u"id::nosuchtype"_qs << 400;
        QTest::newRow("a statement") << u"id::text;select+1"_qs << 400;
    }

    void castsNameOneType()
    {
        QFETCH(QString, select);
        QFETCH(int, status);
        const auto r = call("GET", u"srvguard_items?order=id&select="_qs + select);
        QVERIFY2(r.status == status, r.body.constData());
        // Neither an error nor a successful body may contain "postgres", whether it comes from
        // database error text or a user name pulled in by a union.
        QVERIFY2(!r.body.contains("postgres"), r.body.constData());
        if (status == 200)
            QCOMPARE(r.json().toArray().size(), 3);
        else
            QCOMPARE(r.json().toObject().value(u"code").toString(), u"PGRST100"_qs);
    }

    void rangesReachTheLargestNumber_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("rows");
        // 9223372036854775807 is the largest signed 64-bit value, so each range ends at that
        // maximum.
        QTest::newRow("to the end") << QString() << QByteArray("0-9223372036854775807") << 3;
        // limit=2 keeps ids 1 and 2, and a range starting at 1 leaves only id 2, so one row comes
        // back.
        QTest::newRow("with a limit") << u"&limit=2"_qs << QByteArray("1-9223372036854775807") << 1;
        // Here offset plus limit goes past the 64-bit maximum, yet the request must still return
        // the 2 rows after the first.
        QTest::newRow("huge limit and offset") << u"&limit=9223372036854775807&offset=1"_qs
                                               << QByteArray("0-9223372036854775807") << 2;
    }

    void rangesReachTheLargestNumber()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, range);
        QFETCH(int, rows);
        const auto r = call("GET", u"srvguard_items?select=id&order=id"_qs + query, {}, {{"Range", range}});
        QVERIFY2(r.status == 200, r.body.constData());
        QCOMPARE(r.json().toArray().size(), rows);
    }

    // Numbers go to the database as the client wrote them, as inserts already did.
    void keepsEveryDigit()
    {
        // 23 fractional digits is more than a double holds, so any pass through a double would
        // change the text read back below.
        const QByteArray exact = "0.12345678901234567890123";
        auto r = call("PATCH", u"srvguard_items?id=eq.1"_qs, R"({"amount":)" + exact + "}");
        QVERIFY2(r.status == 204, r.body.constData());
        // Reads the stored numeric as text straight from the database, so the REST layer's output
        // formatting plays no part.
        QCOMPARE(scalar("select amount::text from srvguard_items where id = 1"), exact);
        r = call("POST", u"rpc/srvguard_echo"_qs, R"({"x":)" + exact + "}");
        QVERIFY2(r.status == 200, r.body.constData());
        // A function result must keep the digits too, both on the way in as an argument and on the
        // way out as the body.
        QCOMPARE(r.body.trimmed(), exact);
    }

    void insertsRowsOfDefaults_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        // "{}" inserts one row made only of defaults, and "[{},{}]" inserts two. Only the first
        // returned row's name is checked against the column default.
        QTest::newRow("one") << QByteArray("{}") << 1;
        QTest::newRow("two") << QByteArray("[{},{}]") << 2;
    }

    void insertsRowsOfDefaults()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        const auto r = call("POST", u"srvguard_items?select=name"_qs, body, {{"Prefer", "return=representation"}});
        QVERIFY2(r.status == 201, r.body.constData());
        const QJsonArray made = r.json().toArray();
        QCOMPARE(made.size(), rows);
        QCOMPARE(made.at(0).toObject().value(u"name").toString(), u"tanpa nama"_qs);
    }

    // Text with U+0000 would reach the database cut at that character (a filter matching a prefix).
    void refusesU0000_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // %00 percent-decodes to U+0000 inside the filter value.
        QTest::newRow("filter") << QByteArray("GET") << u"srvguard_items?name=eq.ab%00cd"_qs << QByteArray();
        QTest::newRow("in list") << QByteArray("GET") << u"srvguard_items?name=in.(ab%00cd)"_qs << QByteArray();
        QTest::newRow("insert") << QByteArray("POST") << u"srvguard_items"_qs << QByteArray(R"({"name":"ab\u0000cd"})");
        QTest::newRow("update") << QByteArray("PATCH") << u"srvguard_items?id=eq.3"_qs << QByteArray(R"({"name":"ab\u0000cd"})");
        // Here U+0000 sits in an argument name rather than in a value.
        QTest::newRow("function") << QByteArray("POST") << u"rpc/srvguard_echo"_qs << QByteArray(R"({"x\u0000":1})");
    }

    void refusesU0000()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // A snapshot of every name in id order before and after the request. A match shows that no
        // row was inserted or renamed, even partly.
        const QByteArray before = scalar("select string_agg(name, ',' order by id) from srvguard_items");
        const auto r = call(method, path, body);
        QVERIFY2(r.status == 400, r.body.constData());
        // Any code in the PGRST1 family is accepted, not one exact code.
        QVERIFY(r.json().toObject().value(u"code").toString().startsWith(u"PGRST1"));
        QCOMPARE(scalar("select string_agg(name, ',' order by id) from srvguard_items"), before);
    }

    // Only the API roles, and only tokens that expire.
    void refusesOtherRolesAndEndlessTokens_data()
    {
        // Used as iat. The "no exp" token is signed with the server's own secret, so only the
        // missing exp can make it fail with 401.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("status");
        // Both role rows use a correctly signed token naming a role outside the API roles, which
        // must give 403 rather than 401.
        QTest::newRow("superuser role") << ServerProcess::token(QJsonObject{{u"role"_qs, u"postgres"_qs}}) << 403;
        QTest::newRow("owner role") << ServerProcess::token(QJsonObject{{u"role"_qs, u"pg_read_all_data"_qs}}) << 403;
        QTest::newRow("no exp") << lorenta::signJwt(QJsonObject{{u"role"_qs, u"service_role"_qs}, {u"iat"_qs, now}},
                                                    ServerProcess::kSecret)
                                << 401;
        QTest::newRow("service role") << serviceToken() << 200;
    }

    void refusesOtherRolesAndEndlessTokens()
    {
        QFETCH(QByteArray, token);
        QFETCH(int, status);
        const auto r = call("GET", u"srvguard_items?select=id"_qs, {}, {}, token);
        QVERIFY2(r.status == status, r.body.constData());
    }

    // Requests log in as the authenticator and see it as the session user.
    void runsUnderTheAuthenticator_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QString>("logins");
        // With no token the request runs as anon, while session_user must still be the
        // authenticator login.
        QTest::newRow("anon") << QByteArray() << u"authenticator,anon"_qs;
        QTest::newRow("service role") << serviceToken() << u"authenticator,service_role"_qs;
    }

    void runsUnderTheAuthenticator()
    {
        QFETCH(QByteArray, token);
        QFETCH(QString, logins);
        const auto r = call("POST", u"rpc/srvguard_logins"_qs, "{}", {}, token);
        QVERIFY2(r.status == 200, r.body.constData());
        QCOMPARE(r.json().toString(), logins);
    }

    // Whatever a request's SQL does to its role, superuser rights stay out of reach.
    void cannotLeaveItsRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("token");
        // An empty role makes srvguard_become run "reset role", and a name makes it run "set local
        // role". Every combination must fail.
        QTest::newRow("reset to the session's") << QString() << QByteArray();
        QTest::newRow("set the superuser") << u"postgres"_qs << QByteArray();
        QTest::newRow("service role resets") << QString() << serviceToken();
        QTest::newRow("service role sets superuser") << u"postgres"_qs << serviceToken();
    }

    void cannotLeaveItsRole()
    {
        QFETCH(QString, role);
        QFETCH(QByteArray, token);
        const auto r = call("POST", u"rpc/srvguard_become"_qs,
                            QJsonDocument(QJsonObject{{u"r"_qs, role}}).toJson(QJsonDocument::Compact), {}, token);
        // Either status is accepted, but the code must be SQLSTATE 42501, insufficient privilege,
        // from reading pg_authid or switching role.
        QVERIFY2(r.status == 401 || r.status == 403, r.body.constData());
        QCOMPARE(r.json().toObject().value(u"code").toString(), u"42501"_qs);
    }

    // As the hosted gateway: no key or a key this server did not sign is 401.
    void needsAnApiKey_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ServerHeaders>("headers");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("rest without") << u"/rest/v1/srvguard_items"_qs << ServerHeaders{} << 401
                                      << u"No API key found in request"_qs;
        QTest::newRow("auth without") << u"/auth/v1/settings"_qs << ServerHeaders{} << 401
                                      << u"No API key found in request"_qs;
        // A valid service token sent only as a bearer still counts as no API key.
        QTest::newRow("bearer is no key") << u"/rest/v1/srvguard_items"_qs
                                          << ServerHeaders{{"Authorization", "Bearer " + serviceToken()}} << 401
                                          << u"No API key found in request"_qs;
        // Correct shape, but signed with a secret this server does not use, so the message differs
        // from the missing-key case.
        QTest::newRow("forged") << u"/rest/v1/srvguard_items"_qs
                                << ServerHeaders{{"apikey", lorenta::signJwt(QJsonObject{{u"role"_qs, u"anon"_qs}},
                                                                             "another-secret-of-at-least-32-characters")}}
                                << 401 << u"Invalid API key"_qs;
        // "%1" is replaced at run time with the server's anon key.
        QTest::newRow("with the key") << u"/rest/v1/srvguard_items"_qs << ServerHeaders{{"apikey", "%1"}} << 200 << QString();
        // Status 0 means only "anything but 401": the verify link must be reached without an
        // apikey, whatever it then answers.
        QTest::newRow("mailed link") << u"/auth/v1/verify?token=x&type=signup"_qs << ServerHeaders{} << 0 << QString();
    }

    void needsAnApiKey()
    {
        QFETCH(QString, path);
        QFETCH(ServerHeaders, headers);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Binding by reference edits this row's copy of the headers before sending.
        for (auto &[name, value] : headers)
            value.replace("%1", _server.anonKey);
        // Calls serverHttp directly so no apikey or Authorization header is added, unlike call.
        const auto r = serverHttp("GET", _server.url + path, {}, headers);
        if (status == 0) {
            QVERIFY2(r.status != 401, r.body.constData());
            return;
        }
        QVERIFY2(r.status == status, r.body.constData());
        if (!message.isEmpty())
            QCOMPARE(r.json().toObject().value(u"message").toString(), message);
    }

    // Per role: anon has the shortest time-out here; the service role has none.
    void boundsStatementsByRole()
    {
        // A 5 s sleep as anon runs past the 400 ms time-out. It must come back as 500 with
        // SQLSTATE 57014, query cancelled.
        auto r = call("POST", u"rpc/srvguard_sleep"_qs, R"({"s":5})");
        QVERIFY2(r.status == 500, r.body.constData());
        QCOMPARE(r.json().toObject().value(u"code").toString(), u"57014"_qs);
        // 0.6 s is beyond anon's 400 ms, so a 200 shows the service role is not held to anon's
        // bound.
        r = call("POST", u"rpc/srvguard_sleep"_qs, R"({"s":0.6})", {}, serviceToken());
        QVERIFY2(r.status == 200, r.body.constData());
    }

    // A client that left stops its query, so abandoned requests cannot hold the database.
    void cancelsTheQueryOfAClientThatLeft()
    {
        // The second condition drops this monitoring query itself, whose own text contains
        // "srvguard_sleep".
        const QByteArray running = "select count(*) from pg_stat_activity where query like '%srvguard_sleep%' "
                                   "and query not like '%pg_stat_activity%' and state = 'active'";
        // The service token is sent with this request, because under anon the 400 ms time-out
        // would stop the 30 s sleep by itself and the test would pass without any disconnect
        // handling.
        const QByteArray body = R"({"s":30})";
        const QUrl url(_server.url);
        QTcpSocket s;
        // A raw socket lets the test send a complete request and then drop the connection while
        // the server is still waiting on the database.
        s.connectToHost(url.host(), quint16(url.port()));
        QVERIFY(s.waitForConnected(5000));
        s.write("POST /rest/v1/rpc/srvguard_sleep HTTP/1.1\r\nHost: x\r\napikey: " + _server.anonKey
                + "\r\nAuthorization: Bearer " + serviceToken() + "\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QVERIFY(s.waitForBytesWritten(5000));
        // Waits until exactly one such backend is active, so the abort below happens mid-query.
        QVERIFY2(becomes(running, "1", 5000), "the query never started");
        // abort closes the socket at once without reading a reply. The backend must then go idle
        // within 5 s, far short of the 30 s sleep.
        s.abort();
        QVERIFY2(becomes(running, "0", 5000), "the query ran on after its client left");
    }
};

// A main() with a QCoreApplication and no GUI, running every private slot of the test class.
QTEST_GUILESS_MAIN(ServerRestGuardsTest)
#include "server_rest_guards.moc"
