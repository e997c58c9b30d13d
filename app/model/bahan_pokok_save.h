#pragma once

// What a purchase save sends: which rows, their quantity, price and total, and the `bahan_pokok`
// records of one bulk upsert on (id_usaha, tanggal, id_bahan).

#include "model/bahan_pokok_entry.h"
#include "model/decimal.h"

#include <QDate>
#include <QJsonArray>
#include <QString>

#include <stdexcept>

namespace bahan_pokok_save {

using bahan_pokok_entry::Items;
using bahan_pokok_entry::ItemRow;

// A save refused before anything is written; what() names the item (UTF-8).
struct SaveRefused : std::runtime_error {
    explicit SaveRefused(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The item as messages name it: "Bayam (USHABC-SAY001)", or the ID alone without a name.
QString itemLabel(const ItemRow &row);

// A row is sent when it holds a quantity or a price, or was typed into since the day loaded, so an
// untouched template or empty row never overwrites a stored purchase with 0.
bool isSent(const ItemRow &row);

struct Priced {
    decimal::Decimal jumlah;
    qint64 harga = 0;
    decimal::Decimal total;
};

// Quantity by Decimal::parseQuantity ("1,5" is 1.5, empty 0), price by its grouped digits (empty 0), total exact.
// Throws SaveRefused for a quantity or price that is not one, and for a total out of range.
Priced priced(const ItemRow &row);

// The rows isSent picks whose quantity is digits, one ".", then exactly three digits ("1.000"): the
// point is the decimal point, so it is 1, while the price field beside it groups thousands with the
// same mark. The save asks before storing such a quantity as a fraction.
QList<ItemRow> pointQuantities(const Items &items);
// The question for those rows: each quantity, its item and the number it is stored as.
QString pointQuantityQuestion(const QList<ItemRow> &rows);

// The records of the rows isSent picks, in screen order, keys as the table names them; every row is
// checked before any is returned, so a refusal leaves nothing half-done. Also refused: two rows with
// one ID, which the upsert cannot tell apart.
QJsonArray purchaseRecords(const QString &idUsaha, const QDate &tanggal, const Items &items);

} // namespace bahan_pokok_save
