// 3. The stock taken on both days, valued first-in-first-out, and the stock report.

#include "road.h"

#include "input_pbp.h"
#include "input_pbp_model.h"
#include "input_pbp_screen.h"
#include "pages/laporan_stok.h"
#include "pdf_readback.h"
#include "widget/date_pill.h"
#include "widget/period_filter_bar.h"
#include "widget/report_frame.h"
#include "widget/save_button.h"
#include "widget/wide_table.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;
using walk::screenShows;

namespace {

using Col = StokTableModel::Column;

QString cell(InputPBP *page, int row, int column)
{
    return page->screen()->table()->view()->model()->index(row, column).data().toString();
}

// The rows as the table shows them: "name awal/beli/pakai/akhir/total".
QString describe(InputPBP *page)
{
    QStringList out;
    for (int r = 0; r < page->screen()->table()->view()->model()->rowCount(); ++r)
        out << u"%1 %2/%3/%4/%5/%6"_s.arg(cell(page, r, Col::Nama), cell(page, r, Col::StokAwal), cell(page, r, Col::Pembelian),
                                          cell(page, r, Col::Pemakaian), cell(page, r, Col::StokAkhir),
                                          cell(page, r, Col::TotalHarga));
    return out.join(u" | "_s);
}

// The report's lines as its table shows them, cell by cell.
QList<QStringList> shownLines(LaporanStok *report)
{
    QList<QStringList> out;
    if (!report->frame()->hasRows())
        return out;
    const QAbstractItemModel *m = report->frame()->table()->view()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c <= stok_report::headers().size(); ++c)
            cells << m->index(r, c).data().toString();
        out << cells;
    }
    return out;
}

QString describe(const QList<QStringList> &lines)
{
    QStringList out;
    for (const QStringList &l : lines)
        out << l.join(u'/');
    return out.join(u" | "_s);
}

} // namespace

// Yesterday's vegetables: 2 kg of carrots bought at 5.000, 1 kg used; 1 kg is left, worth 5.000.
void WalkMainRoad::stockYesterday()
{
    chooseInDrawer(u"Input Persedian Bahan Pokok"_s);
    WALK_GO_ON();
    WALK_WAIT(shownPage<InputPBP>() && !shownPage<InputPBP>()->isLoading(), u"the stock input did not open from the drawer"_s);
    auto *page = shownPage<InputPBP>();
    WALK_CHECK(page->screen()->presetButton(u"yesterday"_s), u"the stock input offers no \"Kemarin\""_s);
    clickButton(page->screen()->presetButton(u"yesterday"_s));
    WALK_WAIT(page->selectedDate() == _yesterday && !page->isLoading() && page->kategoriList().contains(u"Sayur"_s),
              u"\"Kemarin\" shows no category Sayur (categories: %1)"_s.arg(page->kategoriList().join(u", "_s)));
    chooseItem(page->screen()->kategoriBox(), u"Sayur"_s);
    WALK_GO_ON();
    WALK_WAIT(!page->isLoading() && page->model()->rows().size() == 1 && cell(page, 0, Col::Nama) == u"Wortel"_s,
              u"yesterday's Sayur lists %1, not the carrots alone"_s.arg(describe(page)));
    WALK_CHECK(cell(page, 0, Col::StokAwal) == u"0"_s && cell(page, 0, Col::Pembelian) == u"2"_s,
               u"the carrots open as %1, not 0 in stock and 2 bought"_s.arg(describe(page)));

    typeIntoCell(page->screen()->table()->view(), 0, Col::Pemakaian, u"1"_s);
    WALK_GO_ON();
    WALK_WAIT(cell(page, 0, Col::StokAkhir) == u"1"_s && cell(page, 0, Col::TotalHarga) == u"5.000"_s,
              u"after 1 kg used the carrots show %1, not 1 left worth 5.000"_s.arg(describe(page)));
    shotNow();
    clickButton(page->screen()->saveButton()->button());
    WALK_WAIT(screenShows(u"Data stok berhasil disimpan"_s), u"no message that the stock was saved"_s);
    WALK_WAIT(!page->isDirty() && !page->isSaving(), u"the stock page still counts as changed after saving"_s);
}

