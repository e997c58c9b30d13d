// Registering on the sign-in page against the local server: a business admin (business row,
// account, profile from the metadata), one whose business row or sign-up was sent twice, an
// employee of an existing or unknown business, an address already registered, and two admins
// registering at the same moment.

#include "auth_fixture.h"
#include "await_task.h"
#include "backend/backend.h"
#include "fault_proxy.h"
#include "shell/lorenta_app.h"
#include "pages/auth_page.h"
#include "model/usaha_id.h"
#include "ui_probe.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every field that a successful registration empties. The admin test checks each one by name.
const char *const kRegistrationFields[] = {"regName", "regEmail", "regPassword", "regConfirm",
                                           "namaUsaha", "lokasi", "idUsaha"};

QLineEdit *field(QWidget *page, const char *name)
{
    return page->findChild<QLineEdit *>(QString::fromLatin1(name));
}

// setCurrentIndex never emits activated, which Qt sends only for user choices. It is emitted by
// hand so the page reacts as it would to a click.
void chooseRole(QWidget *page, const QString &value)
{
    auto *box = page->findChild<QComboBox *>(u"roleBox"_s);
    const int index = box->findData(value);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void fillAccount(QWidget *page, const QString &nama, const QString &email, const QString &password)
{
    // Opens the registration tab first. The confirmation gets the same password so the two agree.
    QTest::mouseClick(page->findChild<QPushButton *>(u"registerTab"_s), Qt::LeftButton);
    field(page, "regName")->setText(nama);
    field(page, "regEmail")->setText(email);
    field(page, "regPassword")->setText(password);
    field(page, "regConfirm")->setText(password);
}

// nama, role, id_usaha of the profile of the account with this e-mail; empty when there is none.
QStringList profileOf(const QString &email)
{
    // coalesce turns each null into an empty part, so a found profile always splits into three.
    // For example, a profile without id_usaha gives "Budi|staff|", which becomes {Budi, staff,
    // ""}.
    const QStringList row = testSql(
        "select concat_ws('|', coalesce(p.nama, ''), coalesce(p.role, ''), coalesce(p.id_usaha, '')) "
        "from public.profiles p join auth.users u on u.id = p.id where u.email = $1",
        {email.toUtf8()});
    // With no matching row the list is empty, and it then fails any comparison with a full triple.
    return row.isEmpty() ? QStringList{} : row.first().split(u'|');
}

int accountsWith(const QString &email)
{
    // count(*) always returns exactly one row, so first() is always there.
    return testSql("select count(*) from auth.users where email = $1", {email.toUtf8()}).first().toInt();
}

} // namespace

class TestAuthRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void adminRegistersBusinessAndAccount();
    void resentRegistrationIsItsOwn_data();
    void resentRegistrationIsItsOwn();
    void staffRegistration_data();
    void staffRegistration();
    void addressAlreadyRegistered_data();
    void addressAlreadyRegistered();
    void twoAdminsAtOnceGetDistinctIds();

private:
    // The navigator's top page, or null when that page is not an AuthPage.
    AuthPage *page() const { return qobject_cast<AuthPage *>(_app->nav().current()); }

    // Built anew in init and destroyed in cleanup, so each test starts on a fresh /login page.
    std::unique_ptr<LorentaApp> _app;
};

