#include "pages/auth_page.h"
#include "widget/theme.h"

#include "backend/backend.h"
#include "dashboard/dashboard_usaha.h"
#include "service/log_service.h"
#include "widget/navigator.h"
#include "service/auth_registration.h"
#include "pages/auth_widgets.h"
#include "pages/logo_strip.h"
#include "pages/reset_password_page.h"
#include "model/usaha_id.h"
#include "model/usaha_id_debounce.h"
#include "widget/pop_notifier.h"
#include "widget/icons.h"
#include "widget/top_toast.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kAdmin = u"admin_usaha"_s;
const QString kStaff = u"staff"_s;
const QString kPusat = u"admin_pusat"_s;
constexpr int kCardsHeight = 560;
constexpr int kToggleWidth = 460;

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

AuthPage::AuthPage(Backend &db, QWidget *parent)
    : QWidget(parent)
    , _db(db)
{
    setObjectName(u"AuthPage"_s);
    _debounce = new UsahaIdDebounce([this] { return generateUsahaId(_db, _namaUsaha->text(), _lokasi->text()); },
                                    this);
    connect(_debounce, &UsahaIdDebounce::generated, this, [this](const QString &id) { _idUsaha->setText(id); });
    connect(_debounce, &UsahaIdDebounce::failed, this,
            [](const QString &message) { qWarning().noquote() << "Gagal membuat ID usaha:" << message; });

    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(_logoStrip());
    column->addWidget(_authToggle(), 0, Qt::AlignHCenter);

    _cards = new QStackedWidget;
    _cards->setFixedHeight(kCardsHeight);
    _cards->addWidget(_loginCard());
    _cards->addWidget(_signUpCard());
    column->addWidget(_cards);
    column->addStretch(1);

    placeOnWallpaper(this, content)->setObjectName(u"authScroll"_s);

    connect(_namaUsaha, &QLineEdit::textChanged, this, [this] {
        _updateIdPreview();
        _scheduleGenerateId();
    });
    connect(_lokasi, &QLineEdit::textChanged, this, [this] {
        _updateIdPreview();
        _scheduleGenerateId();
    });
    _updateIdPreview();
    _showRoleFields();
    _goToLogin();
}

AuthPage::~AuthPage() = default;


// ---- screen ----------------------------------------------------------------------------------------

QWidget *AuthPage::_logoStrip()
{
    return new LogoStrip;
}

