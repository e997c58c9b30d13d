#pragma once

// What the purchase input merges into its list from the backend: the business's categories, its
// item templates (every item it ever stored, once per category) and a day's stored purchases; and
// how a search counts its matches. Rows already on the page are never changed by a merge.

#include "model/bahan_pokok_entry.h"

#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

namespace bahan_pokok_list {

using bahan_pokok_entry::Items;
using bahan_pokok_entry::ItemRow;

// Category names of `jenis` fields, trimmed, non-empty, each once, in order of first appearance.
QStringList categoryNames(const QJsonArray &rows);

// Appends every name that is not a category yet, with no rows; true when one was appended.
bool mergeCategories(Items &items, const QStringList &names);

struct Template {
    QString jenis;
    QString id;
    QString nama;
    QString satuan;
};

// Rows of jenis, id_bahan, nama_bahan, satuan, trimmed (absent as empty); rows without a category or
// ID are left out, and so is an ID met again in one category (the first row's name and unit hold).
QList<Template> templatesOf(const QJsonArray &rows);

// Every template ID: what the business has stored.
QSet<QString> storedIds(const QList<Template> &templates);

// Appends each template as an empty row of its category (appending the category when missing)
// unless a row of that category already has its ID; true when anything was appended.
bool mergeTemplates(Items &items, const QList<Template> &templates);

// A day's stored `bahan_pokok` rows as the page shows them, in the order given: quantity as plain
// decimals ("1.5"), price grouped ("12.500"), categories and IDs trimmed, each with its version;
// rows without a category or ID left out.
ItemRow storedRow(const QJsonObject &row);
Items storedDay(const QJsonArray &rows);

// All of a day's stored rows (storedDay) into the page. A row of the same category and ID that has
// not changed since it was read takes the stored values when they are newer than its own (or its
// version is not known); a changed row keeps its texts and version, so its save meets the newer
// row. Other stored rows are appended, with their category when missing. A row no stored row
// matches stands on none (version 0); one of a copy from before versions were kept that holds a
// quantity or price was never stored and counts as changed. True when anything changed.
bool mergeStoredDay(Items &items, const Items &stored);

// Every row ID on the page, of every category.
QSet<QString> rowIds(const Items &items);

// How many rows of each category match the query (word_search::isItemMatch), in category order;
// categories without a match are left out.
struct Matches {
    QList<std::pair<QString, int>> perCategory;
    int total = 0;
    int of(const QString &jenis) const;
};
Matches countMatches(const Items &items, const QString &query);

} // namespace bahan_pokok_list
