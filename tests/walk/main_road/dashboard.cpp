// 5. Income per mato and its report; 6. the admin dashboard: its charts, the employees tab with
// the staff member, his pay stored through the pay dialog, and the help page.
//
// The pay by hand: 7 mato at 5.000 = 35.000 gross; loans 5.000 + 3.000 + 2.000 = 10.000; one
// absence at 2.500; 35.000 - 10.000 - 2.500 = 22.500, with 7.500 service money 30.000.

#include "road.h"

#include "app_session.h"
#include "dashboard/dashboard_usaha.h"
#include "dashboard/employee_detail_dialog.h"
#include "dashboard/employees_tab.h"
#include "dashboard/laporan_hub.h"
#include "input_income_mato.h"
#include "input_laba_bersih_page.h"
#include "pages/helper_page.h"
#include "pages/laporan_income_mato_page.h"
#include "shell/lorenta_app.h"
#include "widget/floating_helper_button.h"
#include "widget/helper_card.h"
#include "widget/line_chart.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using walk::findShown;
using walk::screenShows;

namespace {

QPushButton *detailOf(EmployeesTab *tab, const QString &nama)
{
    for (QPushButton *b : tab->detailButtons())
        if (b->property("row").toJsonObject().value(u"nama"_s).toString() == nama)
            return b;
    return nullptr;
}

LaporanCard *reportCard(const QString &title)
{
    for (QWidget *w : walk::visibleWidgets())
        if (auto *card = qobject_cast<LaporanCard *>(w); card && card->title() == title)
            return card;
    return nullptr;
}

} // namespace

// From the net-profit report back to its input, then "Update Income Per Mato" in the drawer.
void WalkMainRoad::incomePerMato()
{
    goBack();
    WALK_GO_ON();
    WALK_WAIT(shownPage<InputLabaBersihPage>(), u"back from the report did not return to the net-profit input"_s);
    chooseInDrawer(u"Update Income Per Mato"_s);
    WALK_GO_ON();
    WALK_WAIT(shownPage<InputIncomeMato>(), u"the income-per-mato input did not open from the drawer"_s);
    WALK_SKIP_IF_PLACEHOLDER(u"the income-per-mato input"_s);
    // Its checks come here now that it is built: the period of both days, the employees' share,
    // the value of one mato saved; then its report with the row and its PDF. The page stays
    // open: the next step leaves it through its drawer.
    closeNotice();
    WALK_GO_ON();
    QSKIP("the income-per-mato input is built, its checks are not written yet");
}

// "Beranda": the dashboard, its first tab the charts of the period.
void WalkMainRoad::dashboardCharts()
{
    chooseInDrawer(u"Beranda"_s);
    WALK_GO_ON();
    WALK_WAIT(shownPage<Dashboardusaha>(), u"\"Beranda\" did not open the dashboard"_s);
    auto *dashboard = shownPage<Dashboardusaha>();
    WALK_CHECK(_app->nav().depth() == 1, u"pages stayed below the dashboard"_s);
    WALK_WAIT(dashboard->nameLoaded() && dashboard->shownName() == _namaUsaha.toUpper(),
              u"the dashboard shows the business \"%1\""_s.arg(dashboard->shownName()));
    WALK_CHECK(dashboard->selectedIndex() == 0, u"the dashboard opens on tab %1, not \"Dashboard\""_s.arg(dashboard->selectedIndex()));
    if (dashboard->tabContent()->findChildren<LineChart *>().isEmpty())
        QSKIP("the dashboard's charts are not built yet (its \"Dashboard\" tab is empty)");
    // The charts' checks come here now that they are built: sales and net profit of the period
    // drawn, and the chart PDF read back.
    QSKIP("the dashboard's charts are built, their checks are not written yet");
}

// The "Laporan" hub opens the report of the income per mato.
void WalkMainRoad::incomePerMatoReport()
{
    auto *dashboard = shownPage<Dashboardusaha>();
    WALK_CHECK(dashboard, u"the dashboard is not shown"_s);
    clickButton(dashboard->navButton(1));
    WALK_WAIT(dashboard->selectedIndex() == 1 && reportCard(u"Laporan Income per mato"_s),
              u"the \"Laporan\" tab shows no card \"Laporan Income per mato\""_s);
    for (const QString &title : {u"Laporan Laba Bersih"_s, u"Laporan Persediaan Bahan Pokok"_s, u"Laporan Penjualan & Beban Usaha"_s})
        WALK_CHECK(reportCard(title), u"the \"Laporan\" tab shows no card \"%1\""_s.arg(title));
    clickButton(reportCard(u"Laporan Income per mato"_s)->detailButton());
    WALK_WAIT(currentPage() != dashboard, u"\"Detail\" of the income-per-mato report opened nothing"_s);
    WALK_WAIT(showsPlaceholder() || shownPage<LaporanIncomeMatoPage>(), u"the income-per-mato report did not open"_s);
    WALK_SKIP_IF_PLACEHOLDER(u"the income-per-mato report"_s);
    closeNotice();
    WALK_GO_ON();
    goBack();
    WALK_GO_ON();
    QSKIP("the income-per-mato report is built, its checks are not written yet");
}

