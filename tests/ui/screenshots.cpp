// Renders the splash page, the sign-in background, a toast and a notice offscreen to PNG files
// under the build folder (screenshots/) so their look can be reviewed.
#include "app_screens.h"
#include "splash_screen.h"
#include "widget/app_background.h"
#include "widget/pop_notifier.h"
#include "widget/top_toast.h"

#include <QLabel>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class ScreenshotsTest : public QObject
{
    Q_OBJECT
private:
    AppScreens _screens;

private slots:
    void initTestCase() { QVERIFY(_screens.prepare()); }
    void init() { QVERIFY(_screens.open()); }
    void cleanup() { _screens.close(); }

    void splash()
    {
        _screens.app->window()->resize(1280, 720);
        _screens.app->start(u"/"_s);
        QTest::qWait(600);
        const QImage img = _screens.save(u"splash"_s);
        QCOMPARE(img.size() / img.devicePixelRatio(), QSize(1280, 720));
        // The mark at the centre is the product red, not the pale background.
        const QColor mid = img.pixelColor(img.width() / 2, int(img.height() * 0.42));
        QVERIFY2(mid.red() > 150 && mid.green() < 140, qPrintable(mid.name()));
    }

    void signInBackground_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 720);
        QTest::newRow("tablet") << QSize(820, 1180);
        QTest::newRow("phone") << QSize(390, 844);
    }
    void signInBackground()
    {
        QFETCH(QSize, size);
        _screens.app->window()->resize(size);
        auto *card = new QLabel(u"Masuk"_s);
        card->setAlignment(Qt::AlignCenter);
        auto *bg = new AppBackground(card, true, 0.25);
        _screens.app->nav().push(bg);
        QTest::qWait(100);
        const QImage img = _screens.save(u"background_"_s + QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(bg->wallpaper(), pickWallpaper(size));
        QVERIFY(img.pixelColor(2, 2) != img.pixelColor(img.width() - 3, img.height() - 3));
    }

    void toastAndNotice()
    {
        _screens.app->window()->resize(1280, 720);
        auto *page = new AppBackground(new QWidget, true, 0.25);
        _screens.app->nav().push(page);
        ToastOptions o;
        o.duration = std::chrono::milliseconds(5000);   // long enough on a busy machine
        QPointer<TopToast> toast = showTopToast(page, u"Data berhasil disimpan"_s, o);
        const QRect pill = toast->pillRect();
        auto dark = [&](const QImage &img, QPoint at) {
            const qreal dpr = img.devicePixelRatio();
            return img.pixelColor(int(at.x() * dpr), int(at.y() * dpr)).lightness() < 80;
        };
        // Once the entrance is over the pill is fully dark.
        QTRY_VERIFY_WITH_TIMEOUT(dark(_screens.app->window()->grab().toImage(), QPoint(pill.center().x(), pill.top() + 4)), 3000);
        QImage img = _screens.save(u"toast"_s);
        toast->close();
        QTRY_VERIFY(toast.isNull());

        PopNotifier::instance().show(NoticeType::Success, u"Berhasil"_s, u"Login berhasil. Selamat datang!"_s, page);
        QPointer<NoticeWidget> notice = PopNotifier::instance().current();
        const QRect box = notice->geometry();
        QCOMPARE(box.width(), 440);
        QTRY_VERIFY_WITH_TIMEOUT(dark(_screens.app->window()->grab().toImage(), QPoint(box.left() + 8, box.center().y())), 1800);
        img = _screens.save(u"notice"_s);
        QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 4000);
    }
};

QTEST_MAIN(ScreenshotsTest)
#include "screenshots.moc"
