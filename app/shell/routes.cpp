/*
 * Builds the two tables the Navigator uses to open pages. The first maps route paths to builders
 * that turn an argument map into a new page. A builder whose required argument is missing returns
 * a MessagePage with a notice instead of the page. The second maps drawer keys to actions that act
 * on the Navigator directly. "home" and "lb" go through named routes, so the builders' argument
 * checks apply to them. The other keys push pages built straight from "idUsaha".
 * accountIdUsahaFromBackend supplies the fallback business ID that "/input-omzet" uses when none
 * is passed.
 */
#include "shell/routes.h"

#include "dashboard/dashboard_staff.h"
#include "dashboard/dashboard_usaha.h"
#include "feedbackPage.h"
#include "input_bahan_pokok_page.h"
#include "input_income_mato.h"
#include "input_laba_bersih_page.h"
#include "input_pbp.h"
#include "input_transaksi_page.h"
#include "log_page.h"
#include "pages/helper_page.h"
#include "pages/laporanLB.h"
#include "pages/laporan_income_mato_page.h"
#include "pages/laporan_stok.h"
#include "pages/laporan_transaksi_page.h"
#include "pages/settings_page.h"
#include "splash_screen.h"

#include "pages/auth_page.h"
#include "pages/reset_password_page.h"
#include "backend/backend.h"
#include "widget/navigator.h"
#include "widget/title_bar.h"
#include "app_clock.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The text is kept for text(). The label uses plain text, so markup characters in a notice show
// literally. Its stretch factor of 1 keeps the bar at the top and centres the text in the
// remaining space.
MessagePage::MessagePage(const QString &text, QWidget *parent) : QWidget(parent), _text(text)
{
    // A page opened without what it needs: it says so, and its back arrow leads back.
    auto *bar = new TitleBar(QString(), this);
    bar->setBackVisible(true);
    connect(bar, &TitleBar::backRequested, this, [this] {
        // Outside a navigator, of() gives null and the back arrow does nothing.
        if (Navigator *nav = Navigator::of(this))
            nav->maybePop();
    });
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(label, 1);
}

namespace {

// A text argument: absent, null or not convertible to text count as none.
std::optional<QString> textArg(const QVariantMap &args, const QString &key)
{
    const QVariant v = args.value(key);
    // An absent key gives an invalid variant, and a key stored as null gives a null one. An empty
    // string still counts as present, so callers check emptiness themselves.
    if (!v.isValid() || v.isNull() || !v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

std::optional<QDateTime> dateTimeArg(const QVariantMap &args, const QString &key)
{
    const QVariant v = args.value(key);
    // Only real QDateTime or QDate values are accepted; a date written as a string is not parsed.
    // A QDate becomes the start of that day in local time.
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate && v.toDate().isValid())
        return v.toDate().startOfDay();
    return std::nullopt;
}

// Shared by "/dashboard" and "/dashboard-usaha". "namausaha" is optional and defaults to empty.
QWidget *dashboardRoute(const QVariantMap &args)
{
    const auto id = textArg(args, u"idUsaha"_s);
    if (!id || id->isEmpty())
        return new MessagePage(u"idUsaha tidak tersedia"_s);
    return new Dashboardusaha(*id, textArg(args, u"namausaha"_s).value_or(QString()));
}

QWidget *authRoute(const QVariantMap &)
{
    // Arguments are ignored, and "/login" and "/register" both open this same page.
    return new AuthPage;
}

QWidget *resetRoute(const QVariantMap &)
{
    return new ResetPasswordPage;
}

} // namespace

// accountIdUsaha may be an empty function; it is tested before each call.
QHash<QString, Navigator::Builder> lorentaRoutes(std::function<QString()> accountIdUsaha)
{
    QHash<QString, Navigator::Builder> r;
    // The splash replaces itself with the sign-in page when its timer ends.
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
    // The callback is captured by copy, so it outlives the caller's copy.
    r.insert(u"/input-omzet"_s, [accountIdUsaha](const QVariantMap &args) -> QWidget * {
        // Only an absent ID falls back on the account; an empty one is shown as missing.
        auto id = textArg(args, u"idUsaha"_s);
        // For example, with no "idUsaha" and an account giving "A1", the page opens for "A1". With
        // "idUsaha" set to "", the notice shows even if the account has an ID.
        if (!id && accountIdUsaha)
            id = accountIdUsaha();
        if (!id || id->isEmpty())
            return new MessagePage(u"idUsaha tidak tersedia"_s);
        return new InputBahanPokokPage(*id);
    });
    return r;
}

QHash<QString, Navigator::Destination> lorentaDestinations()
{
    using Page = std::function<QWidget *(const QString &idUsaha)>;
    // Wraps a page factory into a destination. "idUsaha" is read with toString(), so an absent ID
    // builds the page with an empty string instead of showing a notice.
    const auto push = [](Page make) -> Navigator::Destination {
        return [make](Navigator &nav, const QVariantMap &args) { nav.push(make(args.value(u"idUsaha"_s).toString())); };
    };
    QHash<QString, Navigator::Destination> d;
    d.insert(u"home"_s, [](Navigator &nav, const QVariantMap &args) {
        // Clears the whole stack and passes the same arguments to the "/dashboard" builder, so a
        // missing ID ends on the notice page.
        nav.pushNamedAndRemoveAll(u"/dashboard"_s, args);
    });
    d.insert(u"lb"_s, [](Navigator &nav, const QVariantMap &args) {
        // The current clock time is passed as "tanggal" so that the route's date check has a value
        // to accept.
        nav.pushNamed(u"/input-laba"_s, {{u"idUsaha"_s, args.value(u"idUsaha"_s)}, {u"tanggal"_s, app_clock::now()}});
    });
    d.insert(u"log"_s, [](Navigator &nav, const QVariantMap &) { nav.push(new LogPage); });
    d.insert(u"bbp"_s, push([](const QString &id) { return new InputBahanPokokPage(id); }));
    d.insert(u"pbp"_s, push([](const QString &id) { return new InputPBP(id); }));
    d.insert(u"trx"_s, push([](const QString &id) { return new InputTransaksiPage(id); }));
    d.insert(u"mato"_s, push([](const QString &id) { return new InputIncomeMato(id); }));
    d.insert(u"laporan_lb"_s, push([](const QString &id) { return new LaporanLBPage(id); }));
    d.insert(u"feedback"_s, push([](const QString &id) { return new FeedbackPage(id); }));
    d.insert(u"laporan_trx"_s, push([](const QString &id) { return new LaporanTransaksiPage(id); }));
    d.insert(u"laporan_stok"_s, push([](const QString &id) { return new LaporanStok(id); }));
    d.insert(u"laporan_mato"_s, push([](const QString &id) { return new LaporanIncomeMatoPage(id); }));
    d.insert(u"help"_s, [](Navigator &nav, const QVariantMap &args) {
        // "items" must hold a QList<HelperItem>; any other value converts to an empty list.
        nav.push(new HelperPage(args.value(u"items"_s).value<QList<HelperItem>>(), args.value(u"title"_s).toString()));
    });
    return d;
}

QString accountIdUsahaFromBackend()
{
    // Any std::exception from the backend is swallowed and gives an empty ID. An empty ID also
    // results when the user's metadata has no "id_usaha".
    try {
        if (const auto user = Backend::instance().auth().currentUser())
            return user->userMetadata.value(u"id_usaha"_s).toString();
    } catch (const std::exception &) {
    }
    return {};
}