QWidget *AuthPage::_authToggle()
{
    _toggle = new QWidget;
    _toggle->setObjectName(u"authToggle"_s);
    auto *row = new QHBoxLayout(_toggle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _loginTabButton = tabButton(u"LOGIN"_s);
    _registerTabButton = tabButton(u"REGISTER"_s);
    _loginTabButton->setObjectName(u"loginTab"_s);
    _registerTabButton->setObjectName(u"registerTab"_s);
    row->addWidget(_loginTabButton);
    row->addWidget(_registerTabButton);
    connect(_loginTabButton, &QPushButton::clicked, this, &AuthPage::_goToLogin);
    connect(_registerTabButton, &QPushButton::clicked, this, &AuthPage::_goToSignUp);
    _toggle->setFixedWidth(kToggleWidth);
    return _toggle;
}

QWidget *AuthPage::_loginCard()
{
    const AuthCard c = authCard(u"Masuk Akun"_s);
    QVBoxLayout *body = c.body;
    _cardFrames.append(c.frame);

    _loginEmail = textField(body, u"Email"_s, u"loginEmail"_s);
    _loginPassword = textField(body, u"Password"_s, u"loginPassword"_s);
    addPasswordEye(_loginPassword);

    auto *forgot = new QPushButton(u"Lupa password?"_s);
    forgot->setObjectName(u"forgotPassword"_s);
    forgot->setFlat(true);
    forgot->setCursor(Qt::PointingHandCursor);
    forgot->setStyleSheet(linkStyle());
    body->addWidget(forgot, 0, Qt::AlignRight);
    connect(forgot, &QPushButton::clicked, this, &AuthPage::_forgotPasswordNavigate);

    _loginButton = primaryButton(u"Login"_s, u"loginButton"_s);
    body->addSpacing(8);
    body->addWidget(_loginButton, 0, Qt::AlignHCenter);
    body->addStretch(1);

    connect(_loginEmail, &QLineEdit::returnPressed, _loginPassword, [this] { _loginPassword->setFocus(); });
    connect(_loginPassword, &QLineEdit::returnPressed, this, [this] {
        if (!_loggingIn)
            _login();
    });
    connect(_loginButton, &QPushButton::clicked, this, [this] { _login(); });
    return c.outer;
}

QWidget *AuthPage::_signUpCard()
{
    const AuthCard c = authCard(u"Daftar Akun"_s);
    QVBoxLayout *body = c.body;
    _cardFrames.append(c.frame);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"signUpScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(520);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *fields = new QVBoxLayout(inner);
    fields->setContentsMargins(0, 0, 8, 0);
    scroll->setWidget(inner);
    makeTransparent(scroll);
    body->addWidget(scroll, 1);

    _regName = textField(fields, u"Nama"_s, u"regName"_s);
    _regEmail = textField(fields, u"Email"_s, u"regEmail"_s);
    _regPassword = textField(fields, u"Password"_s, u"regPassword"_s);
    addPasswordEye(_regPassword);
    _regConfirm = textField(fields, u"Confirm Password"_s, u"regConfirm"_s);
    addPasswordEye(_regConfirm);
    connect(_regName, &QLineEdit::returnPressed, _regEmail, [this] { _regEmail->setFocus(); });
    connect(_regEmail, &QLineEdit::returnPressed, _regPassword, [this] { _regPassword->setFocus(); });

    fields->addWidget(fieldLabel(u"Role"_s));
    _roleBox = new QComboBox;
    _roleBox->setObjectName(u"roleBox"_s);
    _roleBox->setPlaceholderText(u"Role"_s);
    _roleBox->addItem(u"Admin Usaha"_s, kAdmin);
    _roleBox->addItem(u"Karyawan"_s, kStaff);
    _roleBox->setCurrentIndex(-1);
    _roleBox->setStyleSheet(fieldStyle());
    fields->addWidget(_roleBox);
    connect(_roleBox, &QComboBox::activated, this, &AuthPage::_onRoleChosen);

    fields->addWidget(_roleSpecificFields());
    fields->addStretch(1);

    _signUpButton = primaryButton(u"Daftar"_s, u"signUpButton"_s);
    body->addSpacing(8);
    body->addWidget(_signUpButton, 0, Qt::AlignHCenter);
    connect(_signUpButton, &QPushButton::clicked, this, [this] { _daftar(); });
    return c.outer;
}

QWidget *AuthPage::_roleSpecificFields()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);

    _previewRow = new QWidget;
    auto *previewCol = new QVBoxLayout(_previewRow);
    previewCol->setContentsMargins(0, 0, 0, 0);
    _preview = textField(previewCol, u"Preview ID Usaha"_s, u"idPreview"_s);
    _preview->setReadOnly(true);
    _preview->setText(usaha_id::kInitialPreview);
    col->addWidget(_previewRow);

    _idRow = new QWidget;
    auto *idCol = new QVBoxLayout(_idRow);
    idCol->setContentsMargins(0, 0, 0, 0);
    _idUsaha = textField(idCol, u"ID Usaha"_s, u"idUsaha"_s);
    _idNote = new QLabel;
    _idNote->setObjectName(u"idNote"_s);
    _idNote->setWordWrap(true);
    _idNote->setStyleSheet(u"color: "_s + theme::css(theme::mutedText()) + u"; font-size: 12px;"_s);
    idCol->addWidget(_idNote);
    col->addWidget(_idRow);

    _adminFields = new QWidget;
    auto *adminCol = new QVBoxLayout(_adminFields);
    adminCol->setContentsMargins(0, 0, 0, 0);
    _namaUsaha = textField(adminCol, u"Nama Usaha"_s, u"namaUsaha"_s);
    _lokasi = textField(adminCol, u"Lokasi"_s, u"lokasi"_s);
    col->addWidget(_adminFields);
    return box;
}

