// 5. The staff member's mato points and the income per mato of the period; 6. the admin
// dashboard: its charts, the report of the income per mato, the employees tab with the staff
// member, his pay stored through the pay dialog, and the help page.
//
// The income by hand: the net profit of the two days is 70.000 (net_profit.cpp); at the owner's
// 50 % the employees' share is 35.000, over the business's 7 mato (the staff member's; the admin
// has none) one mato is worth 35.000 / 7 = 5.000.
// The pay by hand: 7 mato at 5.000 = 35.000 gross; loans 5.000 + 3.000 + 2.000 = 10.000; one
// absence at 2.500; 35.000 - 10.000 - 2.500 = 22.500, with 7.500 service money 30.000.

#include "road.h"

#include "app_session.h"
#include "app_settings.h"
#include "dashboard/dashboard_charts.h"
#include "dashboard/dashboard_usaha.h"
#include "dashboard/employee_detail_dialog.h"
#include "dashboard/employees_tab.h"
#include "dashboard/laporan_hub.h"
#include "input_income_mato.h"
#include "input_laba_bersih_page.h"
#include "model/chart_series.h"
#include "model/income_mato_report.h"
#include "model/period.h"
#include "pdf_readback.h"
#include "pages/helper_page.h"
#include "pages/laporan_income_mato_page.h"
#include "shell/lorenta_app.h"
#include "widget/date_pill.h"
#include "widget/floating_helper_button.h"
#include "widget/helper_card.h"
#include "widget/line_chart.h"
#include "widget/range_badge.h"
#include "widget/report_frame.h"
#include "widget/save_button.h"
#include "widget/wide_table.h"

#include "format.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>

using namespace Qt::StringLiterals;
using walk::findShown;
using walk::screenShows;

namespace {

// Returns the first "Detail" button whose "row" property, read as a JSON object, has a "nama"
// equal to the given name, or null when no card matches; if two cards share a name, the earlier
// button in detailButtons() wins.
QPushButton *detailOf(EmployeesTab *tab, const QString &nama)
{
    for (QPushButton *b : tab->detailButtons())
        if (b->property("row").toJsonObject().value(u"nama"_s).toString() == nama)
            return b;
    return nullptr;
}

// Searches only widgets currently visible, so it returns null until the "Laporan" tab has actually
// been shown; that is why the wait after switching tabs can use it as its condition. Titles must
// match exactly.
LaporanCard *reportCard(const QString &title)
{
    for (QWidget *w : walk::visibleWidgets())
        if (auto *card = qobject_cast<LaporanCard *>(w); card && card->title() == title)
            return card;
    return nullptr;
}

// The days a chart draws and each day's amount, as "yyyy-MM-dd amount".
QStringList drawnDays(const ChartBlock *block)
{
    // Each day is paired with the value at the same index; QList::value gives 0 when the values
    // list is shorter than the days. The qint64 cast drops any fraction, so a day drawn at 20000
    // reads "<day> 20000".
    const chart_series::Series &series = block->series();
    QStringList out;
    for (qsizetype i = 0; i < series.days.size(); ++i)
        out << series.days[i] + u' ' + QString::number(qint64(series.values.value(i)));
    return out;
}

// Scrolls the page as a person does to see the widget (the chart above its export button).
void scrollIntoView(QWidget *w)
{
    // Walks up the parents and uses only the nearest QScrollArea. A widget with no scroll area
    // above it is left where it is.
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(p)) {
            scroll->ensureWidgetVisible(w);
            return;
        }
}

QStringList rowCells(const ReportFrame *frame, int row)
{
    QStringList out;
    const QAbstractItemModel *m = frame->table()->view()->model();
    // Reads columns 1 through the number of report labels and never reads column 0. With the six
    // labels of this report, that gives the period text and the five figures compared in
    // incomePerMatoReport.
    for (int c = 1; c <= income_mato_report::kLabels.size(); ++c)
        out << m->index(row, c).data().toString();
    return out;
}

} // namespace

