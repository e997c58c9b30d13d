#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

// Password-reset page (routes "/reset-password" and "/lupa-password"): sends the user to the web
// site's request page, where the reset link is asked for and the new password set.
class ResetPasswordPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResetPasswordPage)
public:
    // true when the address was opened in an application outside this one.
    using UrlOpener = std::function<bool(const QUrl &)>;

    explicit ResetPasswordPage(QWidget *parent = nullptr);   // the desktop's URL opener
    explicit ResetPasswordPage(UrlOpener opener, QWidget *parent = nullptr);

    static QUrl requestPageUrl();

private:
    void _sendResetEmail();
    void _toast();
    void _backToLogin();

    UrlOpener _openUrl;
};
