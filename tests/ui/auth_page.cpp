// The sign-in page without a backend answer: tabs, role fields, the ID preview and the checks a
// sign-in or registration makes before it asks the backend.

#include "backend/backend.h"
#include "shell/lorenta_app.h"
#include "pages/auth_page.h"
#include "model/usaha_id.h"
#include "model/usaha_id_debounce.h"
#include "ui_probe.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test function gets a fresh LorentaApp started on /login. _page is the AuthPage it shows,
// held by QPointer so it reads as null once cleanup destroys the app.
class TestAuthPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void routesOpenTheLoginTab_data();
    void routesOpenTheLoginTab();
    void tabsKeepWhatWasTyped();
    void roleChangeClearsBusinessFields_data();
    void roleChangeClearsBusinessFields();
    void previewFollowsTypingAndBlankClearsId();
    void staffIdIsFormattedAsTyped();
    void registrationChecks_data();
    void registrationChecks();
    void signInNeedsEmailAndPassword_data();
    void signInNeedsEmailAndPassword();

private:
    // Looks a child up by object name and aborts the whole run with qFatal when it is missing, so
    // a renamed widget fails loudly instead of being dereferenced as null.
    template<typename T = QLineEdit>
    T *field(const char *name) const
    {
        T *w = _page->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    void chooseRole(const QString &value);

    std::unique_ptr<LorentaApp> _app;
    QPointer<AuthPage> _page;
};

void TestAuthPage::initTestCase()
{
    // The backend is set up once for the whole run. With session persistence, restore and
    // auto-refresh off, every test starts signed out and no background refresh reaches the page.
    BackendOptions options;
    options.url = u"http://127.0.0.1:9"_s;   // nothing listens: any request would fail at once
    options.anonKey = u"anon"_s;
    options.persistSession = false;
    options.autoRefresh = false;
    options.restoreSession = false;
    options.secretStore = std::make_shared<MemoryStore>();
    Backend::initialize(options);
}

void TestAuthPage::init()
{
    _app = std::make_unique<LorentaApp>();
    // Starting on /login makes the navigator's current page the AuthPage that every test needs.
    _app->start(u"/login"_s);
    _page = qobject_cast<AuthPage *>(_app->nav().current());
    QVERIFY(_page);
}

void TestAuthPage::cleanup()
{
    // Drains toasts a test left open. takeTopToast(0) still scans once, so the loop ends at the
    // first scan that finds none.
    while (!takeTopToast(0).isEmpty()) {
    }
    _app.reset();
}

void TestAuthPage::chooseRole(const QString &value)
{
    auto *box = field<QComboBox>("roleBox");
    // The role is found by its item data, not its label; the QVERIFY fails the test when that
    // value is absent.
    const int index = box->findData(value);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted here to act like a user pick.
    emit box->activated(index);
}

void TestAuthPage::routesOpenTheLoginTab_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("/login") << u"/login"_s;
    QTest::newRow("/register") << u"/register"_s;
}

// Both routes must open on the login tab: the email field is visible there and the registration
// name field is not.
void TestAuthPage::routesOpenTheLoginTab()
{
    QFETCH(QString, route);
    auto *page = qobject_cast<AuthPage *>(_app->nav().pushNamed(route));
    QVERIFY(page);
    QVERIFY(page->isLoginTabShown());
    QVERIFY(page->findChild<QLineEdit *>(u"loginEmail"_s)->isVisibleTo(page));
    QVERIFY(!page->findChild<QLineEdit *>(u"regName"_s)->isVisibleTo(page));
}

void TestAuthPage::tabsKeepWhatWasTyped()
{
    QTest::keyClicks(field("loginEmail"), u"ani@contoh.id"_s);
    QTest::mouseClick(field<QPushButton>("registerTab"), Qt::LeftButton);
    QVERIFY(!_page->isLoginTabShown());
    QTest::keyClicks(field("regName"), u"Ani"_s);
    chooseRole(u"staff"_s);
    // Typed in lowercase without dashes, the ID must come back formatted as USH-ABC-DEF-001.
    QTest::keyClicks(field("idUsaha"), u"ushabcdef001"_s);

    QTest::mouseClick(field<QPushButton>("loginTab"), Qt::LeftButton);
    QVERIFY(_page->isLoginTabShown());
    QCOMPARE(field("loginEmail")->text(), u"ani@contoh.id"_s);
    QTest::mouseClick(field<QPushButton>("registerTab"), Qt::LeftButton);
    QCOMPARE(field("regName")->text(), u"Ani"_s);
    QCOMPARE(field("idUsaha")->text(), u"USH-ABC-DEF-001"_s);
    QCOMPARE(field<QComboBox>("roleBox")->currentData().toString(), u"staff"_s);
}