void TestAuthRegister::initTestCase()
{
    // Skips the whole test case, using the returned text as the reason, when the auth server is
    // not available.
    if (const QString missing = authServerMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    initTestBackend();
}

void TestAuthRegister::init()
{
    _app = std::make_unique<LorentaApp>();
    _app->start(u"/login"_s);
    QVERIFY(page());
}

void TestAuthRegister::cleanup()
{
    // Drains every queued toast without waiting, so a leftover notice cannot answer the next
    // test's takeTopToast.
    while (!takeTopToast(0).isEmpty()) {
    }
    // Signs out the shared backend so the next test starts with no session.
    awaitTask(Backend::instance().auth().signOut());
    _app.reset();
}

void TestAuthRegister::adminRegistersBusinessAndAccount()
{
    AuthPage *p = page();
    const QString email = uniqueEmail(u"admin"_s);
    // Name, e-mail and password all carry blanks. The profile name checked below has none, and
    // signing in with the bare password succeeds, so all three were trimmed.
    fillAccount(p, u"  Sari Dewi "_s, u" "_s + email, u" rahasia123 "_s);
    chooseRole(p, u"admin_usaha"_s);
    field(p, "namaUsaha")->setText(u"  Kedai Kopi Senja "_s);
    field(p, "lokasi")->setText(u"Kota Lama"_s);
    // The preview appears at once, with XXX where the number goes, before the read of stored IDs
    // has answered.
    QCOMPARE(field(p, "idPreview")->text(), u"USH - KKA - KLA - XXX"_s);
    // The pause ends and the read answers: the field shows the ID it would take.
    QTRY_VERIFY_WITH_TIMEOUT(usaha_id::pattern().match(field(p, "idUsaha")->text()).hasMatch(), 5000);
    QVERIFY(field(p, "idUsaha")->text().startsWith(u"USH-KKA-KLA-"_s));

    QTest::mouseClick(p->findChild<QPushButton *>(u"signUpButton"_s), Qt::LeftButton);
    QCOMPARE(takeTopToast(20000), u"Berhasil mendaftar — silakan verifikasi lewat email anda"_s);
    QTRY_VERIFY(p->isLoginTabShown());
    // After success every registration field is empty, but the chosen role stays.
    for (const char *name : kRegistrationFields)
        QVERIFY2(field(p, name)->text().isEmpty(), name);
    QCOMPARE(p->findChild<QComboBox *>(u"roleBox"_s)->currentData().toString(), u"admin_usaha"_s);

    const QStringList profile = profileOf(email);
    QCOMPARE(profile.size(), 3);
    QCOMPARE(profile.at(0), u"Sari Dewi"_s);
    QCOMPARE(profile.at(1), u"admin_usaha"_s);
    const QString idUsaha = profile.at(2);
    QVERIFY(idUsaha.startsWith(u"USH-KKA-KLA-"_s));
    QCOMPARE(testSql("select concat_ws('|', nama_usaha, lokasi) from public.usaha where id_usaha = $1",
                     {idUsaha.toUtf8()}),
             QStringList{u"Kedai Kopi Senja|Kota Lama"_s});
    // The account's metadata holds the same ID that the profile and the business row got.
    QCOMPARE(testSql("select raw_user_meta_data ->> 'id_usaha' from auth.users where email = $1", {email.toUtf8()}),
             QStringList{idUsaha});

    // Registered trimmed, like the sign-in sends it.
    awaitTask(Backend::instance().auth().signOut());
    const AuthResponse again = awaitTask(Backend::instance().auth().signInWithPassword(email, u"rahasia123"_s));
    QVERIFY(again.session);
}

// The business row's answer lost: Qt sends the insert again, which meets the row it has just made.
// That is the registration's own business, not a taken number: one row, and the account is its admin.
// The same for the account's sign-up: its repeat answers the account not yet confirmed.
void TestAuthRegister::resentRegistrationIsItsOwn_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("business row") << u"/rest/v1/usaha"_s;
    QTest::newRow("sign-up") << u"/auth/v1/signup"_s;
}
void TestAuthRegister::resentRegistrationIsItsOwn()
{
    QFETCH(QString, path);
    FaultProxy proxy(qEnvironmentVariable("LORENTA_TEST_URL"));
    // The proxy loses the answer to a POST on this path. The exchanges check below then shows that
    // the request went out at least twice.
    proxy.add("POST", path, FaultProxy::Fault::DropAnswer);
    const auto db = proxy.client(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"));
    // Built over the proxy's client rather than the shared backend, so only this page's requests
    // meet the fault.
    auto *p = new AuthPage(*db);
    _app->nav().push(p);
    const QString email = uniqueEmail(u"ulang"_s);
    // The business name is unique to this run: the last six characters of the e-mail's local part
    // are appended. The row count below therefore sees only this registration's rows.
    const QString nama = u"Kedai Ulang "_s + email.section(u'@', 0, 0).right(6);
    fillAccount(p, u"Rina"_s, email, u"rahasia123"_s);
    chooseRole(p, u"admin_usaha"_s);
    field(p, "namaUsaha")->setText(nama);
    field(p, "lokasi")->setText(u"Bekasi"_s);
    QTest::mouseClick(p->findChild<QPushButton *>(u"signUpButton"_s), Qt::LeftButton);
    QCOMPARE(takeTopToast(20000), u"Berhasil mendaftar — silakan verifikasi lewat email anda"_s);
    QVERIFY(proxy.exchanges("POST", path).size() >= 2);

    const QStringList rows = testSql("select id_usaha from public.usaha where nama_usaha = $1", {nama.toUtf8()});
    // One row despite the repeat, and the profile points at that row.
    QCOMPARE(rows.size(), 1);
    const QStringList profile = profileOf(email);
    QCOMPARE(profile.value(1), u"admin_usaha"_s);
    QCOMPARE(profile.value(2), rows.first());
    _app.reset();   // the page goes before its client does
}

void TestAuthRegister::staffRegistration_data()
{
    QTest::addColumn<bool>("businessExists");
    QTest::addColumn<QString>("toast");
    QTest::newRow("existing business, typed in lower case")
        << true << u"Berhasil mendaftar — silakan verifikasi lewat email anda"_s;
    QTest::newRow("unknown business") << false << u"ID usaha tidak ditemukan. Periksa lagi atau hubungi admin."_s;
}

void TestAuthRegister::staffRegistration()
{
    QFETCH(bool, businessExists);
    QFETCH(QString, toast);

    // An existing business gets a fresh ID from makeUsaha; otherwise the test uses an ID that no
    // business was made with.
    const QString idUsaha = businessExists ? makeUsaha(u"Warung Uji"_s) : u"USH-QQQ-ZZZ-999999"_s;
    AuthPage *p = page();
    const QString email = uniqueEmail(u"staff"_s);
    fillAccount(p, u"Budi"_s, email, u"rahasia123"_s);
    chooseRole(p, u"staff"_s);
    // Typed key by key in lower case. The comparison then requires the field to show it
    // upper-cased.
    QTest::keyClicks(field(p, "idUsaha"), idUsaha.toLower());
    QCOMPARE(field(p, "idUsaha")->text(), idUsaha);

    auto *daftar = p->findChild<QPushButton *>(u"signUpButton"_s);
    QTest::mouseClick(daftar, Qt::LeftButton);
    QCOMPARE(takeTopToast(20000), toast);
    // The button is enabled again after either outcome.
    QTRY_VERIFY(daftar->isEnabled());

    if (businessExists) {
        QCOMPARE(profileOf(email), (QStringList{u"Budi"_s, u"staff"_s, idUsaha}));
        QVERIFY(p->isLoginTabShown());
    } else {
        // An unknown business creates no account at all. The form stays on registration and keeps
        // what was typed, ready for another try.
        QCOMPARE(accountsWith(email), 0);
        QVERIFY(!p->isLoginTabShown());
        QCOMPARE(field(p, "regEmail")->text(), email);   // nothing lost
        QCOMPARE(field(p, "idUsaha")->text(), idUsaha);
    }
}

// Also with the same password: the account holds another name, so it is not this registration's.
void TestAuthRegister::addressAlreadyRegistered_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("another password") << u"lainlagi99"_s;
    QTest::newRow("the same password") << u"rahasia123"_s;
}
void TestAuthRegister::addressAlreadyRegistered()
{
    QFETCH(QString, password);
    const QString idUsaha = makeUsaha(u"Warung Uji"_s);
    const QString email = uniqueEmail(u"dobel"_s);
    // The address is registered outside the page first. A non-empty result is the new user's ID.
    QVERIFY(!signUpAccount(email, u"rahasia123"_s,
                           {{u"nama"_s, u"Budi"_s}, {u"role"_s, u"staff"_s}, {u"id_usaha"_s, idUsaha}})
                 .isEmpty());

    AuthPage *p = page();
    fillAccount(p, u"Budi Lain"_s, email, password);
    chooseRole(p, u"staff"_s);
    field(p, "idUsaha")->setText(idUsaha);
    auto *daftar = p->findChild<QPushButton *>(u"signUpButton"_s);
    QTest::mouseClick(daftar, Qt::LeftButton);
    // Even with the matching password the page reports the address as taken and does not sign in.
    // The stored profile keeps its first name, "Budi".
    QCOMPARE(takeTopToast(20000), u"Gagal mendaftar: Email sudah terdaftar. Silakan login atau gunakan email lain."_s);
    QTRY_VERIFY(daftar->isEnabled());
    QVERIFY(!p->isLoginTabShown());
    QCOMPARE(field(p, "regName")->text(), u"Budi Lain"_s);
    QCOMPARE(profileOf(email), (QStringList{u"Budi"_s, u"staff"_s, idUsaha}));
}

