#pragma once
// Pure logic of the net-profit report: reading the view's rows, gathering the period's rent and
// office service onto its latest day, the totals, the period label and the texts of its log rows
// and its PDF recap. No widgets, no I/O. The sort rules are the reports' shared ones.

#include "model/decimal.h"
#include "model/period.h"
#include "model/report_sort.h"

#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace laba_bersih_report {

using decimal::Decimal;

// The view and its columns under the names the rows use; reads page under "periode".
inline const QString kView = QStringLiteral("laba_bersih_harian_v");
inline const QString kColumns = QStringLiteral(
    "tanggal:periode, penjualan, hpp:beban_pokok, laba_kotor, beban_usaha, sewa_penyusutan, servis_kantor, "
    "biaya_lain:nilai_biaya_lain, laba_bersih, versi");

// One day of the report; every amount read leniently (unreadable counts 0).
struct Row
{
    QString tanggal;   // as stored, the row's identity; empty when the view gave no text
    Decimal penjualan;
    Decimal hpp;
    Decimal labaKotor;
    Decimal bebanUsaha;
    Decimal sewaPenyusutan;
    Decimal servisKantor;
    Decimal biayaLain;
    Decimal labaBersih;
    qint64 versi = 0;   // the save that wrote the day; 0 for one stored before saves were numbered
    bool operator==(const Row &) const = default;
};
QList<Row> readRows(const QJsonArray &viewRows);
// The newest save among the rows: a deletion of them removes no day saved after it.
qint64 newestVersi(const QList<Row> &rows);

// The nine columns, in table (and PDF) order, keyed by the row keys above, and their base widths.
const QList<report_sort::ColSpec> &columns();
inline const QList<qreal> kBaseWidths{180, 180, 160, 180, 180, 200, 180, 180, 180};

// The amount of a row under a row key ("penjualan" … "laba_bersih"); 0 for any other key.
Decimal amountOf(const Row &row, const QString &key);

// Applies a sort request (report_sort::request) and sorts the rows, stably. The state changes also
// when there are no rows. False, and nothing changed, for a column outside columns().
using report_sort::SortState;
bool applySort(QList<Row> &rows, SortState &state, std::optional<int> column = {},
               std::optional<bool> ascending = {});
QString sortBadgeText(const SortState &state);
// The view column the server orders by for a sort state ("periode" with no sort column).
QString orderColumn(const SortState &state);

// The chips "all", "month" and "100" (period::reportPresets).
const period::Presets &presets();

// The nine cell texts of a row: its day ("5 Des 2025"; the text itself when it is no date), then
// the amounts in rupiah.
QStringList cellTexts(const Row &row);
// One key per row (its tanggal), in row order, for the selection.
QStringList rowKeys(const QList<Row> &rows);

// The period's rent and office service move onto the row with the latest date (the first of equal
// days; the first row when no date reads); every other row gets 0. Nothing else changes.
void gatherFixedCosts(QList<Row> &rows);

struct Totals
{
    Decimal penjualan;
    Decimal hpp;
    Decimal labaKotor;
    Decimal bebanUsaha;
    Decimal sewa;
    Decimal servis;
    Decimal biayaLain;
    Decimal labaBersih;
    bool operator==(const Totals &) const = default;
};
Totals sumTotals(const QList<Row> &rows);

// "1 Des 2025 — 31 Des 2025"; an unset (invalid) side reads "Semua", both unset "Semua".
QString periodLabel(const QDate &start, const QDate &end);

inline const QString kLogAktivitas = QStringLiteral("Delete");
inline const QString kLogHalaman = QStringLiteral("Laporan Laba Bersih");
QString selectedDeleteLogDetail(qsizetype count, const QString &periodLabel);
QString allDeleteLogDetail(const QString &periodLabel, const Totals &totals);

// What the confirmations ask.
QString deleteSelectedQuestion(qsizetype count);
QString deleteAllQuestion(const QString &periodLabel);

inline const QString kPdfTitle = QStringLiteral("Rekap Mutasi Laba Bersih");
// The PDF's one data row: the period label, then the eight totals in rupiah.
QStringList pdfRecapRow(const QString &periodLabel, const Totals &totals);

} // namespace laba_bersih_report
