#pragma once

// The purchase input's local copy of one day, in the preferences store: the items, the IDs handed
// out and the IDs freed, each a JSON object keyed by category in screen order, and the business the
// copy belongs to (the other keys hold none, and one computer may serve two businesses).

#include "model/bahan_pokok_entry.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace bahan_pokok_copy {

using bahan_pokok_entry::IdLists;
using bahan_pokok_entry::Items;

QString itemsKey(const QDate &tanggal);      // "bahan_pokok_2025-01-02"
QString usedIdsKey(const QDate &tanggal);    // "used_ids_2025-01-02"
QString reusedIdsKey(const QDate &tanggal);  // "reused_ids_2025-01-02"
QString ownerKey(const QDate &tanggal);      // "bahan_pokok_owner_2025-01-02"

// The four values as stored; nullopt where the key is absent.
struct DayTexts {
    std::optional<QString> items;
    std::optional<QString> usedIds;
    std::optional<QString> reusedIds;
    std::optional<QString> owner;   // the business ID as plain text
    friend bool operator==(const DayTexts &, const DayTexts &) = default;
};

struct DayCopy {
    Items items;
    IdLists usedIds;
    IdLists reusedIds;
    bool hasItems = false;   // an items copy of this business was read: the day has a local copy
    bool foreign = false;    // the copy is another business's: nothing of it is taken
    QStringList skipped;     // keys whose text is not a copy; the store keeps them until a save
};

// Items: {"Sayur": [{"id", "nama", "jumlah", "satuan", "harga"}, ...], ...}; ID lists: {"Sayur": [id, ...]}.
// Fields read as text, absent or null as empty; the price is regrouped ("12500" -> "12.500") and
// left empty when it is not a whole number. A copy without an owner predates owners and is taken.
DayCopy decodeDay(const QDate &tanggal, const DayTexts &texts, const QString &idUsaha);

// The four values a save writes: categories and rows in order, each row's keys in the order above,
// texts as held.
DayTexts encodeDay(const Items &items, const IdLists &usedIds, const IdLists &reusedIds, const QString &idUsaha);

// The items text without `jenis`, other categories kept as they were; nullopt when there is nothing
// to write: no copy, another business's, one that is not a copy, or one without that category.
std::optional<QString> withoutCategory(const DayTexts &texts, const QString &jenis, const QString &idUsaha);

} // namespace bahan_pokok_copy
