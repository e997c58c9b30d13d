// Row-level security through prepared, pipelined requests: the role is in force when the
// request's statement is planned, and a plan made for one user is never another user's.
#include "client_tenant.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {
QStringList businesses(const QJsonValue &rows)
{
    QStringList out;
    for (const QJsonValue &row : rows.toArray())
        out << row.toObject().value(u"id_usaha").toString();
    return out;
}
} // namespace

class ServerRestRlsTest final : public QObject
{
    Q_OBJECT

    ServerProcess _server;
    std::unique_ptr<lorenta::PgConnection> _db;
    ClientTenant _a, _b;
    QByteArray _noBusinessToken;

    ServerHttpReply get(const QString &pathAndQuery, const QByteArray &token)
    {
        return serverHttp("GET", _server.url + u"/rest/v1/"_qs + pathAndQuery, {},
                          {{"apikey", _server.anonKey}, {"Authorization", "Bearer " + token}});
    }

private slots:
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("needs LORENTA_SERVER_BIN and LORENTA_TEST_PG (scripts/test.sh)");
        const QByteArray conninfo = clientSchemaDatabase(u"srvtest_rls"_qs);
        _db = std::make_unique<lorenta::PgConnection>(conninfo);
        _a = ClientTenant::create(*_db);
        _b = ClientTenant::create(*_db);
        // An account without sign-up metadata gets a profile of no business.
        const QString loner = QUuid::createUuid().toString(QUuid::WithoutBraces);
        _db->exec("insert into auth.users (id, aud, role, email) values ($1, 'authenticated', 'authenticated', $2)",
                  {loner.toUtf8(), QByteArray("loner@contoh.test")});
        _noBusinessToken = ServerProcess::token(QJsonObject{{u"sub"_qs, loner}, {u"role"_qs, u"authenticated"_qs},
                                                            {u"aud"_qs, u"authenticated"_qs}});
        // The same rows with the backend that served them, so the test sees the connection reused.
        _db->execScript("create view public.rls_probe with (security_invoker = true) as "
                        "select u.id_usaha, pg_backend_pid() as pid from public.usaha u; "
                        "grant select on public.rls_probe to authenticated");
        const QString e = _server.start({}, conninfo);
        QVERIFY2(e.isEmpty(), qPrintable(e));
    }

    void userWithoutBusinessSeesNone()
    {
        QCOMPARE(_db->exec("select count(*) from public.usaha").value(0, 0), QByteArray("2"));
        for (int i = 0; i < 3; ++i) {   // the second and later answers come from the prepared plan
            const ServerHttpReply r = get(u"usaha?select=id_usaha"_qs, _noBusinessToken);
            QCOMPARE(r.status, 200);
            QCOMPARE(businesses(r.json()), QStringList());
        }
    }

    void oneConnectionAlternatingUsers()
    {
        QSet<int> pids;
        for (int round = 0; round < 4; ++round) {
            for (const ClientTenant *t : {&_a, &_b}) {
                const ServerHttpReply r = get(u"rls_probe?select=id_usaha,pid&order=id_usaha"_qs, t->token());
                QCOMPARE(r.status, 200);
                QCOMPARE(businesses(r.json()), QStringList{t->idUsaha});
                pids.insert(r.json().toArray().first().toObject().value(u"pid").toInt());
            }
            const ServerHttpReply none = get(u"rls_probe?select=id_usaha,pid&order=id_usaha"_qs, _noBusinessToken);
            QCOMPARE(businesses(none.json()), QStringList());
        }
        QCOMPARE(pids.size(), 1);
    }
};

QTEST_GUILESS_MAIN(ServerRestRlsTest)
#include "server_rest_rls.moc"
