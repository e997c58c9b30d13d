// Who a REST request runs as: its token, the schema it may ask for, the rows row security shows.
#include "rest_fixture.h"

class ServerRestAccessTest final : public QObject, RestFixture
{
    Q_OBJECT

private slots:
    // Each test in this class runs against the server and database that this call prepares under
    // the given name.
    void initTestCase() { startRest(u"srvtest_rest_access"_qs); }

    // Each row gives the Authorization header to send, the expected HTTP status, and the error
    // code, which is checked only on rows that expect 401.
    void tokens_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // The exp of 1000 and iat of 900 are seconds since the epoch, so this token has already
        // expired when the test runs, and the expected code differs from the one for a bad
        // signature.
        const QByteArray expired = ServerProcess::token(QJsonObject{{u"role"_qs, u"authenticated"_qs},
                                                                    {u"exp"_qs, 1000}, {u"iat"_qs, 900}});
        // The last two characters of a valid user token are replaced, which changes only the
        // token's final signature segment.
        QByteArray forged = userToken(kUserA);
        forged.chop(2);
        forged += "xx";
        QTest::newRow("expired") << QByteArray("Bearer " + expired) << 401 << u"PGRST303"_qs;
        QTest::newRow("bad signature") << QByteArray("Bearer " + forged) << 401 << u"PGRST301"_qs;
        QTest::newRow("garbage") << QByteArray("Bearer abc") << 401 << u"PGRST301"_qs;
        // The scheme word is matched regardless of case, so a lower-case bearer token still
        // succeeds.
        QTest::newRow("lower-case bearer") << QByteArray("bearer " + userToken(kUserA)) << 200 << QString();
        // An empty value means no Authorization header is sent, so the request runs with only the
        // apikey.
        QTest::newRow("no header is anon") << QByteArray() << 200 << QString();
    }

    void tokens()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        QFETCH(QString, code);
        // The apikey goes on every row, and Authorization is added only when non-empty so that the
        // last row really has no header.
        ServerHeaders h{{"apikey", _server.anonKey}};
        if (!authorization.isEmpty())
            h.append({"Authorization", authorization});
        const auto r = serverHttp("GET", url(u"srvrest_items?select=id&limit=1"_qs), {}, h);
        QCOMPARE(r.status, status);
        // A 401 must carry the expected error code and a WWW-Authenticate challenge that begins
        // with Bearer.
        if (status == 401) {
            QCOMPARE(r.json().toObject().value(u"code").toString(), code);
            QVERIFY(r.header("www-authenticate").startsWith("Bearer"));
        }
    }

    void otherSchemaIsRefused()
    {
        // Accept-Profile names the schema to read from, and asking for auth is refused with 406.
        const auto r = call("GET", u"srvrest_items"_qs, {}, {{"Accept-Profile", "auth"}});
        QCOMPARE(r.status, 406);
        QCOMPARE(r.json().toObject().value(u"code").toString(), u"PGRST106"_qs);
    }

    void rowLevelSecurity()
    {
        // User A sees exactly two notes.
        const auto a = call("GET", u"srvrest_notes?select=body&order=body"_qs, {}, {}, userToken(kUserA));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.json().toArray().size(), 2);
        // User B sees only its own single note, b1.
        const auto b = call("GET", u"srvrest_notes?select=body"_qs, {}, {}, userToken(kUserB));
        QCOMPARE(b.json().toArray(), (QJsonArray{QJsonObject{{u"body"_qs, u"b1"_qs}}}));
        QCOMPARE(call("GET", u"srvrest_notes"_qs).json().toArray().size(), 0);   // anon: no policy

        // The default owner comes from the token's sub; writing another's row is refused.
        const auto own = call("POST", u"srvrest_notes?select=owner,body"_qs, R"({"body":"b2"})",
                              {{"Prefer", "return=representation"}}, userToken(kUserB));
        QCOMPARE(own.status, 201);
        // The body sent no owner, yet the returned row shows B as the owner.
        QCOMPARE(own.json().toArray().at(0).toObject().value(u"owner").toString(), kUserB);
        // B sets A as the owner explicitly, and this is refused with 403 and the SQL state 42501.
        const auto foreign = call("POST", u"srvrest_notes"_qs, QByteArray(R"({"owner":")" + kUserA.toUtf8() + R"(","body":"x"})"),
                                  {}, userToken(kUserB));
        QCOMPARE(foreign.status, 403);
        QCOMPARE(foreign.json().toObject().value(u"code").toString(), u"42501"_qs);
        // An anonymous write is refused with 401, not 403.
        const auto anon = call("POST", u"srvrest_notes"_qs, R"({"body":"x"})");
        QCOMPARE(anon.status, 401);
        // The count of 4 matches A's two notes, B's one and B's new row, so neither refused insert
        // left a row.
        QCOMPARE(scalar("select count(*) from srvrest_notes"), QByteArray("4"));
    }
};

QTEST_GUILESS_MAIN(ServerRestAccessTest)
#include "server_rest_access.moc"
