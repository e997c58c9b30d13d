// 2. Two days' sales and expenses on the sales input, the transaction report with a note, and its
// PDF. Yesterday sold as much as it spent (20.000 each), so its gross profit is 0 and the later
// steps' profit figures are today's alone.

#include "road.h"

#include "format.h"
#include "input_transaksi_page.h"
#include "model/transaksi_report.h"
#include "pages/laporan_transaksi_page.h"
#include "pdf_readback.h"
#include "transaksi_entry_card.h"
#include "ui_probe.h"
#include "widget/period_filter_bar.h"
#include "widget/save_button.h"
#include "widget/wide_table.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;
using walk::findShown;
using walk::screenShows;

namespace {

// The entry cards of the sales input, sales first, each section in its order on screen.
QList<EntryCard *> entryCards(InputTransaksiPage *page, bool sales)
{
    QList<EntryCard *> out;
    // A card counts as a sales row only when it has a sub-channel box; expense cards have none, so
    // the null test splits the two kinds.
    for (EntryCard *card : page->findChildren<EntryCard *>())
        if ((card->subkategoriBox() != nullptr) == sales)
            out << card;
    // findChildren gives tree order, not screen order, so the cards are sorted by their top edge
    // in window coordinates; callers rely on sales[0] being the topmost row.
    std::sort(out.begin(), out.end(), [](EntryCard *a, EntryCard *b) {
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    return out;
}

// The cell text the report's table shows.
QString cellText(LaporanTransaksiPage *page, int row, int column)
{
    // Reads the model's display data, not the painted cell, so the check does not depend on how
    // the delegate draws it.
    return page->table()->view()->model()->index(row, column).data().toString();
}

// The report's row of a day, or -1.
int rowOf(LaporanTransaksiPage *page, const QDate &day)
{
    // The label comes from the report's own dateLabel, so the match follows whatever date format
    // the table uses; column 1 holds that label and the first match wins.
    const QString label = transaksi_report::dateLabel(day);
    for (int row = 0; row < page->table()->view()->model()->rowCount(); ++row)
        if (cellText(page, row, 1) == label)
            return row;
    return -1;
}

} // namespace

// The drawer of the dashboard leads to the sales input.
void WalkMainRoad::openSalesInput()
{
    chooseInDrawer(u"Input Penjualan & Beban Usaha"_s);
    // A failure inside chooseInDrawer only returns from the helper, so the step is stopped here
    // before it acts on a page that never opened.
    WALK_GO_ON();
    WALK_WAIT(shownPage<InputTransaksiPage>(), u"the sales input did not open from the drawer"_s);
    WALK_FIND(datePill, QPushButton, u"datePill"_s);
    // Only the year is compared, so any day of the held clock's year passes this check.
    WALK_CHECK(datePill->text().contains(QString::number(_today.year())),
               u"the date pill shows \"%1\", not today"_s.arg(datePill->text()));
}

// Two sales on different channels and one expense, typed into new rows.
void WalkMainRoad::enterDay()
{
    auto *page = shownPage<InputTransaksiPage>();
    WALK_CHECK(page, u"the sales input is not shown"_s);
    WALK_FIND(addSale, QPushButton, u"tambahPenjualan"_s);
    clickButton(addSale);
    // Two clicks give the two sales rows typed below; the wait after the expense click covers rows
    // that appear a moment later.
    clickButton(addSale);
    WALK_FIND(addExpense, QPushButton, u"tambahBeban"_s);
    clickButton(addExpense);
    WALK_WAIT(entryCards(page, true).size() == 2 && entryCards(page, false).size() == 1,
              u"the rows did not appear: %1 sales, %2 expenses"_s.arg(entryCards(page, true).size())
                  .arg(entryCards(page, false).size()));

    const QList<EntryCard *> sales = entryCards(page, true);
    // A new sales row starts on "Cash", so the first row keeps its channel and only gets an
    // amount.
    WALK_CHECK(sales[0]->kategoriBox()->currentText() == u"Cash"_s,
               u"a new sales row starts on \"%1\""_s.arg(sales[0]->kategoriBox()->currentText()));
    typeInto(sales[0]->amountField(), u"150000"_s);
    // The field groups thousands with dots while typing: 150000 reads back as "150.000".
    WALK_CHECK(sales[0]->amountField()->text() == u"150.000"_s,
               u"the amount shows \"%1\" after typing 150000"_s.arg(sales[0]->amountField()->text()));

    chooseItem(sales[1]->kategoriBox(), u"E-Wallet"_s);
    WALK_GO_ON();
    // Choosing "E-Wallet" brings up the sub-channel box; it is awaited before "Gopay" is chosen in
    // it.
    WALK_WAIT(sales[1]->subkategoriBox()->isVisible(), u"E-Wallet asks for no sub-channel"_s);
    chooseItem(sales[1]->subkategoriBox(), u"Gopay"_s);
    WALK_GO_ON();
    typeInto(sales[1]->amountField(), u"75000"_s);

    EntryCard *expense = entryCards(page, false).first();
    chooseItem(expense->kategoriBox(), u"Makan Siang Karyawan"_s);
    WALK_GO_ON();
    typeInto(expense->amountField(), u"40000"_s);

    WALK_FIND(subSales, QLabel, u"subtotalPenjualan"_s);
    // 150.000 cash plus 75.000 Gopay gives the 225.000 sales subtotal.
    WALK_WAIT(subSales->text().contains(u"Rp 225.000"_s), u"sales subtotal \"%1\""_s.arg(subSales->text()));
    WALK_FIND(subExpense, QLabel, u"subtotalBeban"_s);
    WALK_WAIT(subExpense->text().contains(u"Rp 40.000"_s), u"expense subtotal \"%1\""_s.arg(subExpense->text()));
    // Gross profit is sales minus expenses: 225.000 − 40.000 = 185.000; it is looked for anywhere
    // on screen.
    WALK_CHECK(screenShows(u"Rp 185.000"_s), u"the gross profit Rp 185.000 is not shown"_s);
}

// Saving adds the day's rows to the backend; the recap then shows what is stored.
void WalkMainRoad::saveDay()
{
    auto *page = shownPage<InputTransaksiPage>();
    WALK_CHECK(page, u"the sales input is not shown"_s);
    WALK_FIND(save, SaveButton, u"simpanButton"_s);
    clickButton(save->button());
    WALK_WAIT(screenShows(u"Data berhasil disimpan"_s), u"no message that the day was saved"_s);
    // The picture is taken right away, while the saved toast is still up.
    shotNow();
    // The saved rows leave the form; the recap lists what the backend holds for the day.
    WALK_WAIT(entryCards(page, true).isEmpty() && entryCards(page, false).isEmpty(),
              u"the saved rows stayed in the form"_s);
    // The recap reads back what the backend stored, so these figures prove the save reached it,
    // not just that the form was emptied.
    WALK_WAIT(screenShows(u"Laba Kotor (tersimpan)"_s) && screenShows(u"Rp 185.000"_s)
                  && screenShows(u"Rp 225.000"_s) && screenShows(u"Rp 40.000"_s),
              u"the recap does not show the stored day (225.000 / 40.000 / 185.000)"_s);
    // With every row saved, leaving the page must not warn about unsaved changes.
    WALK_CHECK(!page->isDirty(), u"the page still counts as changed after saving everything"_s);
}

// Yesterday, picked on the date pill: one cash sale and one expense of 20.000 each.
void WalkMainRoad::enterYesterday()
{
    auto *page = shownPage<InputTransaksiPage>();
    WALK_CHECK(page, u"the sales input is not shown"_s);
    WALK_FIND(datePill, QPushButton, u"datePill"_s);
    clickButton(datePill);
    // −1 is the day before the one the dialog opens on, the held clock's today, so it also crosses
    // a month boundary correctly.
    pickDay(u"transaksiDatePicker"_s, -1);
    WALK_GO_ON();
    const QString wanted = formatTanggal(_yesterday, u"dd MMMM yyyy"_s);
    // The pill's "fullText" property is compared rather than its text, against the date written
    // with formatTanggal.
    WALK_WAIT(datePill->property("fullText").toString().contains(wanted),
              u"the date pill shows \"%1\", not %2"_s.arg(datePill->property("fullText").toString(), wanted));
    // The "recapEmpty" label shows that yesterday had nothing stored before this step.
    WALK_WAIT(findShown<QLabel>(u"recapEmpty"_s), u"yesterday does not open with nothing stored"_s);

    WALK_FIND(addSale, QPushButton, u"tambahPenjualan"_s);
    clickButton(addSale);
    WALK_FIND(addExpense, QPushButton, u"tambahBeban"_s);
    clickButton(addExpense);
    WALK_WAIT(entryCards(page, true).size() == 1 && entryCards(page, false).size() == 1,
              u"the rows did not appear: %1 sales, %2 expenses"_s.arg(entryCards(page, true).size())
                  .arg(entryCards(page, false).size()));
    // The sales row stays on its default cash channel; only the amount is typed.
    typeInto(entryCards(page, true).first()->amountField(), u"20000"_s);
    EntryCard *expense = entryCards(page, false).first();
    chooseItem(expense->kategoriBox(), u"Makan Siang Karyawan"_s);
    WALK_GO_ON();
    typeInto(expense->amountField(), u"20000"_s);
    WALK_FIND(subSales, QLabel, u"subtotalPenjualan"_s);
    WALK_WAIT(subSales->text().contains(u"Rp 20.000"_s), u"sales subtotal \"%1\""_s.arg(subSales->text()));

    WALK_FIND(save, SaveButton, u"simpanButton"_s);
    clickButton(save->button());
    WALK_WAIT(screenShows(u"Data berhasil disimpan"_s), u"no message that yesterday was saved"_s);
    WALK_WAIT(entryCards(page, true).isEmpty() && entryCards(page, false).isEmpty(),
              u"yesterday's saved rows stayed in the form"_s);
    // The absence of 225.000 shows that the recap moved off today and now lists yesterday's 20.000
    // sale and 20.000 expense.
    WALK_WAIT(screenShows(u"Laba Kotor (tersimpan)"_s) && screenShows(u"Rp 20.000"_s) && !screenShows(u"Rp 225.000"_s),
              u"the recap does not show yesterday as stored (20.000 / 20.000)"_s);
    WALK_CHECK(!page->isDirty(), u"the page still counts as changed after saving yesterday"_s);
}

// "Lihat Laporan" lists both saved days with their totals.
void WalkMainRoad::openReport()
{
    WALK_FIND(button, QPushButton, u"lihatLaporan"_s);
    clickButton(button);
    WALK_WAIT(shownPage<LaporanTransaksiPage>(), u"the transaction report did not open"_s);
    auto *report = shownPage<LaporanTransaksiPage>();
    // The report opens on this month; on its first day yesterday is last month's, and "Semua Data"
    // shows it too.
    if (_yesterday.month() != _today.month()) {
        WALK_WAIT(!report->loading() && report->rows().size() == 1 && rowOf(report, _today) == 0,
                  u"this month holds %1 days, not today alone"_s.arg(report->rows().size()));
        QPushButton *semua = report->filterBar()->presetButton(u"all"_s);
        WALK_CHECK(semua && semua->text() == u"Semua Data"_s, u"the report offers no \"Semua Data\""_s);
        clickButton(semua);
    }
    // The report loads on its own, so the row count is awaited only once loading ends.
    WALK_WAIT(!report->loading() && report->rows().size() == 2,
              u"the report holds %1 days, not the two saved"_s.arg(report->rows().size()));
    // Expected totals per day in columns 2, 3 and 4; yesterday's 20.000 − 20.000 leaves a gross
    // profit of "Rp 0".
    const struct
    {
        QDate day;
        QStringList totals;   // sales, expenses, gross profit
    } days[] = {{_today, {u"Rp 225.000"_s, u"Rp 40.000"_s, u"Rp 185.000"_s}},
                {_yesterday, {u"Rp 20.000"_s, u"Rp 20.000"_s, u"Rp 0"_s}}};
    for (const auto &d : days) {
        const int row = rowOf(report, d.day);
        WALK_CHECK(row >= 0, u"the report has no row of %1"_s.arg(transaksi_report::dateLabel(d.day)));
        // The cells are compared as one ordered list, so figures swapped between columns fail too.
        const QStringList shown{cellText(report, row, 2), cellText(report, row, 3), cellText(report, row, 4)};
        WALK_CHECK(shown == d.totals, u"%1 shows %2, not %3"_s.arg(transaksi_report::dateLabel(d.day), shown.join(u" / "_s),
                                                                d.totals.join(u" / "_s)));
    }
}

// The day's note, edited through its pencil button.
void WalkMainRoad::editNote()
{
    auto *report = shownPage<LaporanTransaksiPage>();
    WALK_CHECK(report, u"the report is not shown"_s);
    const int row = rowOf(report, _today);
    WALK_CHECK(row >= 0, u"the report has no row of today"_s);
    // Column 5 holds the note and its action buttons; an empty rect means the row draws no "edit"
    // button. The click goes to the rect's center in viewport coordinates.
    const QRect pencil = report->table()->actionRect(row, 5, u"edit"_s);
    WALK_CHECK(!pencil.isEmpty(), u"the day's row has no note button"_s);
    QTest::mouseClick(report->table()->view()->viewport(), Qt::LeftButton, {}, pencil.center());
    QDialog *dialog = nullptr;
    // The note dialog is its own top-level window, so it is searched among top-level widgets, not
    // inside the page.
    WALK_WAIT((dialog = walk::shownTopLevel<QDialog>(u"noteDialog"_s)) != nullptr, u"the note dialog did not open"_s);
    auto *field = dialog->findChild<QPlainTextEdit *>(u"noteField"_s);
    WALK_CHECK(field, u"the note dialog has no text field"_s);
    // The click gives the text field focus, which the typed keys need.
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    QTest::keyClicks(field, _note);
    // The picture shows the typed note before it is saved.
    shotNow();
    QAbstractButton *simpan = buttonLabelled(dialog, u"Simpan"_s);
    WALK_CHECK(simpan, u"the note dialog has no \"Simpan\" button"_s);
    clickButton(simpan);
    WALK_WAIT(screenShows(u"Keterangan diperbarui"_s), u"no message that the note was saved"_s);
    // Saving reloads the report, so the row of today is looked up again rather than reusing the
    // earlier index.
    WALK_WAIT(!report->loading() && report->rows().size() == 2 && cellText(report, rowOf(report, _today), 5) == _note,
              u"today's row shows the note \"%1\", not \"%2\""_s.arg(cellText(report, rowOf(report, _today), 5), _note));
    // The note edit writes one activity-log row; expectLog notes it and waits until it is stored.
    expectLog(u"edit_keterangan_transaksi"_s);
}

// The PDF goes through the print-or-share step to "save as" and is read back from the file.
void WalkMainRoad::exportSalesPdf()
{
    auto *report = shownPage<LaporanTransaksiPage>();
    WALK_CHECK(report, u"the report is not shown"_s);
    PdfReadBack pdf;
    // The default ready message is expected after the export.
    exportPdf(report->exportButton(), u"laporan-transaksi.pdf"_s, pdf);
    WALK_GO_ON();
    WALK_CHECK(pdf.pageSizes.size() == 1, u"the PDF has %1 pages, not 1"_s.arg(pdf.pageSizes.size()));
    // 842 × 595 points is A4 turned landscape.
    WALK_CHECK(pdf.pageSizes.first() == QSize(842, 595), u"the PDF page is not A4 landscape"_s);
    const QString text = pdf.pageTexts.first();
    // One line for the two days: 20.000 + 225.000 sold, 20.000 + 40.000 spent, 185.000 gross profit.
    for (const QString &wanted : {u"Rekap Mutasi Transaksi"_s, u"Rp 245.000"_s, u"Rp 60.000"_s, u"Rp 185.000"_s, u"Hal. 1/1"_s})
        WALK_CHECK(text.contains(wanted), u"the PDF lacks \"%1\"; it reads: %2"_s.arg(wanted, text.simplified()));
}

