/*
 * Converts one business's purchase day between the JSON texts in the preferences store and Items
 * and IdLists values. Decoding checks ownership first, then parses the items, overlays the stored
 * versions, and parses both ID lists. A text that does not parse adds its key to skipped instead
 * of failing the whole day. Encoding builds each object through OrderedMembers, so categories,
 * rows and fields are written in list order. The key builders join a prefix, the business ID and
 * the ISO date, and the legacy builders leave the business out.
 */
#include "model/bahan_pokok_copy.h"

#include "format.h"
#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace bahan_pokok_copy {

using bahan_pokok_entry::Category;
using bahan_pokok_entry::ItemRow;

namespace {

// Field order shared by rowOf and encodeItems: index i in both refers to the same field.
const char *const kFields[] = {"id", "nama", "jumlah", "satuan", "harga"};

// A field as text: absent or null empty, a number its digits; nullopt for anything else.
std::optional<QString> fieldText(const QJsonValue &v)
{
    // A missing or null field is an empty text, not a failure.
    if (v.isUndefined() || v.isNull())
        return QString();
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return v.toVariant().toString();
    // A boolean, array or object field makes the whole row invalid.
    return std::nullopt;
}

// The stored price as the field shows it: digits only, regrouped; empty when no whole number is left.
QString priceText(const QString &stored)
{
    // Every non-digit is dropped before parsing, so "12.500" and "12500" give the same number; an
    // empty or overlong digit string fails toLongLong and gives an empty price.
    QString digits;
    for (QChar c : stored)
        if (c >= u'0' && c <= u'9')
            digits += c;
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    return ok ? formatNumber(v) : QString();
}

std::optional<ItemRow> rowOf(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    QString texts[5];
    for (int i = 0; i < 5; ++i) {
        const std::optional<QString> t = fieldText(o.value(QLatin1StringView(kFields[i])));
        if (!t)
            return std::nullopt;
        texts[i] = *t;
    }
    // Only the price is reformatted; versi, edited and baru keep their defaults until
    // applyVersions runs.
    return ItemRow{texts[0], texts[1], texts[2], texts[3], priceText(texts[4])};
}

// Calls `each` with every member of a JSON object whose values are all arrays, in text order; false
// when the text is not such an object or `each` refuses a member.
template <typename Each>
bool forEachArray(const QString &text, Each &&each)
{
    const std::optional<OrderedMembers> members = jsonObjectMembers(text.toUtf8());
    if (!members)
        return false;
    for (const auto &[jenis, valueText] : *members) {
        const QJsonValue v = jsonValue(valueText);
        // One member that is not an array, or one that `each` rejects, rejects the whole text.
        if (!v.isArray() || !each(jenis, v.toArray()))
            return false;
    }
    return true;
}

std::optional<Items> decodeItems(const QString &text)
{
    Items items;
    // One row that is not a valid object rejects the whole items text, and its key is then
    // reported as skipped.
    const bool ok = forEachArray(text, [&](const QString &jenis, const QJsonArray &rows) {
        Category category{jenis, {}};
        for (const QJsonValue &r : rows) {
            const std::optional<ItemRow> row = rowOf(r);
            if (!row)
                return false;
            category.rows.append(*row);
        }
        items.append(category);
        return true;
    });
    return ok ? std::optional<Items>(std::move(items)) : std::nullopt;
}

std::optional<IdLists> decodeIds(const QString &text)
{
    IdLists lists;
    const bool ok = forEachArray(text, [&](const QString &jenis, const QJsonArray &values) {
        // operator[] creates the category's list even when its array is empty, so the category is
        // still recorded.
        QStringList &ids = lists[jenis];
        for (const QJsonValue &id : values) {
            if (!id.isString())
                return false;
            ids << id.toString();
        }
        return true;
    });
    return ok ? std::optional<IdLists>(std::move(lists)) : std::nullopt;
}

QString encodeItems(const Items &items)
{
    OrderedMembers categories;
    for (const Category &c : items) {
        QByteArrayList rows;
        for (const ItemRow &r : c.rows) {
            // The order of these pointers must match kFields.
            const QString *texts[] = {&r.id, &r.nama, &r.jumlah, &r.satuan, &r.harga};
            OrderedMembers fields;
            for (int i = 0; i < 5; ++i)
                fields.append({QString::fromLatin1(kFields[i]), jsonText(*texts[i])});
            rows << jsonObjectText(fields);
        }
        // The row objects, joined by commas, become the category's array text under the category
        // name.
        categories.append({c.nama, '[' + rows.join(',') + ']'});
    }
    return QString::fromUtf8(jsonObjectText(categories));
}

QString encodeVersions(const Items &items)
{
    OrderedMembers categories;
    for (const Category &c : items) {
        OrderedMembers rows;
        for (const ItemRow &r : c.rows)
            rows.append({r.id, jsonText(QJsonObject{{u"versi"_s, r.versi}, {u"ubah"_s, r.edited}, {u"baru"_s, r.baru}})});
        categories.append({c.nama, jsonObjectText(rows)});
    }
    return QString::fromUtf8(jsonObjectText(categories));
}

// Each row's version and flags from the versions text; rows it does not name keep theirs.
void applyVersions(Items &items, const QString &text)
{
    // A text that is not an object gives an empty object here, so no row's version changes.
    const QJsonObject all = jsonValue(text.toUtf8()).toObject();
    for (Category &c : items) {
        const QJsonObject rows = all.value(c.nama).toObject();
        for (ItemRow &r : c.rows) {
            const QJsonObject v = rows.value(r.id).toObject();
            // A row missing from the versions keeps versi -1 and both flags false.
            if (v.isEmpty())
                continue;
            r.versi = v.value(u"versi"_s).toInteger(-1);
            r.edited = v.value(u"ubah"_s).toBool();
            r.baru = v.value(u"baru"_s).toBool();
        }
    }
}

QString encodeIds(const IdLists &lists)
{
    OrderedMembers members;
    // Categories are written in the order they got their list.
    for (const auto &[jenis, ids] : lists.entries())
        members.append({jenis, jsonText(QJsonArray::fromStringList(ids))});
    return QString::fromUtf8(jsonObjectText(members));
}

bool isForeign(const DayTexts &texts, const QString &idUsaha)
{
    // A text with no owner belongs to any business.
    return texts.owner && *texts.owner != idUsaha;
}

} // namespace

