// The transaction report's actions on its rows: the note of a day, the day's detail, select-mode
// deletions, the deletion of the period and the PDF summary.
#include "pages/laporan_transaksi_page.h"

#include "backend/backend.h"
#include "format.h"
#include "pages/laporan_transaksi_detail.h"
#include "pdf/report_pdf.h"
#include "service/logged_write.h"
#include "widget/dialogs.h"
#include "widget/icons.h"
#include "widget/report_frame.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <cmath>

using namespace transaksi_report;

namespace {

const QString kTable = QStringLiteral("transaksi_harian");

} // namespace

// g++ 12 destroys twice a temporary that a ?: makes inside a co_await operand (a QString's data
// is then freed while still in use), so the actions below build such arguments as locals first.

QCoro::Task<> LaporanTransaksiPage::_editKeterangan(QString day, QString currentNote)
{
    QPointer self(this);
    const QString initial = currentNote == kNoNote ? QString() : currentNote;
    const TextQuestion question{QStringLiteral("Edit Keterangan"), initial,
                                QStringLiteral("Isi keterangan untuk tanggal ini"), QStringLiteral("noteDialog"),
                                QStringLiteral("noteField")};
    const std::optional<QString> note = co_await askText(this, question);
    if (!self || !note)
        co_return;
    // From the note shown to the new one: a note saved elsewhere meanwhile is never written over.
    QJsonObject args;
    args.insert(QStringLiteral("p_id_usaha"), _idUsaha);
    args.insert(QStringLiteral("p_tanggal"), day);
    args.insert(QStringLiteral("p_lama"), initial.isEmpty() ? QJsonValue() : QJsonValue(initial));
    args.insert(QStringLiteral("p_baru"), *note);   // an empty note is stored as empty text
    const WriteResult result =
        co_await writeLoggedCall(_db, QStringLiteral("ubah_keterangan_transaksi"), args,
                                 QStringLiteral("edit_keterangan_transaksi"), noteLogDetail(day, *note), kLogHalamanNote);
    if (!self)
        co_return;
    const QString &error = result.error;
    const bool changed = result.changed;
    if (!error.isEmpty()) {
        co_await _frame->toast(QStringLiteral("Gagal simpan: ") + error, AppIcon::Warning);
        if (self && result.newerStored())
            co_await _fetchData();   // the note as it is now
        co_return;
    }
    // No row of that day any more (deleted elsewhere, or not ours): say so, and show what is stored.
    const QString message = changed ? QStringLiteral("Keterangan diperbarui")
                                    : QStringLiteral("Tidak ada data yang diubah untuk tanggal ini");
    const AppIcon icon = changed ? AppIcon::CheckCircle : AppIcon::Info;
    co_await _frame->toast(message, icon);
    if (!self)
        co_return;
    co_await _fetchData();
}

QCoro::Task<> LaporanTransaksiPage::_openDetail(QString day)
{
    QPointer self(this);
    QString error;
    DayDetail detail;
    try {
        const QJsonArray rows = co_await _db.from(kTable)
                                    .select(QStringLiteral("jenis_transaksi,jumlah,kategori,sub_kategori,custom_label,keterangan"))
                                    .eq(QStringLiteral("id_usaha"), _idUsaha)
                                    .eq(QStringLiteral("tanggal"), day)
                                    .order(QStringLiteral("jenis_transaksi"), false, false)
                                    .order(QStringLiteral("kategori"), true, false)
                                    .order(QStringLiteral("sub_kategori"), true, false)
                                    .execute();
        detail = buildDayDetail(rows);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!error.isEmpty()) {
        co_await _frame->toast(QStringLiteral("Gagal memuat detail: ") + error, AppIcon::Warning);
        co_return;
    }
    showDayDetailDialog(this, day, detail);
}

// The deletion of the stored rows the report listed for these days, under an ID of its own: sent
// twice it deletes and reports once, and arriving late it removes no row saved after the load.
QJsonObject LaporanTransaksiPage::_deletion(const QStringList &days) const
{
    QJsonArray ids;
    for (const DayRow &d : _rows)
        if (days.contains(d.tanggal))
            for (const QUuid &id : d.ids)
                ids.append(id.toString(QUuid::WithoutBraces));
    QJsonObject args;
    args.insert(QStringLiteral("p_id_usaha"), _idUsaha);
    args.insert(QStringLiteral("p_ids"), ids);
    args.insert(QStringLiteral("p_id_simpan"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    return args;
}

QCoro::Task<> LaporanTransaksiPage::_deleteSelected()
{
    if (_frame->selected().isEmpty())
        co_return;
    const QStringList days = sortedDays(_frame->selected().values());
    QPointer self(this);
    const bool confirmed = co_await askConfirm(this, QStringLiteral("Hapus data terpilih?"),
                                             QStringLiteral("%1 tanggal akan dihapus permanen.").arg(days.size()));
    if (!self || !confirmed)
        co_return;
    const WriteResult result = co_await writeLoggedCall(_db, QStringLiteral("hapus_transaksi_harian"),
                                                        _deletion(days), QStringLiteral("hapus_transaksi"),
                                                        selectedDeleteLogDetail(days), kLogHalamanDelete);
    if (!self)
        co_return;
    if (result.error.isEmpty())
        _frame->leaveSelectMode();
    const QString done = QStringLiteral("Berhasil menghapus %1 data").arg(days.size());
    if (co_await _frame->reportDeletion(result, done) && self)
        co_await _fetchData();
}

QCoro::Task<> LaporanTransaksiPage::_deleteAll()
{
    // The period the rows on screen belong to, not a filter whose load has not answered yet.
    if (_rows.isEmpty() || !_frame->rowsPeriod())
        co_return;
    const Period period = *_frame->rowsPeriod();
    const QString label = periodLabel(period);
    QPointer self(this);
    const bool confirmed = co_await askConfirm(this, QStringLiteral("Hapus semua data?"),
                                             QStringLiteral("Semua transaksi pada periode ") + label
                                                 + QStringLiteral(" akan dihapus permanen."));
    if (!self || !confirmed)
        co_return;
    QStringList all;
    for (const DayRow &d : _rows)
        all.append(d.tanggal);
    const WriteResult result = co_await writeLoggedCall(_db, QStringLiteral("hapus_transaksi_harian"), _deletion(all),
                                                        QStringLiteral("hapus_transaksi"), periodDeleteLogDetail(period),
                                                        kLogHalamanDelete);
    if (!self)
        co_return;
    const QString done = QStringLiteral("Berhasil menghapus data periode ") + label;
    if (co_await _frame->reportDeletion(result, done) && self)
        co_await _fetchData();
}

QCoro::Task<> LaporanTransaksiPage::_exportPdf()
{
    QPointer self(this);
    if (!co_await _frame->readyToExport() || !self)
        co_return;
    const Totals totals = sumTotals(_rows);
    const std::optional<Period> shown = _frame->rowsPeriod();
    const QString label = shown ? periodLabel(*shown) : kNoNote;

    ReportPdf report;
    report.title = QStringLiteral("Rekap Mutasi Transaksi");
    report.headerRight = label;
    for (const ColSpec &c : columns())
        report.table.header.append(c.label);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    report.table.headerAlignment = {left, Qt::AlignCenter, Qt::AlignCenter, Qt::AlignCenter, left};
    report.table.cellAlignment = {left, right, right, right, left};
    // A summary of the period: one row, no single days.
    report.table.rows.append({label, formatRupiahReal(totals.penjualan), formatRupiahReal(totals.bebanUsaha), formatRupiahReal(totals.labaKotor), kNoNote});

    co_await _frame->sharePdf(std::move(report));
}
