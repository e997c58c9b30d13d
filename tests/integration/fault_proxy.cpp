// The fault proxy in front of the local server, as the write tests use it: requests pass on one
// kept connection; a dropped answer makes Qt send the request again by itself; a held request
// reaches the server only after the client gave up; a closed one never does; a refusal of its own.

#include "app_session.h"
#include "await_task.h"
#include "backend/backend.h"
#include "fault_proxy.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Fault = FaultProxy::Fault;

namespace {

const QString kWhoami = u"/rest/v1/rpc/whoami"_s;

} // namespace

class FaultProxyTest : public QObject
{
    Q_OBJECT

    app_session::Admin _admin;
    std::unique_ptr<FaultProxy> _proxy;
    std::unique_ptr<Backend> _db;

    QString whoami(Backend &db) { return awaitTask(db.rpc(u"whoami"_s)).toObject().value(u"uid"_s).toString(); }

private slots:
    void initTestCase()
    {
        if (!app_session::available())
            QSKIP("needs the local server (scripts/test.sh)");
        _admin = app_session::signUpAdmin(u"Warung Proksi"_s, u"Depok"_s);
    }
    void init()
    {
        _proxy = std::make_unique<FaultProxy>(qEnvironmentVariable("LORENTA_TEST_URL"));
        _db = _proxy->signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), _admin.email, _admin.password,
                                     800ms);
    }
    void cleanup()
    {
        _db.reset();
        _proxy.reset();
    }

    void passesRequestsOnKeptConnections()
    {
        for (int i = 0; i < 3; ++i)
            QCOMPARE(whoami(*_db), _admin.userId);
        const auto calls = _proxy->exchanges("POST", kWhoami);
        QCOMPARE(calls.size(), 3);
        for (const auto &e : calls) {
            QVERIFY(e.reachedServer);
            QCOMPARE(e.status, 200);
            QVERIFY(!e.fault);
        }
        const QList<QJsonObject> rows{
            awaitTask(_db->from(u"usaha"_s).select(u"id_usaha"_s).eq(u"id_usaha"_s, _admin.idUsaha).single())};
        QCOMPARE(rows[0].value(u"id_usaha"_s).toString(), _admin.idUsaha);
        QCOMPARE(_proxy->connections(), 1);   // the sign-in's too
    }

    // Qt's network layer sends a request again when the connection closes before the answer: the
    // server hears it twice and the client sees only the second answer.
    void droppedAnswerIsSentAgainByQt()
    {
        _proxy->add("POST", kWhoami, Fault::DropAnswer);
        QCOMPARE(whoami(*_db), _admin.userId);
        const auto calls = _proxy->exchanges("POST", kWhoami);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].fault, Fault::DropAnswer);
        QCOMPARE(calls[0].status, 200);   // the server answered the first one too
        QCOMPARE(calls[1].body, calls[0].body);
        QCOMPARE(_proxy->answered("POST", kWhoami), 2);
    }

    void heldRequestArrivesAfterTheClientGaveUp()
    {
        _proxy->add("POST", kWhoami, Fault::HoldUntilGivenUp);
        QSignalSpy gaveUp(_proxy.get(), &FaultProxy::clientGaveUp);
        QSignalSpy answered(_proxy.get(), &FaultProxy::serverAnswered);
        QVERIFY_THROWS_EXCEPTION(TimeoutError, whoami(*_db));
        QCOMPARE(_proxy->reached("POST", kWhoami), 0);
        QTRY_COMPARE(gaveUp.size(), 1);
        QTRY_COMPARE(answered.size(), 1);   // let through once the client had gone
        const auto calls = _proxy->exchanges("POST", kWhoami);
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls[0].clientGone);
        QCOMPARE(calls[0].status, 200);
        QCOMPARE(whoami(*_db), _admin.userId);   // the client goes on as before
    }

    void heldUntilReleased()
    {
        _proxy->add("POST", kWhoami, Fault::Hold);
        QVERIFY_THROWS_EXCEPTION(TimeoutError, whoami(*_db));
        QTest::qWait(200);
        QCOMPARE(_proxy->reached("POST", kWhoami), 0);
        _proxy->release();
        QTRY_COMPARE(_proxy->answered("POST", kWhoami), 1);
    }

    void closedUnsentNeverReachesTheServer()
    {
        _proxy->add("POST", kWhoami, Fault::CloseUnsent, 10);
        QVERIFY_THROWS_EXCEPTION(NetworkError, whoami(*_db));
        QVERIFY(_proxy->exchanges("POST", kWhoami).size() >= 2);   // Qt tried again by itself
        QCOMPARE(_proxy->reached("POST", kWhoami), 0);
    }

    void answersOfItsOwn()
    {
        _proxy->add("POST", kWhoami, Fault::Answer, 1, 429, R"({"code":"429","message":"Terlalu banyak"})");
        try {
            whoami(*_db);
            QFAIL("no refusal");
        } catch (const PostgrestException &e) {
            QCOMPARE(e.status, 429);
            QCOMPARE(e.message, u"Terlalu banyak"_s);
        }
        QCOMPARE(_proxy->reached("POST", kWhoami), 0);
        QCOMPARE(whoami(*_db), _admin.userId);
    }
};

QTEST_MAIN(FaultProxyTest)
#include "fault_proxy.moc"
