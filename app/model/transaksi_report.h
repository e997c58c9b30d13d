#pragma once

// Pure logic of the transaction report: folding stored rows per day, sorting, periods,
// the day detail and the texts the report writes. No widgets, no I/O.

#include "model/period.h"
#include "model/report_sort.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace transaksi_report {

// One row of the report: a day's totals and its note.
struct DayRow
{
    QString tanggal;       // "yyyy-MM-dd" as stored
    double penjualan = 0;  // sum of the magnitudes of the day's sales amounts
    double bebanUsaha = 0; // sum of the magnitudes of the day's operating-expense amounts
    double labaKotor = 0;  // penjualan - bebanUsaha
    QString keterangan;    // first non-empty note of the day, or the em dash
    QList<QUuid> ids;      // the day's stored rows, which a deletion of the day removes (16 bytes each:
                           // five years of rows as text would cost some 1.5 MiB more)
    bool operator==(const DayRow &) const = default;
};

inline const QString kNoNote = QStringLiteral("\u2014");   // em dash: a day without a note

// Value of a stored cell as text: null/absent becomes empty text.
QString jsonText(const QJsonValue &v);

// Folds stored rows (any order) into one row per day, in the order each day first appears.
QList<DayRow> foldDays(const QJsonArray &stored);

// The same fold a page of stored rows at a time, so that a long read need not be held whole.
class DayFold
{
public:
    void add(const QJsonArray &stored);
    // The days so far, finished; the fold is empty again after it.
    QList<DayRow> finish();

private:
    QList<DayRow> _days;
    QHash<QString, qsizetype> _indexOf;
};

using report_sort::ColType;
using report_sort::ColSpec;
using report_sort::SortState;
// The five sortable columns, in table order. "Aksi" (index 5) follows them on screen.
const QList<ColSpec> &columns();
inline constexpr int kAksiColumn = 5;

// Applies a sort request to rows in place. Returns false when the request is ignored
// (a column that cannot be sorted); the caller then leaves the screen as it is.
// With no rows nothing changes, not even the sort state.
bool applySort(QList<DayRow> &rows, SortState &state, std::optional<int> column = {},
               std::optional<bool> ascending = {});
// "Urut: Penjualan • Tertinggi → Terendah"; empty when there is no sort column.
QString sortBadgeText(const SortState &state);

using period::Period;
using period::monthOf;
using period::pickerFirstDate;
using period::pickerLastDate;
using period::dateLabel;
using period::periodLabel;
// The report's presets, in the order of its chips: "all", "month", "100" (period::reportPresets).
const period::Presets &presets();
// The period of one of those presets; none for any other key.
std::optional<Period> presetPeriod(const QString &key, QDate today);


// Day detail.
struct DetailItem
{
    QString label;
    double jumlah = 0;
};
struct DayDetail
{
    QList<DetailItem> penjualan;
    QList<DetailItem> beban;
    double totalPenjualan = 0;
    double totalBeban = 0;
};
QString resolveLabel(const QJsonObject &stored);
DayDetail buildDayDetail(const QJsonArray &stored);

struct Totals
{
    double penjualan = 0;
    double bebanUsaha = 0;
    double labaKotor = 0;
};
Totals sumTotals(const QList<DayRow> &rows);

// Activity-log texts.
inline const QString kLogHalamanNote = QStringLiteral("Laporan Penjualan & Beban Usaha");
inline const QString kLogHalamanDelete = QStringLiteral("Laporan Transaksi");
QString noteLogDetail(const QString &day, const QString &note);
QStringList sortedDays(QStringList days);
QString selectedDeleteLogDetail(const QStringList &sortedDays);
QString periodDeleteLogDetail(const Period &period);

// Listed days of the rows (non-empty dates) and whether a selection holds all of them.
QStringList listedDays(const QList<DayRow> &rows);
// One key per row, in row order, for the report frame's selection.
QStringList rowKeys(const QList<DayRow> &rows);
bool allListedSelected(const QList<DayRow> &rows, const QSet<QString> &selected);

} // namespace transaksi_report
