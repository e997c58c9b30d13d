#pragma once

// Item IDs of the purchase input: business prefix, category code and a running number of at least
// three digits ("USHABC-SAY001"). The backend keys purchases by business, day and item ID, so an ID
// is unique across the whole business, not only within its category.

#include "model/bahan_pokok_entry.h"

#include <QSet>
#include <QString>

#include <optional>

namespace bahan_pokok_id {

using bahan_pokok_entry::IdLists;

// Three upper-case characters: one word padded with "X" and cut ("Es" -> "ESX"); two or more words
// the first character of the first, the first and the last of the second ("Bumbu Dapur" -> "BDR").
// Characters are whole graphemes, so an emoji or an accented letter is never cut in two.
QString categoryCode(const QString &jenis);

// The business ID's letters and digits, upper case, at most six ("USH-ABC-DEF-001" -> "USHABC").
QString usahaPrefix(const QString &idUsaha);

// usahaPrefix + "-" + categoryCode: "USHABC-SAY".
QString itemPrefix(const QString &idUsaha, const QString &jenis);

// IDs the generator must not hand out besides those in the ID lists: every row's ID on the page, of
// every category, and every item ID the business has stored (once that list has arrived).
struct Held {
    QSet<QString> rowIds;
    QSet<QString> storedIds;
    bool holds(const QString &id) const { return rowIds.contains(id) || storedIds.contains(id); }
};

// A new ID for an item of `jenis`, recorded in used[jenis]. A freed ID of the category with the same
// prefix comes back first, but only one that nothing holds: no row, no stored item, no other list.
// Otherwise the number after the highest one the prefix has anywhere (rows, stored items, handed-out
// and freed lists of every category), so Sayur and Sayuran never share SAY001.
QString generateId(const QString &jenis, const QString &idUsaha, IdLists &used, IdLists &reused, const Held &held);

// An item removed from the page: its ID becomes free for the category (reused[jenis]) and leaves the
// handed-out list (its first occurrence).
void freeId(const QString &jenis, const QString &id, IdLists &used, IdLists &reused);

// An item added while the stored items were still unknown whose ID is now among them: it gets a new
// ID (in place of the old one in used[jenis]), which is returned; nullopt when its ID is not taken.
// Run it for such items before the stored items are merged in as templates, so a template with the
// same ID is not mistaken for the new item. `held` includes the stored IDs.
std::optional<QString> renumberIfTaken(const QString &jenis, const QString &id, const QString &idUsaha,
                                       IdLists &used, IdLists &reused, const Held &held);

} // namespace bahan_pokok_id
