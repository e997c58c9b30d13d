/*
 * Checks that DirtyFlag passes only real changes to its callback. Each row gives a sequence of
 * set() calls and the exact list of values the callback must receive. A repeated value is expected
 * to be heard once, and setting clean on a fresh flag is heard not at all. At the end, isDirty()
 * must equal the last value set.
 */
#include "model/dirty_flag.h"

#include <QTest>

class DirtyFlagTest : public QObject
{
    Q_OBJECT
private slots:
    void flips_data()
    {
        QTest::addColumn<QList<bool>>("sets");
        QTest::addColumn<QList<bool>>("heard");
        QTest::newRow("clean stays clean") << QList<bool>{false, false} << QList<bool>{};
        // The second true is no change, so only one notification is expected.
        QTest::newRow("dirty once, then again") << QList<bool>{true, true} << QList<bool>{true};
        QTest::newRow("dirty, then clean") << QList<bool>{true, false, false} << QList<bool>{true, false};
        QTest::newRow("back and forth") << QList<bool>{true, false, true} << QList<bool>{true, false, true};
    }
    void flips()
    {
        QFETCH(QList<bool>, sets);
        QFETCH(QList<bool>, heard);
        QList<bool> got;
        DirtyFlag flag([&](bool dirty) { got.append(dirty); });
        for (bool dirty : sets)
            flag.set(dirty);
        QCOMPARE(got, heard);
        // Every row has at least one entry in sets, so last() is always defined here.
        QCOMPARE(flag.isDirty(), sets.last());
    }
};

QTEST_APPLESS_MAIN(DirtyFlagTest)
#include "dirty_flag.moc"