void AuthPage::_showRoleFields()
{
    const bool admin = _role == kAdmin;
    const bool staff = _role == kStaff;
    _previewRow->setVisible(admin);
    _adminFields->setVisible(admin);
    _idRow->setVisible(admin || staff);
    _idUsaha->setReadOnly(admin);
    setFieldLabel(_idUsaha, admin ? u"ID Usaha (otomatis)"_s : u"ID Usaha"_s);
    _idNote->setText(admin ? u"Isi Nama Usaha & Lokasi — ID akan tergenerate otomatis, tidak perlu diisi."_s
                           : u"Minta ID dari admin usaha tempat Anda bekerja"_s);
    if (staff) {
        if (!_idUsaha->validator())
            _idUsaha->setValidator(new UsahaIdFormatter(_idUsaha));
    } else if (const QValidator *v = _idUsaha->validator()) {
        _idUsaha->setValidator(nullptr);
        delete v;
    }
}

void AuthPage::_onRoleChosen()
{
    _role = _roleBox->currentData().toString();
    _debounce->cancel();
    _showRoleFields();
    _namaUsaha->clear();
    _lokasi->clear();
    _idUsaha->clear();
    if (_role == kAdmin) {
        _updateIdPreview();
        _scheduleGenerateId();
    }
}

void AuthPage::_updateIdPreview()
{
    const QString text = usaha_id::previewText(_namaUsaha->text(), _lokasi->text());
    if (_preview->text() != text)
        _preview->setText(text);
}

void AuthPage::_scheduleGenerateId()
{
    if (_role == kAdmin && !_namaUsaha->text().trimmed().isEmpty() && !_lokasi->text().trimmed().isEmpty()) {
        _debounce->schedule();
        return;
    }
    _debounce->cancel();
    _idUsaha->clear();
    _updateIdPreview();
}

void AuthPage::_goToLogin()
{
    _loginTab = true;
    _cards->setCurrentIndex(0);
    styleTab(_loginTabButton, true);
    styleTab(_registerTabButton, false);
}

void AuthPage::_goToSignUp()
{
    _loginTab = false;
    _cards->setCurrentIndex(1);
    styleTab(_loginTabButton, false);
    styleTab(_registerTabButton, true);
}

void AuthPage::_layoutCards()
{
    const int available = std::max(0, width() - 48);
    const int cardWidth = available <= 600 ? available : 520;
    for (QFrame *frame : std::as_const(_cardFrames))
        sizeAuthCard(frame, cardWidth, available);
    _toggle->setFixedWidth(width() < kToggleWidth ? std::max(0, width() - 48) : kToggleWidth);
    for (QPushButton *button : {_loginButton, _signUpButton})
        button->setFixedWidth(cardWidth * 9 / 10);
}

void AuthPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _layoutCards();
}

void AuthPage::_setLoginBusy(bool busy)
{
    _loggingIn = busy;
    setButtonBusy(_loginButton, busy);
}

void AuthPage::_setSignUpBusy(bool busy)
{
    _signingUp = busy;
    setButtonBusy(_signUpButton, busy);
}

// ---- messages and navigation -----------------------------------------------------------------------

void AuthPage::_toast(const QString &title, const QString &message)
{
    PopNotifier::instance().show(NoticeType::Error, title, message, this);
}

QCoro::Task<> AuthPage::_topToast(const QString &message, AppIcon icon, std::chrono::milliseconds duration)
{
    co_await untilClosed(showTopToast(this, message, icon, duration));
}

void AuthPage::_forgotPasswordNavigate()
{
    if (Navigator *nav = Navigator::of(this))
        nav->push(new ResetPasswordPage);
}

// ---- sign-in ---------------------------------------------------------------------------------------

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

// ---- registration ----------------------------------------------------------------------------------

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
