// 1. The business admin registers a new business, a staff member joins it with its ID, and the
// admin signs in.

#include "road.h"

#include "backend/backend.h"
#include "dashboard/dashboard_usaha.h"
#include "model/usaha_id.h"
#include "pages/auth_page.h"
#include "shell/lorenta_app.h"
#include "splash_screen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using walk::findShown;
using walk::screenShows;

void WalkMainRoad::fillRegistration(const QString &nama, const QString &email, const QString &password,
                                    const QString &role)
{
    WALK_FIND(registerTab, QAbstractButton, u"registerTab"_s);
    clickButton(registerTab);
    WALK_FIND(nameField, QLineEdit, u"regName"_s);
    typeInto(nameField, nama);
    WALK_FIND(emailField, QLineEdit, u"regEmail"_s);
    typeInto(emailField, email);
    WALK_FIND(passwordField, QLineEdit, u"regPassword"_s);
    typeInto(passwordField, password);
    WALK_FIND(confirmField, QLineEdit, u"regConfirm"_s);
    typeInto(confirmField, password);
    WALK_FIND(roleBox, QComboBox, u"roleBox"_s);
    chooseItem(roleBox, role);
}

void WalkMainRoad::signInAs(const QString &email, const QString &password)
{
    WALK_FIND(emailField, QLineEdit, u"loginEmail"_s);
    typeInto(emailField, email);
    WALK_FIND(passwordField, QLineEdit, u"loginPassword"_s);
    typeInto(passwordField, password);
    WALK_FIND(login, QAbstractButton, u"loginButton"_s);
    clickButton(login);
}

// The splash page first, then the sign-in page in its place.
void WalkMainRoad::startUp()
{
    WALK_CHECK(shownPage<SplashScreen>() || shownPage<AuthPage>(), u"neither the splash nor the sign-in page is shown"_s);
    WALK_WAIT(shownPage<AuthPage>(), u"the sign-in page did not replace the splash page"_s);
    WALK_CHECK(_app->nav().depth() == 1, u"the splash page stayed below the sign-in page"_s);
    WALK_CHECK(_app->window()->windowTitle() == u"Sistem Keuangan Lorenta"_s, u"window title"_s);
}

// A business admin registers a new business; its ID is generated on the form.
void WalkMainRoad::registerAdmin()
{
    fillRegistration(_nama, _email, _password, u"Admin Usaha"_s);
    WALK_GO_ON();
    WALK_FIND(namaUsaha, QLineEdit, u"namaUsaha"_s);
    typeInto(namaUsaha, _namaUsaha);
    WALK_FIND(lokasi, QLineEdit, u"lokasi"_s);
    typeInto(lokasi, _lokasi);

    WALK_FIND(generated, QLineEdit, u"idUsaha"_s);
    WALK_WAIT(usaha_id::pattern().match(generated->text()).hasMatch(),
              u"no business ID was generated (the field holds \"%1\")"_s.arg(generated->text()));
    _idUsaha = generated->text();

    WALK_FIND(signUp, QAbstractButton, u"signUpButton"_s);
    clickButton(signUp);
    WALK_WAIT(screenShows(u"Berhasil mendaftar"_s), u"no success message after signing up"_s);
    shotNow();
    // Back on the sign-in card, the form emptied.
    WALK_FIND(loginEmail, QLineEdit, u"loginEmail"_s);
    WALK_WAIT(!findShown<QLineEdit>(u"regEmail"_s), u"the registration form stayed open"_s);
    WALK_CHECK(shownPage<AuthPage>(), u"registration left the sign-in page"_s);
}

// A staff member registers as "Karyawan" with the business ID the admin gave him, typed in
// lower case as a hurried person would; the field puts it into its form.
void WalkMainRoad::registerStaff()
{
    fillRegistration(_namaStaff, _emailStaff, _passwordStaff, u"Karyawan"_s);
    WALK_GO_ON();
    WALK_WAIT(screenShows(u"Minta ID dari admin usaha tempat Anda bekerja"_s), u"the staff form asks for no business ID"_s);
    WALK_CHECK(!findShown<QLineEdit>(u"namaUsaha"_s), u"the staff form asks for a business name"_s);
    WALK_FIND(idUsaha, QLineEdit, u"idUsaha"_s);
    WALK_CHECK(!idUsaha->isReadOnly(), u"the staff member cannot type the business ID"_s);
    typeInto(idUsaha, _idUsaha.toLower());
    WALK_CHECK(idUsaha->text() == _idUsaha,
               u"the business ID field shows \"%1\" after typing \"%2\""_s.arg(idUsaha->text(), _idUsaha.toLower()));
    shotNow();

    WALK_FIND(signUp, QAbstractButton, u"signUpButton"_s);
    clickButton(signUp);
    WALK_WAIT(screenShows(u"Berhasil mendaftar"_s), u"no success message after the staff member signed up"_s);
    WALK_FIND(loginEmail, QLineEdit, u"loginEmail"_s);
    WALK_WAIT(!findShown<QLineEdit>(u"regEmail"_s), u"the registration form stayed open"_s);
}

// The new admin signs in and lands on the business's dashboard.
void WalkMainRoad::signIn()
{
    signInAs(_email, _password);
    WALK_GO_ON();
    WALK_WAIT(shownPage<Dashboardusaha>(), u"the dashboard did not open after signing in"_s);
    auto *dashboard = shownPage<Dashboardusaha>();
    WALK_CHECK(dashboard->idUsaha() == _idUsaha,
               u"dashboard of business \"%1\", registered \"%2\""_s.arg(dashboard->idUsaha(), _idUsaha));
    WALK_CHECK(dashboard->namausaha() == _namaUsaha,
               u"dashboard named \"%1\", registered \"%2\""_s.arg(dashboard->namausaha(), _namaUsaha));
    WALK_CHECK(_app->nav().depth() == 1, u"the sign-in page stayed below the dashboard"_s);
    WALK_CHECK(Backend::instance().auth().currentUser().has_value(), u"no signed-in user after signing in"_s);
    expectLog(u"Login"_s);
}
