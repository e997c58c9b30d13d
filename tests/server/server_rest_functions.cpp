// Functions through the REST interface: calls by POST and GET, their rows read as tables, and reads
// that may not write.
#include "rest_fixture.h"

#include <QJsonDocument>

class ServerRestFunctionsTest final : public QObject, RestFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { startRest(u"srvtest_rest_functions"_qs); }

    void functions()
    {
        // The JSON keys a and b are matched to the function's argument names, and a scalar result
        // comes back as a bare JSON value.
        const auto scalarCall = call("POST", u"rpc/srvrest_add"_qs, R"({"a":40,"b":2})");
        QCOMPARE(scalarCall.status, 200);
        QCOMPARE(scalarCall.body.trimmed(), QByteArray("42"));
        // With only a=1 given the result is 2, so b took a default of 1.
        QCOMPARE(call("POST", u"rpc/srvrest_add"_qs, R"({"a":1})").body.trimmed(), QByteArray("2"));   // default arg
        // With GET the arguments come from query parameters, so a=5 gives 6.
        QCOMPARE(call("GET", u"rpc/srvrest_add?a=5"_qs).body.trimmed(), QByteArray("6"));

        // The ids helper pulls the id of each returned item, and only items 3 and 5 meet min_qty
        // 5.
        const auto set = call("POST", u"rpc/srvrest_over"_qs, R"({"min_qty":5})");
        QCOMPARE(set.status, 200);
        QCOMPARE(ids(set.json()), (QList<int>{3, 5}));

        // A function returning nothing answers 204, while array and object arguments pass through
        // from JSON.
        const auto voidCall = call("POST", u"rpc/srvrest_touch"_qs, R"({"names":["apple","banana"],"extra":{"note":"t"}})");
        QCOMPARE(voidCall.status, 204);
        // The call wrote note t on items 1 and 2.
        QCOMPARE(scalar("select string_agg(note, ',' order by id) from srvrest_items where id in (1, 2)"), QByteArray("t,t"));
        // Notes on items 1 and 2 are reset here so that this call's writes do not carry into later
        // tests.
        _db->execScript("update srvrest_items set note = null where id = 1; update srvrest_items set note = 'x' where id = 2");

        // An argument name no function takes gives 404 with PGRST202, the same as a function that
        // does not exist.
        const auto missing = call("POST", u"rpc/srvrest_add"_qs, R"({"x":1})");
        QCOMPARE(missing.status, 404);
        QCOMPARE(missing.json().toObject().value(u"code").toString(), u"PGRST202"_qs);
        QCOMPARE(call("POST", u"rpc/srvrest_nothing"_qs, "{}").status, 404);
        // A JSON array body instead of an object is refused with 400.
        QCOMPARE(call("POST", u"rpc/srvrest_add"_qs, "[1]").status, 400);

        // The function sees the caller's identity.
        QCOMPARE(call("POST", u"rpc/srvrest_whoami"_qs, "{}").json().toString(), u"nobody/anon"_qs);
        // The result is the caller's sub and role joined by a slash, and an anonymous caller gives
        // nobody/anon.
        QCOMPARE(call("POST", u"rpc/srvrest_whoami"_qs, "{}", {}, userToken(kUserA)).json().toString(),
                 kUserA + u"/authenticated"_qs);
    }

    // A function returning rows is read as a table is: select, filters, order, limit and offset,
    // Range, counts and the max-rows cap apply to its rows, called by POST or by GET.
    void functionRowsReadAsTables_data()
    {
        // Each row holds the method, the path after rpc/, the body, the Range and Prefer header
        // values, the expected status, the expected rows and the expected Content-Range.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<QByteArray>("prefer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QByteArray>("contentRange");
        const QByteArray none;
        // Here upto 6 gives n from 1 to 6. Keeping n>2, sorting descending and taking one leaves n
        // 6, and without a count the total shows as *.
        QTest::newRow("filter, order, limit") << QByteArray("POST") << u"srvrest_series?n=gt.2&order=n.desc&limit=1"_qs
                                              << QByteArray(R"({"upto":6})") << none << none << 200
                                              << QByteArray(R"([{"n":6,"label":"n6"}])") << QByteArray("0-0/*");
        // Over GET, upto is passed as the function's argument while n=lte.3 filters its rows.
        QTest::newRow("GET arguments beside filters") << QByteArray("GET") << u"srvrest_series?upto=6&n=lte.3&select=n"_qs
                                                      << none << none << none << 200
                                                      << QByteArray(R"([{"n":1},{"n":2},{"n":3}])") << QByteArray("0-2/*");
        QTest::newRow("or and alias") << QByteArray("POST") << u"srvrest_series?select=k:n&or=(n.eq.2,n.eq.4)"_qs
                                      << QByteArray(R"({"upto":6})") << none << none << 200
                                      << QByteArray(R"([{"k":2},{"k":4}])") << QByteArray("0-1/*");
        // The function yields 12 rows but only the first 5 come back, and the status stays 200
        // because no count was asked for.
        QTest::newRow("capped at max rows") << QByteArray("POST") << u"srvrest_series?select=n"_qs
                                            << QByteArray(R"({"upto":12})") << none << none << 200
                                            << QByteArray(R"([{"n":1},{"n":2},{"n":3},{"n":4},{"n":5}])")
                                            << QByteArray("0-4/*");
        // Asking for an exact count reports the total of 12, and the partial result becomes 206.
        QTest::newRow("cap with count") << QByteArray("POST") << u"srvrest_series?select=n"_qs
                                        << QByteArray(R"({"upto":12})") << none << QByteArray("count=exact") << 206
                                        << QByteArray(R"([{"n":1},{"n":2},{"n":3},{"n":4},{"n":5}])")
                                        << QByteArray("0-4/12");
        // Offset 10 of 12 rows leaves n 11 and 12, reported as 10-11/12.
        QTest::newRow("offset and count") << QByteArray("POST") << u"srvrest_series?select=n&offset=10"_qs
                                          << QByteArray(R"({"upto":12})") << none << QByteArray("count=exact") << 206
                                          << QByteArray(R"([{"n":11},{"n":12}])") << QByteArray("10-11/12");
        // Range positions start at 0, so 2-3 returns the third and fourth rows, n 3 and 4.
        QTest::newRow("range header") << QByteArray("POST") << u"srvrest_series?select=n"_qs << QByteArray(R"({"upto":12})")
                                      << QByteArray("2-3") << none << 200 << QByteArray(R"([{"n":3},{"n":4}])")
                                      << QByteArray("2-3/*");
        // An offset of 20 past 12 rows gives 416.
        QTest::newRow("offset past the end") << QByteArray("POST") << u"srvrest_series?offset=20"_qs
                                             << QByteArray(R"({"upto":12})") << none << QByteArray("count=exact") << 416
                                             << none << none;
        // When the function returns bare values, its own name serves as the column for filters and
        // order, so like p* descending gives plum then pear.
        QTest::newRow("bare values") << QByteArray("GET") << u"srvrest_words?srvrest_words=like.p*&order=srvrest_words.desc"_qs
                                     << none << none << none << 200 << QByteArray(R"(["plum","pear"])") << QByteArray("0-1/*");
        QTest::newRow("unknown column") << QByteArray("POST") << u"srvrest_series?nope=eq.1"_qs << QByteArray(R"({"upto":3})")
                                        << none << none << 400 << none << none;
    }

    void functionRowsReadAsTables()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, range);
        QFETCH(QByteArray, prefer);
        QFETCH(int, status);
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, contentRange);
        // Every path is prefixed with rpc/ so the rows come from a function call.
        const auto r = call(method, u"rpc/"_qs + path, body, pageHeaders(range, prefer));
        // The response body is printed when the status differs.
        QVERIFY2(r.status == status, r.body.constData());
        if (status >= 400) {
            // The rows use only two error statuses: 416 expects PGRST103 and 400 expects 42703.
            QCOMPARE(r.json().toObject().value(u"code").toString(), status == 416 ? u"PGRST103"_qs : u"42703"_qs);
            return;
        }
        // Parsed JSON values are compared, so whitespace in the response does not matter.
        QCOMPARE(r.json(), QJsonValue(QJsonDocument::fromJson(rows).array()));
        QCOMPARE(r.header("content-range"), contentRange);
    }

    // Counting reads the function's rows once more: a function that writes still runs once.
    void aCountedCallRunsOnce()
    {
        // srvrest_calls.n counts the runs of srvrest_counted.
        const QByteArray before = scalar("select n from srvrest_calls");
        const auto r = call("POST", u"rpc/srvrest_counted?limit=2"_qs, R"({"upto":7})", {{"Prefer", "count=exact"}});
        QCOMPARE(r.status, 206);
        QCOMPARE(r.header("content-range"), QByteArray("0-1/7"));
        // The counter rose by exactly one, even though the count of 7 and the two rows both came
        // from the function.
        QCOMPARE(scalar("select n from srvrest_calls").toInt(), before.toInt() + 1);
    }

    // A read runs without a transaction block of its own; its settings make it read only, so a
    // function that writes is refused on a GET, and nothing it did stays.
    void aReadCannotWrite_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("single");
        // The second row asks for a single object through the Accept header set below.
        QTest::newRow("rows") << u"rpc/srvrest_counted?upto=2"_qs << false;
        QTest::newRow("one object") << u"rpc/srvrest_counted?upto=1"_qs << true;
    }

    void aReadCannotWrite()
    {
        QFETCH(QString, path);
        QFETCH(bool, single);
        const QByteArray before = scalar("select n from srvrest_calls");
        ServerHeaders h;
        if (single)
            h.append(qMakePair(QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")));
        const auto r = call("GET", path, {}, h);
        // A write under a read-only transaction gives the SQL state 25006, returned here as 405.
        QCOMPARE(r.status, 405);
        QCOMPARE(r.json().toObject().value(u"code").toString(), u"25006"_qs);
        // The counter is unchanged, so the refused write left nothing behind.
        QCOMPARE(scalar("select n from srvrest_calls"), before);
        // The same connections serve the next read as usual.
        QCOMPARE(call("GET", u"srvrest_items?select=id&id=eq.3"_qs).json().toArray(), (QJsonArray{QJsonObject{{u"id"_qs, 3}}}));
    }

    void triggerFunctionsAreNotExposed()
    {
        // A trigger function is hidden and gets the same 404 and PGRST202 as a function that does
        // not exist.
        const auto r = call("POST", u"rpc/srvrest_trig"_qs, "{}");
        QCOMPARE(r.status, 404);
        QCOMPARE(r.json().toObject().value(u"code").toString(), u"PGRST202"_qs);
    }
};

QTEST_GUILESS_MAIN(ServerRestFunctionsTest)
#include "server_rest_functions.moc"