// The dialog pointer is passed by reference so the caller receives the opened dialog. It stays
// null if the dialog never appears, which is why each caller runs WALK_GO_ON before touching it.
// On return the dialog is in editing mode with its fields open.
void WalkMainRoad::openPayDialog(EmployeesTab *tab, const QString &nilaiPerMato, EmployeeDetailDialog *&dialog)
{
    QPushButton *detail = detailOf(tab, _namaStaff);
    WALK_CHECK(detail, u"the staff member's card has no \"Detail\""_s);
    clickButton(detail);
    WALK_WAIT((dialog = walk::shownTopLevel<EmployeeDetailDialog>(u"employeeDialog"_s)) != nullptr,
              u"the pay dialog did not open"_s);
    // Both halves must hold together: the lookup has to reach Ready before the shown value is
    // compared. The dialog's own button is checked only once this wait passes.
    WALK_WAIT(dialog->lookup() == EmployeeDetailDialog::Lookup::Ready && dialog->shown(u"Nilai per mato"_s) == nilaiPerMato,
              u"the dialog shows the value per mato \"%1\", not %2"_s.arg(dialog->shown(u"Nilai per mato"_s), nilaiPerMato));
    WALK_CHECK(dialog->actionButton()->text() == u"PERBARUI DATA"_s, u"the dialog's button reads \"%1\""_s.arg(dialog->actionButton()->text()));
    clickButton(dialog->actionButton());
    // The same action button that opened the fields is used later to save. payDialog expects it to
    // read "SIMPAN PERUBAHAN" by then.
    WALK_WAIT(dialog->isEditing() && dialog->field(u"skor_mato"_s)->isVisible(), u"\"PERBARUI DATA\" did not open the fields"_s);
}

// The points come before the value of one mato, which divides the employees' share among the
// points the business holds. From the net-profit report back to its input, "Beranda", "Mato
// Karyawan" and the staff member's "Detail": 7 mato stored while no value per mato is set yet, so
// his gross pay is Rp 0 for now.
void WalkMainRoad::matoPoints()
{
    // Leaves the net-profit report, which the previous step left open, and returns to its input
    // page. The drawer is then reachable from there.
    goBack();
    WALK_GO_ON();
    WALK_WAIT(shownPage<InputLabaBersihPage>(), u"back from the report did not return to the net-profit input"_s);
    chooseInDrawer(u"Beranda"_s);
    WALK_GO_ON();
    WALK_WAIT(shownPage<Dashboardusaha>(), u"\"Beranda\" did not open the dashboard"_s);
    auto *dashboard = shownPage<Dashboardusaha>();
    // Index 2 of the dashboard's navigation is "Mato Karyawan"; the wait below confirms this
    // through selectedIndex() and the tab's type.
    clickButton(dashboard->navButton(2));
    EmployeesTab *tab = nullptr;
    // The tab pointer is assigned inside the wait's condition, so it is set only once the selected
    // index is 2 and the content really is an EmployeesTab.
    WALK_WAIT(dashboard->selectedIndex() == 2 && (tab = qobject_cast<EmployeesTab *>(dashboard->tabContent())),
              u"\"Mato Karyawan\" shows no employee list"_s);
    WALK_WAIT(!tab->isLoading() && tab->shownNames().contains(_namaStaff),
              u"the list shows %1, not the staff member"_s.arg(tab->shownNames().join(u", "_s)));
    WALK_CHECK(screenShows(u"Poin Mato 0"_s), u"the staff member's card does not start at \"Poin Mato 0\""_s);
    // No income per mato is stored yet: one mato is worth nothing so far.
    EmployeeDetailDialog *dialog = nullptr;
    // "Rp 0" is expected because incomePerMato runs after this step and no value per mato is
    // stored yet.
    openPayDialog(tab, u"Rp 0"_s, dialog);
    WALK_GO_ON();
    typeInto(dialog->field(u"skor_mato"_s), u"7"_s);
    // 7 mato times a value of 0 gives a gross of "Rp 0"; the mato count is checked so the typed
    // text is known to have reached the dialog.
    WALK_WAIT(dialog->shown(u"Mato"_s) == u"7"_s && dialog->shown(u"Pendapatan Kotor"_s) == u"Rp 0"_s,
              u"7 mato at Rp 0 show %1 mato, gross \"%2\""_s.arg(dialog->shown(u"Mato"_s), dialog->shown(u"Pendapatan Kotor"_s)));
    shotNow();
    // A QPointer is held because the dialog may be deleted when it closes. The wait accepts either
    // a deleted dialog or a hidden one.
    QPointer<EmployeeDetailDialog> open(dialog);
    clickButton(dialog->actionButton());
    WALK_WAIT(!open || !open->isVisible(), u"the pay dialog stayed open after saving"_s);
    WALK_WAIT(screenShows(u"Data karyawan sudah diperbarui."_s), u"no notice that the points were stored"_s);
    // The list reloads after the save, so the wait covers the loading flag before the card can
    // show the new points.
    WALK_WAIT(!tab->isLoading() && screenShows(u"Poin Mato 7"_s), u"the staff member's card does not show 7 mato"_s);
}

