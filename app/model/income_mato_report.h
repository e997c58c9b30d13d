#pragma once
// Pure logic of the income-per-mato report: reading the stored periods, which periods a range
// lists, the cells of a row, the range title, the log texts and the PDF's totals row. No widgets,
// no I/O.

#include "model/decimal.h"

#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace income_mato_report {

using decimal::Decimal;

inline const QString kTable = QStringLiteral("income_per_mato");
inline const QString kColumns = QStringLiteral(
    "id, tanggal_awal, tanggal_akhir, total_laba_bersih, bagian_karyawan, bagian_direksi, total_mato, income_per_mato");
inline const QStringList kLabels{QStringLiteral("Periode"),         QStringLiteral("Laba Bersih"),
                                 QStringLiteral("Bagian Karyawan"), QStringLiteral("Bagian Pemilik Usaha"),
                                 QStringLiteral("Total Mato"),      QStringLiteral("Income/Mato")};
inline constexpr std::array<int, 6> kBaseWidths{220, 180, 180, 180, 140, 170};

// One stored period; amounts read leniently (unreadable counts 0).
struct Record
{
    QString id;   // its text form, the identity for selection and deletion
    QDate tanggalAwal;
    QDate tanggalAkhir;
    Decimal totalLabaBersih;
    Decimal bagianKaryawan;
    Decimal bagianDireksi;
    Decimal totalMato;
    Decimal incomePerMato;
    bool operator==(const Record &) const = default;
};
QList<Record> readRecords(const QJsonArray &stored);

// Whether a stored period is listed for the range: it overlaps it, both bounds inclusive; an unset
// (invalid) bound leaves that side open. The load's filter and "Hapus Semua" use the same rule.
bool overlaps(const QDate &awal, const QDate &akhir, const QDate &start, const QDate &end);

// The six cells of a row, as on screen and in the PDF ("1 Jan - 31 Jan 2025", rupiah, mato).
QStringList cells(const Record &record);

struct Totals
{
    Decimal laba;
    Decimal karyawan;
    Decimal direksi;
    Decimal mato;
    // The quotient of the two sums, in whole rupiah rounded once; 0 without mato.
    qint64 incomeMato() const;
    bool operator==(const Totals &) const = default;
};
Totals sumTotals(const QList<Record> &records);
// "TOTAL" and the totals, formatted as the cells.
QStringList totalsRow(const Totals &totals);

// "1 Des 2025 — 31 Des 2025", each unset side "Semua".
QString rangeTitle(const QDate &start, const QDate &end);

inline const QString kLogAktivitas = QStringLiteral("Delete");
inline const QString kLogHalaman = QStringLiteral("Laporan Income per Mato");
QString selectedDeleteLogDetail(qsizetype count, const QString &rangeTitle);
QString allDeleteLogDetail(const QString &rangeTitle);
// The texts of the two confirmations.
QString deleteSelectedQuestion(qsizetype count);
QString deleteAllQuestion(const QString &rangeTitle);

inline const QString kPdfTitle = QStringLiteral("Rekap Mutasi Income per Mato");
inline constexpr std::array<double, 6> kPdfColumnShares{1.8, 1.3, 1.4, 1.3, 1.0, 1.2};

} // namespace income_mato_report
