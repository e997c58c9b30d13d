// The credential store without a reachable service: every call must still come back, also under a
// wait that handles deferred deletions before queued calls (as QTest's waits and some nested
// loops do), so that a sign-in never hangs on it.

#include "backend/secret_store.h"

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
};

QTEST_GUILESS_MAIN(SecretStoreTest)
#include "secret_store.moc"