void TestAuthPage::roleChangeClearsBusinessFields_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("admin to staff") << u"admin_usaha"_s << u"staff"_s;
    QTest::newRow("staff to admin") << u"staff"_s << u"admin_usaha"_s;
    // Choosing the admin role again must also clear the fields, so the clearing follows the choice
    // itself, not a change of value.
    QTest::newRow("admin chosen again") << u"admin_usaha"_s << u"admin_usaha"_s;
}

void TestAuthPage::roleChangeClearsBusinessFields()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QTest::mouseClick(field<QPushButton>("registerTab"), Qt::LeftButton);

    chooseRole(first);
    if (first == u"admin_usaha"_s) {
        QTest::keyClicks(field("namaUsaha"), u"Bakmi"_s);
        QTest::keyClicks(field("lokasi"), u"Medan"_s);
        field("idUsaha")->setText(u"USH-BAI-MDN-001"_s);   // as a finished generation would
    } else {
        QTest::keyClicks(field("idUsaha"), u"ushbaimdn001"_s);
    }
    QVERIFY(!field("idUsaha")->text().isEmpty());

    chooseRole(second);
    QCOMPARE(field("namaUsaha")->text(), QString());
    QCOMPARE(field("lokasi")->text(), QString());
    QCOMPARE(field("idUsaha")->text(), QString());
    // After the second choice the preview is back at its initial text, and no ID generation from
    // the earlier typing is left pending.
    QCOMPARE(field("idPreview")->text(), usaha_id::kInitialPreview);
    QVERIFY(!_page->findChild<UsahaIdDebounce *>()->isPending());

    const bool admin = second == u"admin_usaha"_s;
    // The ID field is read-only for admins and editable for staff, and it stays visible for both
    // roles.
    QCOMPARE(field("idUsaha")->isReadOnly(), admin);
    QCOMPARE(field("idPreview")->isVisibleTo(_page), admin);
    QCOMPARE(field("namaUsaha")->isVisibleTo(_page), admin);
    QVERIFY(field("idUsaha")->isVisibleTo(_page));
}

void TestAuthPage::previewFollowsTypingAndBlankClearsId()
{
    QTest::mouseClick(field<QPushButton>("registerTab"), Qt::LeftButton);
    chooseRole(u"admin_usaha"_s);
    auto *debounce = _page->findChild<UsahaIdDebounce *>();

    QTest::keyClicks(field("namaUsaha"), u"Kedai Kopi Senja"_s);
    // "Kedai Kopi Senja" must give KKA in the preview, while the location part stays LOKASI until
    // one is typed.
    QCOMPARE(field("idPreview")->text(), u"USH - KKA - LOKASI - XXX"_s);
    QVERIFY(!debounce->isPending());   // no location yet
    QTest::keyClicks(field("lokasi"), u"Kota Lama"_s);
    QCOMPARE(field("idPreview")->text(), u"USH - KKA - KLA - XXX"_s);
    // A debounced generation starts only once both name and location are filled in.
    QVERIFY(debounce->isPending());

    // A generated ID is set by hand so that its clearing can be checked.
    field("idUsaha")->setText(u"USH-KKA-KLA-013"_s);
    field("lokasi")->setText(u"   "_s);   // blank: cleared at once, no waiting
    QCOMPARE(field("idUsaha")->text(), QString());
    QVERIFY(!debounce->isPending());
    QCOMPARE(field("idPreview")->text(), u"USH - KKA - LOKASI - XXX"_s);

    field("lokasi")->setText(u"Ujung"_s);
    field("namaUsaha")->setText(u"99"_s);   // digits only still start a generation
    QVERIFY(debounce->isPending());
    // A name of digits only shows NAMA USAHA in the preview, yet a generation is still pending.
    QCOMPARE(field("idPreview")->text(), u"USH - NAMA USAHA - UJG - XXX"_s);
}

void TestAuthPage::staffIdIsFormattedAsTyped()
{
    QTest::mouseClick(field<QPushButton>("registerTab"), Qt::LeftButton);
    chooseRole(u"staff"_s);
    QTest::keyClicks(field("idUsaha"), u"ush abc def 1001"_s);
    // Spaces become dashes and letters turn uppercase, and a four-digit number is kept as typed.
    QCOMPARE(field("idUsaha")->text(), u"USH-ABC-DEF-1001"_s);
    chooseRole(u"admin_usaha"_s);   // the formatter belongs to the employee's field only
    QVERIFY(!field("idUsaha")->validator());
}