// "Mato Karyawan" lists every user of the business: the admin and the staff member.
void WalkMainRoad::employeesTab()
{
    auto *dashboard = shownPage<Dashboardusaha>();
    WALK_CHECK(dashboard, u"the dashboard is not shown"_s);
    clickButton(dashboard->navButton(2));
    EmployeesTab *tab = nullptr;
    WALK_WAIT(dashboard->selectedIndex() == 2 && (tab = qobject_cast<EmployeesTab *>(dashboard->tabContent())),
              u"\"Mato Karyawan\" shows no employee list"_s);
    WALK_WAIT(!tab->isLoading() && tab->shownNames().size() == 2,
              u"the list shows %1, not the admin and the staff member"_s.arg(tab->shownNames().join(u", "_s)));
    WALK_CHECK(tab->shownNames().contains(_namaStaff) && tab->shownNames().contains(_nama),
               u"the list shows %1"_s.arg(tab->shownNames().join(u", "_s)));
    WALK_CHECK(tab->errorText().isEmpty(), u"the list says \"%1\""_s.arg(tab->errorText()));
    WALK_CHECK(screenShows(_namaStaff) && screenShows(u"Poin Mato 0"_s), u"the staff member's card is not on screen"_s);
}

// The staff member's "Detail": the pay dialog, his mato and deductions typed and stored.
void WalkMainRoad::payDialog()
{
    auto *dashboard = shownPage<Dashboardusaha>();
    auto *tab = dashboard ? qobject_cast<EmployeesTab *>(dashboard->tabContent()) : nullptr;
    WALK_CHECK(tab, u"the employee list is not shown"_s);
    // Without the income-per-mato input the period's value per mato is written in directly, as
    // that page would store it: 35.000 for the employees over 7 mato.
    if (app_session::query(u"select id from public.income_per_mato where id_usaha = $1"_s, {_idUsaha}).isEmpty()) {
        app_session::exec(u"insert into public.income_per_mato (id_usaha, tanggal_awal, tanggal_akhir, total_laba_bersih,"
                          u" bagian_karyawan, bagian_direksi, total_mato, income_per_mato, created_at)"
                          u" values ($1, $2, $3, 70000, 35000, 35000, 7, 5000, localtimestamp(0))"_s,
                          {_idUsaha, _yesterday.toString(Qt::ISODate), _today.toString(Qt::ISODate)});
        _matoSeeded = true;
    }
    QPushButton *detail = detailOf(tab, _namaStaff);
    WALK_CHECK(detail, u"the staff member's card has no \"Detail\""_s);
    clickButton(detail);
    EmployeeDetailDialog *dialog = nullptr;
    WALK_WAIT((dialog = walk::shownTopLevel<EmployeeDetailDialog>(u"employeeDialog"_s)) != nullptr,
              u"the pay dialog did not open"_s);
    WALK_WAIT(dialog->lookup() == EmployeeDetailDialog::Lookup::Ready && dialog->shown(u"Nilai per mato"_s) == u"Rp 5.000"_s,
              u"the dialog shows the value per mato \"%1\", not Rp 5.000"_s.arg(dialog->shown(u"Nilai per mato"_s)));
    WALK_CHECK(dialog->actionButton()->text() == u"PERBARUI DATA"_s, u"the dialog's button reads \"%1\""_s.arg(dialog->actionButton()->text()));
    clickButton(dialog->actionButton());
    WALK_WAIT(dialog->isEditing() && dialog->field(u"skor_mato"_s)->isVisible(), u"\"PERBARUI DATA\" did not open the fields"_s);

    const QList<std::pair<QString, QString>> typed{{u"jabatan"_s, u"Juru Masak"_s}, {u"skor_mato"_s, u"7"_s},
                                                   {u"pinjaman"_s, u"5000"_s},      {u"bon_makan"_s, u"3000"_s},
                                                   {u"bon_gudang"_s, u"2000"_s},    {u"absen"_s, u"1"_s},
                                                   {u"pot_absen"_s, u"2500"_s},     {u"uang_servis"_s, u"7500"_s}};
    for (const auto &[column, text] : typed) {
        QLineEdit *field = dialog->field(column);
        WALK_CHECK(field, u"the dialog has no field \"%1\""_s.arg(column));
        typeInto(field, text);
    }
    const QList<std::pair<QString, QString>> expected{{u"Pendapatan Kotor"_s, u"Rp 35.000"_s},
                                                      {u"Total Pinjaman"_s, u"Rp 10.000"_s},
                                                      {u"Total Hasil Bersih"_s, u"Rp 30.000"_s}};
    for (const auto &[label, value] : expected)
        WALK_WAIT(dialog->shown(label) == value, u"\"%1\" shows \"%2\", not \"%3\""_s.arg(label, dialog->shown(label), value));
    shotNow();

    WALK_CHECK(dialog->actionButton()->text() == u"SIMPAN PERUBAHAN"_s, u"the dialog's button reads \"%1\""_s.arg(dialog->actionButton()->text()));
    QPointer<EmployeeDetailDialog> open(dialog);
    clickButton(dialog->actionButton());
    WALK_WAIT(!open || !open->isVisible(), u"the pay dialog stayed open after saving"_s);
    WALK_WAIT(screenShows(u"Data karyawan sudah diperbarui."_s), u"no notice that the pay was stored"_s);
    WALK_WAIT(!tab->isLoading() && screenShows(u"Poin Mato 7"_s) && screenShows(u"Pendapatan: Rp 30.000"_s),
              u"the staff member's card does not show 7 mato and Rp 30.000"_s);
    WALK_CHECK(screenShows(u"Juru Masak"_s), u"the card does not show the job title"_s);

    // What the staff dashboard will read back.
    const QJsonArray rows = app_session::query(
        u"select skor_mato, nilai_per_mata, pendapatan, pinjaman, bon_makan, bon_gudang, absen, pot_absen, uang_servis,"
        u" hasil, total_hasil from public.profiles where nama = $1 and id_usaha = $2"_s,
        {_namaStaff, _idUsaha});
    WALK_CHECK(rows.size() == 1, u"%1 profiles of the staff member"_s.arg(rows.size()));
    const QJsonObject p = rows.first().toObject();
    const QList<std::pair<QString, qint64>> stored{{u"skor_mato"_s, 7},     {u"nilai_per_mata"_s, 5000}, {u"pendapatan"_s, 35000},
                                                  {u"pinjaman"_s, 5000},    {u"bon_makan"_s, 3000},      {u"bon_gudang"_s, 2000},
                                                  {u"absen"_s, 1},          {u"pot_absen"_s, 2500},      {u"uang_servis"_s, 7500},
                                                  {u"hasil"_s, 22500},      {u"total_hasil"_s, 30000}};
    for (const auto &[column, value] : stored)
        WALK_CHECK(p.value(column).toInteger() == value,
                   u"the profile stores %1 = %2, not %3"_s.arg(column).arg(p.value(column).toInteger()).arg(value));
}

