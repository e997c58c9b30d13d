#pragma once

// The daily sales and operating-expenses entry without its screen: rows and their keys, the amount
// formatter, totals, the per-day local copy, the grouping sent to the save and the recap of what is stored.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

inline constexpr auto kJenisPenjualan = "penjualan";
inline constexpr auto kJenisBeban = "beban_usaha";
inline constexpr auto kLainnya = "Lainnya";

enum class RowKind { Penjualan, Beban };

struct KategoriPenjualan {
    QString nama;
    QStringList subkategori;   // empty: the category has no sub-channels
};

const QList<KategoriPenjualan> &kategoriPenjualan();
const QStringList &kategoriBeban();
QString defaultKategori(RowKind kind);   // "Cash" or "Pajak Pengahsilan UMKM"
QString rowPrefix(RowKind kind);         // "Penjualan" or "Beban Usaha"
QStringList subkategoriOf(const QString &kategori);

// One typed row. `uid` stays with the row through re-indexing, so a running save can tell which rows it
// took even after the keys have been renumbered.
struct EntryRow {
    quint64 uid = 0;
    QString key;
    QString amountText;                    // as shown, e.g. "1.500.000"
    QString kategori;
    std::optional<QString> subkategori;    // sales only; nullopt: none chosen
    std::optional<QString> nama;           // nullopt: the row never got a name
    friend bool operator==(const EntryRow &, const EntryRow &) = default;
};

struct EntryRows {
    QList<EntryRow> penjualan;
    QList<EntryRow> beban;
    QList<EntryRow> &of(RowKind kind) { return kind == RowKind::Penjualan ? penjualan : beban; }
    const QList<EntryRow> &of(RowKind kind) const { return kind == RowKind::Penjualan ? penjualan : beban; }
    bool isEmpty() const { return penjualan.isEmpty() && beban.isEmpty(); }
};

// Thrown where a sum leaves the signed 64-bit range the backend column holds.
struct AmountOverflow : std::overflow_error {
    AmountOverflow() : std::overflow_error("Jumlah melebihi batas yang dapat disimpan") {}
};

// --- amounts -------------------------------------------------------------------------------------------

struct FieldEdit {
    QString text;
    int caret = 0;
};

// Digits regrouped in threes while typing; an edit past the signed 64-bit range is refused.
class ThousandSeparatorInputFormatter
{
public:
    explicit ThousandSeparatorInputFormatter(QLocale locale = QLocale(QLocale::Indonesian, QLocale::Indonesia));
    FieldEdit formatEditUpdate(const FieldEdit &oldValue, const FieldEdit &newValue) const;

private:
    QLocale _locale;
};

// The amount text's value: "." removed, read as a whole number; unreadable text counts 0.
qint64 amountValue(const QString &text);

qint64 checkedAdd(qint64 a, qint64 b);   // throws AmountOverflow

struct TypedTotals {
    std::optional<qint64> penjualan;   // nullopt: the sum leaves the 64-bit range
    std::optional<qint64> beban;
    std::optional<qint64> labaKotor;
};
TypedTotals typedTotals(const EntryRows &rows);

// --- rows ----------------------------------------------------------------------------------------------

// The number in "<prefix> #<n>"; 9999 for a key of another shape or a number too large to read.
qint64 extractIndex(const QString &key, const QString &prefix);

// Keys become "<prefix> #1" .. "#n", ordered by their old number (stable for equal numbers).
void reindexRows(QList<EntryRow> &rows, const QString &prefix);

// Appends an empty row keyed "<prefix> #<count + 1>" with the kind's default category.
EntryRow &appendRow(EntryRows &rows, RowKind kind, quint64 uid);
// Removes the row keyed `key` and renumbers the rest of its kind; false when there is none.
bool removeRow(EntryRows &rows, RowKind kind, const QString &key);

// True when a row holds an amount above 0 or a non-blank name.
bool hasMeaningfulDraft(const EntryRows &rows);

// --- local copy ----------------------------------------------------------------------------------------

QString prefsKey(const QString &idUsaha, const QDate &tanggal);   // "transaksi_<id>_<yyyy-MM-dd>"

// JSON text with the keys "penjualan", "beban", "kat_beban", "manual_beban", "kat_penjualan",
// "subkat_penjualan", "manual_penjualan" in this order, row keys in row order.
QByteArray encodeLocalCopy(const EntryRows &rows);

// Rows of a stored copy, current or earlier flat layout, re-indexed. Reading stops at the first part it
// cannot read and keeps what it has so far; `uidSeed` numbers the new rows.
EntryRows decodeLocalCopy(const QByteArray &text, quint64 &uidSeed);

// --- grouping and the recap ----------------------------------------------------------------------------

QString groupKey(const QString &jenis, const QString &kategori, const std::optional<QString> &sub,
                 const std::optional<QString> &label);

struct GroupDelta {
    QString jenis;
    QString kategori;
    std::optional<QString> subKategori;
    std::optional<QString> customLabel;
    qint64 jumlah = 0;   // signed: sales positive, expenses negative
    QString key() const { return groupKey(jenis, kategori, subKategori, customLabel); }
    friend bool operator==(const GroupDelta &, const GroupDelta &) = default;
};

// One group per key in first-seen order, sales first; rows below 1 are skipped. Throws AmountOverflow.
QList<GroupDelta> buildGroupedDelta(const EntryRows &rows);

QJsonArray groupsToJson(const QList<GroupDelta> &groups);

struct SavedGroup {
    QString jenis;
    QString kategori;
    std::optional<QString> subKategori;
    QString customLabel;
    qint64 jumlah = 0;
};

struct SavedRecap {
    QList<SavedGroup> groups;   // sales first, then by category, then by sub-channel
    qint64 penjualan = 0;       // sum of stored sales amounts
    qint64 beban = 0;           // sum of the magnitudes of stored expense amounts
};

// Folds rows of "jenis_transaksi,jumlah,kategori,sub_kategori,custom_label". Throws std::runtime_error
// for a `jumlah` that is not a whole number and AmountOverflow for sums out of range.
SavedRecap foldSavedRecap(const QJsonArray &rows);

QString savedGroupLabel(const SavedGroup &group);   // "Penjualan • E-Wallet (Gopay)"
