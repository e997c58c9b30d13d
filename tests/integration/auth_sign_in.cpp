// Signing in on the sign-in page against the local server: where each role lands, the notices of
// a refused sign-in, the "Login" activity-log row, and no session left behind after a refusal.

#include "auth_fixture.h"
#include "await_task.h"
#include "backend/backend.h"
#include "dashboard/dashboard_usaha.h"
#include "shell/lorenta_app.h"
#include "pages/auth_page.h"
#include "ui_probe.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAuthSignIn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signIn_data();
    void signIn();
    void enterDuringSignInStartsNothing();

private:
    // Rebuilt on /login for each row in init, and reset in cleanup after signing out.
    std::unique_ptr<LorentaApp> _app;
};

void TestAuthSignIn::initTestCase()
{
    // Skips the whole test case when the auth server is not available.
    if (const QString missing = authServerMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    initTestBackend();
}

void TestAuthSignIn::init()
{
    _app = std::make_unique<LorentaApp>();
    _app->start(u"/login"_s);
}

void TestAuthSignIn::cleanup()
{
    awaitTask(Backend::instance().auth().signOut());
    _app.reset();
}

void TestAuthSignIn::signIn_data()
{
    // For a refusal, "shown" is only the start of the notice, such as "Gagal|…". %1 in typedEmail
    // is filled with the account's e-mail.
    QTest::addColumn<QString>("kind");             // how the account's profile is made
    QTest::addColumn<QString>("typedEmail");       // %1: the account's e-mail
    QTest::addColumn<QString>("typedPassword");    // the account's password is "rahasia123"
    QTest::addColumn<QString>("lands");            // "usaha", "staff" or "" (stays)
    QTest::addColumn<QString>("shown");            // dashboard name, welcome text or notice
    QTest::addColumn<bool>("logged");              // a "Login" row is written

    QTest::newRow("admin") << u"admin"_s << u"%1"_s << u"rahasia123"_s << u"usaha"_s << u"Kedai Uji"_s << true;
    QTest::newRow("admin, business without a name")
        << u"admin, unnamed business"_s << u"%1"_s << u"rahasia123"_s << u"usaha"_s << u"Usaha"_s << true;
    QTest::newRow("staff") << u"staff"_s << u"%1"_s << u"rahasia123"_s << u"staff"_s << u"Selamat datang, Budi!"_s
                           << true;
    QTest::newRow("staff without a name") << u"staff, no name"_s << u"%1"_s << u"rahasia123"_s << u"staff"_s
                                          << u"Selamat datang, !"_s << true;
    QTest::newRow("blanks around e-mail and password")
        << u"staff"_s << u"  %1 "_s << u" rahasia123  "_s << u"staff"_s << u"Selamat datang, Budi!"_s << true;
    // admin_pusat still writes a Login row even though it lands nowhere.
    QTest::newRow("central admin has no page")
        << u"admin_pusat"_s << u"%1"_s << u"rahasia123"_s << QString() << u"Gagal|Kesalahan: "_s << true;
    QTest::newRow("role not known") << u"no role"_s << u"%1"_s << u"rahasia123"_s << QString()
                                    << u"Gagal|Role tidak dikenali."_s << true;
    QTest::newRow("admin without business ID")
        << u"admin, no business"_s << u"%1"_s << u"rahasia123"_s << QString()
        << u"Gagal|ID usaha tidak ditemukan untuk admin_usaha."_s << false;   // the log needs a business
    QTest::newRow("no profile") << u"no profile"_s << u"%1"_s << u"rahasia123"_s << QString()
                                << u"Gagal|Data pengguna tidak ditemukan."_s << false;
    // A wrong password writes no Login row.
    QTest::newRow("wrong password") << u"staff"_s << u"%1"_s << u"rahasia124"_s << QString()
                                    << u"Gagal|Invalid login credentials"_s << false;
}

void TestAuthSignIn::signIn()
{
    QFETCH(QString, kind);
    QFETCH(QString, typedEmail);
    QFETCH(QString, typedPassword);
    QFETCH(QString, lands);
    QFETCH(QString, shown);
    QFETCH(bool, logged);

    // "admin" and every kind beginning "admin," get an admin profile. All others, "admin_pusat"
    // included, which begins "admin_" rather than "admin,", start as staff Budi and are changed
    // below.
    const bool admin = kind.startsWith(u"admin,"_s) || kind == u"admin"_s;
    // Every kind gets a business. Only "admin, unnamed business" makes it without a name, which
    // the dashboard then shows as "Usaha".
    const QString idUsaha = makeUsaha(kind == u"admin, unnamed business"_s ? std::nullopt
                                                                           : std::optional(admin ? u"Kedai Uji"_s
                                                                                                 : u"Warung Uji"_s));
    const QString email = uniqueEmail(u"masuk"_s);
    const QString userId =
        signUpAccount(email, u"rahasia123"_s,
                      {{u"nama"_s, admin ? u"Sari"_s : u"Budi"_s},
                       {u"role"_s, admin ? u"admin_usaha"_s : u"staff"_s},
                       {u"id_usaha"_s, idUsaha},
                       {u"kunci_admin"_s, QString::fromLatin1(kTestAdminSecret)}});
    QVERIFY(!userId.isEmpty());
    const QByteArray uid = userId.toUtf8();
    // After sign-up, SQL alters the profile to reach each case: no name, a role with no page, no
    // role, no business or no profile at all.
    if (kind == u"staff, no name"_s)
        testSql("update public.profiles set nama = null where id = $1", {uid});
    else if (kind == u"admin_pusat"_s)
        testSql("update public.profiles set role = 'admin_pusat' where id = $1", {uid});
    else if (kind == u"no role"_s)
        testSql("update public.profiles set role = null where id = $1", {uid});
    else if (kind == u"admin, no business"_s)
        testSql("update public.profiles set id_usaha = null where id = $1", {uid});
    else if (kind == u"no profile"_s)
        testSql("delete from public.profiles where id = $1", {uid});

    NoticeLog notices;
    // QPointer turns null if navigation deletes the page, which the wait below allows for.
    QPointer<QWidget> page = _app->nav().current();
    QVERIFY(qobject_cast<AuthPage *>(page));
    page->findChild<QLineEdit *>(u"loginEmail"_s)->setText(typedEmail.arg(email));
    page->findChild<QLineEdit *>(u"loginPassword"_s)->setText(typedPassword);
    QPointer<QPushButton> button = page->findChild<QPushButton *>(u"loginButton"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    // Checked right after the click: the button is disabled while the sign-in runs.
    QVERIFY(!button->isEnabled());   // busy while it runs

    // Ends on whichever happens first: the page is gone, another page is current, or the button is
    // enabled again after a refusal.
    QTRY_VERIFY_WITH_TIMEOUT(!page || _app->nav().current() != page || button->isEnabled(), 20000);

    const std::optional<Session> session = Backend::instance().auth().currentSession();
    QWidget *current = _app->nav().current();
    if (lands == u"usaha"_s) {
        auto *dashboard = qobject_cast<Dashboardusaha *>(current);
        QVERIFY(dashboard);
        QCOMPARE(dashboard->idUsaha(), idUsaha);
        QCOMPARE(dashboard->namausaha(), shown);
        QCOMPARE(Navigator::arguments(current), QVariantMap());   // built directly, no route arguments
        // Depth 1 means the landing page replaced the sign-in page rather than being pushed on top
        // of it.
        QCOMPARE(_app->nav().depth(), 1);
        QVERIFY(session);
    } else if (lands == u"staff"_s) {
        QCOMPARE(Navigator::routeName(current), u"/dashboard_staff"_s);
        const QVariantMap args = Navigator::arguments(current);
        QCOMPARE(args.value(u"showWelcome"_s), QVariant(true));
        QCOMPARE(args.value(u"welcomeText"_s).toString(), shown);
        QCOMPARE(_app->nav().depth(), 1);
        QVERIFY(session);
    } else {
        QCOMPARE(current, page.data());
        // A refused sign-in must raise a notice and must leave the page as it was.
        QVERIFY(notices.waitFor(1));
        QVERIFY2(notices.notices.first().startsWith(shown), qPrintable(notices.notices.first()));
        QVERIFY2(!session, "a refused sign-in left its session behind");
        QCOMPARE(page->findChild<QPushButton *>(u"loginButton"_s)->text(), u"Login"_s);
    }

    // Only Login rows from the Auth page for this user count. There must be exactly one when the
    // row expects it, and none otherwise.
    const QStringList rows = testSql("select detail from public.log_aktivitas where user_id = $1 and "
                                     "aktivitas = 'Login' and halaman = 'Auth'",
                                     {uid});
    QCOMPARE(rows.size(), logged ? 1 : 0);
    // The staff detail embeds the name, so a null name leaves two spaces: "User  (staff)".
    if (logged && kind.startsWith(u"staff"_s))
        QCOMPARE(rows.first(), kind == u"staff"_s ? u"User Budi (staff) berhasil login"_s
                                                  : u"User  (staff) berhasil login"_s);
}

void TestAuthSignIn::enterDuringSignInStartsNothing()
{
    const QString idUsaha = makeUsaha(u"Warung Uji"_s);
    const QString email = uniqueEmail(u"enter"_s);
    const QString userId = signUpAccount(email, u"rahasia123"_s,
                                         {{u"nama"_s, u"Budi"_s}, {u"role"_s, u"staff"_s}, {u"id_usaha"_s, idUsaha}});
    QVERIFY(!userId.isEmpty());

    QPointer<QWidget> page = _app->nav().current();
    page->findChild<QLineEdit *>(u"loginEmail"_s)->setText(email);
    auto *password = page->findChild<QLineEdit *>(u"loginPassword"_s);
    password->setText(u"rahasia123"_s);
    // Two Returns and a click all come while the first sign-in runs. Only one sign-in may start,
    // so the app lands once and exactly one Login row is written.
    QTest::keyClick(password, Qt::Key_Return);
    QTest::keyClick(password, Qt::Key_Return);   // while the first runs
    QTest::mouseClick(page->findChild<QPushButton *>(u"loginButton"_s), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page || _app->nav().current() != page, 20000);
    QCOMPARE(Navigator::routeName(_app->nav().current()), u"/dashboard_staff"_s);
    QCOMPARE(testSql("select count(*) from public.log_aktivitas where user_id = $1 and aktivitas = 'Login'",
                     {userId.toUtf8()}),
             QStringList{u"1"_s});
}

QTEST_MAIN(TestAuthSignIn)
#include "auth_sign_in.moc"
