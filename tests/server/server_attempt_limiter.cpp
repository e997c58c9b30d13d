// Failed attempts counted per key in a sliding window, with the time given by the caller.
#include "attempt_limiter.h"

#include <QTest>

using lorenta::AttemptLimiter;

class AttemptLimiterTest final : public QObject
{
    Q_OBJECT
private slots:
    void window_data()
    {
        QTest::addColumn<QList<qint64>>("failures");   // seconds, limit 3 in a window of 10
        QTest::addColumn<qint64>("atMs");
        QTest::addColumn<int>("blockedFor");           // of the next attempt; 0: it may try
        QTest::newRow("none yet") << QList<qint64>{} << 0LL << 0;
        QTest::newRow("under the limit") << QList<qint64>{0, 1} << 2000LL << 0;
        QTest::newRow("at the limit") << QList<qint64>{0, 1, 2} << 3000LL << 7;
        QTest::newRow("oldest has left the window") << QList<qint64>{0, 1, 2} << 10000LL << 0;
        QTest::newRow("window slides with new failures") << QList<qint64>{0, 4, 8, 10} << 12000LL << 2;
        QTest::newRow("part of a second rounds up") << QList<qint64>{0, 0, 0} << 9500LL << 1;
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

    // A blocked attempt is not counted: the key is free again once its real failures age out.
    void refusedAttemptsDoNotCount()
    {
        AttemptLimiter limiter(2, 10);
        QVERIFY(!limiter.take(u"k"_qs, 0));
        QVERIFY(!limiter.take(u"k"_qs, 0));
        for (int s = 1; s < 10; ++s)
            QVERIFY(limiter.take(u"k"_qs, s * 1000));
        QVERIFY(!limiter.take(u"k"_qs, 10'000));
    }

    void successesDoNotCount()
    {
        AttemptLimiter limiter(2, 60);
        QVERIFY(!limiter.take(u"k"_qs, 0));
        limiter.giveBack(u"k"_qs);
        QVERIFY(!limiter.take(u"k"_qs, 0));
        QVERIFY(!limiter.take(u"k"_qs, 0));
        QCOMPARE(limiter.take(u"k"_qs, 1000), std::optional<int>(59));
        limiter.forget(u"k"_qs);
        QVERIFY(!limiter.take(u"k"_qs, 1000));
    }
};

QTEST_GUILESS_MAIN(AttemptLimiterTest)
#include "server_attempt_limiter.moc"