QString itemsKey(const QString &idUsaha, const QDate &tanggal)
{
    return u"bahan_pokok_"_s + idUsaha + u'_' + isoDate(tanggal);
}
QString usedIdsKey(const QString &idUsaha, const QDate &tanggal)
{
    return u"used_ids_"_s + idUsaha + u'_' + isoDate(tanggal);
}
QString reusedIdsKey(const QString &idUsaha, const QDate &tanggal)
{
    return u"reused_ids_"_s + idUsaha + u'_' + isoDate(tanggal);
}
QString versionsKey(const QString &idUsaha, const QDate &tanggal)
{
    return u"bahan_pokok_versi_"_s + idUsaha + u'_' + isoDate(tanggal);
}

QString legacyItemsKey(const QDate &tanggal) { return u"bahan_pokok_"_s + isoDate(tanggal); }
QString legacyUsedIdsKey(const QDate &tanggal) { return u"used_ids_"_s + isoDate(tanggal); }
QString legacyReusedIdsKey(const QDate &tanggal) { return u"reused_ids_"_s + isoDate(tanggal); }
QString ownerKey(const QDate &tanggal) { return u"bahan_pokok_owner_"_s + isoDate(tanggal); }

bool legacyIsOf(const DayTexts &legacy, const QString &idUsaha)
{
    return !isForeign(legacy, idUsaha);
}

DayCopy decodeDay(const QDate &tanggal, const DayTexts &texts, const QString &idUsaha)
{
    DayCopy day;
    // Another business's copy is ignored entirely: hasItems stays false and nothing is reported as
    // skipped.
    if (isForeign(texts, idUsaha)) {
        day.foreign = true;
        return day;
    }
    if (texts.items) {
        if (std::optional<Items> items = decodeItems(*texts.items)) {
            day.items = std::move(*items);
            day.hasItems = true;
            if (texts.versions)
                applyVersions(day.items, *texts.versions);
        } else {
            // The skipped key names the store key the text was actually read from, either legacy
            // or per business.
            day.skipped << (texts.legacy ? legacyItemsKey(tanggal) : itemsKey(idUsaha, tanggal));
        }
    }
    // Holds references, so the loop below writes directly into the day's two lists.
    struct IdCopy {
        const std::optional<QString> &text;
        IdLists &into;
        QString key;
    };
    for (const IdCopy &c :
         {IdCopy{texts.usedIds, day.usedIds, texts.legacy ? legacyUsedIdsKey(tanggal) : usedIdsKey(idUsaha, tanggal)},
          IdCopy{texts.reusedIds, day.reusedIds,
                 texts.legacy ? legacyReusedIdsKey(tanggal) : reusedIdsKey(idUsaha, tanggal)}}) {
        // An absent list leaves that IdLists empty.
        if (!c.text)
            continue;
        if (std::optional<IdLists> ids = decodeIds(*c.text))
            c.into = std::move(*ids);
        else
            day.skipped << c.key;
    }
    return day;
}

DayTexts encodeDay(const Items &items, const IdLists &usedIds, const IdLists &reusedIds, const QString &idUsaha)
{
    // The values follow DayTexts' member order: items, used IDs, reused IDs, owner, versions;
    // legacy stays false.
    return {encodeItems(items), encodeIds(usedIds), encodeIds(reusedIds), idUsaha, encodeVersions(items)};
}

std::optional<QString> withoutCategory(const DayTexts &texts, const QString &jenis, const QString &idUsaha)
{
    // The items text must fully decode as a copy before it is edited, so a malformed text is never
    // rewritten.
    if (!texts.items || isForeign(texts, idUsaha) || !decodeItems(*texts.items))
        return std::nullopt;
    // The same text has just been decoded by decodeItems, so its members are present.
    OrderedMembers members = *jsonObjectMembers(texts.items->toUtf8());
    // removeIf returns how many members matched; zero means the category was absent and there is
    // nothing to write.
    if (members.removeIf([&](const auto &m) { return m.first == jenis; }) == 0)
        return std::nullopt;
    return QString::fromUtf8(jsonObjectText(members));
}

} // namespace bahan_pokok_copy