// "Update Income Per Mato" from the dashboard's drawer, for yesterday to today: the net profit
// 70.000 and the 7 mato. The owner's share tried at 60 % first (employees 40 % = 28.000, owner
// 42.000, one mato 28.000 / 7 = 4.000), then set back to 50 %: 35.000 each, one mato 5.000. The
// save adds the period's row; the page stays open, the next step leaves it through its drawer.
void WalkMainRoad::incomePerMato()
{
    WALK_CHECK(shownPage<Dashboardusaha>(), u"the dashboard is not shown"_s);
    chooseInDrawer(u"Update Income Per Mato"_s);
    WALK_GO_ON();
    WALK_WAIT(shownPage<InputIncomeMato>(), u"the income-per-mato input did not open from the drawer"_s);
    // A notice covers the page when it opens; it is dismissed before the date pills are tapped.
    closeNotice();
    WALK_GO_ON();
    auto *page = shownPage<InputIncomeMato>();
    // The page must open with neither date set, so the two picks below are the only source of the
    // period.
    WALK_CHECK(!page->startDate().isValid() && !page->endDate().isValid(), u"the input opens with a period already set"_s);

    QTest::mouseClick(page->startPill(), Qt::LeftButton);
    // The offsets given to pickDay are counted in days: here -1 gives yesterday and, on the end
    // picker, 0 gives today, as the two waits confirm.
    pickDay(u"startDatePicker"_s, -1);
    WALK_GO_ON();
    WALK_WAIT(page->startDate() == _yesterday, u"the start is %1, not yesterday"_s.arg(page->startDate().toString(Qt::ISODate)));
    QTest::mouseClick(page->endPill(), Qt::LeftButton);
    pickDay(u"endDatePicker"_s, 0);
    WALK_GO_ON();
    WALK_WAIT(page->startDate() == _yesterday && page->endDate() == _today,
              u"the period is %1 to %2, not yesterday to today"_s.arg(page->startDate().toString(Qt::ISODate),
                                                                    page->endDate().toString(Qt::ISODate)));
    // The net profit and mato total are fetched only once a full period is chosen, so they are
    // read after this wait.
    WALK_WAIT(page->figuresLoaded(), u"the figures of the period did not load"_s);
    WALK_CHECK(page->shownText(u"labaBersihValue"_s) == u"Rp 70.000"_s && page->shownText(u"totalMatoValue"_s) == u"7"_s,
               u"the period shows net profit %1 and %2 mato, not Rp 70.000 and 7"_s.arg(
                   page->shownText(u"labaBersihValue"_s), page->shownText(u"totalMatoValue"_s)));
    // "2 hari" counts both ends of the period, yesterday and today, so a one-day gap reads as 2.
    WALK_CHECK(page->cardBadge()->text() == u"Rentang aktif: 2 hari \u2022 minimal 30 hari"_s,
               u"the badge reads \"%1\""_s.arg(page->cardBadge()->text()));

    // Each row holds the owner's percentage to type, the employees' title, the employees' share,
    // the owner's share and one mato. For 60 %: 70.000 × 40 % = 28.000, owner 42.000, one mato
    // 28.000 / 7 = 4.000. The 50 % row comes last so that it is the value saved.
    const struct
    {
        QString pemilik, karyawanTitle, karyawan, pemilikValue, perMato;
    } shares[] = {{u"60"_s, u"BAGIAN KARYAWAN (40% LABA BERSIH)"_s, u"Rp 28.000"_s, u"Rp 42.000"_s, u"Rp 4.000"_s},
                  {u"50"_s, u"BAGIAN KARYAWAN (50% LABA BERSIH)"_s, u"Rp 35.000"_s, u"Rp 35.000"_s, u"Rp 5.000"_s}};
    for (const auto &share : shares) {
        typeInto(page->pctField(), share.pemilik);
        // Builds only the failure text: it reports "(no title)" when the expected heading is not
        // on screen, so the message shows what the page actually displayed.
        const auto shown = [&] {
            return u"%1 %2, owner %3, one mato %4"_s.arg(screenShows(share.karyawanTitle) ? share.karyawanTitle : u"(no title)"_s,
                                                        page->shownText(u"bagianKaryawanValue"_s),
                                                        page->shownText(u"bagianPemilikValue"_s),
                                                        page->shownText(u"incomePerMatoValue"_s));
        };
        // The stored percentage, the heading and all three amounts must agree in one pass. A
        // single value still showing the previous share keeps the wait going.
        WALK_WAIT(page->pctPemilik() == share.pemilik.toInt() && screenShows(share.karyawanTitle)
                      && page->shownText(u"bagianKaryawanValue"_s) == share.karyawan
                      && page->shownText(u"bagianPemilikValue"_s) == share.pemilikValue
                      && page->shownText(u"incomePerMatoValue"_s) == share.perMato,
                  u"at %1 %% for the owner the page shows %2; expected %3, owner %4, one mato %5"_s.arg(
                      share.pemilik, shown(), share.karyawan, share.pemilikValue, share.perMato));
        // The owner's pill must echo the typed percentage, for example "Pemilik: 50%".
        WALK_CHECK(screenShows(u"Pemilik: "_s + share.pemilik + u'%'), u"the owner's pill does not read %1 %%"_s.arg(share.pemilik));
    }
    shotNow();

    // The save control wraps a button, and the click goes to the inner button.
    clickButton(page->saveButton()->button());
    WALK_WAIT(screenShows(u"Data berhasil disimpan"_s), u"no message that the income per mato was saved"_s);
    // After saving, the page must leave both its saving state and its changed state; otherwise
    // leaving it could be treated as leaving unsaved edits.
    WALK_WAIT(!page->isSaving() && !page->isDirty(), u"the page still counts as changed after saving"_s);

    // What the pay dialog and the report will read back.
    const QJsonArray rows = app_session::query(
        u"select tanggal_awal::text as awal, tanggal_akhir::text as akhir, total_laba_bersih, bagian_karyawan,"
        u" bagian_direksi, total_mato, income_per_mato from public.income_per_mato where id_usaha = $1"_s,
        {_idUsaha});
    // Exactly one row for the business is expected: the period saved just above, read back as text
    // dates so it can be compared with ISO strings.
    WALK_CHECK(rows.size() == 1, u"%1 rows of income per mato are stored, not 1"_s.arg(rows.size()));
    const QJsonObject r = rows.first().toObject();
    WALK_CHECK(r.value(u"awal"_s).toString() == _yesterday.toString(Qt::ISODate)
                   && r.value(u"akhir"_s).toString() == _today.toString(Qt::ISODate),
               u"the row is stored for %1 to %2"_s.arg(r.value(u"awal"_s).toString(), r.value(u"akhir"_s).toString()));
    // The row must hold what the page showed: 70.000 net, 35.000 for each side, 7 mato and 5.000
    // per mato.
    const QList<std::pair<QString, qint64>> stored{{u"total_laba_bersih"_s, 70000}, {u"bagian_karyawan"_s, 35000},
                                                  {u"bagian_direksi"_s, 35000},    {u"total_mato"_s, 7},
                                                  {u"income_per_mato"_s, 5000}};
    for (const auto &[column, value] : stored)
        WALK_CHECK(r.value(column).toInteger() == value,
                   u"the row stores %1 = %2, not %3"_s.arg(column).arg(r.value(column).toInteger()).arg(value));
}

