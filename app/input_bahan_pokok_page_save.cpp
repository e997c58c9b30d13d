/*
 * Keeps the purchase input's per-day local copy in Preferences, folds a save's answer into that
 * copy, and sends a category deletion. readDay prefers the keys scoped by business and day and
 * falls back to the day-only legacy keys, flagging them as legacy. writeDay writes the scoped keys
 * and drops the legacy set once it belongs to the same business. answerIntoCopy reads the copy,
 * applies the answer and writes the copy back, and hapusJenis reads the newest row versions before
 * it builds its call.
 */
#include "input_bahan_pokok_page_save.h"

#include "model/bahan_pokok_hapus.h"
#include "model/stok_simpan.h"
#include "service/simpan_stok.h"

#include "format.h"
#include "preferences.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bahan_pokok_copy::DayTexts legacyDay(const Preferences &prefs, const QDate &day)
{
    using namespace bahan_pokok_copy;
    // The legacy keys store no versions, so that slot is empty, and the owner comes from the day's
    // owner key.
    DayTexts texts{prefs.getString(legacyItemsKey(day)), prefs.getString(legacyUsedIdsKey(day)),
                   prefs.getString(legacyReusedIdsKey(day)), prefs.getString(ownerKey(day)), std::nullopt};
    texts.legacy = true;
    return texts;
}

// The highest "versi" of a business's rows of one table (0 for none).
QCoro::Task<qint64> newestVersion(Backend &db, const QString &table, const QString &idUsaha)
{
    // order with false and limit 1 returns the row with the highest version; when no row exists,
    // maybeSingle gives none and the result is 0.
    const std::optional<QJsonObject> row =
        co_await db.from(table).select(u"versi"_s).eq(u"id_usaha"_s, idUsaha).order(u"versi"_s, false).limit(1).maybeSingle();
    co_return row ? row->value(u"versi"_s).toInteger() : 0;
}

} // namespace

namespace bahan_pokok_page {

bahan_pokok_copy::DayTexts readDay(const Preferences &prefs, const QString &idUsaha, const QDate &day)
{
    using namespace bahan_pokok_copy;
    // Whether the items key exists decides which key set is read; the other scoped keys may still
    // be absent.
    if (std::optional<QString> items = prefs.getString(itemsKey(idUsaha, day)))
        return {std::move(items), prefs.getString(usedIdsKey(idUsaha, day)), prefs.getString(reusedIdsKey(idUsaha, day)),
                idUsaha, prefs.getString(versionsKey(idUsaha, day))};
    return legacyDay(prefs, day);
}

void writeDay(const QDate &day, const bahan_pokok_copy::DayTexts &texts)
{
    using namespace bahan_pokok_copy;
    // Every text of texts is dereferenced, so the caller must supply owner, items, used IDs,
    // reused IDs and versions.
    const QString &idUsaha = *texts.owner;
    Preferences prefs;
    prefs.setString(itemsKey(idUsaha, day), *texts.items);
    prefs.setString(usedIdsKey(idUsaha, day), *texts.usedIds);
    prefs.setString(reusedIdsKey(idUsaha, day), *texts.reusedIds);
    prefs.setString(versionsKey(idUsaha, day), *texts.versions);
    // The legacy keys are removed only when they hold items and belong to this business, so
    // another business's legacy copy stays.
    if (const DayTexts legacy = legacyDay(prefs, day); legacy.items && legacyIsOf(legacy, idUsaha))
        for (const QString &key : {legacyItemsKey(day), legacyUsedIdsKey(day), legacyReusedIdsKey(day), ownerKey(day)})
            prefs.remove(key);
    prefs.sync();
}

bahan_pokok_save::Outcome answerIntoCopy(const QDate &tanggal, const QString &idUsaha, const QJsonArray &sent,
                                         const QJsonObject &answer)
{
    bahan_pokok_copy::DayCopy copy = bahan_pokok_copy::decodeDay(tanggal, readDay(Preferences(), idUsaha, tanggal), idUsaha);
    // With no local copy there is nothing to update: an empty outcome is returned and nothing is
    // written.
    if (!copy.hasItems)
        return {};
    const bahan_pokok_save::Outcome out = bahan_pokok_save::applyAnswer(copy.items, copy.usedIds, sent, answer);
    writeDay(tanggal, bahan_pokok_copy::encodeDay(copy.items, copy.usedIds, copy.reusedIds, idUsaha));
    return out;
}

QCoro::Task<QJsonObject> hapusJenis(Backend &db, QString idUsaha, QDate tanggal, QString jenis, QJsonArray barang)
{
    // Read before the call goes: any row saved after it has a newer version (one sequence).
    auto purchases = newestVersion(db, u"bahan_pokok"_s, idUsaha);
    auto stock = newestVersion(db, u"laporan_stok"_s, idUsaha);
    const qint64 newestPurchase = co_await std::move(purchases);
    // The call carries the larger of the two tables' newest versions, or 0 when neither has rows.
    const qint64 versi = std::max(newestPurchase, co_await std::move(stock));
    QJsonObject args;
    args.insert(u"p_id_usaha"_s, idUsaha);
    args.insert(u"p_tanggal"_s, isoDate(tanggal));
    args.insert(u"p_jenis"_s, jenis);
    args.insert(u"p_barang"_s, barang);
    args.insert(u"p_versi"_s, versi);
    co_return co_await simpan_stok::send(db, stok_simpan::kHapusJenisBahanPokok, u"hapus_jenis_bahan_pokok"_s, args,
                                         idUsaha, tanggal, bahan_pokok_hapus::pendingRows(jenis));
}

} // namespace bahan_pokok_page
