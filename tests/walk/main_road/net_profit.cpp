// 4. Net profit of the two days: the recaps of sales, purchases and expenses, a fixed cost, the
// save, and the net-profit report with its PDF.
//
// By hand: sales 20.000 (yesterday) + 225.000 (today) = 245.000, cost of goods 45.000 (yesterday)
// + 40.000 (today) = 85.000, gross profit 160.000, expenses 20.000 + 40.000 = 60.000, rent 30.000:
// net profit 70.000. Per day, the rent booked on the last one: yesterday 20.000 - 45.000 - 20.000
// = -45.000, today 225.000 - 40.000 - 40.000 - 30.000 = 115.000.

#include "road.h"

#include "input_laba_bersih_page.h"
#include "input_laba_bersih_page_biaya.h"
#include "model/period.h"
#include "pages/laporanLB.h"
#include "pdf_readback.h"
#include "widget/date_pill.h"
#include "widget/money_field.h"
#include "widget/report_frame.h"
#include "widget/save_button.h"
#include "widget/wide_table.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;
using walk::findShown;
using walk::screenShows;

namespace {

QString shown(const QString &objectName)
{
    const QLabel *l = findShown<QLabel>(objectName);
    return l ? l->text() : u"(none)"_s;
}

// Reads a cell's display text straight from the report table's model; rows and columns count from
// zero.
QString cell(LaporanLBPage *page, int row, int column)
{
    return page->frame()->table()->view()->model()->index(row, column).data().toString();
}

// Builds the text for failure messages: each row's cells from column 1 onward joined by "/", rows
// joined by " | ". Column 0 is left out, so two rows read as "a/b/… | c/d/…".
QString describe(LaporanLBPage *page)
{
    QStringList out;
    const QAbstractItemModel *m = page->frame()->table()->view()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < m->columnCount(); ++c)
            cells << cell(page, r, c);
        out << cells.join(u"/"_s);
    }
    return out.join(u" | "_s);
}

} // namespace

// "Penetapan Laba Bersih" for the period yesterday to today, with the rent as fixed cost.
void WalkMainRoad::netProfit()
{
    chooseInDrawer(u"Penetapan Laba Bersih"_s);
    WALK_GO_ON();
    // The business ID is optional until the page has loaded it, so the wait holds until both the
    // page and its ID are there.
    WALK_WAIT(shownPage<InputLabaBersihPage>() && shownPage<InputLabaBersihPage>()->idUsaha().has_value(),
              u"the net-profit input did not open from the drawer"_s);
    auto *page = shownPage<InputLabaBersihPage>();
    WALK_FIND(periode, QPushButton, u"modePeriode"_s);
    clickButton(periode);
    // The mode may change only after the click has been handled, so this is a wait rather than a
    // check.
    WALK_WAIT(page->mode() == InputLabaBersihPage::InputMode::periode, u"\"Periode\" did not switch the mode"_s);

    // Exactly two pills are expected: index 0 is the start and index 1 the end, which shows only
    // in period mode.
    const QList<DatePill *> pills = page->findChildren<DatePill *>();
    WALK_CHECK(pills.size() == 2 && pills[1]->isVisible(), u"the period shows no start and end date"_s);
    QTest::mouseClick(pills[0], Qt::LeftButton);
    // Moves one day back from the day the calendar highlights; the end date is left as it is and
    // must already read today.
    pickDay(u"startDatePicker"_s, -1);
    WALK_GO_ON();
    WALK_WAIT(page->startDate() == _yesterday && page->endDate() == _today,
              u"the period is %1 to %2, not yesterday to today"_s.arg(page->startDate().toString(Qt::ISODate),
                                                                    page->endDate().toString(Qt::ISODate)));
    // Checks only that the day number appears somewhere in the pill's text, not its format.
    WALK_CHECK(pills[0]->value().contains(QString::number(_yesterday.day())), u"the start pill shows \"%1\""_s.arg(pills[0]->value()));

    BiayaCard *biaya = nullptr;
    // The assignment inside the wait keeps the found card for the checks below.
    WALK_WAIT((biaya = findShown<BiayaCard>(u"biayaCard"_s)) != nullptr, u"the form has no fixed-cost row"_s);
    WALK_CHECK(biaya->jenisBox()->currentText() == u"Sewa & Penyusutan"_s,
               u"the first fixed cost is \"%1\", not the rent"_s.arg(biaya->jenisBox()->currentText()));
    typeInto(biaya->nominalField(), u"30000"_s);
    // The money field groups thousands with a dot, so typing 30000 reads "30.000".
    WALK_CHECK(biaya->nominalField()->text() == u"30.000"_s, u"the rent shows \"%1\" after typing 30000"_s.arg(biaya->nominalField()->text()));

    WALK_FIND(tampilkan, QPushButton, u"tampilkan"_s);
    clickButton(tampilkan);
    // Sales 20.000 + 225.000, cost of goods 45.000 + 40.000 and expenses 20.000 + 40.000 are
    // summed over the two days.
    WALK_WAIT(shown(u"infoPenjualan"_s) == u"Rp 245.000"_s && shown(u"infoHpp"_s) == u"Rp 85.000"_s
                  && shown(u"infoBebanUsaha"_s) == u"Rp 60.000"_s,
              u"the period shows sales %1, cost of goods %2, expenses %3; not 245.000, 85.000, 60.000"_s.arg(
                  shown(u"infoPenjualan"_s), shown(u"infoHpp"_s), shown(u"infoBebanUsaha"_s)));
    WALK_CHECK(shown(u"infoLabaKotor"_s) == u"Rp 160.000"_s, u"gross profit shown %1"_s.arg(shown(u"infoLabaKotor"_s)));
    // 160.000 gross, minus 60.000 expenses, minus 30.000 rent, gives 70.000.
    WALK_CHECK(shown(u"infoLabaBersih"_s) == u"Rp 70.000"_s, u"net profit shown %1"_s.arg(shown(u"infoLabaBersih"_s)));
    shotNow();

    WALK_FIND(save, SaveButton, u"simpanButton"_s);
    clickButton(save->button());
    // The period is stored as one entry per day, so the message names two days.
    WALK_WAIT(screenShows(u"Tersimpan untuk 2 hari"_s), u"no message that both days were saved"_s);
    // Both flags must settle before the next step leaves this page for the report.
    WALK_WAIT(!page->isDirty() && !page->isSaving(), u"the page still counts as changed after saving"_s);
}

