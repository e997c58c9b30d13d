#pragma once

// The stock page's rows of a day and their first-in-first-out value, on exact decimals.
// Values or JSON in, structs out; no widgets, no I/O.

#include "model/decimal.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace stok_fifo {

using decimal::Decimal;

inline const QString kSemuaKategori = QStringLiteral("Semua Kategori");

// A purchased batch still in stock: the quantity left and its unit price.
struct Layer
{
    Decimal jumlah;
    Decimal harga;
    bool operator==(const Layer &) const = default;
};
using Layers = QList<Layer>;

// Takes `quantity` from the oldest layers first and drops the layers it empties. Answers what the
// layers could not meet (0 when they could); nothing is taken for a quantity of 0 or less.
Decimal consume(Layers &layers, Decimal quantity);

// The FIFO value of what is left of an item at the end of the day: its opening layers, less the
// earlier usage they could not meet (`kurang`), plus the day's purchase (`beli` at `harga`, only
// when both are above 0), less the day's usage (`ambil`). Never below 0. Throws
// std::overflow_error when a layer's value leaves the countable range.
Decimal rowValue(const Layers &opening, Decimal kurang, Decimal beli, Decimal harga, Decimal ambil);

// What the backend knows of an item before a day, one element of the stok_pembuka answer.
struct Snapshot   // the latest stock row before the day
{
    QString kategori, namaBahan, satuan;
    Decimal stokAkhir;
};
struct Stored     // the item's stock row stored for the day itself
{
    QString kategori, namaBahan, satuan;
    Decimal awal, ambil;
    qint64 versi = 0;   // the row's version, which a save names as the one it read
};
struct Opening
{
    std::optional<Snapshot> sebelum;
    std::optional<Stored> tersimpan;
    Layers lapisan;
    Decimal kurang;
};
// Keyed by item ID; elements without one are skipped.
QHash<QString, Opening> parseOpenings(const QJsonArray &answer);

// One row of the page.
struct Row
{
    QString key;        // the purchase's "id" as text, or "snap_" + the item ID for a carried row
    QString idBahan;
    QString namaBahan;
    QString jenis;      // the category the row belongs to
    QString satuan;
    Decimal beli;       // "Pembelian": the day's purchase quantity, 0 for a carried row
    Decimal harga;      // the purchase's unit price, 0 for a carried row
    QString awalText;   // the "Stok Awal" cell as it opens
    QString ambilText;  // the "Pemakaian" cell as it opens
    qint64 versi = 0;   // the version of the item's row stored for the day, 0 when none was
};

// The rows of a day for `kategori` (kSemuaKategori: every category): the day's purchases of the
// category (`purchases` holds the day's bahan_pokok rows of every category), then a carried row for
// each other item with a snapshot or a stored row whose category is the chosen one. Categories
// compare without surrounding blanks. An item bought that day in any category is never carried.
// "Stok Awal" and "Pemakaian" open with the day's stored row when there is one, else with the
// snapshot's closing stock and 0. Sorted by name, case ignored.
QList<Row> buildRows(const QJsonArray &purchases, const QHash<QString, Opening> &openings, const QString &kategori);

// The category names a day offers besides "Semua Kategori", as stored (untrimmed, repeats kept):
// the day's purchases, and the category of each item's stored row of the day, else of its latest
// snapshot.
QStringList categoryNames(const QJsonArray &purchases, const QHash<QString, Opening> &openings);

// The value of a row with its cells as typed.
Decimal rowValue(const Row &row, const QHash<QString, Opening> &openings, Decimal ambil);

// The closing stock shown and saved: awal + beli - ambil (may be negative); throws
// std::overflow_error beyond the countable range.
Decimal stokAkhir(Decimal awal, Decimal beli, Decimal ambil);

// The p_rows of simpan_laporan_stok for rows with the given cell values (`awal` and `ambil`,
// parallel to `rows`): id_bahan, kategori (the row's own), nama_bahan, satuan, awal, beli, ambil,
// total_harga, versi (the version of the day's row the page read).
QJsonArray saveRows(const QList<Row> &rows, const QList<Decimal> &awal, const QList<Decimal> &ambil,
                    const QHash<QString, Opening> &openings);

} // namespace stok_fifo
