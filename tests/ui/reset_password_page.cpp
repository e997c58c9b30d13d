// The password-reset page: opening the web site's request page, its failure notice, and the way
// back to a sign-in page with nothing below it.

#include "shell/lorenta_app.h"
#include "pages/auth_page.h"
#include "pages/logo_strip.h"
#include "pages/reset_password_page.h"
#include "app_session.h"
#include "app_settings.h"
#include "ui_probe.h"
#include "url_recorder.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

class TestResetPasswordPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { app_session::idleBackend(); }   // the sign-in page it goes back to takes it
    void init();
    void cleanup();
    void eachPressOpensTheRequestPage();
    void desktopOpenerIsUsedByTheRoutes_data();
    void desktopOpenerIsUsedByTheRoutes();
    void openerFailures_data();
    void openerFailures();
    void backToLoginLeavesOnlyTheSignIn();
    void bothPagesShowTheFourLogos();

private:
    // A fresh app is made in init() and destroyed in cleanup(), so each test starts from the
    // sign-in page alone.
    std::unique_ptr<LorentaApp> _app;
};

// Four logos of the bundled assets: one row when there is room, one logo a row at the narrowest.
void TestResetPasswordPage::bothPagesShowTheFourLogos()
{
    // An opener that reports success without opening anything.
    _app->nav().push(new ResetPasswordPage([](const QUrl &) { return true; }));
    for (QWidget *page : _app->nav().pages()) {
        auto *strip = page->findChild<LogoStrip *>();
        QVERIFY2(strip, page->metaObject()->className());
        // The logo height depends on the window width.
        const int h = LogoStrip::logoHeight(_app->window()->width());
        // A huge width fits all four logos in one row, so the height is one logo.
        QCOMPARE(strip->heightForWidth(100000), h);
        // Width 1 stacks four logos with three 12-pixel gaps: for a logo height of 40 that gives
        // 4·40 + 36 = 196.
        QCOMPARE(strip->heightForWidth(1), 4 * h + 3 * 12);
    }
}

void TestResetPasswordPage::init()
{
    _app = std::make_unique<LorentaApp>();
    // Starting at /login makes the sign-in page the bottom page.
    _app->start(u"/login"_s);
}

void TestResetPasswordPage::cleanup()
{
    _app.reset();
}

void TestResetPasswordPage::eachPressOpensTheRequestPage()
{
    // The web site is a setting of the run, not of the build.
    AppSettings settings = app_settings::current();
    settings.webSite = u"https://lorenta.example/"_s;
    app_settings::set(settings);
    // Restores the built settings when the test leaves, including an early return from a failed
    // QCOMPARE.
    const auto restore = qScopeGuard([] { app_settings::set(app_settings::built()); });
    QList<QUrl> opened;
    // The opener records every URL it is asked to open and reports success.
    auto *page = new ResetPasswordPage([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    _app->nav().push(page);
    auto *send = page->findChild<QPushButton *>(u"sendResetLink"_s);
    QTest::mouseClick(send, Qt::LeftButton);
    QTest::mouseClick(send, Qt::LeftButton);

    QCOMPARE(opened.size(), 2);
    // The request page path is appended to the configured web site and carries no query.
    const QUrl expected(u"https://lorenta.example/auth-callback/request-reset.html"_s);
    QCOMPARE(opened.at(0), expected);
    QCOMPARE(opened.at(1), expected);
    QVERIFY(!opened.at(0).hasQuery());
    QCOMPARE(_app->nav().current(), page);   // the page stays open
}

void TestResetPasswordPage::desktopOpenerIsUsedByTheRoutes_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("/reset-password") << u"/reset-password"_s;
    QTest::newRow("/lupa-password") << u"/lupa-password"_s;
}

void TestResetPasswordPage::desktopOpenerIsUsedByTheRoutes()
{
    QFETCH(QString, route);
    UrlRecorder recorder;
    const QString scheme = ResetPasswordPage::requestPageUrl().scheme();
    // Routes QDesktopServices::openUrl for that scheme to the recorder's open slot.
    QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    QWidget *page = _app->nav().pushNamed(route);
    QVERIFY(qobject_cast<ResetPasswordPage *>(page));
    QTest::mouseClick(page->findChild<QPushButton *>(u"sendResetLink"_s), Qt::LeftButton);
    // Unregistered before the comparison, so a failing QCOMPARE does not leave the handler
    // installed.
    QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(recorder.urls, QList<QUrl>{ResetPasswordPage::requestPageUrl()});
}

void TestResetPasswordPage::openerFailures_data()
{
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QStringList>("notices");
    // An opener that returns false yields exactly this one notice.
    QTest::newRow("not opened") << false << QStringList{u"Gagal|Tidak bisa membuka halaman reset di browser."_s};
    // An opener that throws yields no notice; the check waits 500 ms to be sure none comes.
    QTest::newRow("opener fails") << true << QStringList{};
}

void TestResetPasswordPage::openerFailures()
{
    QFETCH(bool, throws);
    QFETCH(QStringList, notices);
    NoticeLog log;
    // Captures throws by value, so each row's opener either throws or returns false.
    auto *page = new ResetPasswordPage([throws](const QUrl &) -> bool {
        if (throws)
            throw std::runtime_error("no browser");
        return false;
    });
    _app->nav().push(page);
    QTest::mouseClick(page->findChild<QPushButton *>(u"sendResetLink"_s), Qt::LeftButton);
    if (!notices.isEmpty())
        QVERIFY(log.waitFor(notices.size()));
    else
        QVERIFY(!log.waitFor(1, 500));
    QCOMPARE(log.notices, notices);
    // In both cases the reset page stays on top.
    QCOMPARE(_app->nav().current(), page);
}

void TestResetPasswordPage::backToLoginLeavesOnlyTheSignIn()
{
    Navigator &nav = _app->nav();
    // A QPointer so the comparison at the end also works if the old sign-in page has been deleted.
    QPointer<QWidget> signIn = nav.current();
    QVERIFY(qobject_cast<AuthPage *>(signIn));

    QTest::mouseClick(signIn->findChild<QPushButton *>(u"forgotPassword"_s), Qt::LeftButton);
    // Forgot password pushes the reset page over the sign-in page.
    QCOMPARE(nav.depth(), 2);
    QWidget *reset = nav.current();
    QVERIFY(qobject_cast<ResetPasswordPage *>(reset));
    QCOMPARE(Navigator::routeName(reset), QString());   // pushed directly, no route name

    QTest::mouseClick(reset->findChild<QPushButton *>(u"backToLogin"_s), Qt::LeftButton);
    // Going back leaves a single page, and it is a new sign-in page pushed under the /login route
    // rather than the one that was there before.
    QCOMPARE(nav.depth(), 1);
    QVERIFY(qobject_cast<AuthPage *>(nav.current()));
    QVERIFY(nav.current() != signIn.data());
    QCOMPARE(Navigator::routeName(nav.current()), u"/login"_s);
}

QTEST_MAIN(TestResetPasswordPage)
#include "reset_password_page.moc"
