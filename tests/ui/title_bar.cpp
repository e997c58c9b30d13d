// A title bar on a narrow window: the title is cut, never the actions beside it.
#include "widget/title_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class TitleBarTest : public QObject
{
    Q_OBJECT

private slots:
    void actionsStayWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("titleCut");
        QTest::newRow("desktop") << 1280 << false;
        QTest::newRow("phone") << 390 << true;
    }
    void actionsStayWhole()
    {
        QFETCH(int, width);
        QFETCH(bool, titleCut);
        const QString title = u"Laporan Persediaan Bahan Pokok"_s;
        TitleBar bar(title);
        bar.setBackVisible(true);
        QList<QPushButton *> actions;
        for (const QString &text : {u"Selesai"_s, u"Hapus Semua"_s, u"Export PDF"_s}) {
            actions << new QPushButton(text, &bar);
            bar.addWidget(actions.last());
        }
        bar.resize(width, bar.height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));

        auto *label = bar.findChild<QLabel *>();
        QVERIFY(label);
        for (QPushButton *b : std::as_const(actions)) {
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text() + u" is squeezed"_s));
            QVERIFY2(b->geometry().right() < width, qPrintable(b->text() + u" runs off the bar"_s));
            QVERIFY(b->geometry().left() > label->geometry().right());
        }
        QCOMPARE(bar.title(), title);
        QTRY_COMPARE(label->toolTip(), titleCut ? title : QString());
    }
};

QTEST_MAIN(TitleBarTest)
#include "title_bar.moc"