void TestAuthRegister::twoAdminsAtOnceGetDistinctIds()
{
    // A second client, as on a second computer: its own session and requests.
    BackendOptions options = Backend::instance().options();
    // A separate secret store keeps the second Backend's session apart from the shared one.
    options.secretStore = std::make_shared<MemoryStore>();
    Backend other(options);
    // Declared after other, so it is destroyed first while its client still exists.
    AuthPage second(other);

    AuthPage *first = page();
    const QString emailA = uniqueEmail(u"serentak.a"_s);
    const QString emailB = uniqueEmail(u"serentak.b"_s);
    // Both forms get the same business name and location, so both IDs share the prefix
    // USH-BAI-MDN- and only the number can differ.
    for (auto [p, email] : {std::pair<AuthPage *, QString>{first, emailA}, {&second, emailB}}) {
        fillAccount(p, u"Sari"_s, email, u"rahasia123"_s);
        chooseRole(p, u"admin_usaha"_s);
        field(p, "namaUsaha")->setText(u"Bakmi"_s);
        field(p, "lokasi")->setText(u"Medan"_s);
    }
    // Both read the same stored IDs before either inserts.
    QTest::mouseClick(first->findChild<QPushButton *>(u"signUpButton"_s), Qt::LeftButton);
    QTest::mouseClick(second.findChild<QPushButton *>(u"signUpButton"_s), Qt::LeftButton);

    QCOMPARE(takeTopToast(30000), u"Berhasil mendaftar — silakan verifikasi lewat email anda"_s);
    // Both pages must reach their login tab, so both registrations succeeded, not only the one
    // whose toast was taken.
    QTRY_VERIFY_WITH_TIMEOUT(first->isLoginTabShown() && second.isLoginTabShown(), 30000);

    const QStringList a = profileOf(emailA);
    const QStringList b = profileOf(emailB);
    QCOMPARE(a.value(1), u"admin_usaha"_s);
    QCOMPARE(b.value(1), u"admin_usaha"_s);
    QVERIFY(a.value(2).startsWith(u"USH-BAI-MDN-"_s));
    QVERIFY(b.value(2).startsWith(u"USH-BAI-MDN-"_s));
    // The numbers differ, so the second insert did not end up with the first one's ID.
    QVERIFY(a.value(2) != b.value(2));
}

QTEST_MAIN(TestAuthRegister)
#include "auth_register.moc"
