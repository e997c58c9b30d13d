/*
 * Turns the purchase page's changed rows into the records simpan_bahan_pokok takes, and folds the
 * save's answer back into the page. purchaseRecords checks every sent row for a repeated ID, a bad
 * quantity or price and an out-of-range total, throwing SaveRefused with a message that names the
 * item. sentRows keeps the same rows as typed texts, so applyAnswer can later find each one by
 * category and ID and compare its texts. pointQuantities and pointQuantityQuestion let the page
 * ask before a quantity such as "1.000" is stored as 1. applyAnswer first applies a renamed ID,
 * then either shows the stored row of a conflict or takes the new version.
 */
#include "model/bahan_pokok_save.h"

#include "model/bahan_pokok_list.h"

#include "format.h"

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace bahan_pokok_save {

namespace {

QString overLimit(const QString &what, const ItemRow &row)
{
    return what + u" untuk "_s + itemLabel(row) + u" melebihi batas yang dapat disimpan."_s;
}

// Also true for empty text. priced uses it to tell a price made only of digits, points and spaces
// that parseGroupedDigits still rejects, reported as over the limit, from text with other
// characters, reported as not a number.
bool onlyGroupedDigits(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c.isSpace(); });
}

// Refuses, naming `what`, a Decimal that has no exact JSON value.
QJsonValue jsonOf(decimal::Decimal value, const QString &what, const ItemRow &row)
{
    const std::optional<QJsonValue> v = value.toJsonExact();
    if (!v)
        throw SaveRefused(overLimit(what, row));
    return *v;
}

} // namespace

// Only the name is trimmed; the ID is shown as it stands.
QString itemLabel(const ItemRow &row)
{
    const QString nama = row.nama.trimmed();
    return nama.isEmpty() ? row.id : nama + u" ("_s + row.id + u')';
}

bool isSent(const ItemRow &row)
{
    return row.edited;
}

Priced priced(const ItemRow &row)
{
    // For example, "1,5" at a price of "12.500" gives 1.5 and 12500, with a total of 18750.
    const std::optional<decimal::Decimal> jumlah = decimal::Decimal::parseQuantity(row.jumlah);
    if (!jumlah)
        throw SaveRefused(u"Jumlah \""_s + row.jumlah.trimmed() + u"\" untuk "_s + itemLabel(row)
                          + u" bukan angka yang benar: tulis angka dengan paling banyak tiga desimal, mis. 1,5."_s);
    const std::optional<qint64> harga = parseGroupedDigits(row.harga);
    if (!harga) {
        if (onlyGroupedDigits(row.harga))
            throw SaveRefused(overLimit(u"Harga"_s, row));
        throw SaveRefused(u"Harga \""_s + row.harga.trimmed() + u"\" untuk "_s + itemLabel(row)
                          + u" bukan angka yang benar."_s);
    }
    // An out-of-range product from Decimal::times arrives as std::overflow_error and is turned
    // into a refusal that names the total.
    try {
        return {*jumlah, *harga, jumlah->times(*harga)};
    } catch (const std::overflow_error &) {
        throw SaveRefused(overLimit(u"Total"_s, row));
    }
}

QList<ItemRow> pointQuantities(const Items &items)
{
    // The quantity is trimmed first: "1.000" and " 12.500 " match, while "1.5", "1.0000" and
    // "1,000" do not.
    static const QRegularExpression thousands(u"^\\d+\\.\\d{3}$"_s);
    QList<ItemRow> out;
    for (const auto &category : items)
        for (const ItemRow &row : category.rows)
            if (isSent(row) && thousands.match(row.jumlah.trimmed()).hasMatch())
                out.append(row);
    return out;
}

QString pointQuantityQuestion(const QList<ItemRow> &rows)
{
    QStringList lines;
    for (const ItemRow &row : rows) {
        // When the quantity does not parse, the trimmed text itself is shown as the stored value.
        const std::optional<decimal::Decimal> value = decimal::Decimal::parseQuantity(row.jumlah);
        lines << u"Jumlah \""_s + row.jumlah.trimmed() + u"\" untuk "_s + itemLabel(row) + u" disimpan sebagai "_s
                     + (value ? value->toId() : row.jumlah.trimmed()) + u"."_s;
    }
    return lines.join(u'\n') + u"\nTitik pada jumlah adalah tanda desimal; untuk ribuan tulis tanpa titik, mis. 1000."
                                 " Simpan seperti ini?"_s;
}

QJsonArray purchaseRecords(const Items &items)
{
    QJsonArray out;
    // Holds pointers into `items`, which is const here, so they stay valid for this whole loop.
    QHash<QString, const ItemRow *> byId;
    for (const auto &category : items) {
        for (const ItemRow &row : category.rows) {
            if (!isSent(row))
                continue;
            // IDs are compared across all categories, so one ID in two different categories is
            // refused too.
            if (const ItemRow *other = byId.value(row.id)) {
                throw SaveRefused(u"ID "_s + row.id + u" dipakai dua barang: "_s + itemLabel(*other) + u" dan "_s
                                  + itemLabel(row) + u". Hapus salah satunya."_s);
            }
            byId.insert(row.id, &row);
            const Priced p = priced(row);
            // Only the total's range is checked; the total itself is not part of the record.
            jsonOf(p.total, u"Total"_s, row);   // refused here rather than by the backend
            out.append(QJsonObject{
                {u"jenis"_s, category.nama},
                {u"id_bahan"_s, row.id},
                {u"nama_bahan"_s, row.nama},
                {u"jumlah"_s, jsonOf(p.jumlah, u"Jumlah"_s, row)},
                {u"satuan"_s, row.satuan},
                {u"harga"_s, p.harga},
                {u"versi"_s, std::max<qint64>(row.versi, 0)},
                {u"baru"_s, row.baru},
            });
        }
    }
    return out;
}

