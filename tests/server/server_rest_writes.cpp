// Writes through the REST interface: inserts, upserts, patches and deletes, their errors, and a
// locked row that holds up only its own write.
#include "rest_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using lorenta::PgConnection;

// Sends writes through RestFixture::call and checks the status, body and table afterwards. Each
// slot clears its own id range first (100, 300 or 400 and up), so a second run starts clean.
class ServerRestWritesTest final : public QObject, RestFixture
{
    Q_OBJECT

private slots:
    // QtTest runs this first, so every write below goes to the server started on this database.
    void initTestCase() { startRest(u"srvtest_rest_writes"_qs); }

    void inserts()
    {
        // Clears ids from 100 upward so the inserts below cannot collide with rows from an earlier
        // run.
        _db->exec("delete from srvrest_items where id >= 100");
        // return=representation asks for the written rows in the body; without it the answer is
        // empty, as the second insert shows.
        const ServerHeaders rep{{"Prefer", "return=representation"}};
        const auto one = call("POST", u"srvrest_items?select=id,price"_qs, R"({"id":100,"name":"fig"})", rep);
        QCOMPARE(one.status, 201);
        QCOMPARE(one.json().toArray().at(0).toObject().value(u"price").toDouble(), 1.5);   // default applied

        const auto minimal = call("POST", u"srvrest_items"_qs, R"({"id":101,"name":"grape"})");
        QCOMPARE(minimal.status, 201);
        QVERIFY(minimal.body.isEmpty());

        // Bulk with columns: a missing key is NULL, or the default with missing=default.
        const auto bulkNull = call("POST", u"srvrest_items?columns=%22id%22,%22name%22,%22price%22&select=id,price"_qs,
                                   R"([{"id":102,"name":"h1"},{"id":103,"name":"h2","price":4}])", rep);
        // With columns given and no missing=default, the first object lacks price, so price is
        // written as null rather than the default.
        QCOMPARE(bulkNull.status, 201);
        QVERIFY(bulkNull.json().toArray().at(0).toObject().value(u"price").isNull());
        const auto bulkDefault = call("POST", u"srvrest_items?columns=%22id%22,%22name%22,%22price%22&select=id,price"_qs,
                                      R"([{"id":104,"name":"i1"},{"id":105,"name":"i2","price":4}])",
                                      {{"Prefer", "missing=default, return=representation"}});
        QCOMPARE(bulkDefault.status, 201);
        // missing=default gives the object without price the column default 1.5, while the second
        // object keeps its 4.
        QCOMPARE(bulkDefault.json().toArray().at(0).toObject().value(u"price").toDouble(), 1.5);
        QCOMPARE(bulkDefault.json().toArray().at(1).toObject().value(u"price").toDouble(), 4.0);
        // Preference-Applied reports the preference the server honoured.
        QVERIFY(bulkDefault.header("preference-applied").contains("missing=default"));
        // Six rows: 100 and 101, then the four bulk rows 102 to 105.
        QCOMPARE(scalar("select count(*) from srvrest_items where id >= 100"), QByteArray("6"));
    }

