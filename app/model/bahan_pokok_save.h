#pragma once

// What a purchase save sends: which rows, their quantity, price and total, the p_rows of
// simpan_bahan_pokok, and what its answer changes on the page.

#include "model/bahan_pokok_entry.h"
#include "model/decimal.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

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

// A row is sent when it changed since the day's stored row was read or saved: what this device
// did not change never goes back over what another device stored meanwhile.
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

// The rows isSent picks, in screen order, as simpan_bahan_pokok takes them: jenis, id_bahan,
// nama_bahan, jumlah, satuan, harga, versi (the version read, 0 when none or not known) and baru.
// Every row is checked before any is returned, so a refusal leaves nothing half-done. Also refused:
// two rows with one ID, which the save cannot tell apart.
QJsonArray purchaseRecords(const Items &items);

// The same rows as the page holds them, for taking in the save's answer later (the page may be
// closed before it comes): jenis, id, nama, jumlah, satuan, harga, versi, baru.
QJsonArray sentRows(const Items &items);

// What a save's answer changed on the page.
struct Renamed {
    QString nama;   // the item's name, trimmed
    QString dari, ke;
};
struct Outcome {
    QList<Renamed> renamed;   // new IDs that another item held, and the ID each item got
    QStringList kept;         // itemLabel of each item left as stored: it changed elsewhere since
    bool changed = false;     // a row of the page changed
};

// Takes a save's answer into the rows it sent (sentRows), found by category and ID; rows removed
// or already moved on meanwhile are left alone. A stored row gets its new version and is no longer
// changed unless it was edited since it was sent; an item whose new ID was taken gets the ID it was
// stored under (also in `used`); an item left as stored shows what is stored now (empty when no row
// is stored), unchanged.
Outcome applyAnswer(Items &items, bahan_pokok_entry::IdLists &used, const QJsonArray &sent, const QJsonObject &answer);

// The page's messages for them.
QString renamedMessage(const QList<Renamed> &renamed);
QString keptMessage(const QStringList &kept);

} // namespace bahan_pokok_save
