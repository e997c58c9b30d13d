// The application object: text scale, route table, page stack, notices and toasts.
#include "dashboard/dashboard_staff.h"
#include "dashboard/dashboard_usaha.h"
#include "input_bahan_pokok_page.h"
#include "input_laba_bersih_page.h"
#include "shell/lorenta_app.h"
#include "pages/auth_page.h"
#include "pages/reset_password_page.h"
#include "pages/settings_page.h"
#include "shell/routes.h"
#include "splash_screen.h"
#include "widget/app_background.h"
#include "widget/page_overlay.h"
#include "widget/pop_notifier.h"
#include "widget/snack_bar.h"
#include "widget/top_toast.h"
#include "app_session.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

class ShellTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<LorentaApp> _app;
    // Read through the accountIdUsaha callback each time the app asks for it, so a test may set it
    // after the app is built, as routeTable does.
    QString _accountId;

    Navigator &nav() { return _app->nav(); }
    // Pushes a named route and returns the page it built; an unknown route throws RouteError
    // instead, as unknownRouteFailsAndKeepsTheStack checks.
    QWidget *push(const QString &route, const QVariantMap &args = {}) { return nav().pushNamed(route, args); }

private slots:
    void initTestCase()
    {
        app_session::idleBackend();   // the sign-in pages take the process's client
    }
    void init()
    {
        _accountId.clear();
        LorentaApp::Options o;
        // The lambda captures this rather than the current value, so later changes to _accountId
        // are seen.
        o.accountIdUsaha = [this] { return _accountId; };
        _app = std::make_unique<LorentaApp>(o);
        // At 1280 wide the text scale is not compact and, at this ratio, the desktop wallpaper is
        // picked, per the tables below.
        _app->window()->resize(1280, 720);
        _app->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(_app->window()));
    }
    void cleanup()
    {
        _app.reset();
        // Spins the event loop briefly so that deleteLater calls posted while the app was torn
        // down are carried out before the next test.
        QTest::qWait(1);
    }

    void textScaleRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("platform");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("compact");
        // Under 600 px the scale is compact and shrinks text: 0.7 for platform scales of 1.0 and
        // 1.3, and 0.6 when the platform already asks for 0.5.
        QTest::newRow("599, 1.0") << 599 << 1.0 << 0.7 << true;
        QTest::newRow("599, 1.3") << 599 << 1.3 << 0.7 << true;
        QTest::newRow("599, 0.5") << 599 << 0.5 << 0.6 << true;
        // From 600 px up the platform scale is kept within a band in these rows: 0.8 rises to 1.0,
        // 1.3 is held at 1.15, and 1.1 passes through at 1280.
        QTest::newRow("600, 1.0") << 600 << 1.0 << 1.0 << false;
        QTest::newRow("600, 1.3") << 600 << 1.3 << 1.15 << false;
        QTest::newRow("600, 0.8") << 600 << 0.8 << 1.0 << false;
        QTest::newRow("1280, 1.1") << 1280 << 1.1 << 1.1 << false;
    }
    void textScaleRule()
    {
        QFETCH(int, width);
        QFETCH(double, platform);
        QFETCH(double, factor);
        QFETCH(bool, compact);
        const theme::TextScale s = theme::textScaleFor(width, platform);
        // QCOMPARE on doubles is fuzzy, so factors such as 0.7 match even when they are computed.
        QCOMPARE(s.factor, factor);
        QCOMPARE(s.compact, compact);
    }

    // The window applies the rule as it is resized across 600.
    void windowFollowsWidth()
    {
        QWidget *w = _app->window();
        w->resize(600, 800);
        // Polls, because the new scale may only be applied once the resize has gone through the
        // event loop.
        QTRY_VERIFY(!_app->textScale().compact);
        // The base pixel size at factor 1.0.
        QCOMPARE(w->font().pixelSize(), 14);
        w->resize(599, 800);
        QTRY_VERIFY(_app->textScale().compact);
        QCOMPARE(_app->textScale().factor, 0.7);
        QCOMPARE(w->font().pixelSize(), 10);   // 14 x 0.7
        // The compact scale also installs a style sheet rule for QPushButton, which must go away
        // once the window is wide again.
        QVERIFY(w->styleSheet().contains(u"QPushButton"_s));
        // On a wide window a platform scale of 1.3 is held to 1.15, as in the "600, 1.3" row.
        _app->setPlatformTextScale(1.3);
        w->resize(800, 800);
        QTRY_COMPARE(_app->textScale().factor, 1.15);
        QVERIFY(!w->styleSheet().contains(u"QPushButton"_s));
    }

    void routeTable_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("page");      // class name, or the fallback text
        QTest::addColumn<QString>("detail");    // the business ID or name the page got
        // The tanggal argument for input-laba; the page must report it back in ISO form.
        const QDateTime noon(QDate(2024, 5, 31), QTime(12, 0));
        QTest::newRow("splash") << u"/"_s << QVariantMap{} << QString() << u"SplashScreen"_s << QString();
        QTest::newRow("login") << u"/login"_s << QVariantMap{} << QString() << u"AuthPage"_s << QString();
        QTest::newRow("register") << u"/register"_s << QVariantMap{} << QString() << u"AuthPage"_s << QString();
        QTest::newRow("reset") << u"/reset-password"_s << QVariantMap{} << QString() << u"ResetPasswordPage"_s << QString();
        QTest::newRow("lupa") << u"/lupa-password"_s << QVariantMap{} << QString() << u"ResetPasswordPage"_s << QString();
        QTest::newRow("settings") << u"/settings"_s << QVariantMap{} << QString() << u"SettingsPage"_s << QString();
        QTest::newRow("staff") << u"/dashboard_staff"_s << QVariantMap{} << QString() << u"DashboardStaff"_s << QString();
        // Dashboard rows join idUsaha and namausaha with a bar, so a missing name leaves
        // "USH-ABC-DEF-001|".
        QTest::newRow("dashboard with name")
            << u"/dashboard"_s << QVariantMap{{u"idUsaha"_s, u"USH-ABC-DEF-001"_s}, {u"namausaha"_s, u"Warung"_s}}
            << QString() << u"Dashboardusaha"_s << u"USH-ABC-DEF-001|Warung"_s;
        QTest::newRow("dashboard without name")
            << u"/dashboard-usaha"_s << QVariantMap{{u"idUsaha"_s, u"USH-ABC-DEF-001"_s}} << QString()
            << u"Dashboardusaha"_s << u"USH-ABC-DEF-001|"_s;
        // An empty or absent idUsaha builds a MessagePage, whose text is given in the page column
        // instead of a class name.
        QTest::newRow("dashboard empty id")
            << u"/dashboard"_s << QVariantMap{{u"idUsaha"_s, QString()}, {u"namausaha"_s, u"W"_s}} << QString()
            << u"idUsaha tidak tersedia"_s << QString();
        QTest::newRow("dashboard no id") << u"/dashboard-usaha"_s << QVariantMap{} << QString()
                                         << u"idUsaha tidak tersedia"_s << QString();
        QTest::newRow("input-laba") << u"/input-laba"_s
                                    << QVariantMap{{u"tanggal"_s, noon}, {u"idUsaha"_s, u"USH-X"_s}} << QString()
                                    << u"InputLabaBersihPage"_s << u"2024-05-31T12:00:00"_s;
        // Without a tanggal argument, input-laba builds the fallback page with this message.
        QTest::newRow("input-laba without date") << u"/input-laba"_s << QVariantMap{{u"idUsaha"_s, u"USH-X"_s}}
                                                 << QString() << u"Argument tanggal tidak ditemukan"_s << QString();
        // For input-omzet, an idUsaha in the arguments wins over the account ID from the callback.
        QTest::newRow("input-omzet given id") << u"/input-omzet"_s << QVariantMap{{u"idUsaha"_s, u"USH-GIV-ENN-001"_s}}
                                              << u"USH-ACC-OUN-002"_s << u"InputBahanPokokPage"_s
                                              << u"USH-GIV-ENN-001"_s;
        // Only an absent key falls back to the account's ID from accountIdUsaha.
        QTest::newRow("input-omzet absent id uses account") << u"/input-omzet"_s << QVariantMap{}
                                                            << u"USH-ACC-OUN-002"_s << u"InputBahanPokokPage"_s
                                                            << u"USH-ACC-OUN-002"_s;
        // A key that is present but empty does not fall back, even though an account ID is set.
        QTest::newRow("input-omzet empty id ignores account")
            << u"/input-omzet"_s << QVariantMap{{u"idUsaha"_s, QString()}} << u"USH-ACC-OUN-002"_s
            << u"idUsaha tidak tersedia"_s << QString();
        QTest::newRow("input-omzet no id anywhere") << u"/input-omzet"_s << QVariantMap{} << QString()
                                                    << u"idUsaha tidak tersedia"_s << QString();
    }
    void routeTable()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, args);
        QFETCH(QString, account);
        QFETCH(QString, page);
        QFETCH(QString, detail);
        // Set before the push so that the callback returns this row's account while the page is
        // built.
        _accountId = account;
        QWidget *built = push(route, args);
        QCOMPARE(nav().current(), built);
        QCOMPARE(Navigator::routeName(built), route);
        // The page keeps the exact argument map it was pushed with, even behind a fallback page.
        QCOMPARE(Navigator::arguments(built), args);
        // A fallback page is checked by its text alone; it has no business fields.
        if (auto *m = qobject_cast<MessagePage *>(built)) {
            QCOMPARE(m->text(), page);
            return;
        }
        QCOMPARE(QString::fromLatin1(built->metaObject()->className()), page);
        if (auto *d = qobject_cast<Dashboardusaha *>(built))
            QCOMPARE(d->idUsaha() + u'|' + d->namausaha(), detail);
        if (auto *b = qobject_cast<InputBahanPokokPage *>(built))
            QCOMPARE(b->idUsaha(), detail);
        if (auto *l = qobject_cast<InputLabaBersihPage *>(built))
            QCOMPARE(l->tanggal().toString(Qt::ISODate), detail);
    }

    void unknownRouteFailsAndKeepsTheStack()
    {
        QWidget *first = push(u"/login"_s);
        // Push, replaceNamed and pushNamedAndRemoveAll are each tried with the same unknown route.
        for (auto op : {0, 1, 2}) {
            try {
                if (op == 0)
                    push(u"/dashboard-admin"_s);
                else if (op == 1)
                    nav().replaceNamed(u"/dashboard-admin"_s);
                else
                    nav().pushNamedAndRemoveAll(u"/dashboard-admin"_s);
                QFAIL("no error for an unknown route");
            } catch (const RouteError &e) {
                // The error message names the route that failed.
                QVERIFY(QString::fromUtf8(e.what()).contains(u"/dashboard-admin"_s));
            }
            // Even the two calls that would remove pages leave the stack as it was when the route
            // is unknown.
            QCOMPARE(nav().depth(), 1);
            QCOMPARE(nav().current(), first);
        }
    }

    void stackOperations()
    {
        QWidget *a = push(u"/login"_s);
        // A QPointer, so the test can see when the popped page is finally deleted.
        QPointer<QWidget> b = push(u"/dashboard_staff"_s);
        QVERIFY(nav().contains(a) && nav().contains(b));
        // isMounted holds for pages below the top too.
        QVERIFY(isMounted(a));   // below the top, still on the stack

        // pop hands its result to whoever waits for the page.
        QVariant got;
        bool done = false;
        // The named lambda must outlive the coroutine, whose frame reaches got and done through
        // it.
        auto waiter = [&]() -> QCoro::Task<> {
            got = co_await nav().result(b);
            done = true;
        };
        // Started before the pop so that it is already waiting on b's result; task holds the
        // running coroutine.
        auto task = waiter();
        // The value given to pop becomes the result the waiter receives.
        QVERIFY(nav().pop(u"hasil"_s));
        QVERIFY(!nav().contains(b));
        // Unmounted at once, although the widget itself still exists until the deferred deletion.
        QVERIFY(!isMounted(b));
        QTRY_VERIFY(done);
        QCOMPARE(got, QVariant(u"hasil"_s));
        QTRY_VERIFY(b.isNull());   // deleted once control is back in the event loop
        QCOMPARE(nav().current(), a);
        // pop refuses to empty the stack and returns false.
        QVERIFY(!nav().pop());   // the only page stays
        QCOMPARE(nav().depth(), 1);

        QWidget *c = nav().replaceNamed(u"/login"_s);
        QCOMPARE(nav().pages(), QList<QWidget *>{c});
        push(u"/login"_s);
        push(u"/login"_s);
        // Three pages are on the stack here; pushNamedAndRemoveAll clears all of them.
        QWidget *d = nav().pushNamedAndRemoveAll(u"/dashboard"_s, {{u"idUsaha"_s, u"USH-A"_s}});
        QCOMPARE(nav().pages(), QList<QWidget *>{d});
        // The QStackedWidget behind the navigator shows the same page that nav() reports.
        QCOMPARE(qobject_cast<QStackedWidget *>(_app->pageStack())->currentWidget(), d);
    }

    void backGuardCanKeepThePage()
    {
        QWidget *a = push(u"/login"_s);
        QWidget *b = push(u"/login"_s);
        bool allow = false;
        int asked = 0;
        // The guard is a coroutine asked on each maybePop; its answer decides whether b may leave.
        nav().setBackGuard(b, [&]() -> QCoro::Task<bool> {
            ++asked;
            co_return allow;
        });
        // waitFor runs the event loop until maybePop's task ends, so the guard has answered before
        // the checks.
        QCoro::waitFor(nav().maybePop());
        QCOMPARE(asked, 1);
        QCOMPARE(nav().current(), b);
        allow = true;
        // The guard is asked again; its earlier answer is not reused.
        QCoro::waitFor(nav().maybePop());
        QCOMPARE(asked, 2);
        QCOMPARE(nav().current(), a);
    }

    // Escape and the mouse's back button do what the back arrow does; the first page stays.
    void backKeys_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("Escape") << false;
        QTest::newRow("mouse back button") << true;
    }
    void backKeys()
    {
        QFETCH(bool, mouse);
        // Shown and waited for again because the key and the click are sent straight to the
        // top-level window.
        _app->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(_app->window()));
        // A plain widget pushed without a route sits below the page under test.
        auto *a = new QWidget;
        nav().push(a);
        // A fallback MessagePage, so the test also shows that back works from such a page.
        QWidget *b = push(u"/input-laba"_s);   // no date: the fallback page
        QVERIFY(qobject_cast<MessagePage *>(b));
        const auto back = [&] {
            if (mouse)
                QTest::mouseClick(_app->window(), Qt::BackButton, {}, QPoint(5, 5));
            else
                QTest::keyClick(_app->window(), Qt::Key_Escape);
        };
        back();
        QTRY_COMPARE(nav().current(), a);
        back();   // nothing below: the application does not quit
        // Gives a stray back action time to run before checking that the last page stayed.
        QTest::qWait(50);
        QCOMPARE(nav().current(), a);
    }

    // Escape that closes an open drop-down list is spent there: the page stays.
    void escapeClosingAListKeepsThePage()
    {
        auto *below = new QWidget;
        nav().push(below);
        auto *page = new QWidget;
        auto *box = new QComboBox(page);
        box->addItems({u"Cash"_s, u"Debit"_s});
        nav().push(page);
        // With the list open, the next Escape goes to the popup rather than to the page.
        box->showPopup();
        QWidget *list = nullptr;
        // The popup may appear after showPopup returns, so the test polls for it and keeps it in
        // list.
        QTRY_VERIFY((list = QApplication::activePopupWidget()) != nullptr);
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTest::qWait(50);
        QCOMPARE(nav().current(), page);
        // Escape closed the list without choosing another item.
        QCOMPARE(box->currentText(), u"Cash"_s);
        // With the list closed, Escape goes back as usual.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_COMPARE(nav().current(), below);
    }

    // A page opened without what it needs has a way back.
    void fallbackPageLeadsBack()
    {
        auto *a = new QWidget;
        nav().push(a);
        // No idUsaha, so /dashboard builds a fallback MessagePage.
        QWidget *b = push(u"/dashboard"_s);
        QVERIFY(qobject_cast<MessagePage *>(b));
        QToolButton *arrow = nullptr;
        // Keeps the last QToolButton that is visible on the page; hidden ones are skipped.
        for (QToolButton *t : b->findChildren<QToolButton *>())
            if (t->isVisibleTo(b))
                arrow = t;
        QVERIFY(arrow);
        arrow->click();
        QTRY_COMPARE(nav().current(), a);
    }

    void splashGivesWayToSignIn()
    {
        // Starting at "/" shows the splash screen first.
        _app->start(u"/"_s);
        QWidget *splash = nav().current();
        QVERIFY(qobject_cast<SplashScreen *>(splash));
        // 400 ms short of the splash delay, the splash is still current.
        QTest::qWait(SplashScreen::kDelayMs - 400);
        QCOMPARE(nav().current(), splash);
        // The long timeout leaves room for a slow machine once the delay has passed.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AuthPage *>(nav().current()), 10000);
        // The sign-in page takes the splash's place instead of going above it.
        QCOMPARE(nav().depth(), 1);
        // Plain page, not the named route.
        QVERIFY(Navigator::routeName(nav().current()).isEmpty());
    }

    void splashTimerDoesNothingOnceGone()
    {
        _app->start(u"/"_s);
        // Replaces the splash before its timer fires; the variable holds the /login page.
        QWidget *settings = nav().pushNamedAndRemoveAll(u"/login"_s);
        // Waits 300 ms past the delay; the timer firing then must leave the new stack alone.
        QTest::qWait(SplashScreen::kDelayMs + 300);
        QCOMPARE(nav().pages(), QList<QWidget *>{settings});
    }

    void wallpaperBySize_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("wallpaper");
        // From 1000 px wide the desktop wallpaper is used whatever the height, as the 1000x2000
        // row shows.
        QTest::newRow("1280x720 desktop") << QSize(1280, 720) << int(Wallpaper::Desktop);
        QTest::newRow("1000x2000 desktop by width") << QSize(1000, 2000) << int(Wallpaper::Desktop);
        // From 600 to 999 px wide the tablet wallpaper is used unless the window is wide enough
        // for its height.
        QTest::newRow("999x1200 tablet") << QSize(999, 1200) << int(Wallpaper::Tablet);
        QTest::newRow("900x1200 tablet") << QSize(900, 1200) << int(Wallpaper::Tablet);
        QTest::newRow("600x900 tablet at the edge") << QSize(600, 900) << int(Wallpaper::Tablet);
        QTest::newRow("599x900 phone") << QSize(599, 900) << int(Wallpaper::Phone);
        QTest::newRow("400x800 phone") << QSize(400, 800) << int(Wallpaper::Phone);
        // These rows fix the ratio cut at 1.6: 900/500 is 1.8 and 960/600 is exactly 1.6, both
        // desktop, while 950/600 is about 1.58 and stays tablet.
        QTest::newRow("900x500 desktop by ratio") << QSize(900, 500) << int(Wallpaper::Desktop);
        QTest::newRow("959x600 desktop at ratio 1.6") << QSize(960, 600) << int(Wallpaper::Desktop);
        QTest::newRow("950x600 tablet below ratio") << QSize(950, 600) << int(Wallpaper::Tablet);
    }
    void wallpaperBySize()
    {
        QFETCH(QSize, window);
        QFETCH(int, wallpaper);
        QCOMPARE(int(pickWallpaper(window)), wallpaper);
        // Each wallpaper also yields an image at the small size 64.
        QVERIFY(!wallpaperImage(Wallpaper(wallpaper), 64).isNull());
    }

    void noticesQueueOneAtATime()
    {
        QWidget *page = push(u"/login"_s);
        // The notifier comes from instance(), not from _app, so it is not rebuilt with the app for
        // each test.
        auto &pn = PopNotifier::instance();
        QStringList shown;
        QElapsedTimer sinceShown;   // the time of the latest notice's show, not of the test seeing it
        // The lambda captures locals by reference and this connection is tied to the test object,
        // not the test, so it is disconnected at the end.
        auto c = connect(&pn, &PopNotifier::noticeShown, this, [&](NoticeWidget *n) {
            shown << n->message();
            sinceShown.start();
        });
        // Three notices are raised at once; the first shows and the rest wait in line.
        pn.show(NoticeType::Success, u"Satu"_s, u"pertama"_s, page);
        pn.show(NoticeType::Warning, u"Dua"_s, u"kedua"_s, page);
        // A title of spaces only counts as blank.
        pn.show(NoticeType::Error, u"   "_s, u"ketiga"_s, page);
        // noticeShown fires for the first notice before show returns, so shown already holds it.
        QCOMPARE(shown, QStringList{u"pertama"_s});
        QPointer<NoticeWidget> first = pn.current();
        QVERIFY(first && first->isVisible());
        QTest::qWait(400);   // past the entrance
        // A click on the first closes it early; the second then gets its full time.
        QTest::mouseClick(first, Qt::LeftButton);
        // Well before its own time would end (about 2 s more); the bounds leave room for a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 1500);
        // The second notice appears only after the first is gone; 5 s covers its entrance on a
        // loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 5000);
        QPointer<NoticeWidget> second = pn.current();
        // Notices show in the order they were raised.
        QCOMPARE(second->type(), NoticeType::Warning);
        // Sleeps until 1.8 s after the second notice was shown, or not at all if that time has
        // already passed.
        QTest::qWait(int(std::max<qint64>(0, 1800 - sinceShown.elapsed())));
        QVERIFY(second);   // 2 s after its entrance, not yet gone
        QCOMPARE(shown.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 3, 5000);
        QVERIFY(!pn.current()->showsTitle());   // a blank title shows the message alone
        // Waits for an empty queue so that no notice spills into the next test.
        QTRY_VERIFY_WITH_TIMEOUT(!pn.isBusy(), 8000);
        disconnect(c);
    }

    void noticeOfALeftPageIsDropped()
    {
        QWidget *below = push(u"/login"_s);
        QWidget *top = push(u"/login"_s);
        auto &pn = PopNotifier::instance();
        QStringList shown;
        auto c = connect(&pn, &PopNotifier::noticeShown, this, [&](NoticeWidget *n) { shown << n->message(); });
        // A and B belong to top and C to below; only A shows at first.
        pn.show(NoticeType::Success, u"A"_s, u"satu"_s, top);
        pn.show(NoticeType::Success, u"B"_s, u"dari halaman yang pergi"_s, top);
        pn.show(NoticeType::Success, u"C"_s, u"dari halaman di bawah"_s, below);
        QPointer<NoticeWidget> first = pn.current();
        // The pop also removes B, which was still waiting in the queue.
        nav().pop();   // top leaves while its first notice is on screen: that one goes with it
        QVERIFY(!first || first->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 4000);
        // B never shows; C follows A.
        QCOMPARE(shown, (QStringList{u"satu"_s, u"dari halaman di bawah"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(!pn.isBusy(), 4000);
        disconnect(c);
    }

    void noticeWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("width");
        // A 599 px window gives a 575 px notice; from 600 up the width is held at 440.
        QTest::newRow("599") << 599 << 575;
        QTest::newRow("600") << 600 << 440;
        QTest::newRow("1280") << 1280 << 440;
    }
    void noticeWidth()
    {
        QFETCH(int, window);
        QFETCH(int, width);
        _app->window()->resize(window, 800);
        QWidget *page = push(u"/login"_s);
        PopNotifier::instance().show(NoticeType::Success, u"T"_s, u"m"_s, page);
        // Checked right after show, without waiting for the entrance.
        QCOMPARE(PopNotifier::instance().current()->width(), width);
        QTRY_VERIFY_WITH_TIMEOUT(!PopNotifier::instance().isBusy(), 4000);
    }

    void toastClosesOnlyItself()
    {
        QWidget *below = push(u"/login"_s);
        QWidget *page = push(u"/login"_s);
        // A non-modal dialog on the page must survive the toasts closing.
        auto *dialog = new QDialog(page);
        dialog->setModal(false);
        dialog->show();
        ToastOptions quick;
        // The quick toast closes on its own after 300 ms.
        quick.duration = std::chrono::milliseconds(300);
        QPointer<TopToast> one = showTopToast(page, u"satu"_s, quick);
        ToastOptions slow;
        slow.duration = std::chrono::milliseconds(6000);   // outlasts the quick one even when the machine is slow
        QPointer<TopToast> two = showTopToast(page, u"dua"_s, slow);
        QVERIFY(one && two);
        QTRY_VERIFY_WITH_TIMEOUT(one.isNull(), 4000);
        // When the quick toast is gone, the slow one is still open and not yet closing.
        QVERIFY(two && !two->isClosing());
        QTRY_VERIFY_WITH_TIMEOUT(two.isNull(), 12000);
        // Closing toasts leaves the page stack untouched.
        QCOMPARE(nav().pages(), (QList<QWidget *>{below, page}));
        QVERIFY(dialog->isVisible());
        delete dialog;
    }

    void clickOutsideClosesToastAtOnce()
    {
        QWidget *page = push(u"/login"_s);
        // Two toasts on one page; over is raised second.
        QPointer<TopToast> under = showTopToast(page, u"bawah"_s);
        QPointer<TopToast> over = showTopToast(page, u"atas"_s);
        bool closed = false;
        auto waiter = [&]() -> QCoro::Task<> {
            co_await untilClosed(over);
            closed = true;
        };
        auto task = waiter();
        // Lets the entrance finish before clicking.
        QTest::qWait(300);
        // The click lands on the top toast, outside its pill: it closes, nothing else does.
        QTest::mouseClick(over, Qt::LeftButton, {}, QPoint(5, over->height() - 5));
        // The click sets isClosing at once.
        QVERIFY(over->isClosing());
        QVERIFY(under && !under->isClosing());
        QTRY_VERIFY(closed);
        // The other toast still closes later on its own timer.
        QTRY_VERIFY_WITH_TIMEOUT(under.isNull(), 8000);
        // A click that closes a toast does not go back.
        QCOMPARE(nav().current(), page);
    }

    // The toast deletes itself as it closes; a waiter must wake even when that deletion is handled
    // before the queued wake-up (QTest's waits flush deletions first).
    void toastWaiterWakesWhenDeletionComesFirst()
    {
        QWidget *page = push(u"/login"_s);
        QPointer<TopToast> toast = showTopToast(page, u"x"_s);
        bool closed = false;
        auto waiter = [&]() -> QCoro::Task<> {
            co_await untilClosed(toast);
            closed = true;
        };
        auto task = waiter();
        // The closed signal is emitted directly, then the toast is queued for deletion.
        emit toast->closed();
        toast->deleteLater();
        // Carries out the deletion now, ahead of the waiter's queued wake-up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(toast.isNull());
        // The waiter must finish even though its toast is already gone.
        QTRY_VERIFY_WITH_TIMEOUT(closed, 2000);
    }

    // A new toast or notice shows below those on screen, never over them; when one goes, the ones
    // below move up.
    void toastsAndNoticesNeverOverlap_data()
    {
        QTest::addColumn<QString>("kinds");   // in the order they are raised: t a toast, n a notice
        QTest::newRow("two toasts") << u"tt"_s;
        QTest::newRow("a toast, then a notice") << u"tn"_s;
        QTest::newRow("a notice, then a toast") << u"nt"_s;
        QTest::newRow("three toasts") << u"ttt"_s;
    }
    void toastsAndNoticesNeverOverlap()
    {
        QFETCH(QString, kinds);
        QWidget *page = push(u"/login"_s);
        ToastOptions slow;
        slow.duration = std::chrono::milliseconds(8000);
        QList<QPointer<QWidget>> shown;
        // Toasts are compared by their pill, since the toast widget reaches beyond it; notices by
        // their whole geometry.
        const auto box = [](QWidget *w) {
            if (auto *t = qobject_cast<TopToast *>(w))
                return t->pillRect();
            return w->geometry();
        };
        for (int i = 0; i < kinds.size(); ++i) {
            const QString message = u"Pesan nomor %1 yang cukup panjang"_s.arg(i + 1);
            if (kinds[i] == u't') {
                // The long duration keeps every toast up for the whole check.
                shown << showTopToast(page, message, slow);
            } else {
                PopNotifier::instance().show(NoticeType::Success, u"Judul"_s, message, page);
                // Each row raises at most one notice, so it shows at once and current returns it.
                shown << PopNotifier::instance().current();
            }
            QVERIFY(shown.last());
        }
        // Kept to check later that the next item moves up to this spot.
        const int firstTop = box(shown.first()).top();
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j) {
                QVERIFY2(!box(shown[i]).intersects(box(shown[j])), qPrintable(u"%1 and %2 overlap"_s.arg(i).arg(j)));
                // Each later item starts below the bottom of every earlier one.
                QVERIFY(box(shown[j]).top() > box(shown[i]).bottom());   // later ones below
            }
        // A picture under the build folder for review.
        QTest::qWait(300);   // past the entrance
        // LORENTA_BUILD_DIR picks the folder; without it the current directory is used.
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QDir().mkpath(dir);
        // Named after the data row with spaces turned into underscores, e.g.
        // toasts_two_toasts.png.
        _app->window()->grab().save(dir + u"/toasts_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')
                                    + u".png"_s);
        // The first goes: the next moves up to the top (give or take what its own height changes).
        shown.first()->hide();
        QTRY_VERIFY(shown[1] && qAbs(box(shown[1]).top() - firstTop) <= 2);
        for (const QPointer<QWidget> &w : std::as_const(shown))
            delete w.data();
        QTRY_VERIFY_WITH_TIMEOUT(!PopNotifier::instance().isBusy(), 4000);
    }

    // What a page laid over the window is out of sight while another page covers it, back when
    // the page is on top again, and gone with the page.
    void overlaysBelongToTheirPage()
    {
        QWidget *below = push(u"/login"_s);
        ToastOptions slow;
        slow.duration = std::chrono::milliseconds(8000);
        // A toast, a snack bar and a notice are all raised for below while it is the top page.
        QPointer<TopToast> toast = showTopToast(below, u"milik halaman bawah"_s, slow);
        QPointer<SnackBar> snack = showSnackBar(below, u"ID Usaha disalin"_s, std::chrono::milliseconds(8000));
        PopNotifier::instance().show(NoticeType::Success, u"Berhasil"_s, u"Data tersimpan."_s, below);
        QPointer<NoticeWidget> notice = PopNotifier::instance().current();
        QVERIFY(toast && snack && notice);
        // Covering below must hide all three.
        push(u"/login"_s);
        for (QWidget *w : {static_cast<QWidget *>(toast), static_cast<QWidget *>(snack), static_cast<QWidget *>(notice)})
            QVERIFY2(!w->isVisible(), w->metaObject()->className());
        // Raised for a page that is covered: it does not show over the page on top.
        QPointer<TopToast> late = showTopToast(below, u"terlambat"_s, slow);
        // A toast raised for a covered page is made but kept hidden.
        QVERIFY(late && !late->isVisible());
        nav().pop();
        // The pop uncovers below, and its toasts and snack bar show again, the late one too.
        QVERIFY(toast && toast->isVisible() && snack && snack->isVisible() && late && late->isVisible());
        QPointer<TopToast> mine = showTopToast(below, u"x"_s, slow);
        QVERIFY(mine);
        // Leaving the stack takes them all at once.
        nav().pushNamedAndRemoveAll(u"/login"_s);
        QVERIFY(!toast || toast->isHidden());
        QVERIFY(!snack || snack->isHidden());
        QVERIFY(!mine || mine->isHidden());
        QVERIFY(!late || late->isHidden());
        QTRY_VERIFY(toast.isNull() && snack.isNull() && mine.isNull() && late.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!PopNotifier::instance().isBusy(), 6000);
    }

    // Another user's sign-in closes what was raised before it; a sign-out alone or the same user's
    // refreshed session does not.
    void anotherUsersSignInClosesOverlays()
    {
        // The overlays below are raised while pengguna-a is signed in.
        setSignedInUser(u"pengguna-a"_s);
        QWidget *page = push(u"/login"_s);
        ToastOptions slow;
        slow.duration = std::chrono::milliseconds(8000);
        QPointer<TopToast> before = showTopToast(page, u"sebelum"_s, slow);
        QPointer<SnackBar> snack = showSnackBar(page, u"ID Usaha disalin"_s, std::chrono::milliseconds(8000));
        // The same user signing in again, then a sign-out, leave the overlays open.
        setSignedInUser(u"pengguna-a"_s);
        setSignedInUser(QString());
        QVERIFY(before && before->isVisible() && snack && snack->isVisible());
        // A different user's sign-in closes everything raised before it.
        setSignedInUser(u"pengguna-b"_s);
        QVERIFY(!before || before->isHidden());
        QVERIFY(!snack || snack->isHidden());
        QPointer<TopToast> after = showTopToast(page, u"sesudah"_s, slow);
        // Signing pengguna-b in again leaves what was raised under pengguna-b open.
        setSignedInUser(u"pengguna-b"_s);
        QVERIFY(after && after->isVisible());
        delete after.data();
        // Leaves no user signed in for the tests that follow.
        setSignedInUser(QString());
    }

    void toastNeedsAShownContext()
    {
        QWidget *page = push(u"/login"_s);
        // page is covered and then uncovered, so it is the top page again.
        push(u"/login"_s);
        nav().pop();
        // A null context gets no toast.
        QVERIFY(!showTopToast(nullptr, u"x"_s));
        QWidget *gone = push(u"/login"_s);
        nav().pop();
        // A page that has left the stack gets none either.
        QVERIFY(!showTopToast(gone, u"x"_s));
        QVERIFY(showTopToast(page, u"x"_s));
    }
};

QTEST_MAIN(ShellTest)
#include "shell.moc"
