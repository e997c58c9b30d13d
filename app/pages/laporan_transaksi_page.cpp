// The transaction report's screen and its loads, on the shared report frame. The actions on the
// rows (note, detail, deletions, PDF) are in laporan_transaksi_actions.cpp.
#include "pages/laporan_transaksi_page.h"

#include "format.h"
#include "widget/icons.h"
#include "widget/report_frame.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace transaksi_report;

namespace {

const QString kTable = u"transaksi_harian"_s;
// The id column is read along with the values; the deletions later send the ids each DayRow holds.
const QString kLoadColumns = u"id, tanggal, jenis_transaksi, jumlah, keterangan, kategori, sub_kategori, custom_label"_s;
// These match the ids set in the action column below, which _onAction compares against.
const QString kDetail = u"detail"_s;
const QString kEdit = u"edit"_s;

ReportSetup setup()
{
    ReportSetup s;
    s.pdfFileBase = u"laporan-transaksi"_s;
    s.title = u"Laporan Transaksi"_s;
    s.filterCaption = u"Periode (Rentang)"_s;
    s.presets = presets();
    s.columns = columns();
    s.baseWidths = {180, 180, 180, 180, 260, 120};
    s.actions = ReportTableModel::ActionColumn{
        u"Aksi"_s,
        {QVariantMap{{"id", kDetail}, {"icon", appIcon(AppIcon::Eye)}, {"tip", u"Lihat Detail"_s}},
         QVariantMap{{"id", kEdit}, {"icon", appIcon(AppIcon::Edit)}, {"tip", u"Edit Keterangan"_s}}}};
    return s;
}

} // namespace

