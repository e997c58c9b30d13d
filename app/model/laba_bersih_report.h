#pragma once
// Pure logic of the net-profit report: reading the view's rows, gathering the period's rent and
// office service onto its latest day, the totals, the period label and the texts of its log rows
// and its PDF recap. No widgets, no I/O. Sorting is the transaction report's, shared.

#include "model/decimal.h"

#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace laba_bersih_report {

using decimal::Decimal;

// The view and its columns under the names the rows use; reads page under "periode".
inline const QString kView = QStringLiteral("laba_bersih_harian_v");
inline const QString kColumns = QStringLiteral(
    "tanggal:periode, penjualan, hpp:beban_pokok, laba_kotor, beban_usaha, sewa_penyusutan, servis_kantor, "
    "biaya_lain:nilai_biaya_lain, laba_bersih");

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
    bool operator==(const Row &) const = default;
};
QList<Row> readRows(const QJsonArray &viewRows);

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

inline const QString kPdfTitle = QStringLiteral("Rekap Mutasi Laba Bersih");
// The PDF's one data row: the period label, then the eight totals in rupiah.
QStringList pdfRecapRow(const QString &periodLabel, const Totals &totals);

} // namespace laba_bersih_report