    // Each row gives the method, path, body, status and error code. After every request,
    // writeErrors also checks that no row with id 200 to 202 was written.
    void writeErrors_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("duplicate key") << QByteArray("POST") << u"srvrest_items"_qs << QByteArray(R"({"id":1,"name":"z"})")
                                       << 409 << u"23505"_qs;
        QTest::newRow("invalid json") << QByteArray("POST") << u"srvrest_items"_qs << QByteArray("{\"id\":") << 400
                                      << u"PGRST102"_qs;
        QTest::newRow("empty body") << QByteArray("POST") << u"srvrest_items"_qs << QByteArray() << 400 << u"PGRST102"_qs;
        // Every object of an array must have the same keys; the first lacks name.
        QTest::newRow("keys differ") << QByteArray("POST") << u"srvrest_items"_qs
                                     << QByteArray(R"([{"id":200},{"id":201,"name":"x"}])") << 400 << u"PGRST102"_qs;
        QTest::newRow("unknown column") << QByteArray("POST") << u"srvrest_items"_qs << QByteArray(R"({"id":202,"nope":1})")
                                        << 400 << u"PGRST204"_qs;
        QTest::newRow("bad value type") << QByteArray("POST") << u"srvrest_items"_qs
                                        << QByteArray(R"({"id":"abc"})") << 400 << u"22P02"_qs;
        QTest::newRow("patch array") << QByteArray("PATCH") << u"srvrest_items?id=eq.1"_qs << QByteArray("[{}]") << 400
                                     << u"PGRST102"_qs;
        QTest::newRow("patch unknown column") << QByteArray("PATCH") << u"srvrest_items?id=eq.1"_qs
                                              << QByteArray(R"({"nope":1})") << 400 << u"PGRST204"_qs;
        // A table that does not exist answers 404 rather than 400.
        QTest::newRow("unknown table") << QByteArray("GET") << u"srvrest_nothing"_qs << QByteArray() << 404
                                       << u"PGRST205"_qs;
        QTest::newRow("unknown filter column") << QByteArray("GET") << u"srvrest_items?nope=eq.1"_qs << QByteArray()
                                               << 400 << u"42703"_qs;
        QTest::newRow("unknown select column") << QByteArray("GET") << u"srvrest_items?select=id,nope"_qs << QByteArray()
                                               << 400 << u"42703"_qs;
        QTest::newRow("bad filter") << QByteArray("GET") << u"srvrest_items?id=equals.1"_qs << QByteArray() << 400
                                    << u"PGRST100"_qs;
        // An order modifier that is not recognised fails while the query is parsed.
        QTest::newRow("bad order") << QByteArray("GET") << u"srvrest_items?order=id.asc.nullslasttt"_qs << QByteArray()
                                   << 400 << u"PGRST100"_qs;
        // eq.one parses as a filter, but one cannot be read as an id value, so the request fails.
        QTest::newRow("bad cast value") << QByteArray("GET") << u"srvrest_items?id=eq.one"_qs << QByteArray() << 400
                                        << u"22P02"_qs;
        // rpc/ calls a function, and the error it raises comes back with its own code.
        QTest::newRow("raise") << QByteArray("POST") << u"rpc/srvrest_fail"_qs << QByteArray("{}") << 400 << u"P0001"_qs;
    }

    // Every error body must carry a code, a non-empty message, details and hint. The final count
    // shows that none of the failed inserts wrote a row.
    void writeErrors()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        const auto r = call(method, path, body);
        QVERIFY2(r.status == status, r.body.constData());
        const QJsonObject e = r.json().toObject();
        QCOMPARE(e.value(u"code").toString(), code);
        QVERIFY(!e.value(u"message").toString().isEmpty());
        QVERIFY(e.contains(u"details") && e.contains(u"hint"));
        QCOMPARE(scalar("select count(*) from srvrest_items where id between 200 and 202"), QByteArray("0"));
    }

    // merge-duplicates makes POST an upsert on the key: first a new row (201), then the same id
    // updates qty and answers 200.
    void upserts()
    {
        _db->exec("delete from srvrest_items where id >= 300");
        const ServerHeaders merge{{"Prefer", "resolution=merge-duplicates, return=representation"}};
        const auto inserted = call("POST", u"srvrest_items?select=id,qty"_qs, R"({"id":300,"name":"u1","qty":1})", merge);
        QCOMPARE(inserted.status, 201);
        const auto updated = call("POST", u"srvrest_items?select=id,qty"_qs, R"({"id":300,"name":"u1","qty":2})", merge);
        QCOMPARE(updated.status, 200);
        QCOMPARE(updated.json().toArray().at(0).toObject().value(u"qty").toInt(), 2);
        // Conflict on another unique column.
        const auto byName = call("POST", u"srvrest_items?on_conflict=name&columns=%22id%22,%22name%22,%22qty%22"_qs,
                                 R"([{"id":301,"name":"u1","qty":5},{"id":302,"name":"u2","qty":6}])",
                                 {{"Prefer", "resolution=merge-duplicates"}});
        QCOMPARE(byName.status, 201);
        QCOMPARE(scalar("select string_agg(id || ':' || qty, ',' order by id) from srvrest_items where id >= 300"),
                 QByteArray("301:5,302:6"));
        const auto ignored = call("POST", u"srvrest_items"_qs, R"({"id":302,"name":"u2","qty":99})",
                                  {{"Prefer", "resolution=ignore-duplicates, return=representation"}});
        // ignore-duplicates skips the conflicting row; the answer is still 201, but with an empty
        // array.
        QCOMPARE(ignored.status, 201);
        QCOMPARE(ignored.json().toArray().size(), 0);
        // qty of 302 stays 6, so the ignored insert changed nothing.
        QCOMPARE(scalar("select qty from srvrest_items where id = 302"), QByteArray("6"));
    }

    // Inserts 400 to 402; qty=eq.1 matches 400 and 401 but not 402.
    void patchesAndDeletes()
    {
        _db->execScript("delete from srvrest_items where id >= 400;"
                  "insert into srvrest_items (id, name, qty) values (400, 'p1', 1), (401, 'p2', 1), (402, 'p3', 2)");
        const auto patched = call("PATCH", u"srvrest_items?qty=eq.1&id=gte.400&select=id,note"_qs,
                                  R"({"note":"n","qty":5})", {{"Prefer", "return=representation"}});
        QCOMPARE(patched.status, 200);
        QCOMPARE(ids(patched.json()).size(), 2);
        QCOMPARE(patched.header("content-range"), QByteArray("0-1/*"));
        const auto minimal = call("PATCH", u"srvrest_items?id=eq.402"_qs, R"({"note":"m"})");
        // Without representation a PATCH answers 204 with no body.
        QCOMPARE(minimal.status, 204);
        // Traced: 400 and 401 got note n and qty 5, while 402 got only note m and keeps qty 2.
        QCOMPARE(scalar("select string_agg(note || qty, ',' order by id) from srvrest_items where id >= 400"),
                 QByteArray("n5,n5,m2"));
        // An empty object changes no column and still answers 204.
        const auto nothing = call("PATCH", u"srvrest_items?id=eq.402"_qs, "{}");
        QCOMPARE(nothing.status, 204);

        const auto deleted = call("DELETE", u"srvrest_items?id=in.(400,401)"_qs, {}, {{"Prefer", "return=representation"}});
        QCOMPARE(deleted.status, 200);
        QCOMPARE(ids(deleted.json()), (QList<int>{400, 401}));
        const auto quiet = call("DELETE", u"srvrest_items?id=eq.402"_qs);
        QCOMPARE(quiet.status, 204);
        QCOMPARE(scalar("select count(*) from srvrest_items where id >= 400"), QByteArray("0"));
    }

    // Row 5 is locked in an open transaction on a second connection, and a PATCH of that row is
    // sent without waiting. The test then checks that GETs still answer and that the PATCH
    // finishes once the lock is released.
    void aLockedRowDoesNotHoldUpOthers()
    {
        PgConnection locker(_conninfo);
        locker.exec("begin");
        // for update holds the row lock until commit, so a PATCH of row 5 has to wait.
        locker.exec("select * from srvrest_items where id = 5 for update");

        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(url(u"srvrest_items?id=eq.5"_qs)));
        req.setRawHeader("apikey", _server.anonKey);
        req.setRawHeader("Authorization", "Bearer " + _server.anonKey);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // sendCustomRequest returns at once; the reply finishes only while an event loop runs, as
        // QTRY_VERIFY_WITH_TIMEOUT runs one below.
        QNetworkReply *blocked = nam.sendCustomRequest(req, "PATCH", R"({"note":"after lock"})");

        // Requests on other connections are answered while the PATCH waits for the lock.
        for (int i = 0; i < 3; ++i) {
            const auto r = call("GET", u"srvrest_items?id=eq.1&select=id"_qs);
            QCOMPARE(r.status, 200);
        }
        // The PATCH is still unanswered, and row 5 keeps its old note p.q.
        QVERIFY(!blocked->isFinished());
        QCOMPARE(scalar("select note from srvrest_items where id = 5"), QByteArray("p.q"));

        locker.exec("commit");
        // Commit releases the lock; QTRY keeps processing events for up to 20 seconds until the
        // PATCH reply finishes.
        QTRY_VERIFY_WITH_TIMEOUT(blocked->isFinished(), 20000);
        QCOMPARE(blocked->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
        // deleteLater frees the reply once control returns to the event loop, since the manager
        // does not free it here.
        blocked->deleteLater();
        QCOMPARE(scalar("select note from srvrest_items where id = 5"), QByteArray("after lock"));
        // Restores note p.q on row 5, which the reads suite's in filter expects to match id 5.
        _db->exec("update srvrest_items set note = 'p.q' where id = 5");
    }
};

QTEST_GUILESS_MAIN(ServerRestWritesTest)
#include "server_rest_writes.moc"
