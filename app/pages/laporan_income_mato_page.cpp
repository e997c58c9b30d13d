// The income-per-mato report: its loads, deletions and PDF, on the shared report frame.
#include "pages/laporan_income_mato_page.h"

#include "model/income_mato.h"
#include "pdf/report_pdf.h"
#include "widget/dialogs.h"
#include "widget/icons.h"
#include "widget/range_badge.h"
#include "widget/report_frame.h"
#include "widget/style_helpers.h"
#include "widget/wide_table.h"

#include "app_clock.h"
#include "format.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTableView>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace income_mato_report;
using period::Period;

namespace {

// Both deletion paths send their arguments to this stored call.
const QString kHapus = u"hapus_income_per_mato"_s;

constexpr int kNarrow = 600;   // below this width the export button goes under the badge

// Pairs labels, keys and types by index. The loop runs over kLabels, so keys and types need at
// least that many entries; six are given here. The first column is a date and the other five are
// numbers.
QList<report_sort::ColSpec> columns()
{
    using report_sort::ColType;
    const QList<ColType> types{ColType::Date,   ColType::Number, ColType::Number,
                               ColType::Number, ColType::Number, ColType::Number};
    const QStringList keys{u"periode"_s,        u"total_laba_bersih"_s, u"bagian_karyawan"_s,
                           u"bagian_direksi"_s, u"total_mato"_s,        u"income_per_mato"_s};
    QList<report_sort::ColSpec> out;
    for (qsizetype i = 0; i < kLabels.size(); ++i)
        out.append({kLabels[i], keys[i], types[i]});
    return out;
}

ReportSetup setup()
{
    ReportSetup s;
    s.pdfFileBase = u"laporan-income-mato"_s;
    s.title = u"Laporan Income per Mato"_s;
    s.filterCaption = u"Tanggal (Rentang)"_s;
    s.presets = period::reportPresets();
    s.columns = columns();
    // kBaseWidths is converted into the QList<qreal> the frame setup takes.
    s.baseWidths = QList<qreal>(kBaseWidths.begin(), kBaseWidths.end());
    s.loadFailureToast = std::chrono::milliseconds(1800);
    s.sortable = false;   // newest period first, always
    s.exportIcon = true;  // the filter bar carries the labelled "Export PDF"
    return s;
}

} // namespace

LaporanIncomeMatoPage::LaporanIncomeMatoPage(QString idUsaha, Backend &db, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _db(db), _frame(new ReportFrame(setup(), this))
{
    // Under the chips: the range badge at the left, "Export PDF" at the right (under the badge
    // on a narrow window).
    auto *trailing = new QWidget;
    _trailing = new QGridLayout(trailing);
    _trailing->setContentsMargins(0, 0, 0, 0);
    _trailing->setSpacing(8);
    // Only the empty column 1 stretches, which pushes whatever sits in column 2 to the right end.
    _trailing->setColumnStretch(1, 1);
    _badge = new RangeBadge(trailing);
    _filterExport = new QPushButton(appIcon(AppIcon::Pdf), u"Export PDF"_s, trailing);
    _filterExport->setObjectName(u"filterExportPdf"_s);
    _filterExport->setStyleSheet(outlinedButtonStyle());
    _filterExport->setCursor(Qt::PointingHandCursor);
    _frame->addFilterTrailing(trailing, 1000);   // all of the line: the button at its right end
    // The first arrangement uses whatever width the page has before its first resize.
    _arrangeTrailing();

    connect(_filterExport, &QPushButton::clicked, this, [this] { _exportPdf(); });
    // The badge follows the filter's period on every frame change, not the period of the rows
    // shown. With no period it is given no day count.
    connect(_frame, &ReportFrame::changed, this, [this] {
        const std::optional<Period> p = _frame->period();
        _badge->setDays(p ? income_mato::rangeDays(p->start, p->end) : std::nullopt);
    });
    // No sort handler is bound, since the order is fixed in the query.
    _frame->attach(this, {.load = [this] { _fetchData(); },
                          .clear = [this] { _rows.clear(); },
                          .sort = {},   // newest period first, always
                          .deleteSelected = [this] { _deleteSelected(); },
                          .deleteAll = [this] { _deleteAll(); },
                          .exportPdf = [this] { _exportPdf(); }});
}

LaporanIncomeMatoPage::~LaporanIncomeMatoPage() = default;

void LaporanIncomeMatoPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // _noticeShown is static, so the flag is shared by every instance of this page and the notice
    // appears once per run, not once per page.
    showNoticeOnce(this, _noticeShown, income_mato::kNoticeTitle, income_mato::noticeParagraphs(),
                   u"laporanMatoNotice"_s);
}

void LaporanIncomeMatoPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The rows and columns of the trailing grid are worked out again from the new width.
    _arrangeTrailing();
}

void LaporanIncomeMatoPage::_arrangeTrailing()
{
    const bool narrow = width() < kNarrow;
    // Both widgets are removed before being added again so that each sits in exactly one cell.
    _trailing->removeWidget(_badge);
    _trailing->removeWidget(_filterExport);
    _trailing->addWidget(_badge, 0, 0, Qt::AlignLeft);
    // At width 599 the button goes to row 1, column 0, aligned left under the badge. At 600 it
    // goes to row 0, column 2, aligned right.
    _trailing->addWidget(_filterExport, narrow ? 1 : 0, narrow ? 0 : 2, narrow ? Qt::AlignLeft : Qt::AlignRight);
}