// "Beranda": the dashboard, its first tab the charts, over yesterday to today picked on its pills
// and "Tampilkan". Sales by day: yesterday 20.000, today 225.000. Net profit by day as the
// net-profit step stored it: yesterday -45.000, today 115.000. A tap on today's point shows its
// day and amount; each chart's PDF holds the picture of its card.
void WalkMainRoad::dashboardCharts()
{
    chooseInDrawer(u"Beranda"_s);
    WALK_GO_ON();
    WALK_WAIT(shownPage<Dashboardusaha>(), u"\"Beranda\" did not open the dashboard"_s);
    auto *dashboard = shownPage<Dashboardusaha>();
    // "Beranda" must leave the dashboard alone on the navigation stack, not pushed on top of the
    // income page.
    WALK_CHECK(_app->nav().depth() == 1, u"pages stayed below the dashboard"_s);
    // The dashboard shows the business name in upper case, so the stored name is upper-cased
    // before the comparison.
    WALK_WAIT(dashboard->nameLoaded() && dashboard->shownName() == _namaUsaha.toUpper(),
              u"the dashboard shows the business \"%1\""_s.arg(dashboard->shownName()));
    WALK_CHECK(dashboard->selectedIndex() == 0, u"the dashboard opens on tab %1, not \"Dashboard\""_s.arg(dashboard->selectedIndex()));
    auto *charts = qobject_cast<DashboardCharts *>(dashboard->tabContent());
    WALK_CHECK(charts, u"the \"Dashboard\" tab shows no charts"_s);
    // Both chart blocks load on their own; the dashboard counts as settled only when neither is
    // loading.
    const auto settled = [charts] { return !charts->omzetBlock()->isLoading() && !charts->labaBlock()->isLoading(); };
    WALK_WAIT(settled(), u"the charts are still loading"_s);

    // The end's picker opens on the start day once the start is taken.
    const QString from = period::pillText(_yesterday.startOfDay());
    const QString to = period::pillText(_today.startOfDay());
    QTest::mouseClick(charts->startPill(), Qt::LeftButton);
    pickDay(u"startDayDialog"_s, -1);
    WALK_GO_ON();
    // The pill's text is compared with period::pillText of the same day, so the check does not
    // depend on how that text is formatted.
    WALK_WAIT(charts->startPill()->value() == from, u"the start pill reads %1, not %2"_s.arg(charts->startPill()->value(), from));
    QTest::mouseClick(charts->endPill(), Qt::LeftButton);
    // Because the end picker opens on the start day, +1 from yesterday lands on today. On the
    // income page, by contrast, 0 meant today.
    pickDay(u"endDayDialog"_s, +1);
    WALK_GO_ON();
    WALK_WAIT(charts->endPill()->value() == to, u"the end pill reads %1, not %2"_s.arg(charts->endPill()->value(), to));
    // "Tampilkan" reloads both charts for the picked period, so they are awaited again.
    clickButton(charts->showButton());
    WALK_WAIT(settled(), u"\"Tampilkan\" left the charts loading"_s);

    const QString yesterday = _yesterday.toString(Qt::ISODate);
    const QString today = _today.toString(Qt::ISODate);
    // For each chart this holds the block, its heading, the expected drawn days and amounts,
    // today's amount as the tap tip shows it, and the PDF file name. The tip shortens the amount,
    // so 225.000 shows as "Rp 225 rb".
    const struct
    {
        ChartBlock *block;
        QString name;
        QStringList days;
        QString todayAmount;
        QString pdf;
    } drawn[] = {{charts->omzetBlock(), u"Grafik Omzet"_s, {yesterday + u" 20000"_s, today + u" 225000"_s}, u"Rp 225 rb"_s,
                  u"grafik-omzet.pdf"_s},
                 {charts->labaBlock(), u"Grafik Laba Bersih"_s, {yesterday + u" -45000"_s, today + u" 115000"_s}, u"Rp 115 rb"_s,
                  u"grafik-laba-bersih.pdf"_s}};
    for (const auto &d : drawn) {
        WALK_CHECK(screenShows(d.name), u"no heading \"%1\""_s.arg(d.name));
        LineChart *chart = nullptr;
        WALK_WAIT((chart = d.block->chart()) && chart->isVisible(), u"\"%1\" draws no chart"_s.arg(d.name));
        // The "Tidak ada data" label must not appear for a period that has data.
        WALK_CHECK(!findShown<QLabel>(u"chartEmpty"_s), u"a chart of the period says \"Tidak ada data\""_s);
        WALK_CHECK(drawnDays(d.block) == d.days,
                   u"\"%1\" draws %2; expected %3"_s.arg(d.name, drawnDays(d.block).join(u", "_s), d.days.join(u", "_s)));
        // With the two days, last is 1. Points 0 and 1 must have positions, and index 2 must have
        // none, which shows the chart draws exactly the listed days.
        const int last = int(d.days.size()) - 1;
        for (int i = 0; i <= last; ++i)
            WALK_CHECK(chart->pointPosition(i).has_value(), u"\"%1\" shows no point for day %2"_s.arg(d.name).arg(i));
        WALK_CHECK(!chart->pointPosition(last + 1), u"\"%1\" shows a point past its last day"_s.arg(d.name));

        // Scrolling to the export button brings the chart above it into view before the tap.
        scrollIntoView(d.block->exportButton());
        QWidget *surface = chart->surface();
        // The point's position is given in the chart's coordinates while the click goes to its
        // drawing surface, so the point is mapped from the chart into the surface first.
        const QPoint at = surface->mapFrom(chart, chart->pointPosition(last)->toPoint());
        QTest::mouseClick(surface, Qt::LeftButton, {}, at);
        // The tip must name today, formatted as "d MMM yyyy", and the day's shortened amount, in
        // that order.
        const QStringList tip{formatTanggal(_today, u"d MMM yyyy"_s), d.todayAmount};
        WALK_WAIT(chart->tipDay() == last && chart->tipLines() == tip,
                  u"a tap on today's point of \"%1\" shows \"%2\", not \"%3\""_s.arg(d.name, chart->tipLines().join(u" / "_s),
                                                                                    tip.join(u" / "_s)));
        shotNow();

        PdfReadBack pdf;
        exportPdf(d.block->exportButton(), d.pdf, pdf, QString());
        WALK_GO_ON();
        // 595 × 842 points is the A4 portrait size in PDF units; exactly one such page is
        // expected.
        WALK_CHECK(pdf.pageSizes == QList<QSize>{QSize(595, 842)}, u"the PDF of \"%1\" is not one A4 portrait page"_s.arg(d.name));
        QList<PdfImage> images;
        // Listing the PDF's images can throw a std::exception. The catch turns that into a test
        // failure with the error text instead of letting it leave the test.
        try {
            QFile file(_shots.filePath(d.pdf));
            WALK_CHECK(file.open(QIODevice::ReadOnly), u"the PDF of \"%1\" cannot be read"_s.arg(d.name));
            images = listPdfImages(file.readAll());
        } catch (const std::exception &e) {
            QFAIL(qPrintable(failure(u"the PDF's pictures could not be listed: "_s + QString::fromUtf8(e.what()))));
        }
        // The card's picture is expected at twice the widget's size: a card of 300 × 200 must give
        // one 600 × 400 image.
        const QSize card = d.block->captureBoundary()->size() * 2;
        WALK_CHECK(images.size() == 1 && QSize(images.first().width, images.first().height) == card,
                   u"the PDF of \"%1\" holds %2 pictures, not one of the card at twice its size (%3x%4)"_s.arg(d.name)
                       .arg(images.size()).arg(card.width()).arg(card.height()));
    }
}

