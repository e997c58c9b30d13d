#pragma once

// Pure logic of the stock-usage report: its lines as the backend folds them, the category list,
// the cell texts, totals and PDF texts, selection, and the texts of its deletions. No widgets.

#include "model/decimal.h"
#include "model/period.h"
#include "pdf/report_pdf.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace stok_report {

using decimal::Decimal;

inline const QString kSemuaKategori = QStringLiteral("Semua Kategori");
inline const QString kTitle = QStringLiteral("Laporan Persediaan Bahan Pokok");
inline const QString kPdfTitle = QStringLiteral("Laporan ALPB (Analisa Pemakaian Bahan Pokok)");
inline const QString kLogAktivitas = QStringLiteral("Delete");
inline const QString kLogHalaman = QStringLiteral("Laporan Persediaan Bahan Pokok (PBP)");

// One item of the period, one row of the laporan_stok_ringkas answer.
struct Line
{
    QString id;   // the item ID; empty for the rows stored without one
    QString namaBahan;
    QString satuan;
    Decimal awal, beli, ambil, akhir, totalHarga;
    bool operator==(const Line &) const = default;
};
// Lines in the answer's order; numbers read leniently (text "12" is 12, "1,5" and null are 0).
QList<Line> parseLines(const QJsonArray &answer);

// The chips "all" (1 January 2020 to today), "month", "7" and "30" (today and the 6 or 29
// calendar days before it).
const period::Presets &presets();

// Column headers, shared by the table and the PDF, and the table's base widths.
const QStringList &headers();
const QList<int> &baseWidths();

// Cell texts of a line in column order: name, the five numbers in the "id_ID" pattern, unit.
QStringList cellTexts(const Line &line);

// The drop-down's entries from the laporan_stok_kategori answer: "Semua Kategori", then the names
// trimmed, non-empty, once each, in code-unit order.
QStringList categoryEntries(const QJsonArray &answer);
// The selected category after a reload of the entries: kept when still listed, else none.
std::optional<QString> keptCategory(const QStringList &entries, const std::optional<QString> &selected);
// The category argument of the backend's functions: none for "Semua Kategori".
std::optional<QString> kategoriFilter(const QString &selected);

// Selection: the IDs a "select all" covers (empty IDs cannot be selected) and whether all are chosen.
QStringList selectableIds(const QList<Line> &lines);
bool allSelected(const QList<Line> &lines, const QSet<QString> &selected);

struct Totals
{
    Decimal awal, beli, ambil, akhir;
    bool operator==(const Totals &) const = default;
};
// Throws std::overflow_error when a sum leaves the countable range.
Totals totals(const QList<Line> &lines);

// Dates as the screen, the dialogs, the PDF and the log show them ("5 Jan 2025").
QString dateText(const QDate &day);

// PDF texts.
QString kodeUsahaText(const QString &idUsaha);                    // "Kode Usaha: USH-…"
QString kategoriText(const QString &kategori);                    // "Kategori: Sayur"
QString periodeText(const QDate &start, const QDate &end);        // "Periode: 1 Jan 2025 s/d 31 Jan 2025"
QString totalsText(const Totals &t);                              // "Awal: 1   Beli: 2   Ambil: 3   Akhir: 0"
QString pdfFileName(const QDateTime &now);                        // "Laporan_ALPB_20250131_142501.pdf"
// The document of the lines: the title line with the business, the category and period lines,
// the borderless table (header repeated on every page, alternate rows filled) and the totals box;
// no running header or footer. The header and stripe colours are the caller's to set. Throws
// std::overflow_error when a total leaves the countable range.
ReportPdf pdfDocument(const QString &idUsaha, const QString &kategori, const QDate &start, const QDate &end,
                      const QList<Line> &lines);
// The export's first failing precondition, in order (category, period, lines), or none.
std::optional<QString> exportRefusal(const std::optional<QString> &kategori, const std::optional<QDate> &start,
                                     const std::optional<QDate> &end, bool hasLines);

// Deletion texts: the dialogs' questions and the log details.
QString deleteSelectedQuestion(qsizetype count);
QString deleteAllQuestion(const QDate &start, const QDate &end, const QString &kategori);
QString deleteSelectedLogDetail(qsizetype count, const QDate &start, const QDate &end, const QString &kategori);
QString deleteAllLogDetail(const QDate &start, const QDate &end, const QString &kategori);

// The lines a deletion names, as hapus_laporan_stok compares them with what is stored: the item ID
// and the five figures shown, as text; only the lines whose ID is in ids, or every line without ids.
QJsonArray deletionLines(const QList<Line> &lines, const std::optional<QSet<QString>> &ids = std::nullopt);

} // namespace stok_report