void LaporanIncomeMatoPage::_showRows()
{
    QList<QStringList> texts;
    QStringList keys;
    texts.reserve(_rows.size());
    keys.reserve(_rows.size());
    for (const Record &r : std::as_const(_rows)) {
        texts.append(cells(r));
        // The record's ID is the selection key, and it comes back into _deletion as text.
        keys.append(r.id);
    }
    _frame->setRows(std::move(texts), std::move(keys));
}

QString LaporanIncomeMatoPage::_rangeTitle() const
{
    // The title uses the range of the rows on screen; with none, rangeTitle gets two empty dates.
    const std::optional<Period> shown = _frame->rowsPeriod();
    return shown ? rangeTitle(shown->start, shown->end) : rangeTitle({}, {});
}

QCoro::Task<> LaporanIncomeMatoPage::_fetchData()
{
    const std::optional<Period> period = _frame->period();
    QueryBuilder query = _db.from(kTable).select(kColumns).eq(u"id_usaha"_s, _idUsaha);
    // Every stored period that overlaps the range, both ends counted.
    if (period)
        query.gte(u"tanggal_akhir"_s, isoDate(period->start)).lte(u"tanggal_awal"_s, isoDate(period->end));
    query.order(u"tanggal_awal"_s);   // newest first, nulls last
    co_await _frame->runLoad(query, [this](const QJsonArray &stored) {
        _rows = readRecords(stored);
        // Select mode is left on each answer, because the ticks refer to the rows just replaced.
        _frame->leaveSelectMode();
        _showRows();
        // The view is scrolled to the top, so the newest period is what the user sees.
        _frame->table()->view()->scrollToTop();
    });
}

QCoro::Task<> LaporanIncomeMatoPage::_deleteSelected()
{
    // The count is taken before any await, and the QPointer check after it makes sure the page
    // still exists before reloading.
    const qsizetype count = _frame->selected().size();
    QPointer self(this);
    if (co_await _frame->deleteSelectedCall(_db, kHapus, [this](const QStringList &ids) { return _deletion(ids); },
                                            deleteSelectedQuestion(count), kLogAktivitas,
                                            selectedDeleteLogDetail(count, _rangeTitle()), kLogHalaman)
        && self)
        co_await _fetchData();
}

// The deletion of these listed rows, under an ID of its own: sent twice it deletes and reports once.
QJsonObject LaporanIncomeMatoPage::_deletion(const QStringList &ids) const
{
    QJsonArray keys;
    for (const QString &id : ids)
        keys.append(id.toLongLong());
    QJsonObject args;
    args.insert(u"p_id_usaha"_s, _idUsaha);
    args.insert(u"p_ids"_s, keys);
    // A new ID is drawn on every call of _deletion.
    args.insert(u"p_id_simpan"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
    return args;
}

QCoro::Task<> LaporanIncomeMatoPage::_deleteAll()
{
    // The range of the rows on screen, not of a filter whose load has not answered.
    const std::optional<Period> shown = _frame->rowsPeriod();
    // Empty rows are reported before a missing range here, so an unfiltered empty load gets the
    // empty-range toast.
    if (_rows.isEmpty()) {
        co_await _frame->toast(u"Tidak ada data pada rentang ini."_s, AppIcon::Info);
        co_return;
    }
    if (!shown) {
        co_await _frame->toast(u"Pilih rentang tanggal dulu."_s, AppIcon::Info);
        co_return;
    }
    // The title is fixed before the dialog, so the question and the log name the same range.
    const QString title = _rangeTitle();
    QPointer self(this);
    const bool confirmed = co_await askConfirm(this, u"Hapus semua data?"_s, deleteAllQuestion(title));
    if (!self || !confirmed)
        co_return;
    // Exactly the periods the range lists, as loaded.
    QStringList ids;
    // IDs are gathered after the confirmation, from the rows loaded at that moment.
    for (const auto &r : _rows)
        ids.append(r.id);
    const WriteResult result =
        co_await writeLoggedCall(_db, kHapus, _deletion(ids), kLogAktivitas, allDeleteLogDetail(title), kLogHalaman);
    if (!self)
        co_return;
    // The page reloads only when reportDeletion returns true and the page still exists.
    if (co_await _frame->reportDeletion(result, u"Semua data pada filter ini berhasil dihapus."_s,
                                        u"Gagal hapus semua: "_s)
        && self)
        co_await _fetchData();
}

QCoro::Task<> LaporanIncomeMatoPage::_exportPdf()
{
    QPointer self(this);
    // No PDF is built when the frame is not ready, or when the page closed during the wait.
    if (!co_await _frame->readyToExport() || !self)
        co_return;
    ReportPdf report;
    report.title = kPdfTitle;
    report.headerRight = _rangeTitle();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    report.table.header = kLabels;
    for (qsizetype i = 0; i < kLabels.size(); ++i) {
        report.table.headerAlignment.append(i == 0 ? left : Qt::AlignCenter);
        report.table.cellAlignment.append(i == 0 ? left : Qt::AlignRight | Qt::AlignVCenter);
        // kPdfColumnShares is indexed by column, so it needs an entry for every label.
        report.table.columnFlex.append(kPdfColumnShares[size_t(i)]);
    }
    for (const Record &r : std::as_const(_rows))
        report.table.rows.append(cells(r));
    report.table.rows.append(totalsRow(sumTotals(_rows)));
    co_await _frame->sharePdf(std::move(report));
}