// The "Laporan" hub opens the report of the income per mato: this month, the period saved above
// with its figures, and its PDF with the row and the totals.
void WalkMainRoad::incomePerMatoReport()
{
    auto *dashboard = shownPage<Dashboardusaha>();
    WALK_CHECK(dashboard, u"the dashboard is not shown"_s);
    // Index 1 of the dashboard's navigation is the "Laporan" hub.
    clickButton(dashboard->navButton(1));
    WALK_WAIT(dashboard->selectedIndex() == 1 && reportCard(u"Laporan Income per mato"_s),
              u"the \"Laporan\" tab shows no card \"Laporan Income per mato\""_s);
    // The hub must also offer the three other report cards, though only the income-per-mato card
    // is opened.
    for (const QString &title : {u"Laporan Laba Bersih"_s, u"Laporan Persediaan Bahan Pokok"_s, u"Laporan Penjualan & Beban Usaha"_s})
        WALK_CHECK(reportCard(title), u"the \"Laporan\" tab shows no card \"%1\""_s.arg(title));
    clickButton(reportCard(u"Laporan Income per mato"_s)->detailButton());
    // First waits for any page to replace the dashboard, then for the report itself, so a tap that
    // opens nothing gives its own message.
    WALK_WAIT(currentPage() != dashboard, u"\"Detail\" of the income-per-mato report opened nothing"_s);
    WALK_WAIT(shownPage<LaporanIncomeMatoPage>(), u"the income-per-mato report did not open"_s);
    closeNotice();
    WALK_GO_ON();
    auto *report = shownPage<LaporanIncomeMatoPage>();
    WALK_CHECK(report, u"the income-per-mato report is not shown"_s);
    // The report opens on the month holding today, which must contain the period saved earlier.
    WALK_CHECK(report->frame()->period() == period::monthOf(_today), u"the report does not open on this month"_s);
    // The expected row: the period as "d MMM - d MMM yyyy", then the net profit, both shares, the
    // mato count and one mato, as stored by incomePerMato.
    const QStringList row{formatTanggal(_yesterday, u"d MMM"_s) + u" - "_s + formatTanggal(_today, u"d MMM yyyy"_s),
                          u"Rp 70.000"_s, u"Rp 35.000"_s, u"Rp 35.000"_s, u"7"_s, u"Rp 5.000"_s};
    // The failure message reads row 0 only when the frame has rows, so an empty report does not
    // have its first row read while the message is built.
    WALK_WAIT(!report->frame()->loading() && report->rows().size() == 1 && rowCells(report->frame(), 0) == row,
              u"the report lists %1 rows, the first %2; expected %3"_s.arg(report->rows().size())
                  .arg(report->frame()->hasRows() ? rowCells(report->frame(), 0).join(u"/"_s) : u"(none)"_s, row.join(u"/"_s)));
    shotNow();

    PdfReadBack pdf;
    exportPdf(report->frame()->exportButton(), u"laporan-income-mato.pdf"_s, pdf);
    WALK_GO_ON();
    // simplified() joins the pages and collapses every run of whitespace and line breaks to one
    // space. Cell text split across lines in the PDF can then still be matched as one phrase.
    const QString text = pdf.pageTexts.join(u'\n').simplified();
    // With a single period, the TOTAL line repeats the row's figures exactly.
    QStringList wanted{income_mato_report::kPdfTitle, row.join(u' '), u"TOTAL Rp 70.000 Rp 35.000 Rp 35.000 7 Rp 5.000"_s};
    for (const QString &w : std::as_const(wanted))
        WALK_CHECK(text.contains(w), u"the PDF lacks \"%1\"; it reads: %2"_s.arg(w, text));
    // Going back must return to the same dashboard instance, not a new one.
    goBack();
    WALK_GO_ON();
    WALK_WAIT(shownPage<Dashboardusaha>() == dashboard, u"back from the report did not return to the dashboard"_s);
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
    // Exactly two users are expected, the admin and the staff member; any other count fails before
    // the names are checked.
    WALK_WAIT(!tab->isLoading() && tab->shownNames().size() == 2,
              u"the list shows %1, not the admin and the staff member"_s.arg(tab->shownNames().join(u", "_s)));
    WALK_CHECK(tab->shownNames().contains(_namaStaff) && tab->shownNames().contains(_nama),
               u"the list shows %1"_s.arg(tab->shownNames().join(u", "_s)));
    // An error text while names are listed would mean part of the load failed, so it must be
    // empty.
    WALK_CHECK(tab->errorText().isEmpty(), u"the list says \"%1\""_s.arg(tab->errorText()));
    WALK_CHECK(screenShows(_namaStaff) && screenShows(u"Poin Mato 7"_s), u"the staff member's card with his 7 mato is not on screen"_s);
}

