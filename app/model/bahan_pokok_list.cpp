/*
 * Turns the backend's purchase rows into the page's Items and merges them into what the page
 * holds. Category names, templates (empty rows for known items) and the stored day each add only
 * what is missing, and each merge reports whether it changed anything. Rows are identified by the
 * pair of category and item ID, and the first row with a given pair wins. Stored values replace a
 * page row only when that row is unedited and its version is unknown or older.
 */
#include "model/bahan_pokok_list.h"

#include "model/decimal.h"
#include "model/word_search.h"

#include "format.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace bahan_pokok_list {

namespace {

QString trimmedText(const QJsonObject &row, const QString &key)
{
    // Strings are trimmed, numbers are written in plain decimal form, and anything else is empty.
    const QJsonValue v = row.value(key);
    if (v.isString())
        return v.toString().trimmed();
    if (v.isDouble())
        return decimal::Decimal::fromJson(v).toPlain();
    return {};
}

// Appends the category when it is missing; the returned pointer is used before items grows again.
bahan_pokok_entry::Category *categoryOf(Items &items, const QString &nama)
{
    for (auto &c : items)
        if (c.nama == nama)
            return &c;
    items.append({nama, {}});
    return &items.last();
}

bool hasId(const bahan_pokok_entry::Category &category, const QString &id)
{
    return std::any_of(category.rows.cbegin(), category.rows.cend(), [&](const ItemRow &r) { return r.id == id; });
}

} // namespace

QStringList categoryNames(const QJsonArray &rows)
{
    QStringList names;
    for (const QJsonValue &v : rows) {
        const QString jenis = trimmedText(v.toObject(), u"jenis"_s);
        // Names keep the order of their first appearance, and blank names are dropped.
        if (!jenis.isEmpty() && !names.contains(jenis))
            names << jenis;
    }
    return names;
}

bool mergeCategories(Items &items, const QStringList &names)
{
    bool appended = false;
    for (const QString &name : names) {
        if (!bahan_pokok_entry::findCategory(items, name)) {
            items.append({name, {}});
            appended = true;
        }
    }
    return appended;
}

QList<Template> templatesOf(const QJsonArray &rows)
{
    QList<Template> out;
    QSet<std::pair<QString, QString>> seen;
    for (const QJsonValue &v : rows) {
        const QJsonObject o = v.toObject();
        Template t{trimmedText(o, u"jenis"_s), trimmedText(o, u"id_bahan"_s), trimmedText(o, u"nama_bahan"_s),
                   trimmedText(o, u"satuan"_s)};
        // The same ID under two categories gives two templates; a repeated pair is kept only once.
        if (t.jenis.isEmpty() || t.id.isEmpty() || seen.contains({t.jenis, t.id}))
            continue;
        seen.insert({t.jenis, t.id});
        out << std::move(t);
    }
    return out;
}

QSet<QString> storedIds(const QList<Template> &templates)
{
    QSet<QString> ids;
    for (const Template &t : templates)
        ids.insert(t.id);
    return ids;
}

bool mergeTemplates(Items &items, const QList<Template> &templates)
{
    bool appended = false;
    for (const Template &t : templates) {
        const bool known = bahan_pokok_entry::findCategory(items, t.jenis) != nullptr;
        auto *category = categoryOf(items, t.jenis);
        appended = appended || !known;
        // An existing row with this ID keeps its typed values.
        if (hasId(*category, t.id))
            continue;
        ItemRow row;
        row.id = t.id;
        row.nama = t.nama;
        row.satuan = t.satuan;
        category->rows.append(row);
        appended = true;
    }
    return appended;
}

ItemRow storedRow(const QJsonObject &o)
{
    ItemRow row;
    row.id = trimmedText(o, u"id_bahan"_s);
    row.nama = o.value(u"nama_bahan"_s).toString();
    row.satuan = o.value(u"satuan"_s).toString();
    const decimal::Decimal jumlah = decimal::Decimal::fromJson(o.value(u"jumlah"_s));
    // A zero quantity is shown as an empty field.
    row.jumlah = jumlah.isZero() ? QString() : jumlah.toPlain();
    // The price is cut to a whole number before grouping, so 12500.75 is shown from 12500.
    const qint64 harga = decimal::Decimal::fromJson(o.value(u"harga"_s)).truncated();
    row.harga = harga == 0 ? QString() : groupDigits(QString::number(harga));
    // A row without versi counts as version 0.
    row.versi = o.value(u"versi"_s).toInteger(0);
    return row;
}

Items storedDay(const QJsonArray &rows)
{
    Items items;
    for (const QJsonValue &v : rows) {
        const QJsonObject o = v.toObject();
        const QString jenis = trimmedText(o, u"jenis"_s);
        const QString id = trimmedText(o, u"id_bahan"_s);
        if (jenis.isEmpty() || id.isEmpty())
            continue;
        auto *category = categoryOf(items, jenis);
        if (hasId(*category, id))
            continue;
        category->rows.append(storedRow(o));
    }
    return items;
}

bool mergeStoredDay(Items &items, const Items &stored)
{
    bool changed = false;
    QSet<std::pair<QString, QString>> met;
    for (const auto &day : stored) {
        const bool known = bahan_pokok_entry::findCategory(items, day.nama) != nullptr;
        auto *category = categoryOf(items, day.nama);
        changed = changed || !known;
        for (const ItemRow &row : day.rows) {
            // Every stored pair is recorded for the second pass, even when the row is not
            // replaced.
            met.insert({day.nama, row.id});
            auto it = std::find_if(category->rows.begin(), category->rows.end(),
                                   [&](const ItemRow &r) { return r.id == row.id; });
            if (it == category->rows.end()) {
                category->rows.append(row);
                changed = true;
            } else if (!it->edited && (it->versi < 0 || row.versi > it->versi)) {
                *it = row;
                changed = true;
            }
        }
    }
    for (auto &category : items) {
        for (ItemRow &row : category.rows) {
            // Rows with a known version, or ones the stored day contains, are left alone.
            if (row.versi >= 0 || met.contains({category.nama, row.id}))
                continue;
            // Rows of unknown version that the stored day lacks are now known to have no stored
            // row, so their version becomes 0.
            row.versi = 0;
            // Such a row holding a quantity or a price is marked edited, so the next save sends
            // it.
            if (!row.jumlah.trimmed().isEmpty() || !row.harga.trimmed().isEmpty()) {
                row.edited = true;
                changed = true;
            }
        }
    }
    return changed;
}

QSet<QString> rowIds(const Items &items)
{
    QSet<QString> ids;
    for (const auto &c : items)
        for (const ItemRow &r : c.rows)
            ids.insert(r.id);
    return ids;
}

int Matches::of(const QString &jenis) const
{
    for (const auto &[name, n] : perCategory)
        if (name == jenis)
            return n;
    return 0;
}

Matches countMatches(const Items &items, const QString &query)
{
    Matches m;
    for (const auto &c : items) {
        int n = 0;
        for (const ItemRow &r : c.rows)
            n += word_search::isItemMatch(r.id, r.nama, query) ? 1 : 0;
        // Categories with no matching row are left out, so of() returns 0 for them.
        if (n > 0) {
            m.perCategory.append({c.nama, n});
            m.total += n;
        }
    }
    return m;
}

} // namespace bahan_pokok_list