// "Lihat Laporan": the net-profit report lists both days.
void WalkMainRoad::netProfitReport()
{
    WALK_FIND(button, QPushButton, u"lihatLaporan"_s);
    clickButton(button);
    WALK_WAIT(shownPage<LaporanLBPage>(), u"the net-profit report did not open"_s);
    auto *report = shownPage<LaporanLBPage>();
    // The report opens on this month; "Semua Data" also holds yesterday on the first of a month.
    QPushButton *semua = nullptr;
    // If several visible buttons carry that text, the last one found is used.
    for (QPushButton *b : report->findChildren<QPushButton *>())
        if (b->text() == u"Semua Data"_s && b->isVisible())
            semua = b;
    WALK_CHECK(semua, u"the report offers no \"Semua Data\""_s);
    // The click waits for the month's load to end; the wait after it then needs loading done and
    // exactly two rows.
    WALK_WAIT(!report->frame()->loading(), u"the report did not finish loading"_s);
    clickButton(semua);
    WALK_WAIT(!report->frame()->loading() && report->rows().size() == 2,
              u"the report lists %1, not the two days"_s.arg(describe(report)));
    // Yesterday's row comes first. Column 1 holds the day label; column 0 is not checked.
    WALK_CHECK(cell(report, 0, 1) == period::dateLabel(_yesterday) && cell(report, 1, 1) == period::dateLabel(_today),
               u"the days shown are \"%1\" and \"%2\""_s.arg(cell(report, 0, 1), cell(report, 1, 1)));
    // Columns 2 to 9 in order. Yesterday: 20.000 - 45.000 = -25.000 gross, minus 20.000 expenses =
    // -45.000, with no rent. Today: 225.000 - 40.000 = 185.000, minus 40.000 and the 30.000 rent =
    // 115.000.
    const QStringList yesterday{u"Rp 20.000"_s, u"Rp 45.000"_s, u"-Rp 25.000"_s, u"Rp 20.000"_s,
                                u"Rp 0"_s,      u"Rp 0"_s,      u"Rp 0"_s,       u"-Rp 45.000"_s};
    const QStringList today{u"Rp 225.000"_s, u"Rp 40.000"_s, u"Rp 185.000"_s, u"Rp 40.000"_s,
                            u"Rp 30.000"_s,  u"Rp 0"_s,      u"Rp 0"_s,      u"Rp 115.000"_s};
    // Both lists hold eight entries; the bound is taken from today's.
    for (int c = 0; c < today.size(); ++c) {
        WALK_CHECK(cell(report, 0, c + 2) == yesterday[c] && cell(report, 1, c + 2) == today[c],
                   u"the report reads %1; expected %2 | %3"_s.arg(describe(report), yesterday.join(u"/"_s), today.join(u"/"_s)));
    }
}

// Its PDF, read back: one A4 landscape page with the period's totals.
void WalkMainRoad::exportNetProfitPdf()
{
    // Relies on netProfitReport having left the report on screen.
    auto *report = shownPage<LaporanLBPage>();
    WALK_CHECK(report, u"the net-profit report is not shown"_s);
    PdfReadBack pdf;
    exportPdf(report->frame()->exportButton(), u"laporan-laba-bersih.pdf"_s, pdf);
    WALK_GO_ON();
    // 842 × 595 points is A4 in landscape; only the first page's size is checked.
    WALK_CHECK(pdf.pageSizes.first() == QSize(842, 595), u"the PDF page is not A4 landscape"_s);
    // The texts of all pages are joined, so a value matches on whichever page it lands.
    const QString text = pdf.pageTexts.join(u'\n');
    // The period on one line: sales, cost of goods, gross profit, expenses, rent, net profit.
    for (const QString &wanted : {u"Laba Bersih"_s, u"Rp 245.000"_s, u"Rp 85.000"_s, u"Rp 160.000"_s, u"Rp 60.000"_s,
                                  u"Rp 30.000"_s, u"Rp 70.000"_s})
        WALK_CHECK(text.contains(wanted), u"the PDF lacks \"%1\"; it reads: %2"_s.arg(wanted, text.simplified()));
}
