/*
 * Builds the password-reset screen: a card with an information note, a send button and a back
 * link, placed under the logo strip on the wallpaper. The send button passes the web request
 * page's address to the stored opener. If the opener returns false, an error notice appears; if it
 * throws, the exception is only logged. The back link asks the nearest navigator for the login
 * route.
 */
#include "pages/reset_password_page.h"
#include "widget/theme.h"

#include "widget/navigator.h"
#include "pages/auth_widgets.h"
#include "pages/logo_strip.h"
#include "widget/pop_notifier.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Delegates to the main constructor with the desktop's URL handler. Its bool result decides
// whether _sendResetEmail shows the failure notice.
ResetPasswordPage::ResetPasswordPage(QWidget *parent)
    : ResetPasswordPage([](const QUrl &url) { return QDesktopServices::openUrl(url); }, parent)
{
}

// Any callable with the UrlOpener signature can be passed here. That lets the false-return and
// throwing paths run without a real browser.
ResetPasswordPage::ResetPasswordPage(UrlOpener opener, QWidget *parent)
    : QWidget(parent)
    , _openUrl(std::move(opener))
{
    setObjectName(u"ResetPasswordPage"_s);

    const AuthCard c = authCard(u"Lupa Password"_s);
    c.frame->setMaximumWidth(520);
    c.frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *info = new QFrame;
    info->setObjectName(u"resetInfo"_s);
    info->setStyleSheet(u"QFrame#resetInfo { background: "_s
        + theme::css(theme::warningFill()) + u"; border: 1px solid "_s + theme::css(theme::warningOutline()) + u";"
                        " border-radius: 12px; }"_s);
    auto *infoRow = new QHBoxLayout(info);
    auto *icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(22, 22));
    icon->setAlignment(Qt::AlignTop);
    auto *text = new QLabel(
        u"Klik tombol dibawah ini kemudian masukkan email Anda. Kami akan mengirimkan tautan untuk mengatur ulang "
        "password. Setelah mengetuk tautan, Anda akan menulis password barunya di halaman web."_s);
    text->setWordWrap(true);
    text->setStyleSheet(u"background: transparent; border: none; color: "_s + theme::css(theme::text()) + u";"_s);
    infoRow->addWidget(icon);
    infoRow->addWidget(text, 1);
    c.body->addWidget(info);

    auto *send = new QPushButton(u"Kirim Link Reset"_s);
    send->setObjectName(u"sendResetLink"_s);
    send->setMinimumHeight(46);
    send->setCursor(Qt::PointingHandCursor);
    send->setStyleSheet(u"QPushButton { background: "_s
        + theme::css(theme::authAccent()) + u"; color: white; border: none; border-radius: 12px;"
                        " padding: 10px; }"_s);
    c.body->addWidget(send);
    connect(send, &QPushButton::clicked, this, &ResetPasswordPage::_sendResetEmail);

    auto *back = new QPushButton(u"Kembali ke Login"_s);
    back->setObjectName(u"backToLogin"_s);
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(linkStyle());
    c.body->addWidget(back, 0, Qt::AlignHCenter);
    connect(back, &QPushButton::clicked, this, &ResetPasswordPage::_backToLogin);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // The equal stretches above the logos and below the card centre the pair vertically. When the
    // window is too short for both, the stretches shrink to nothing first.
    column->addStretch(1);
    column->addWidget(new LogoStrip);
    column->addWidget(c.outer);
    column->addStretch(1);

    placeOnWallpaper(this, content);
}

QUrl ResetPasswordPage::requestPageUrl()
{
    return productWebPage(u"/auth-callback/request-reset.html"_s);
}

void ResetPasswordPage::_sendResetEmail()
{
    try {
        // A false return means no outside application opened the page, so the user sees the error
        // notice. An exception skips the notice and only leaves a warning in the log.
        if (!_openUrl(requestPageUrl()))
            _toast();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Gagal membuka halaman reset:" << e.what();
    }
}

void ResetPasswordPage::_toast()
{
    PopNotifier::instance().show(NoticeType::Error, u"Gagal"_s, u"Tidak bisa membuka halaman reset di browser."_s,
                                 this);
}

void ResetPasswordPage::_backToLogin()
{
    // Without a navigator above this page, the back link does nothing.
    if (Navigator *nav = Navigator::of(this))
        nav->pushNamedAndRemoveAll(u"/login"_s);
}
