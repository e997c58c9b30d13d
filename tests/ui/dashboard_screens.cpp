// The business admin's dashboard offscreen at a desktop, tablet and phone size: its "Laporan" tab
// and its open drawer go to PNG files under the build folder (screenshots/) for review, and the
// layout rules that hold at each size are checked.
#include "app_session.h"
#include "dashboard/dashboard_drawer.h"
#include "dashboard/dashboard_usaha.h"
#include "dashboard/laporan_hub.h"
#include "shell/lorenta_app.h"
#include "widget/navigator.h"
#include "widget/pop_notifier.h"
#include "widget/side_drawer.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class DashboardScreensTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<LorentaApp> _app;
    QString _dir;

    void save(const QString &name)
    {
        const QImage img = _app->window()->grab().toImage();
        const QString path = _dir + u'/' + name + u".png"_s;
        QVERIFY2(img.save(path), qPrintable(path));
    }

private slots:
    void initTestCase()
    {
        app_session::idleBackend();
        const QString build = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath());
        _dir = build + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(_dir));
    }
    void init()
    {
        _app = std::make_unique<LorentaApp>();
        _app->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(_app->window()));
    }
    void cleanup() { _app.reset(); }

    void laporanAndDrawer_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("tabButton");
        QTest::newRow("desktop") << QSize(1280, 800) << QSize(220, 48);
        QTest::newRow("tablet") << QSize(820, 1180) << QSize(200, 44);
        QTest::newRow("phone") << QSize(390, 844) << QSize(160, 40);
    }
    void laporanAndDrawer()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, tabButton);
        _app->window()->resize(size);
        auto *d = new Dashboardusaha(u"USH-ABC-DEF-001"_s, u"Warung Makan Sederhana Bu Sri"_s);
        _app->nav().push(d);
        QTest::mouseClick(d->navButton(1), Qt::LeftButton);
        QTest::qWait(200);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        save(u"dashboard_laporan_"_s + tag);

        QCOMPARE(d->navButton(0)->size(), tabButton);
        // The buttons stay inside the window, wrapping on narrow ones.
        for (int i = 0; i < 3; ++i) {
            const QRect r(d->navButton(i)->mapTo(d, QPoint()), d->navButton(i)->size());
            QVERIFY2(d->rect().contains(r), qPrintable(tag));
        }
        const QList<LaporanCard *> cards = d->tabContent()->findChildren<LaporanCard *>();
        QCOMPARE(cards.size(), 4);
        for (LaporanCard *c : cards) {
            const QRect r(c->mapTo(d, QPoint()), c->size());
            QVERIFY2(r.left() >= 0 && r.right() <= d->width(), qPrintable(tag));
            QVERIFY(c->detailButton()->isVisible());
        }

        DashboardDrawer *drawer = d->openDrawer();
        QTest::qWait(400);
        save(u"dashboard_drawer_"_s + tag);
        QVERIFY(SideDrawer::of(drawer)->panel()->width() <= size.width());
        QVERIFY(drawer->itemRow(u"logout"_s)->isVisible());
    }

    // A report the shell's table does not hold is an error on screen, never a stand-in page.
    void reportWithoutAPageIsAnError()
    {
        _app->window()->resize(1280, 800);
        auto *d = new Dashboardusaha(u"USH-ABC-DEF-001"_s, u"Warung"_s);
        _app->nav().push(d);
        _app->nav().setDestinations({});
        QTest::mouseClick(d->navButton(1), Qt::LeftButton);
        const QList<LaporanCard *> cards = d->tabContent()->findChildren<LaporanCard *>();
        QVERIFY(!cards.isEmpty());
        QStringList shown;
        const auto c = connect(&PopNotifier::instance(), &PopNotifier::noticeShown, this,
                               [&](NoticeWidget *n) { shown << n->title() + u": "_s + n->message(); });
        QTest::mouseClick(cards.first()->detailButton(), Qt::LeftButton);
        QTRY_COMPARE(shown.size(), 1);
        disconnect(c);
        QVERIFY2(shown.first().startsWith(u"Gagal membuka laporan: "_s), qPrintable(shown.first()));
        QCOMPARE(_app->nav().depth(), 1);
        QCOMPARE(_app->nav().current(), d);
    }
};

QTEST_MAIN(DashboardScreensTest)
#include "dashboard_screens.moc"