// The frame is built in the initializer with the page as its parent. attach then gives it the
// page's callbacks. Each callback drops the returned task, so the action runs on by itself without
// being awaited.
LaporanTransaksiPage::LaporanTransaksiPage(QString idUsaha, Backend &db, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _db(db), _frame(new ReportFrame(setup(), this))
{
    connect(_frame, &ReportFrame::actionTriggered, this, &LaporanTransaksiPage::_onAction);
    _frame->attach(this, {.load = [this] { _fetchData(); },
                          .clear = [this] { _rows.clear(); },
                          .sort = [this](std::optional<int> c, std::optional<bool> a) { _applySort(c, a); },
                          .deleteSelected = [this] { _deleteSelected(); },
                          .deleteAll = [this] { _deleteAll(); },
                          .exportPdf = [this] { _exportPdf(); }});
}

LaporanTransaksiPage::~LaporanTransaksiPage() = default;

// These accessors only forward to the frame, which holds the period, the loading state, the
// selection and the sort; the page itself keeps only _rows.
std::optional<Period> LaporanTransaksiPage::period() const { return _frame->period(); }
std::optional<Period> LaporanTransaksiPage::rowsPeriod() const { return _frame->rowsPeriod(); }
bool LaporanTransaksiPage::loading() const { return _frame->loading(); }
bool LaporanTransaksiPage::selectMode() const { return _frame->selectMode(); }
const QSet<QString> &LaporanTransaksiPage::selectedDates() const { return _frame->selected(); }
SortState LaporanTransaksiPage::sortState() const { return _frame->sortState(); }
WideTable *LaporanTransaksiPage::table() const { return _frame->table(); }
PeriodFilterBar *LaporanTransaksiPage::filterBar() const { return _frame->filterBar(); }
SelectionBar *LaporanTransaksiPage::selectionBar() const { return _frame->selectionBar(); }
QPushButton *LaporanTransaksiPage::selectButton() const { return _frame->selectButton(); }
QPushButton *LaporanTransaksiPage::deleteAllButton() const { return _frame->deleteAllButton(); }
QPushButton *LaporanTransaksiPage::exportButton() const { return _frame->exportButton(); }
QLabel *LaporanTransaksiPage::sortBadge() const { return _frame->sortBadge(); }

// The rows as the table shows them.
void LaporanTransaksiPage::_showRows()
{
    // One list of cells per day, holding the date, the three amounts in rupiah and the note.
    // rowKeys gives the keys the frame's selection holds, which the deletions read as days.
    QList<QStringList> cells;
    cells.reserve(_rows.size());
    for (const DayRow &r : std::as_const(_rows))
        cells.append({dateLabel(r.tanggal), formatRupiahReal(r.penjualan), formatRupiahReal(r.bebanUsaha),
                      formatRupiahReal(r.labaKotor), r.keterangan});
    _frame->setRows(std::move(cells), rowKeys(_rows));
}

QCoro::Task<> LaporanTransaksiPage::_fetchData()
{
    // With no period set, no date bounds are added and every row of the business is read.
    const std::optional<Period> period = _frame->period();
    QueryBuilder query = _db.from(kTable).select(kLoadColumns).eq(u"id_usaha"_s, _idUsaha);
    if (period)
        query.gte(u"tanggal"_s, period->start.toString(Qt::ISODate)).lte(u"tanggal"_s, period->end.toString(Qt::ISODate));
    query.order(u"tanggal"_s);   // newest first, nulls last; a day's rows in the backend's order
    // The pages are folded as they come, so the answer is never held whole. The frame fills once
    // with what was read and, after a failure, once more to clear: the first fill takes the days.
    auto fold = std::make_shared<DayFold>();
    // Captures the query and a share of the fold by value. The empty array it returns only marks
    // the end of the read; the days come from the fold.
    const auto fetch = [query, fold]() -> QCoro::Task<QJsonArray> {
        try {
            // Each page is folded as it arrives.
            co_await query.forEachPage([fold](const QJsonArray &page) { fold->add(page); });
        } catch (...) {
            fold->finish();   // a failed read shows no part of it
            throw;
        }
        co_return QJsonArray();
    };
    // Sorts the finished days by the frame's current sort before they are shown, so a reload keeps
    // the chosen order.
    co_await _frame->runLoad(fetch, [this, fold](const QJsonArray &) {
        QList<DayRow> days = fold->finish();
        applySort(days, _frame->sortState());
        _rows = std::move(days);
        _showRows();
    });
}

QCoro::Task<> LaporanTransaksiPage::_applyPreset(QString key)
{
    // Reloads only when the frame reports that the preset was applied.
    if (_frame->applyPreset(key))
        co_await _fetchData();
}

QCoro::Task<> LaporanTransaksiPage::_openRangePicker()
{
    // The page may be destroyed while the picker is open; self is null then and no load starts.
    QPointer self(this);
    const bool picked = co_await _frame->openRangePicker();
    if (self && picked)
        co_await _fetchData();
}

void LaporanTransaksiPage::_clearDates()
{
    // Unlike the preset and the range picker, no load is started here.
    _frame->clearDates();
}

void LaporanTransaksiPage::_applySort(std::optional<int> columnIndex, std::optional<bool> ascending)
{
    // Redraws only when applySort reports that it reordered the rows.
    if (applySort(_rows, _frame->sortState(), columnIndex, ascending))
        _showRows();
}

void LaporanTransaksiPage::_resetSort()
{
    _frame->resetSort();
}

void LaporanTransaksiPage::_onAction(int row, const QString &action)
{
    // Ignored while a load runs, since _rows may then still hold the previous load's days. Rows
    // out of range are ignored too.
    if (row < 0 || row >= _rows.size() || _frame->loading())
        return;
    const DayRow &r = _rows.at(row);
    if (action == kDetail)
        _openDetail(r.tanggal);
    else if (action == kEdit)
        _editKeterangan(r.tanggal, r.keterangan == kNoNote ? QString() : r.keterangan);
}

void LaporanTransaksiPage::_toggleSelectMode()
{
    _frame->toggleSelectMode();
}

void LaporanTransaksiPage::_toggleDay(const QString &day)
{
    // day is a row key and is ticked or unticked in the frame's selection.
    _frame->toggleKey(day);
}

void LaporanTransaksiPage::_toggleSelectAllVisible()
{
    _frame->toggleAllListed();
}
