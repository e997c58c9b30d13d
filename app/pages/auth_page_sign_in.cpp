// AuthPage's sign-in: the password, the profile, the log row, then the dashboard of the role.
#include "pages/auth_page.h"

#include "backend/backend.h"
#include "dashboard/dashboard_usaha.h"
#include "pages/auth_page_roles.h"
#include "service/log_service.h"
#include "widget/navigator.h"

#include <QDebug>
#include <QJsonObject>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using namespace auth_page;

namespace {

// A sign-in refused for a reason the page itself found; its text is the notice.
struct Refusal : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// g++ 12 mishandles braced initializer lists inside coroutine bodies (the backing array is freed
// twice), so the coroutines below build such values through these plain functions.
QVariantMap welcomeArguments(const QString &nama)
{
    return {{u"showWelcome"_s, true}, {u"welcomeText"_s, u"Selamat datang, "_s + nama + u"!"_s}};
}

} // namespace

QCoro::Task<> AuthPage::_login()
{
    if (_loggingIn)
        co_return;
    const QString email = _loginEmail->text().trimmed();
    const QString password = _loginPassword->text().trimmed();
    if (email.isEmpty() || password.isEmpty()) {
        _toast(u"Gagal"_s, u"Email dan password wajib diisi."_s);
        co_return;
    }

    _setLoginBusy(true);
    QPointer self(this);
    Backend &db = _db;
    bool signedIn = false;    // the backend holds a session for this attempt
    bool navigated = false;
    QString refusal;          // the notice for a failure
    try {
        const AuthResponse answer = co_await db.auth().signInWithPassword(email, password, kSignInLimit);
        signedIn = answer.session.has_value() || answer.user.has_value();
        if (!answer.user)
            throw Refusal("Login gagal. Pengguna tidak ditemukan.");
        if (!self)
            co_return;

        const std::optional<QJsonObject> profile = co_await db.from(u"profiles"_s)
                                                        .select(u"nama, role, id_usaha"_s)
                                                        .eq(u"id"_s, answer.user->id)
                                                        .timeout(kSignInLimit)
                                                        .maybeSingle();
        if (!self)
            co_return;
        if (!profile)
            throw Refusal("Data pengguna tidak ditemukan.");

        const QString role = profile->value(u"role"_s).toString();
        const QString nama = profile->value(u"nama"_s).toString();
        const QJsonValue idUsaha = profile->value(u"id_usaha"_s);

        // Written before the role is examined, so also for a role that turns out unusable.
        LogService log(db);
        co_await log.addLog(u"Login"_s, u"User "_s + nama + u" ("_s + role + u") berhasil login"_s, u"Auth"_s);
        if (!self)
            co_return;

        Navigator *nav = Navigator::of(this);
        if (!nav)
            co_return;   // the page has left the stack
        const QVariantMap welcome = welcomeArguments(nama);
        if (role == kAdmin) {
            if (idUsaha.isNull() || idUsaha.isUndefined())
                throw Refusal("ID usaha tidak ditemukan untuk admin_usaha.");
            const QString id = idUsaha.toString();
            const std::optional<QJsonObject> usaha =
                co_await db.from(u"usaha"_s).select(u"nama_usaha"_s).eq(u"id_usaha"_s, id).maybeSingle();
            if (!self)
                co_return;
            QString namaUsaha = usaha ? usaha->value(u"nama_usaha"_s).toString() : QString();
            if (namaUsaha.isEmpty())
                namaUsaha = u"Usaha"_s;
            nav->replace(new Dashboardusaha(id, namaUsaha));
            navigated = true;
        } else if (role == kStaff) {
            nav->replaceNamed(u"/dashboard_staff"_s, welcome);
            navigated = true;
        } else if (role == kPusat) {
            nav->replaceNamed(u"/dashboard-admin"_s, welcome);   // no such page: fails like any other error
            navigated = true;
        } else {
            throw Refusal("Role tidak dikenali.");
        }
    } catch (const Refusal &e) {
        refusal = QString::fromUtf8(e.what());
    } catch (const TimeoutError &) {
        refusal = u"Koneksi lambat atau server tidak merespons."_s;
    } catch (const AuthException &e) {
        qWarning().noquote() << "Login ditolak:" << e.message;
        refusal = e.message;
    } catch (const std::exception &e) {
        qWarning().noquote() << "Kesalahan saat login:" << e.what();
        refusal = u"Kesalahan: "_s + QString::fromUtf8(e.what());
    }

    if (!refusal.isEmpty() && self)
        _toast(u"Gagal"_s, refusal);
    if (signedIn && !navigated) {
        // Refused after the backend signed the user in: no session may stay behind.
        try {
            co_await db.auth().signOut();
        } catch (const std::exception &e) {
            qWarning().noquote() << "Gagal keluar setelah login ditolak:" << e.what();
        }
    }
    if (self)
        _setLoginBusy(false);
}
