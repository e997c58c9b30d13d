/*
 * Builds the login and registration screen: a logo, a two-tab toggle and a stack of two cards,
 * with login at index 0 and sign-up at index 1. On the sign-up card, the chosen role decides which
 * fields show. For an admin, editing Nama Usaha or Lokasi updates the ID preview at once. It also
 * asks the debouncer for a generated ID, which then fills the read-only ID Usaha field. A Karyawan
 * types the ID, and `UsahaIdFormatter` reshapes each edit. Card, toggle and button widths are
 * recomputed from the page width on every resize.
 */
#include "pages/auth_page.h"
#include "widget/theme.h"

#include "backend/backend.h"
#include "widget/navigator.h"
#include "service/auth_registration.h"
#include "pages/auth_page_roles.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace auth_page;

namespace {

constexpr int kCardsHeight = 560;
constexpr int kToggleWidth = 460;

} // namespace

AuthPage::AuthPage(Backend &db, QWidget *parent)
    : QWidget(parent)
    , _db(db)
{
    setObjectName(u"AuthPage"_s);
    // `_namaUsaha` and `_lokasi` are created later in this constructor. The lambda reads them only
    // when the timer fires, so it uses their texts at the end of the pause.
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

    // These connections must come after `_signUpCard()` has created the fields they listen to.
    connect(_namaUsaha, &QLineEdit::textChanged, this, [this] {
        _updateIdPreview();
        _scheduleGenerateId();
    });
    connect(_lokasi, &QLineEdit::textChanged, this, [this] {
        _updateIdPreview();
        _scheduleGenerateId();
    });
    // Sets the initial preview text, the field visibility for the current role, and the login tab
    // as the starting view.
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
    // This is the width until the first resize, when `_layoutCards` takes over.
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
        // Enter in the password field is ignored while a login is running.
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
    // The scroll area is capped at 520 pixels inside the 560-pixel card stack.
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
    // With index -1 the placeholder shows and no role is preselected.
    _roleBox->setCurrentIndex(-1);
    _roleBox->setStyleSheet(fieldStyle());
    fields->addWidget(_roleBox);
    // `activated` fires only on a user pick, even when the same item is picked again, and each
    // pick clears the role's fields.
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
    // An admin's ID is generated, so the admin cannot edit it.
    _idUsaha->setReadOnly(admin);
    setFieldLabel(_idUsaha, admin ? u"ID Usaha (otomatis)"_s : u"ID Usaha"_s);
    _idNote->setText(admin ? u"Isi Nama Usaha & Lokasi — ID akan tergenerate otomatis, tidak perlu diisi."_s
                           : u"Minta ID dari admin usaha tempat Anda bekerja"_s);
    // Only a Karyawan gets the formatter, created once with the field as its parent. Switching
    // away detaches it before deleting it, so the field never points at a deleted validator.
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
    // Cancelling first stops a late answer for the previous role from filling the cleared ID
    // field.
    _debounce->cancel();
    _showRoleFields();
    // Clearing a non-empty field fires the `textChanged` handlers. The explicit calls below cover
    // fields that were already empty.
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
    // The text is set only when it differs, which avoids needless updates on every keystroke.
    if (_preview->text() != text)
        _preview->setText(text);
}

void AuthPage::_scheduleGenerateId()
{
    // An ID is requested only for an admin with both fields non-blank. Otherwise any pending
    // request is dropped and the ID is cleared at once, for example when Lokasi is erased.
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
    // The 48 pixels are the column's 24-pixel margins on each side. At width 800: available is
    // 752, the card is 520, the toggle 460 and the buttons 468. At width 400: the card and toggle
    // are both 352 and the buttons 316.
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
    // `_loggingIn` is the flag that the Enter handler in the password field checks.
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
    // Every message shown through here uses the error notice type.
    PopNotifier::instance().show(NoticeType::Error, title, message, this);
}

QCoro::Task<> AuthPage::_topToast(const QString &message, AppIcon icon, std::chrono::milliseconds duration)
{
    // The task completes only when the toast has closed.
    co_await untilClosed(showTopToast(this, message, icon, duration));
}

void AuthPage::_forgotPasswordNavigate()
{
    // Nothing happens if no `Navigator` is found for this page.
    if (Navigator *nav = Navigator::of(this))
        nav->push(new ResetPasswordPage);
}
