// Renders the splash page, the sign-in background, a toast and a notice offscreen to PNG files
// under the build folder (screenshots/) so their look can be reviewed.
#include "shell/lorenta_app.h"
#include "splash_screen.h"
#include "widget/app_background.h"
#include "widget/pop_notifier.h"
#include "widget/top_toast.h"
#include "app_session.h"

#include <QDir>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class ScreenshotsTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<LorentaApp> _app;
    QString _dir;

    QImage save(const QString &name)
    {
        const QImage img = _app->window()->grab().toImage();
        const QString path = _dir + u'/' + name + u".png"_s;
        [&] { QVERIFY2(img.save(path), qPrintable(path)); }();
        return img;
    }

private slots:
    void initTestCase()
    {
        app_session::idleBackend();   // the splash page hands over to the sign-in page, which takes it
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

    void splash()
    {
        _app->window()->resize(1280, 720);
        _app->start(u"/"_s);
        QTest::qWait(600);
        const QImage img = save(u"splash"_s);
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
        _app->window()->resize(size);
        auto *card = new QLabel(u"Masuk"_s);
        card->setAlignment(Qt::AlignCenter);
        auto *bg = new AppBackground(card, true, 0.25);
        _app->nav().push(bg);
        QTest::qWait(100);
        const QImage img = save(u"background_"_s + QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(bg->wallpaper(), pickWallpaper(size));
        QVERIFY(img.pixelColor(2, 2) != img.pixelColor(img.width() - 3, img.height() - 3));
    }

    void toastAndNotice()
    {
        _app->window()->resize(1280, 720);
        auto *page = new AppBackground(new QWidget, true, 0.25);
        _app->nav().push(page);
        ToastOptions o;
        o.duration = std::chrono::milliseconds(5000);   // long enough on a busy machine
        QPointer<TopToast> toast = showTopToast(page, u"Data berhasil disimpan"_s, o);
        const QRect pill = toast->pillRect();
        auto dark = [&](const QImage &img, QPoint at) {
            const qreal dpr = img.devicePixelRatio();
            return img.pixelColor(int(at.x() * dpr), int(at.y() * dpr)).lightness() < 80;
        };
        // Once the entrance is over the pill is fully dark.
        QTRY_VERIFY_WITH_TIMEOUT(dark(_app->window()->grab().toImage(), QPoint(pill.center().x(), pill.top() + 4)), 3000);
        QImage img = save(u"toast"_s);
        toast->close();
        QTRY_VERIFY(toast.isNull());

        PopNotifier::instance().show(NoticeType::Success, u"Berhasil"_s, u"Login berhasil. Selamat datang!"_s, page);
        QPointer<NoticeWidget> notice = PopNotifier::instance().current();
        const QRect box = notice->geometry();
        QCOMPARE(box.width(), 440);
        QTRY_VERIFY_WITH_TIMEOUT(dark(_app->window()->grab().toImage(), QPoint(box.left() + 8, box.center().y())), 1800);
        img = save(u"notice"_s);
        QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 4000);
    }
};

QTEST_MAIN(ScreenshotsTest)
#include "screenshots.moc"
