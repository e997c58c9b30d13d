// A title bar on a narrow window: the actions move under the title, and both stay whole; only a
// title too long for the bar by itself is cut.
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
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("under");
        QTest::addColumn<bool>("titleCut");
        const QString report = u"Laporan Persediaan Bahan Pokok"_s;
        QTest::newRow("desktop") << 1280 << report << false << false;
        QTest::newRow("phone: actions under the title") << 390 << report << true << false;
        QTest::newRow("phone, a title longer than the bar")
            << 390 << u"Laporan Persediaan Bahan Pokok dan Penjualan Harian Cabang Utama"_s << true << true;
    }
    void actionsStayWhole()
    {
        QFETCH(int, width);
        QFETCH(QString, title);
        QFETCH(bool, under);
        QFETCH(bool, titleCut);
        // Here the bar is a top-level window, so resize sets its width directly.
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
        // A short pause lets the bar lay itself out at this width before any geometry is read.
        QTest::qWait(50);

        // The first QLabel found in the bar is taken as the title.
        auto *label = bar.findChild<QLabel *>();
        QVERIFY(label);
        for (QPushButton *b : std::as_const(actions)) {
            // Each button's rectangle is mapped into bar coordinates so it can be compared with
            // bar.rect() and the label's geometry.
            const QRect r(b->mapTo(&bar, QPoint()), b->size());
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text() + u" is squeezed"_s));
            QVERIFY2(bar.rect().contains(r), qPrintable(b->text() + u" runs off the bar"_s));
            if (under)
                QVERIFY2(r.top() >= label->geometry().bottom(), qPrintable(b->text() + u" beside the title"_s));
            else
                QVERIFY(r.left() > label->geometry().right());
        }
        // title() still returns the full text when the label shows it cut.
        QCOMPARE(bar.title(), title);
        // Polled, since the tooltip holds the full title only when it is cut and is empty
        // otherwise.
        QTRY_COMPARE(label->toolTip(), titleCut ? title : QString());
    }
};

QTEST_MAIN(TitleBarTest)
#include "title_bar.moc"
