// 9. The staff member signs in: his dashboard with the pay stored for him, and nothing of the
// admin's.

#include "road.h"

#include "await_task.h"
#include "pdf_readback.h"
#include "backend/backend.h"
#include "dashboard/dashboard_staff.h"
#include "dashboard/dashboard_staff_chart.h"
#include "dashboard/dashboard_usaha.h"
#include "pages/auth_page.h"
#include "shell/lorenta_app.h"
#include "widget/drawer_parts.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using walk::findShown;
using walk::screenShows;

namespace {

QStringList shownDrawerLabels()
{
    QStringList out;
    for (QWidget *w : walk::visibleWidgets())
        if (auto *item = qobject_cast<DrawerItem *>(w))
            out << item->label();
    return out;
}

} // namespace

// He signs in with the account he registered; the staff dashboard opens, not the admin's.
void WalkMainRoad::staffSignIn()
{
    WALK_CHECK(shownPage<AuthPage>(), u"the sign-in page is not shown"_s);
    signInAs(_emailStaff, _passwordStaff);
    WALK_GO_ON();
    WALK_WAIT(shownPage<DashboardStaff>(), u"the staff dashboard did not open after the staff member signed in"_s);
    WALK_WAIT(screenShows(u"Selamat datang, "_s + _namaStaff + u'!'), u"the staff dashboard did not welcome him by name"_s);
    WALK_CHECK(_app->nav().depth() == 1, u"the sign-in page stayed below the staff dashboard"_s);
    const auto user = Backend::instance().auth().currentUser();
    WALK_CHECK(user && user->email == _emailStaff, u"the signed-in user is not the staff member"_s);
}

// His stored pay, every figure: 7 mato, Rp 5.000 each, the loans and the absence, Rp 30.000 in
// all; his chart and his income PDF.
void WalkMainRoad::staffDashboard()
{
    WALK_CHECK(shownPage<DashboardStaff>(), u"the staff dashboard is not shown"_s);
    auto *page = qobject_cast<DashboardStaff *>(_app->nav().current());
    WALK_CHECK(page, u"the staff dashboard is not the current page"_s);

    // The card: 35.000 gross; 10.000 of loans and the one absence of 2.500 taken off; 7.500 of
    // service money; 30.000 to take home.
    const QList<std::pair<QString, QString>> card{{u"Pendapatan"_s, u"Rp 35.000"_s},
                                                  {u"Potongan"_s, u"Rp 12.500"_s},
                                                  {u"Servis"_s, u"Rp 7.500"_s},
                                                  {u"Total Hasil"_s, u"Rp 30.000"_s}};
    for (const auto &[label, amount] : card)
        WALK_WAIT(screenShows(label) && screenShows(amount),
                  u"the staff dashboard does not show %1 %2"_s.arg(label, amount));
    for (const QString &fact : {u"Skor Mato: 7"_s, u"Nilai/Mata: Rp 5.000"_s})
        WALK_CHECK(screenShows(fact), u"the breakdown does not show \"%1\""_s.arg(fact));

    // His chart: the save of his pay is the one point of the month.
    DashboardStaffChart *chart = page->chartSection();
    WALK_WAIT(!chart->loading(), u"his chart is still loading"_s);
    WALK_CHECK(!chart->showsNoData() && chart->latestText() == u"Rp 30.000"_s,
               u"his chart shows \"%1\" as the latest take-home"_s.arg(chart->latestText()));

    PdfReadBack pdf;
    exportPdf(page->exportButton(), u"pendapatan-saya.pdf"_s, pdf);
    WALK_GO_ON();
    const QString text = pdf.pageTexts.join(u'\n');
    for (const QString &line : {u"Laporan Pendapatan Karyawan"_s, u"Rp 35.000"_s, u"Rp 12.500"_s, u"Rp 30.000"_s})
        WALK_CHECK(text.contains(line), u"his income PDF lacks \"%1\"; it reads: %2"_s.arg(line, text.simplified()));
}

// Nothing on his screen leads to an admin page, and the business's books stay closed to him.
void WalkMainRoad::staffRefusedAdminPages()
{
    WALK_CHECK(shownPage<DashboardStaff>(), u"the staff dashboard is not shown"_s);
    WALK_CHECK(!shownPage<Dashboardusaha>(), u"the staff member sees the admin dashboard"_s);
    if (QToolButton *menu = findShown<QToolButton>(u"menuButton"_s)) {
        clickButton(menu);
        WALK_WAIT(!shownDrawerLabels().isEmpty(), u"the staff dashboard's menu opened no drawer"_s);
        WALK_CHECK(shownDrawerLabels() == QStringList({u"Kirim Feedback"_s, u"Keluar"_s}),
                   u"the staff member's drawer offers %1"_s.arg(shownDrawerLabels().join(u", "_s)));
        shotNow();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : _app->window(), Qt::Key_Escape);
    } else {
        WALK_CHECK(shownDrawerLabels().isEmpty(), u"the staff member's screen offers %1"_s.arg(shownDrawerLabels().join(u", "_s)));
    }
    for (const QString &admin : {u"Mato Karyawan"_s, u"Input Penjualan & Beban Usaha"_s, u"Penetapan Laba Bersih"_s, u"Log Aktivitas"_s})
        WALK_CHECK(!screenShows(admin), u"the staff member's screen shows \"%1\""_s.arg(admin));

    // Were an admin page reached anyway, it would find none of the business's books under his
    // account: the client he is signed in with reads nothing of them.
    for (const QString &table : {u"transaksi_harian"_s, u"bahan_pokok"_s, u"laba_bersih"_s, u"log_aktivitas"_s}) {
        const QJsonArray rows =
            awaitTask(Backend::instance().from(table).select(u"id_usaha"_s).eq(u"id_usaha"_s, _idUsaha).execute());
        WALK_CHECK(rows.isEmpty(), u"the staff member reads %1 rows of %2"_s.arg(rows.size()).arg(table));
    }
}

// "Keluar" in his drawer: back on the sign-in page.
void WalkMainRoad::staffSignOut()
{
    WALK_CHECK(shownPage<DashboardStaff>(), u"the staff dashboard is not shown"_s);
    WALK_FIND(menu, QToolButton, u"menuButton"_s);
    clickButton(menu);
    DrawerItem *keluar = nullptr;
    WALK_WAIT((keluar = shownDrawerItem(u"Keluar"_s)) != nullptr, u"the staff member's drawer has no \"Keluar\""_s);
    QTest::mouseClick(keluar, Qt::LeftButton, {}, keluar->rect().center());
    WALK_WAIT(shownPage<AuthPage>(), u"signing out did not lead to the sign-in page"_s);
    WALK_CHECK(!Backend::instance().auth().currentUser().has_value(), u"still signed in after signing out"_s);
}
