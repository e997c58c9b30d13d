// Failed attempts spaced out per key, with the time given by the caller: a burst, then one more
// each window / limit, so a key is never blocked for the whole window.
#include "attempt_limiter.h"

#include <QTest>

using lorenta::AttemptLimiter;

class AttemptLimiterTest final : public QObject
{
    Q_OBJECT
private slots:
    void window_data()
    {
        QTest::addColumn<QList<qint64>>("failures");   // seconds; limit 3 in a window of 10: one per 3.3 s
        QTest::addColumn<qint64>("atMs");
        QTest::addColumn<int>("blockedFor");           // of the next attempt; 0: it may try
        QTest::newRow("none yet") << QList<qint64>{} << 0LL << 0;
        QTest::newRow("under the limit") << QList<qint64>{0, 1} << 2000LL << 0;
        QTest::newRow("at the limit") << QList<qint64>{0, 1, 2} << 3000LL << 1;
        QTest::newRow("a short wait frees the next") << QList<qint64>{0, 1, 2} << 3400LL << 0;
        QTest::newRow("all at once") << QList<qint64>{0, 0, 0} << 0LL << 4;
        QTest::newRow("spaced out, never blocked") << QList<qint64>{0, 4, 8, 12, 16} << 20000LL << 0;
        QTest::newRow("paid off after the window") << QList<qint64>{0, 0, 0} << 10000LL << 0;
    }

    void window()
    {
        QFETCH(QList<qint64>, failures);
        QFETCH(qint64, atMs);
        QFETCH(int, blockedFor);
        AttemptLimiter limiter(3, 10);
        for (qint64 s : failures)
            QVERIFY(!limiter.take(u"a@x.io"_qs, s * 1000));
        QCOMPARE(limiter.take(u"a@x.io"_qs, atMs).value_or(0), blockedFor);
        QVERIFY(!limiter.take(u"b@x.io"_qs, atMs));   // other keys are not touched
    }

    // A blocked attempt is not counted: trying all the time does not put the next chance off.
    void refusedAttemptsDoNotCount()
    {
        AttemptLimiter limiter(2, 10);
        QVERIFY(!limiter.take(u"k"_qs, 0));
        QVERIFY(!limiter.take(u"k"_qs, 0));
        for (int ms = 100; ms < 5000; ms += 100)
            QVERIFY(limiter.take(u"k"_qs, ms));
        QVERIFY(!limiter.take(u"k"_qs, 5000));
    }

    void successesDoNotCount()
    {
        AttemptLimiter limiter(2, 60);
        QVERIFY(!limiter.take(u"k"_qs, 0));
        limiter.giveBack(u"k"_qs);
        QVERIFY(!limiter.take(u"k"_qs, 0));
        QVERIFY(!limiter.take(u"k"_qs, 0));
        QCOMPARE(limiter.take(u"k"_qs, 1000), std::optional<int>(29));
        limiter.forget(u"k"_qs);
        QVERIFY(!limiter.take(u"k"_qs, 1000));
    }
};

QTEST_GUILESS_MAIN(AttemptLimiterTest)
#include "server_attempt_limiter.moc"
