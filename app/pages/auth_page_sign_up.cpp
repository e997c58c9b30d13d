// AuthPage's registration: the business (for an admin) or its ID (for an employee), then the account.
#include "pages/auth_page.h"

#include "backend/backend.h"
#include "pages/auth_page_roles.h"
#include "pages/auth_widgets.h"
#include "service/auth_registration.h"
#include "widget/icons.h"

#include <QDebug>
#include <QJsonObject>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using namespace auth_page;

namespace {

// adminSecret: empty for an employee.
QJsonObject signUpMetadata(const QString &nama, const QString &role, const QString &idUsaha,
                           const QString &adminSecret)
{
    QJsonObject meta{{u"nama"_s, nama}, {u"role"_s, role}, {u"id_usaha"_s, idUsaha}};
    if (!adminSecret.isEmpty())
        meta.insert(u"kunci_admin"_s, adminSecret);
    return meta;
}

QJsonObject usahaRow(const QString &id, const QString &namaUsaha, const QString &lokasi, const QString &adminSecret)
{
    return {{u"id_usaha"_s, id}, {u"nama_usaha"_s, namaUsaha}, {u"lokasi"_s, lokasi},
            {u"kunci_admin_hash"_s, adminSecretHash(adminSecret)}};
}

// Arguments by reference, copied before the first suspension: g++ 12 frees by-value QString
// parameters of these coroutines twice when they are called from a lambda's return statement.
QCoro::Task<QString> generateIntoField(Backend &db, const QString &namaUsahaArg, const QString &lokasiArg,
                                       QPointer<QLineEdit> field)
{
    const QString namaUsaha = namaUsahaArg;
    const QString lokasi = lokasiArg;
    const QString id = co_await generateUsahaId(db, namaUsaha, lokasi);
    if (field)
        field->setText(id);
    co_return id;
}

QCoro::Task<> insertUsaha(Backend &db, const QString &id, const QString &namaUsaha, const QString &lokasi,
                          const QString &adminSecret)
{
    const QJsonObject row = usahaRow(id, namaUsaha, lokasi, adminSecret);
    co_await db.from(u"usaha"_s).insert(row).execute();
}

// A sign-up sent twice (its answer lost, the network layer sends it again) meets the account its
// first arrival made. That account is this registration's when the same password opens it and it
// holds the name, role and business just sent (for an admin, the business made a moment ago): the
// registration succeeded. The session that shows it is closed again at once.
QCoro::Task<bool> madeByThisSignUp(Backend &db, QString email, QString password, QJsonObject sent)
{
    bool mine = false;
    try {
        const AuthResponse answer = co_await db.auth().signInWithPassword(email, password, AuthPage::kSignInLimit);
        if (answer.user) {
            const QJsonObject meta = answer.user->raw.value(u"user_metadata"_s).toObject();
            mine = true;
            for (const QString &key : {u"nama"_s, u"role"_s, u"id_usaha"_s})
                mine = mine && meta.value(key) == sent.value(key);
        }
        if (answer.session || answer.user)
            co_await db.auth().signOut();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Akun pendaftaran tidak dapat diperiksa:" << e.what();
    }
    co_return mine;
}

} // namespace

QCoro::Task<> AuthPage::_daftar()
{
    if (_signingUp)
        co_return;
    // Compared exactly as typed: a confirmation differing only by a blank is a different password.
    if (_regPassword->text() != _regConfirm->text()) {
        co_await _topToast(u"Password konfirmasi tidak sama"_s, AppIcon::Warning);
        co_return;
    }
    co_await _signUp();
}

