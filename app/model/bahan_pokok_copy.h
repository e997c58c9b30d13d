#pragma once

// The purchase input's local copy of one business's day, in the preferences store: the items, the
// IDs handed out and the IDs freed, each a JSON object keyed by category in screen order, and what
// the page knows of each item's stored row (its version, whether the item changed since, whether
// its ID is new). One computer may serve two businesses, so every key names the business.

#include "model/bahan_pokok_entry.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace bahan_pokok_copy {

using bahan_pokok_entry::IdLists;
using bahan_pokok_entry::Items;

QString itemsKey(const QString &idUsaha, const QDate &tanggal);       // "bahan_pokok_USH-ABC-DEF-001_2025-01-02"
QString usedIdsKey(const QString &idUsaha, const QDate &tanggal);     // "used_ids_USH-ABC-DEF-001_2025-01-02"
QString reusedIdsKey(const QString &idUsaha, const QDate &tanggal);   // "reused_ids_USH-ABC-DEF-001_2025-01-02"
QString versionsKey(const QString &idUsaha, const QDate &tanggal);    // "bahan_pokok_versi_USH-ABC-DEF-001_2025-01-02"

// The keys of a copy kept before keys named the business, and the business it belonged to (none
// in the oldest): read while a business has no copy of its own for the day, and removed once that
// business saved the day under its own keys, so no other business of the computer takes it later.
QString legacyItemsKey(const QDate &tanggal);       // "bahan_pokok_2025-01-02"
QString legacyUsedIdsKey(const QDate &tanggal);     // "used_ids_2025-01-02"
QString legacyReusedIdsKey(const QDate &tanggal);   // "reused_ids_2025-01-02"
QString ownerKey(const QDate &tanggal);             // "bahan_pokok_owner_2025-01-02"

// The values as stored; nullopt where the key is absent.
struct DayTexts {
    std::optional<QString> items;
    std::optional<QString> usedIds;
    std::optional<QString> reusedIds;
    std::optional<QString> owner;      // the business ID as plain text: the keys' own, or a legacy copy's owner
    std::optional<QString> versions;   // {"Sayur": {"USHABC-SAY001": {"versi": 12, "ubah": true, "baru": false}}}
    bool legacy = false;               // read from the legacy keys
    friend bool operator==(const DayTexts &, const DayTexts &) = default;
};

// Whether a legacy copy may be taken by (and then moved to the keys of) that business: it names it,
// or it names none.
bool legacyIsOf(const DayTexts &legacy, const QString &idUsaha);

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
// A row the versions leave out (a copy from before they were kept) has an unknown version.
DayCopy decodeDay(const QDate &tanggal, const DayTexts &texts, const QString &idUsaha);

// The five values a save writes: categories and rows in order, each row's keys in the order above,
// texts as held.
DayTexts encodeDay(const Items &items, const IdLists &usedIds, const IdLists &reusedIds, const QString &idUsaha);

// The items text without `jenis`, other categories kept as they were; nullopt when there is nothing
// to write: no copy, another business's, one that is not a copy, or one without that category.
std::optional<QString> withoutCategory(const DayTexts &texts, const QString &jenis, const QString &idUsaha);

} // namespace bahan_pokok_copy