// The round "?" button opens the help page with its two guides; the back arrow returns.
void WalkMainRoad::helpPage()
{
    auto *dashboard = shownPage<Dashboardusaha>();
    WALK_CHECK(dashboard, u"the dashboard is not shown"_s);
    WALK_FIND(help, FloatingHelperButton, u"floatingHelperButton"_s);
    clickButton(help);
    WALK_WAIT(shownPage<HelperPage>(), u"the help button opened no help page"_s);
    auto *page = shownPage<HelperPage>();
    WALK_CHECK(page->title() == u"Panduan Dashboard Usaha"_s && screenShows(u"Panduan Dashboard Usaha"_s),
               u"the help page is titled \"%1\""_s.arg(page->title()));
    WALK_WAIT(screenShows(u"Panduan Teks"_s) && screenShows(u"Panduan Video"_s), u"the help page does not show both guides"_s);
    WALK_CHECK(page->cards().size() == 2, u"the help page has %1 cards"_s.arg(page->cards().size()));
    shotNow();
    goBack();
    WALK_GO_ON();
    WALK_WAIT(shownPage<Dashboardusaha>() == dashboard, u"back from the help page did not return to the dashboard"_s);
    WALK_CHECK(_app->nav().depth() == 1, u"the help page stayed on the stack"_s);
}
