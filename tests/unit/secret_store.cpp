// The credential store without a reachable service: every call must still come back, also under a
// wait that handles deferred deletions before queued calls (as QTest's waits and some nested
// loops do), so that a sign-in never hangs on it.

#include "backend/secret_store.h"
#include "hanging_store.h"

#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

template<typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T> &out)
{
    out = co_await std::move(task);
}

QCoro::Task<> settleVoid(QCoro::Task<> task, bool &done)
{
    co_await std::move(task);
    done = true;
}

} // namespace

class SecretStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // No session bus at all: the store answers with an error, asynchronously.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }

    void unreachableStoreStillAnswers()
    {
        KeychainStore store(u"lorenta-test"_s);

        std::optional<bool> written;
        QCoro::Task<> w = settle(store.write(u"k"_s, u"v"_s), written);
        QVERIFY2(QTest::qWaitFor([&] { return written.has_value(); }, 10000), "write never answered");
        QCOMPARE(*written, false);

        std::optional<std::optional<QString>> read;
        QCoro::Task<> r = settle(store.read(u"k"_s), read);
        QVERIFY2(QTest::qWaitFor([&] { return read.has_value(); }, 10000), "read never answered");
        QVERIFY(!read->has_value());

        bool removed = false;
        QCoro::Task<> d = settleVoid(store.remove(u"k"_s), removed);
        QVERIFY2(QTest::qWaitFor([&] { return removed; }, 10000), "remove never answered");
    }

    // A store that hangs is given up after its limit, then answered for at once: the sign-in
    // state stays in memory, and late answers of the abandoned calls change nothing.
    void hangingStoreIsGivenUp()
    {
        auto inner = std::make_shared<HangingStore>();
        auto store = std::make_unique<BoundedStore>(inner, std::chrono::milliseconds(50));

        std::optional<bool> written;
        QCoro::Task<> w = settle(store->write(u"k"_s, u"v"_s), written);
        QVERIFY2(QTest::qWaitFor([&] { return written.has_value(); }, 5000), "write outlived its limit");
        QCOMPARE(*written, false);
        QVERIFY(store->gaveUp());

        std::optional<std::optional<QString>> read;
        QCoro::Task<> r = settle(store->read(u"k"_s), read);
        QVERIFY2(read.has_value(), "a given-up store must answer without waiting");
        QVERIFY(!read->has_value());
        bool removed = false;
        QCoro::Task<> d = settleVoid(store->remove(u"k"_s), removed);
        QVERIFY(removed);
        QCOMPARE(inner->calls, 1);

        // The abandoned call answers after the store is gone.
        store.reset();
        emit inner->never.timeout({});
        QTest::qWait(10);
    }

    void answeringStorePassesThrough()
    {
        auto memory = std::make_shared<MemoryStore>();
        BoundedStore store(memory, std::chrono::milliseconds(1000));
        std::optional<bool> written;
        QCoro::Task<> w = settle(store.write(u"k"_s, u"v"_s), written);
        QVERIFY(QTest::qWaitFor([&] { return written.has_value(); }, 5000));
        QCOMPARE(*written, true);
        std::optional<std::optional<QString>> read;
        QCoro::Task<> r = settle(store.read(u"k"_s), read);
        QVERIFY(QTest::qWaitFor([&] { return read.has_value(); }, 5000));
        QCOMPARE(read->value_or(QString()), u"v"_s);
        QVERIFY(!store.gaveUp());
    }
};

QTEST_GUILESS_MAIN(SecretStoreTest)
#include "secret_store.moc"