void TestAuthPage::registrationChecks_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("values");   // name, e-mail, password, confirmation, business, location, ID
    QTest::addColumn<QString>("toast");

    // Each row gives the seven field values and the one toast expected. Here "rahasia1 " with its
    // trailing blank must count as different from "rahasia1".
    QTest::newRow("confirmation differs by a trailing blank")
        << u"staff"_s << QStringList{u"Ani"_s, u"ani@contoh.id"_s, u"rahasia1"_s, u"rahasia1 "_s, {}, {}, {}}
        << u"Password konfirmasi tidak sama"_s;
    QTest::newRow("both passwords empty")
        << u"staff"_s << QStringList{u"Ani"_s, u"ani@contoh.id"_s, {}, {}, {}, {}, u"USH-ABC-DEF-001"_s}
        << u"Semua field wajib diisi"_s;
    QTest::newRow("password of blanks only")
        << u"staff"_s << QStringList{u"Ani"_s, u"ani@contoh.id"_s, u"   "_s, u"   "_s, {}, {}, u"USH-ABC-DEF-001"_s}
        << u"Semua field wajib diisi"_s;
    QTest::newRow("no role") << QString()
                             << QStringList{u"Ani"_s, u"ani@contoh.id"_s, u"rahasia1"_s, u"rahasia1"_s, {}, {}, {}}
                             << u"Semua field wajib diisi"_s;
    QTest::newRow("blank name") << u"staff"_s
                                << QStringList{u"  "_s, u"ani@contoh.id"_s, u"rahasia1"_s, u"rahasia1"_s, {}, {}, {}}
                                << u"Semua field wajib diisi"_s;
    QTest::newRow("admin without location")
        << u"admin_usaha"_s
        << QStringList{u"Ani"_s, u"ani@contoh.id"_s, u"rahasia1"_s, u"rahasia1"_s, u"Bakmi"_s, u"  "_s, {}}
        << u"Nama usaha & lokasi wajib diisi untuk Admin"_s;
    QTest::newRow("staff without ID")
        << u"staff"_s << QStringList{u"Ani"_s, u"ani@contoh.id"_s, u"rahasia1"_s, u"rahasia1"_s, {}, {}, {}}
        << u"ID usaha wajib diisi"_s;
}

void TestAuthPage::registrationChecks()
{
    QFETCH(QString, role);
    QFETCH(QStringList, values);
    QFETCH(QString, toast);

    QTest::mouseClick(field<QPushButton>("registerTab"), Qt::LeftButton);
    // An empty role leaves the box at its initial choice, which the "no role" row expects to be
    // refused.
    if (!role.isEmpty())
        chooseRole(role);
    // names lines up with values by position. All seven fields are set, even those hidden for the
    // chosen role.
    const char *names[] = {"regName", "regEmail", "regPassword", "regConfirm", "namaUsaha", "lokasi", "idUsaha"};
    for (int i = 0; i < 7; ++i)
        field(names[i])->setText(values.at(i));

    auto *daftar = field<QPushButton>("signUpButton");
    QTest::mouseClick(daftar, Qt::LeftButton);
    QCOMPARE(takeTopToast(), toast);   // refused before the unreachable backend is asked
    // The button must become enabled again after the refusal.
    QTRY_VERIFY(daftar->isEnabled());
    QVERIFY(!_page->isLoginTabShown());
    // The form keeps what was typed after a refusal, the password included.
    QCOMPARE(field("regName")->text(), values.at(0));
    QCOMPARE(field("regPassword")->text(), values.at(2));
    // A further short wait finds no second toast, so the check raised exactly one.
    QVERIFY(takeTopToast(300).isEmpty());
}

void TestAuthPage::signInNeedsEmailAndPassword_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::newRow("no e-mail") << QString() << u"rahasia1"_s;
    QTest::newRow("password of blanks") << u"ani@contoh.id"_s << u"   "_s;
}

void TestAuthPage::signInNeedsEmailAndPassword()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    // The log exists before the key press, so the notice is recorded when it shows.
    NoticeLog log;
    field("loginEmail")->setText(email);
    field("loginPassword")->setText(password);
    // Return in the password field submits the form the same way the login button does.
    QTest::keyClick(field("loginPassword"), Qt::Key_Return);
    QVERIFY(log.waitFor(1));
    QCOMPARE(log.notices.first(), u"Gagal|Email dan password wajib diisi."_s);
    // The button stays enabled because no request was started.
    QVERIFY(field<QPushButton>("loginButton")->isEnabled());
}

QTEST_MAIN(TestAuthPage)
#include "auth_page.moc"