// Quantity and price go out as the typed texts, not parsed, because sameTexts later compares them
// with the row as it is then.
QJsonArray sentRows(const Items &items)
{
    QJsonArray out;
    for (const auto &category : items)
        for (const ItemRow &row : category.rows)
            if (isSent(row))
                out.append(QJsonObject{{u"jenis"_s, category.nama}, {u"id"_s, row.id},     {u"nama"_s, row.nama},
                                       {u"jumlah"_s, row.jumlah},    {u"satuan"_s, row.satuan},
                                       {u"harga"_s, row.harga},      {u"versi"_s, std::max<qint64>(row.versi, 0)},
                                       {u"baru"_s, row.baru}});
    return out;
}

namespace {

// A row edited after it was sent fails this check, so it stays marked as edited.
bool sameTexts(const ItemRow &row, const QJsonObject &sent)
{
    return row.nama == sent.value(u"nama"_s).toString() && row.jumlah == sent.value(u"jumlah"_s).toString()
           && row.satuan == sent.value(u"satuan"_s).toString() && row.harga == sent.value(u"harga"_s).toString();
}

} // namespace

// Reads three parts of the answer: "ganti" as {dari, ke} pairs, "bentrok" as {id_bahan, tersimpan}
// keyed by ID, and "versi" as an object that maps each ID to its new version.
Outcome applyAnswer(Items &items, bahan_pokok_entry::IdLists &used, const QJsonArray &sent, const QJsonObject &answer)
{
    QHash<QString, QString> renamed;
    for (const QJsonValue &v : answer.value(u"ganti"_s).toArray())
        renamed.insert(v[u"dari"_s].toString(), v[u"ke"_s].toString());
    QHash<QString, QJsonValue> kept;
    for (const QJsonValue &v : answer.value(u"bentrok"_s).toArray())
        kept.insert(v[u"id_bahan"_s].toString(), v[u"tersimpan"_s]);
    const QJsonObject versions = answer.value(u"versi"_s).toObject();

    Outcome out;
    for (const QJsonValue &v : sent) {
        const QJsonObject s = v.toObject();
        const QString jenis = s.value(u"jenis"_s).toString();
        const QString id = s.value(u"id"_s).toString();
        const qint64 base = s.value(u"versi"_s).toInteger();
        auto category = std::find_if(items.begin(), items.end(), [&](const auto &c) { return c.nama == jenis; });
        if (category == items.end())
            continue;
        auto row = std::find_if(category->rows.begin(), category->rows.end(), [&](const ItemRow &r) { return r.id == id; });
        if (row == category->rows.end())
            continue;
        QString stored = id;
        // Only a row still marked `baru` takes the new ID. Once renamed, it is no longer new, so a
        // second answer cannot rename it again.
        if (const auto it = renamed.constFind(id); it != renamed.cend() && row->baru) {
            stored = *it;
            out.renamed.append({row->nama.trimmed(), id, stored});
            row->id = stored;
            // Within the category's handed-out IDs, the old ID is replaced by the new one, and the
            // new one is added only once.
            QStringList &handed = used[jenis];
            handed.removeOne(id);
            if (!handed.contains(stored))
                handed.append(stored);
            row->baru = false;
            out.changed = true;
        }
        // A negative version means it is not known, and such a row is always taken in. Otherwise,
        // a sent base of 3 against a row now at 4 is skipped. Any rename above still holds.
        if (row->versi >= 0 && std::max<qint64>(row->versi, 0) != base)
            continue;   // moved on since this save was sent
        // The lookup uses the stored ID, which may be the renamed one.
        if (const auto it = kept.constFind(stored); it != kept.cend()) {
            out.kept.append(itemLabel(*row));
            const QString nama = row->nama, satuan = row->satuan;
            if (it->isObject()) {
                *row = bahan_pokok_list::storedRow(it->toObject());
                // Overrides whatever ID storedRow read, so the row keeps the exact ID the answer's
                // lookups used.
                row->id = stored;
            } else {
                *row = ItemRow{};
                row->id = stored;
                row->nama = nama;
                row->satuan = satuan;
                row->versi = 0;
            }
            out.changed = true;
        } else if (versions.contains(stored)) {
            row->versi = versions.value(stored).toInteger();
            row->baru = false;
            // The new version is taken either way, but the edited mark is cleared only when the
            // texts still equal what was sent.
            if (sameTexts(*row, s))
                row->edited = false;
            out.changed = true;
        }
    }
    return out;
}

QString renamedMessage(const QList<Renamed> &renamed)
{
    QStringList lines;
    for (const Renamed &r : renamed)
        lines << u"ID "_s + r.dari + u" sudah dipakai barang lain, jadi "_s
                     + (r.nama.isEmpty() ? u"barang ini"_s : r.nama) + u" disimpan dengan ID "_s + r.ke + u'.';
    return lines.join(u'\n');
}

QString keptMessage(const QStringList &kept)
{
    return u"Tidak disimpan karena sudah diubah di perangkat lain: "_s + kept.join(u", "_s)
           + u". Yang tersimpan sekarang ditampilkan."_s;
}

} // namespace bahan_pokok_save