// Today: the kilo left from yesterday (at 5.000) opens the day, 4 kg more are bought at 6.000
// and 2 kg are used. First in, first out: the old kilo and one new one go, 3 kg at 6.000 are left,
// worth 18.000 (an average price would give 17.400, last in first out 17.000). The potatoes,
// bought today and not used, are worth what they cost.
void WalkMainRoad::stockToday()
{
    auto *page = shownPage<InputPBP>();
    WALK_CHECK(page, u"the stock input is not shown"_s);
    clickButton(page->screen()->presetButton(u"today"_s));
    WALK_WAIT(page->selectedDate() == _today && !page->isLoading(), u"\"Hari Ini\" did not load today"_s);
    if (page->selectedKategori() != u"Sayur"_s) {
        chooseItem(page->screen()->kategoriBox(), u"Sayur"_s);
        WALK_GO_ON();
    }
    WALK_WAIT(!page->isLoading() && page->model()->rows().size() == 2 && cell(page, 0, Col::Nama) == u"Kentang"_s
                  && cell(page, 1, Col::Nama) == u"Wortel"_s,
              u"today's Sayur lists %1, not potatoes and carrots"_s.arg(describe(page)));
    WALK_CHECK(cell(page, 1, Col::StokAwal) == u"1"_s && cell(page, 1, Col::Pembelian) == u"4"_s,
               u"the carrots open as %1, not yesterday's 1 kg and 4 bought"_s.arg(describe(page)));
    WALK_CHECK(cell(page, 0, Col::StokAwal) == u"0"_s && cell(page, 0, Col::Pembelian) == u"2"_s
                   && cell(page, 0, Col::TotalHarga) == u"16.000"_s,
               u"the potatoes open as %1, not 2 bought worth 16.000"_s.arg(describe(page)));

    typeIntoCell(page->screen()->table()->view(), 1, Col::Pemakaian, u"2"_s);
    WALK_GO_ON();
    WALK_WAIT(cell(page, 1, Col::StokAkhir) == u"3"_s && cell(page, 1, Col::TotalHarga) == u"18.000"_s,
              u"after 2 kg used the carrots show %1, not 3 left worth 18.000"_s.arg(describe(page)));
    shotNow();
    clickButton(page->screen()->saveButton()->button());
    WALK_WAIT(screenShows(u"Data stok berhasil disimpan"_s), u"no message that today's stock was saved"_s);
    WALK_WAIT(!page->isDirty() && !page->isSaving(), u"the stock page still counts as changed after saving"_s);
}

// "Lihat Laporan" of the stock input: the stock report over "7 Hari", which holds both days, for
// Sayur. One line per item: the first day's opening stock, the purchases and the usage of both
// days added up, the last day's closing stock, and the day values added up. By hand, from the two
// steps above:
//   Kentang (today only)  0 | 2         | 0         | 2 | 16.000
//   Wortel                0 | 2 + 4 = 6 | 1 + 2 = 3 | 3 | 5.000 + 18.000 = 23.000
// and in all: opening 0, bought 8, used 3, left 5.
void WalkMainRoad::stockReport()
{
    auto *page = shownPage<InputPBP>();
    WALK_CHECK(page, u"the stock input is not shown"_s);
    clickButton(page->screen()->laporanButton());
    WALK_WAIT(shownPage<LaporanStok>(), u"\"Lihat Laporan\" did not open the stock report"_s);
    auto *report = shownPage<LaporanStok>();
    WALK_CHECK(report->periodHint()->isVisible() && !report->frame()->period(),
               u"the stock report does not open asking for a period"_s);

    QPushButton *sevenDays = report->frame()->filterBar()->presetButton(u"7"_s);
    WALK_CHECK(sevenDays, u"the stock report offers no \"7 Hari\""_s);
    clickButton(sevenDays);
    const period::Period week{_today.addDays(-6), _today};
    WALK_WAIT(report->frame()->period() == week && report->categoryBox()->isVisible()
                  && report->categories() == QStringList({stok_report::kSemuaKategori, u"Sayur"_s}),
              u"\"7 Hari\" lists the categories %1, not Semua Kategori and Sayur"_s.arg(report->categories().join(u", "_s)));
    WALK_CHECK(report->frame()->filterBar()->startPill()->value() == period::dateLabel(week.start)
                   && report->frame()->filterBar()->endPill()->value() == period::dateLabel(week.end),
               u"the period reads %1 - %2"_s.arg(report->frame()->filterBar()->startPill()->value(),
                                                 report->frame()->filterBar()->endPill()->value()));
    chooseItem(report->categoryBox(), u"Sayur"_s);
    WALK_GO_ON();
    const QList<QStringList> lines{{u"Kentang"_s, u"0"_s, u"2"_s, u"0"_s, u"2"_s, u"16.000"_s, u"kg"_s},
                                   {u"Wortel"_s, u"0"_s, u"6"_s, u"3"_s, u"3"_s, u"23.000"_s, u"kg"_s}};
    WALK_WAIT(!report->frame()->loading() && shownLines(report) == lines,
              u"the report lists %1; expected %2"_s.arg(describe(shownLines(report)), describe(lines)));
    shotNow();

    PdfReadBack pdf;
    exportPdf(report->frame()->exportButton(), u"laporan-stok.pdf"_s, pdf);
    WALK_GO_ON();
    const QString text = pdf.pageTexts.join(u'\n').simplified();
    QStringList wanted{stok_report::kPdfTitle, u"Kategori: Sayur"_s,
                       stok_report::periodeText(week.start, week.end), u"Awal: 0 Beli: 8 Ambil: 3 Akhir: 5"_s};
    for (const QStringList &line : lines)
        wanted << line.join(u' ');
    for (const QString &w : std::as_const(wanted))
        WALK_CHECK(text.contains(w), u"the PDF lacks \"%1\"; it reads: %2"_s.arg(w, text));
    goBack();
    WALK_GO_ON();
    WALK_WAIT(shownPage<InputPBP>() == page, u"back from the stock report did not return to the stock input"_s);
}
