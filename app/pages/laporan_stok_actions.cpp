// The stock-usage report's actions on the lines on screen: deleting the chosen items' daily rows,
// deleting everything the filter covers, and the PDF.
#include "pages/laporan_stok.h"

#include "service/logged_write.h"
#include "widget/dialogs.h"
#include "widget/icons.h"
#include "widget/report_frame.h"
#include "widget/theme.h"
#include "app_clock.h"

#include <QDebug>
#include <QPointer>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace stok_report;
using period::Period;

namespace {
const QString kHapus = u"hapus_laporan_stok"_s;
} // namespace

// The deletion of the lines on screen (all, or those of ids) for the period and category they were
// read for, under an ID of its own: sent twice it deletes and logs once, and arriving late it leaves
// every line saved again since it was read.
QJsonObject LaporanStok::_deletion(const Period &period, const QString &kategori,
                                   const std::optional<QSet<QString>> &ids) const
{
    const std::optional<QString> only = kategoriFilter(kategori);
    QJsonObject args;
    args.insert(u"p_id_usaha"_s, _idUsaha);
    args.insert(u"p_awal"_s, period.start.toString(Qt::ISODate));
    args.insert(u"p_akhir"_s, period.end.toString(Qt::ISODate));
    args.insert(u"p_kategori"_s, only ? QJsonValue(*only) : QJsonValue(QJsonValue::Null));
    args.insert(u"p_baris"_s, deletionLines(_rows, ids));
    args.insert(u"p_id_simpan"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
    return args;
}

QCoro::Task<> LaporanStok::_deleteSelected()
{
    // The period and category the lines on screen were read for, not a filter still loading.
    const std::optional<Period> shown = _frame->rowsPeriod();
    if (_frame->selected().isEmpty() || !shown || !_rowsKategori)
        co_return;
    const Period period = *shown;
    const QString kategori = *_rowsKategori;
    const qsizetype count = _frame->selected().size();
    const QJsonObject args = _deletion(period, kategori, _frame->selected());   // the lines as confirmed
    QPointer self(this);
    const bool confirmed = co_await askConfirm(this, u"Hapus data terpilih?"_s, deleteSelectedQuestion(count));
    if (!self || !confirmed)
        co_return;
    const WriteResult result =
        co_await writeLoggedCall(_db, kHapus, args, kLogAktivitas,
                                 deleteSelectedLogDetail(count, period.start, period.end, kategori), kLogHalaman);
    if (!self)
        co_return;
    if (result.error.isEmpty())
        _frame->leaveSelectMode();
    if (co_await _frame->reportDeletion(result, u"Data terpilih berhasil dihapus."_s, u"Gagal hapus: "_s) && self)
        co_await _fetchReport();
}

QCoro::Task<> LaporanStok::_deleteAll()
{
    const std::optional<Period> shown = _frame->rowsPeriod();
    if (_rows.isEmpty() || !shown || !_rowsKategori)
        co_return;
    const Period period = *shown;
    const QString kategori = *_rowsKategori;
    const QJsonObject args = _deletion(period, kategori);
    QPointer self(this);
    const bool confirmed =
        co_await askConfirm(this, u"Hapus semua data?"_s, deleteAllQuestion(period.start, period.end, kategori));
    if (!self || !confirmed)
        co_return;
    const WriteResult result =
        co_await writeLoggedCall(_db, kHapus, args, kLogAktivitas,
                                 deleteAllLogDetail(period.start, period.end, kategori), kLogHalaman);
    if (!self)
        co_return;
    if (co_await _frame->reportDeletion(result, u"Semua data pada filter ini berhasil dihapus."_s,
                                        u"Gagal hapus semua: "_s)
        && self)
        co_await _reload();   // the category may be gone with its last rows
}

QCoro::Task<> LaporanStok::_exportPdf()
{
    const std::optional<Period> period = _frame->period();
    const std::optional<Period> shown = _frame->rowsPeriod();
    const std::optional<QString> refusal =
        exportRefusal(_kategori, period ? std::optional(period->start) : std::nullopt,
                      period ? std::optional(period->end) : std::nullopt, !_rows.isEmpty() && shown);
    QPointer self(this);
    if (refusal) {
        co_await _frame->toast(*refusal, AppIcon::Info);
        co_return;
    }
    if (!co_await _frame->readyToExport() || !self || !_frame->rowsPeriod() || !_rowsKategori)
        co_return;   // a load still running: its lines are not on screen yet
    ReportPdf pdf;
    try {
        pdf = pdfDocument(_idUsaha, *_rowsKategori, _frame->rowsPeriod()->start, _frame->rowsPeriod()->end, _rows);
    } catch (const std::exception &e) {
        qWarning().noquote() << "PDF export failed:" << e.what();
        co_return;
    }
    pdf.table.headerFill = theme::pdfHeader();
    pdf.table.headerText = Qt::white;
    pdf.table.alternateFill = theme::pdfStripe();
    pdf.box->border = theme::pdfBoxOutline();
    co_await _frame->sharePdf(std::move(pdf), pdfFileName(app_clock::now()), PdfFailure::Console);
}
