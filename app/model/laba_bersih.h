#pragma once
// Pure logic of the net-profit input: the fixed-cost rows, the displayed totals, the rows a save
// stores (one per day of the range), the reload of a stored day, the period preview and the money
// field's edit rule. No widgets, no I/O.

#include "model/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace laba_bersih {

using decimal::Decimal;

enum class InputMode { harian, periode };
enum class JenisBiaya { sewa, servis, lainnya };

// One fixed-cost row of the form, as values.
struct BiayaItem
{
    JenisBiaya jenis = JenisBiaya::sewa;
    QString nama;        // as typed; counts only for kind lainnya
    qint64 nominal = 0;  // whole rupiah, never negative
    bool operator==(const BiayaItem &) const = default;
};

// The kind's name on the form: "Sewa & Penyusutan", "Servis Kantor", "Lainnya".
QString jenisLabel(JenisBiaya jenis);
// The title of a row's delete question: "Hapus Biaya \"Air\"?" for a named other cost, "Hapus Biaya
// Lainnya?" for an unnamed one, else "Hapus " + the kind's name + "?".
QString deleteTitle(const BiayaItem &item);

// A row's amount from its field: "." dropped, 0 when empty or unreadable.
qint64 parseNominal(const QString &text);
// A row's amount as its field starts: "1.500.000" when above 0, else empty.
QString nominalText(qint64 nominal);
// The form's rows before anything is loaded: one empty sewa row.
QList<BiayaItem> defaultItems();

// Whether the form holds something worth saving: an amount above 0, or a named other cost.
bool hasMeaningfulDraft(const QList<BiayaItem> &items);

struct FixedCosts
{
    qint64 sewa = 0;
    qint64 servis = 0;
    qint64 lain = 0;
    QString namaLain;   // the other costs' names, joined
    qint64 total() const;
    bool operator==(const FixedCosts &) const = default;
};
// Sums per kind and the names of the other costs: each lainnya row with a name or an amount gives
// its trimmed name, or "Lainnya" when it has none, joined with " | ".
FixedCosts fixedCosts(const QList<BiayaItem> &items);

// The days a load or a save covers. In mode harian only the start date counts.
struct Range
{
    QDate start;
    QDate end;
    bool operator==(const Range &) const = default;
};
// The displayed range: a reversed one is swapped.
Range displayRange(InputMode mode, QDate start, QDate end);
// The saved range; none when reversed ("Rentang tanggal tidak valid").
std::optional<Range> saveRange(InputMode mode, QDate start, QDate end);

// A displayed total: each row's column truncated to whole rupiah, summed (a missing value counts 0);
// none when a value is not a number, and the page keeps 0.
std::optional<qint64> displaySum(const QJsonArray &recapRows, const QString &column);

struct DisplayTotals
{
    qint64 penjualan = 0;
    qint64 hpp = 0;          // summed as the recap gives it, not made absolute
    qint64 bebanUsaha = 0;   // the magnitude of the recap's sum
    qint64 labaKotor() const { return penjualan - hpp; }
    qint64 labaBersih(qint64 biayaTetap) const { return penjualan - hpp - bebanUsaha - biayaTetap; }
};

// Recap rows as read for a save, columns "tanggal,total_omzet", "tanggal,total" and
// "tanggal,total_beban_usaha".
struct Recaps
{
    QJsonArray omzet;
    QJsonArray bahanPokok;
    QJsonArray bebanUsaha;
};

// One stored day.
struct DayRow
{
    QDate tanggal;
    Decimal penjualan;
    Decimal bebanPokok;   // magnitude
    Decimal bebanUsaha;   // magnitude
    qint64 sewa = 0;
    qint64 servis = 0;
    qint64 nilaiLain = 0;
    QString biayaLain;
    Decimal labaKotor() const;
    Decimal totalLabaBersih() const;
    bool operator==(const DayRow &) const = default;
};

// A recap indexed by `keyDate` of its "tanggal"; the row read last counts for a day. Throws when a
// value is present but not a number.
QHash<QString, Decimal> indexByDay(const QJsonArray &rows, const QString &column, bool magnitude);
// One row per day of the range, in date order, the fixed costs booked on its last day. Throws
// when a recap value is not a number or an amount leaves the countable range.
QList<DayRow> buildRows(const Range &range, const Recaps &recaps, const FixedCosts &costs);
// The arguments of simpan_laba_bersih: the business, the range and its rows, each stamped builtAt.
QJsonObject simpanArgs(const QString &idUsaha, const Range &range, const QList<DayRow> &rows,
                       const QDateTime &builtAt);

// The day a recap row belongs to: "" for no value, a date-time's local date, else the text form
// cut to its first 10 characters.
QString keyDate(const QVariant &value);
QString keyDate(const QJsonValue &value);

// The form after loading a stored day (columns sewa_penyusutan, servis_kantor, nilai_biaya_lain,
// biaya_lain; none for a day without a row). None when a stored amount is not a whole number:
// the page then shows `defaultItems()`.
std::optional<QList<BiayaItem>> reloadItems(const std::optional<QJsonObject> &stored);

// Per-day estimates of the period preview; every quotient is 0 when the range has no day.
struct Preview
{
    qint64 days = 0;
    qint64 sewa = 0;
    qint64 servis = 0;
    qint64 lain = 0;
    bool operator==(const Preview &) const = default;
};
Preview preview(QDate start, QDate end, const FixedCosts &costs);
// "Rentang: 1 Jan 2025 — 3 Jan 2025 • 3 hari • Estimasi per-hari: Sewa Rp 100.000, Servis …, Lain …"
QString previewText(QDate start, QDate end, const FixedCosts &costs);

// The money field's text and selection (equal ends: a caret).
struct FieldValue
{
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;
    bool operator==(const FieldValue &) const = default;
};
// At most 999.999.999.999.999: a 16th digit is refused, so no typed amount overflows.
inline constexpr int kMaxNominalDigits = 15;
// The edit rule of the money field: the value the field takes when an edit turns oldValue into
// newValue. Digits only, regrouped with ".", the caret at the end; leading zeros vanish.
FieldValue formatNominalEdit(const FieldValue &oldValue, const FieldValue &newValue);

} // namespace laba_bersih