// The staff member's "Detail": the pay dialog, his mato and deductions typed and stored.
void WalkMainRoad::payDialog()
{
    auto *dashboard = shownPage<Dashboardusaha>();
    // No tab is clicked here: the step relies on employeesTab having left "Mato Karyawan"
    // selected.
    auto *tab = dashboard ? qobject_cast<EmployeesTab *>(dashboard->tabContent()) : nullptr;
    WALK_CHECK(tab, u"the employee list is not shown"_s);
    // The value the income-per-mato step saved.
    EmployeeDetailDialog *dialog = nullptr;
    // "Rp 5.000" is the value incomePerMato saved, so this step must run after it.
    openPayDialog(tab, u"Rp 5.000"_s, dialog);
    WALK_GO_ON();

    // Every field is typed in this order; a field the dialog lacks fails the step before anything
    // is typed into it.
    const QList<std::pair<QString, QString>> typed{{u"jabatan"_s, u"Juru Masak"_s}, {u"skor_mato"_s, u"7"_s},
                                                   {u"pinjaman"_s, u"5000"_s},      {u"bon_makan"_s, u"3000"_s},
                                                   {u"bon_gudang"_s, u"2000"_s},    {u"absen"_s, u"1"_s},
                                                   {u"pot_absen"_s, u"2500"_s},     {u"uang_servis"_s, u"7500"_s}};
    for (const auto &[column, text] : typed) {
        QLineEdit *field = dialog->field(column);
        WALK_CHECK(field, u"the dialog has no field \"%1\""_s.arg(column));
        typeInto(field, text);
    }
    // Gross is 7 × 5.000. The total loan sums pinjaman, bon_makan and bon_gudang. The net shown
    // already includes the absence deduction and the service money.
    const QList<std::pair<QString, QString>> expected{{u"Pendapatan Kotor"_s, u"Rp 35.000"_s},
                                                      {u"Total Pinjaman"_s, u"Rp 10.000"_s},
                                                      {u"Total Hasil Bersih"_s, u"Rp 30.000"_s}};
    for (const auto &[label, value] : expected)
        WALK_WAIT(dialog->shown(label) == value, u"\"%1\" shows \"%2\", not \"%3\""_s.arg(label, dialog->shown(label), value));
    shotNow();

    // Once the fields are open, the action button must have switched to saving.
    WALK_CHECK(dialog->actionButton()->text() == u"SIMPAN PERUBAHAN"_s, u"the dialog's button reads \"%1\""_s.arg(dialog->actionButton()->text()));
    QPointer<EmployeeDetailDialog> open(dialog);
    clickButton(dialog->actionButton());
    WALK_WAIT(!open || !open->isVisible(), u"the pay dialog stayed open after saving"_s);
    WALK_WAIT(screenShows(u"Data karyawan sudah diperbarui."_s), u"no notice that the pay was stored"_s);
    // The card shows the total after deductions and service money ("Pendapatan: Rp 30.000"), not
    // the gross 35.000.
    WALK_WAIT(!tab->isLoading() && screenShows(u"Poin Mato 7"_s) && screenShows(u"Pendapatan: Rp 30.000"_s),
              u"the staff member's card does not show 7 mato and Rp 30.000"_s);
    WALK_CHECK(screenShows(u"Juru Masak"_s), u"the card does not show the job title"_s);

    // What the staff dashboard will read back.
    const QJsonArray rows = app_session::query(
        u"select skor_mato, nilai_per_mata, pendapatan, pinjaman, bon_makan, bon_gudang, absen, pot_absen, uang_servis,"
        u" hasil, total_hasil from public.profiles where nama = $1 and id_usaha = $2"_s,
        {_namaStaff, _idUsaha});
    // Looks the profile up by name within the business and expects exactly one match. "hasil"
    // (22.500) is the pay before the service money, and "total_hasil" (30.000) is the pay after
    // it.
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
    // WALK_FIND declares help as the shown FloatingHelperButton with that object name.
    WALK_FIND(help, FloatingHelperButton, u"floatingHelperButton"_s);
    clickButton(help);
    WALK_WAIT(shownPage<HelperPage>(), u"the help button opened no help page"_s);
    auto *page = shownPage<HelperPage>();
    WALK_CHECK(page->title() == u"Panduan Dashboard Usaha"_s && screenShows(u"Panduan Dashboard Usaha"_s),
               u"the help page is titled \"%1\""_s.arg(page->title()));
    WALK_WAIT(screenShows(u"Panduan Teks"_s) && screenShows(u"Panduan Video"_s), u"the help page does not show both guides"_s);
    // Exactly two guide cards are expected: the text guide and the video guide.
    WALK_CHECK(page->cards().size() == 2, u"the help page has %1 cards"_s.arg(page->cards().size()));
    shotNow();
    // A build without the guides' links: "Klik di sini" says so instead of doing nothing.
    if (app_settings::current().helpTextUrl.isEmpty()) {
        const QString notSetUp = u"Panduan belum tersedia: tautannya belum diatur."_s;
        // The first card is the one whose open button is tapped; with no text-guide link set, it
        // must show the notice.
        clickButton(page->cards().first()->openButton());
        WALK_WAIT(screenShows(notSetUp), u"\"Klik di sini\" without a link said nothing"_s);
        shotNow();
        // The notice is a toast: it must disappear on its own.
        WALK_WAIT(!screenShows(notSetUp), u"the toast about the missing link stayed"_s);
    }
    goBack();
    WALK_GO_ON();
    WALK_WAIT(shownPage<Dashboardusaha>() == dashboard, u"back from the help page did not return to the dashboard"_s);
    // After going back, the help page must be gone from the stack, leaving the dashboard alone.
    WALK_CHECK(_app->nav().depth() == 1, u"the help page stayed on the stack"_s);
}
