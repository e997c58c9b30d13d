#include "shell/routes.h"

#include "dashboard/dashboard_staff.h"
#include "dashboard/dashboard_usaha.h"
#include "input_bahan_pokok_page.h"
#include "input_laba_bersih_page.h"
#include "pages/settings_page.h"
#include "splash_screen.h"

#include "pages/auth_page.h"
#include "pages/reset_password_page.h"
#include "backend/backend.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

MessagePage::MessagePage(const QString &text, QWidget *parent) : QWidget(parent), _text(text)
{
    auto *label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

namespace {

// A text argument: absent, null or not convertible to text count as none.
std::optional<QString> textArg(const QVariantMap &args, const QString &key)
{
    const QVariant v = args.value(key);
    if (!v.isValid() || v.isNull() || !v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

std::optional<QDateTime> dateTimeArg(const QVariantMap &args, const QString &key)
{
    const QVariant v = args.value(key);
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate && v.toDate().isValid())
        return v.toDate().startOfDay();
    return std::nullopt;
}

QWidget *dashboardRoute(const QVariantMap &args)
{
    const auto id = textArg(args, u"idUsaha"_s);
    if (!id || id->isEmpty())
        return new MessagePage(u"idUsaha tidak tersedia"_s);
    return new Dashboardusaha(*id, textArg(args, u"namausaha"_s).value_or(QString()));
}

QWidget *authRoute(const QVariantMap &)
{
    return new AuthPage;
}

QWidget *resetRoute(const QVariantMap &)
{
    return new ResetPasswordPage;
}

} // namespace

QHash<QString, Navigator::Builder> lorentaRoutes(std::function<QString()> accountIdUsaha)
{
    QHash<QString, Navigator::Builder> r;
    r.insert(u"/"_s, [](const QVariantMap &) -> QWidget * { return new SplashScreen; });
    r.insert(u"/login"_s, authRoute);
    r.insert(u"/register"_s, authRoute);
    r.insert(u"/reset-password"_s, resetRoute);
    r.insert(u"/lupa-password"_s, resetRoute);
    r.insert(u"/settings"_s, [](const QVariantMap &) -> QWidget * { return new SettingsPage; });
    r.insert(u"/dashboard"_s, dashboardRoute);
    r.insert(u"/dashboard-usaha"_s, dashboardRoute);
    r.insert(u"/dashboard_staff"_s, [](const QVariantMap &) -> QWidget * { return new DashboardStaff; });
    r.insert(u"/input-laba"_s, [](const QVariantMap &args) -> QWidget * {
        // An "idUsaha" passed along is not read: the page works on the account's business.
        const auto tanggal = dateTimeArg(args, u"tanggal"_s);
        if (!tanggal)
            return new MessagePage(u"Argument tanggal tidak ditemukan"_s);
        return new InputLabaBersihPage(*tanggal);
    });
    r.insert(u"/input-omzet"_s, [accountIdUsaha](const QVariantMap &args) -> QWidget * {
        // Only an absent ID falls back on the account; an empty one is shown as missing.
        auto id = textArg(args, u"idUsaha"_s);
        if (!id && accountIdUsaha)
            id = accountIdUsaha();
        if (!id || id->isEmpty())
            return new MessagePage(u"idUsaha tidak tersedia"_s);
        return new InputBahanPokokPage(*id);
    });
    return r;
}

QString accountIdUsahaFromBackend()
{
    try {
        if (const auto user = Backend::instance().auth().currentUser())
            return user->userMetadata.value(u"id_usaha"_s).toString();
    } catch (const std::exception &) {
    }
    return {};
}
