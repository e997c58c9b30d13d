/*
 * Declares the page that signs users in and registers them, working through a Backend reference it
 * keeps for its whole lifetime. Its coroutines read the line edits held below, refuse to start a
 * second run while one is busy, and report results through toasts. Registration goes through
 * _daftar, which checks the confirmation before _signUp runs. The role kept in _role decides
 * whether sign-up creates a new business or checks a typed business ID.
 */
#pragma once

#include "backend/backend.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

enum class AppIcon;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class UsahaIdDebounce;

// Sign-in and registration page (routes "/login" and "/register"); always opens on its login tab.
class AuthPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthPage)
public:
    // The page keeps a reference to db, so that Backend (by default the shared instance) must
    // outlive the page.
    explicit AuthPage(Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~AuthPage() override;

    // Limit of the password sign-in and of the profile lookup that follows it.
    static constexpr std::chrono::milliseconds kSignInLimit = std::chrono::seconds(15);
    // How long the toast for a failed registration stays up, compared with the 1600 ms default of
    // _topToast.
    static constexpr std::chrono::milliseconds kFailureToast = std::chrono::milliseconds(6000);

    bool isLoginTabShown() const { return _loginTab; }

private:
    QCoro::Task<> _login();
    QCoro::Task<> _daftar();   // the password comparison, then the registration
    QCoro::Task<> _signUp();
    QCoro::Task<> _signOutAfterRefusal();
    QCoro::Task<> _topToast(const QString &message, AppIcon icon,
                            std::chrono::milliseconds duration = std::chrono::milliseconds(1600));
    void _toast(const QString &title, const QString &message);
    void _goToLogin();
    void _goToSignUp();
    void _clearRegistration();   // the seven fields a successful registration empties
    void _forgotPasswordNavigate();

    QWidget *_logoStrip();
    QWidget *_authToggle();
    QWidget *_loginCard();
    QWidget *_signUpCard();
    QWidget *_roleSpecificFields();
    void _onRoleChosen();
    void _showRoleFields();
    void _updateIdPreview();
    void _scheduleGenerateId();
    void _setLoginBusy(bool busy);
    void _setSignUpBusy(bool busy);
    void _layoutCards();

    void resizeEvent(QResizeEvent *event) override;


    Backend &_db;

    QLineEdit *_loginEmail = nullptr;
    QLineEdit *_loginPassword = nullptr;
    QLineEdit *_regName = nullptr;
    QLineEdit *_regEmail = nullptr;
    QLineEdit *_regPassword = nullptr;
    QLineEdit *_regConfirm = nullptr;
    QLineEdit *_namaUsaha = nullptr;
    QLineEdit *_lokasi = nullptr;
    QLineEdit *_idUsaha = nullptr;
    QLineEdit *_preview = nullptr;
    QComboBox *_roleBox = nullptr;
    QWidget *_previewRow = nullptr;
    QWidget *_adminFields = nullptr;
    QWidget *_idRow = nullptr;
    QLabel *_idNote = nullptr;
    QPushButton *_loginButton = nullptr;
    QPushButton *_signUpButton = nullptr;
    QPushButton *_loginTabButton = nullptr;
    QPushButton *_registerTabButton = nullptr;
    QStackedWidget *_cards = nullptr;
    QWidget *_toggle = nullptr;
    QList<QFrame *> _cardFrames;

    QString _role;   // "", "admin_usaha" or "staff"
    UsahaIdDebounce *_debounce = nullptr;
    // _login returns at once while this is set, so a second press during an attempt starts
    // nothing; _signingUp does the same for registration.
    bool _loggingIn = false;
    bool _signingUp = false;
    bool _loginTab = true;
};
