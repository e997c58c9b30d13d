// 3. The stock taken on both days, valued first-in-first-out, and the stock report.

#include "road.h"

#include "input_pbp.h"
#include "input_pbp_model.h"
#include "input_pbp_screen.h"
#include "pages/laporan_stok.h"
#include "widget/save_button.h"
#include "widget/wide_table.h"

#include <QComboBox>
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

// "Lihat Laporan" of the stock input: the stock report of the period, with its PDF.
void WalkMainRoad::stockReport()
{
    auto *page = shownPage<InputPBP>();
    WALK_CHECK(page, u"the stock input is not shown"_s);
    clickButton(page->screen()->laporanButton());
    WALK_WAIT(shownPage<LaporanStok>(), u"\"Lihat Laporan\" did not open the stock report"_s);
    WALK_SKIP_IF_PLACEHOLDER(u"the stock report"_s);
    // The report's own checks come here now that it is built: the period of both days, the
    // carrots' and potatoes' usage, and its PDF read back.
    goBack();
    WALK_GO_ON();
    QSKIP("the stock report is built, its checks are not written yet");
}
