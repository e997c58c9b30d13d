// The net-profit report: its loads, sorting, deletions and PDF recap, on the shared report frame.
#include "pages/laporanLB.h"

#include "pdf/report_pdf.h"
#include "widget/dialogs.h"
#include "widget/report_frame.h"

#include <QJsonArray>
#include <QPointer>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace laba_bersih_report;

namespace {

const QString kHapus = u"hapus_laba_bersih"_s;

// Configures the shared frame for this report. The presets, columns and kBaseWidths come from
// laba_bersih_report.
ReportSetup setup()
{
    ReportSetup s;
    s.pdfFileBase = u"laporan-laba-bersih"_s;
    s.title = u"Laporan Laba Bersih"_s;
    s.filterCaption = u"Periode (Rentang)"_s;
    s.presets = presets();
    s.columns = columns();
    s.baseWidths = kBaseWidths;
    s.loadFailureToast = std::chrono::milliseconds(1800);
    return s;
}

} // namespace

LaporanLBPage::LaporanLBPage(QString idUsaha, Backend &db, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _db(db), _frame(new ReportFrame(setup(), this))
{
    // The frame's actions are bound to the page. Task-returning methods are started here without
    // being awaited, and clear drops only the loaded rows.
    _frame->attach(this, {.load = [this] { _fetchData(); },
                          .clear = [this] { _rows.clear(); },
                          .sort = [this](std::optional<int> c, std::optional<bool> a) { _applySort(c, a); },
                          .deleteSelected = [this] { _deleteSelected(); },
                          .deleteAll = [this] { _deleteAll(); },
                          .exportPdf = [this] { _exportPdf(); }});
}

LaporanLBPage::~LaporanLBPage() = default;

void LaporanLBPage::_showRows()
{
    QList<QStringList> cells;
    cells.reserve(_rows.size());
    for (const Row &r : std::as_const(_rows))
        cells.append(cellTexts(r));
    // The cell texts and the keys from rowKeys follow the same order as _rows, so each row's key
    // stays at the same index as its cells.
    _frame->setRows(std::move(cells), rowKeys(_rows));
}

QString LaporanLBPage::_periodeLabel() const
{
    // The label uses the period of the rows on screen; with none, periodLabel gets two empty
    // dates.
    const std::optional<period::Period> shown = _frame->rowsPeriod();
    return shown ? periodLabel(shown->start, shown->end) : periodLabel({}, {});
}

QCoro::Task<> LaporanLBPage::_fetchData()
{
    // Period and sort are read once, when the load starts. With no period, every day of the
    // business is read; otherwise both ends of the range are included.
    const std::optional<period::Period> period = _frame->period();
    const SortState sort = _frame->sortState();
    QueryBuilder query = _db.from(kView).select(kColumns).eq(u"id_usaha"_s, _idUsaha);
    if (period)
        query.gte(u"periode"_s, period->start.toString(Qt::ISODate)).lte(u"periode"_s, period->end.toString(Qt::ISODate));
    // The view has no id: its reads page under the day, whatever the sort column.
    query.order(orderColumn(sort), sort.column ? sort.ascending : true, false).primaryKey({u"periode"_s});
    // The answer is sorted by the frame's sort state when it arrives, which may differ from the
    // one used in the query. Fixed costs are gathered before sorting, so sorting never sees a row
    // without them.
    co_await _frame->runLoad(query, [this](const QJsonArray &stored) {
        QList<Row> rows = readRows(stored);
        gatherFixedCosts(rows);
        applySort(rows, _frame->sortState());
        _rows = std::move(rows);
        _showRows();
    });
}

void LaporanLBPage::_applySort(std::optional<int> columnIndex, std::optional<bool> ascending)
{
    // The table is redrawn only when applySort reports a change.
    if (applySort(_rows, _frame->sortState(), columnIndex, ascending))
        _showRows();
}

QCoro::Task<> LaporanLBPage::_deleteSelected()
{
    // The count is taken before any await, so the question and the log describe the selection as
    // it was started. The QPointer lets the page check after the await that it was not destroyed
    // meanwhile.
    const qsizetype count = _frame->selected().size();
    QPointer self(this);
    if (co_await _frame->deleteSelectedCall(_db, kHapus, [this](const QStringList &days) { return _deletion(days); },
                                            deleteSelectedQuestion(count), kLogAktivitas,
                                            selectedDeleteLogDetail(count, _periodeLabel()), kLogHalaman)
        && self)
        co_await _fetchData();
}

// The deletion of these listed days as the report read them, under an ID of its own: sent twice it
// deletes and reports once, and arriving late it leaves a day saved again since.
QJsonObject LaporanLBPage::_deletion(const QStringList &days) const
{
    QJsonObject args;
    args.insert(u"p_id_usaha"_s, _idUsaha);
    args.insert(u"p_tanggal"_s, QJsonArray::fromStringList(days));
    // The newest version among the loaded rows is sent along.
    args.insert(u"p_versi"_s, newestVersi(_rows));
    // A new ID is drawn on every call, so only a resend of this same object shares it.
    args.insert(u"p_id_simpan"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
    return args;
}

QCoro::Task<> LaporanLBPage::_deleteAll()
{
    // The period and totals of the rows on screen, not of a filter whose load has not answered.
    const std::optional<period::Period> shown = _frame->rowsPeriod();
    // A missing period is reported before empty rows; the income-per-mato page checks the other
    // way round.
    if (!shown) {
        co_await _frame->toast(u"Pilih rentang tanggal dulu."_s, AppIcon::Info);
        co_return;
    }
    if (_rows.isEmpty()) {
        co_await _frame->toast(u"Tidak ada data pada filter ini."_s, AppIcon::Info);
        co_return;
    }
    const QString label = _periodeLabel();
    // Label and totals are fixed before the dialog opens, so they are what the user is asked
    // about.
    const Totals totals = sumTotals(_rows);
    QPointer self(this);
    const bool confirmed = co_await askConfirm(this, u"Hapus semua data?"_s, deleteAllQuestion(label));
    // If the page was closed or the user declined, nothing is sent.
    if (!self || !confirmed)
        co_return;
    // Days are gathered after the confirmation, from _rows as they stand then.
    QStringList days;
    for (const Row &r : _rows)
        days.append(r.tanggal);
    const WriteResult result =
        co_await writeLoggedCall(_db, kHapus, _deletion(days), kLogAktivitas, allDeleteLogDetail(label, totals), kLogHalaman);
    if (!self)
        co_return;
    // The page reloads only when reportDeletion returns true and the page still exists.
    if (co_await _frame->reportDeletion(result, u"Semua data pada filter ini berhasil dihapus."_s,
                                        u"Gagal hapus semua: "_s)
        && self)
        co_await _fetchData();
}

QCoro::Task<> LaporanLBPage::_exportPdf()
{
    QPointer self(this);
    // Nothing is built when the frame is not ready, or when the page closed during the wait.
    if (!co_await _frame->readyToExport() || !self)
        co_return;
    const QString label = _periodeLabel();
    ReportPdf report;
    report.title = kPdfTitle;
    report.headerRight = label;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    for (const report_sort::ColSpec &c : columns()) {
        report.table.header.append(c.label);
        // header.size() == 1 right after the append marks the first column. It gets left alignment
        // and flex 2.2; every other column gets a centred header, right-aligned cells and flex
        // 1.0.
        report.table.headerAlignment.append(report.table.header.size() == 1 ? left : Qt::AlignCenter);
        report.table.cellAlignment.append(report.table.header.size() == 1 ? left : Qt::AlignRight | Qt::AlignVCenter);
        report.table.columnFlex.append(report.table.header.size() == 1 ? 2.2 : 1.0);   // the label on one line
    }
    // A recap of the period: one row, no single days, no totals row.
    report.table.rows.append(pdfRecapRow(label, sumTotals(_rows)));
    // The recap is built from the _rows on screen when the export starts.
    co_await _frame->sharePdf(std::move(report));
}