QCoro::Task<> AuthPage::_signUp()
{
    if (_signingUp)
        co_return;
    const QString nama = _regName->text().trimmed();
    const QString email = _regEmail->text().trimmed();
    // Sign-in trims the password, so it is registered trimmed too, or it could never be used.
    const QString password = _regPassword->text().trimmed();
    const QString role = _role;
    const QString namaUsahaRaw = _namaUsaha->text();
    const QString lokasiRaw = _lokasi->text();
    const QString namaUsaha = namaUsahaRaw.trimmed();
    const QString lokasi = lokasiRaw.trimmed();
    const QString typedId = _idUsaha->text().trimmed().toUpper();
    const QString adminSecret = role == kAdmin ? newAdminSecret() : QString();

    QPointer self(this);
    if (nama.isEmpty() || email.isEmpty() || password.isEmpty() || role.isEmpty()) {
        co_await _topToast(u"Semua field wajib diisi"_s, AppIcon::Info);
        co_return;
    }
    if (role == kAdmin && (namaUsaha.isEmpty() || lokasi.isEmpty())) {
        co_await _topToast(u"Nama usaha & lokasi wajib diisi untuk Admin"_s, AppIcon::Info);
        co_return;
    }

    _setSignUpBusy(true);
    Backend &db = _db;
    QString failure;
    bool done = false;
    try {
        // The business reads and the insert are the anonymous role's; a session restored from an
        // earlier run (or left by a previous registration) would see only its own business.
        if (db.auth().currentSession())
            co_await db.auth().signOut();
        if (!self)
            co_return;
        QString idUsaha;
        if (role == kAdmin) {
            QPointer<QLineEdit> idField = _idUsaha;
            // Built and started outside the co_await: g++ 12 destroys by-value arguments of a
            // coroutine called inside a co_await operand twice.
            std::function<QCoro::Task<QString>()> generate = [&db, namaUsahaRaw, lokasiRaw, idField] {
                return generateIntoField(db, namaUsahaRaw, lokasiRaw, idField);
            };
            std::function<QCoro::Task<>(const QString &)> insert = [&db, namaUsaha, lokasi,
                                                                    adminSecret](const QString &id) {
                return insertUsaha(db, id, namaUsaha, lokasi, adminSecret);
            };
            QCoro::Task<QString> claim = claimUsahaId(generate, insert);
            idUsaha = co_await std::move(claim);
        } else {
            if (typedId.isEmpty()) {
                co_await _topToast(u"ID usaha wajib diisi"_s, AppIcon::Info);
                if (self)
                    _setSignUpBusy(false);
                co_return;
            }
            const std::optional<QJsonObject> found =
                co_await db.from(u"usaha"_s).select(u"id_usaha"_s).eq(u"id_usaha"_s, typedId).maybeSingle();
            if (!self)
                co_return;
            if (!found) {
                co_await _topToast(u"ID usaha tidak ditemukan. Periksa lagi atau hubungi admin."_s, AppIcon::Warning);
                if (self)
                    _setSignUpBusy(false);
                co_return;
            }
            idUsaha = typedId;
        }
        if (!self)
            co_return;

        const QJsonObject meta = signUpMetadata(nama, role, idUsaha, adminSecret);
        bool taken = false;
        try {
            const AuthResponse answer =
                co_await db.auth().signUp(email, password, meta, productWebPage(u"/auth-callback/index.html"_s).toString());
            taken = isAlreadyRegistered(answer);
        } catch (const AuthException &e) {
            if (!isAlreadyRegistered(e))
                throw;
            taken = true;
        }
        if (taken && !co_await madeByThisSignUp(db, email, password, meta))
            throw AuthException(u"User already registered"_s, 422, u"user_already_exists"_s);
        done = true;
    } catch (const AuthException &e) {
        failure = isAlreadyRegistered(e) ? u"Email sudah terdaftar. Silakan login atau gunakan email lain."_s
                                         : e.message;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;

    if (!done) {
        qWarning().noquote() << "Gagal mendaftar:" << failure;
        co_await _topToast(u"Gagal mendaftar: "_s + failure, AppIcon::Warning, kFailureToast);
        if (self)
            _setSignUpBusy(false);
        co_return;
    }

    co_await _topToast(u"Berhasil mendaftar — silakan verifikasi lewat email anda"_s, AppIcon::CheckCircle);
    if (!self)
        co_return;
    _goToLogin();
    _clearRegistration();
    _setSignUpBusy(false);
}

void AuthPage::_clearRegistration()
{
    for (QLineEdit *field : {_regName, _regEmail, _regPassword, _regConfirm, _namaUsaha, _lokasi, _idUsaha})
        field->clear();
}
