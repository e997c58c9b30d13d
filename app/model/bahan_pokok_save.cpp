#include "model/bahan_pokok_save.h"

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

bool onlyGroupedDigits(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c.isSpace(); });
}

QJsonValue jsonOf(decimal::Decimal value, const QString &what, const ItemRow &row)
{
    const std::optional<QJsonValue> v = value.toJsonExact();
    if (!v)
        throw SaveRefused(overLimit(what, row));
    return *v;
}

} // namespace

QString itemLabel(const ItemRow &row)
{
    const QString nama = row.nama.trimmed();
    return nama.isEmpty() ? row.id : nama + u" ("_s + row.id + u')';
}

bool isSent(const ItemRow &row)
{
    return row.edited || !row.jumlah.trimmed().isEmpty() || !row.harga.trimmed().isEmpty();
}

Priced priced(const ItemRow &row)
{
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
    try {
        return {*jumlah, *harga, jumlah->times(*harga)};
    } catch (const std::overflow_error &) {
        throw SaveRefused(overLimit(u"Total"_s, row));
    }
}

QList<ItemRow> pointQuantities(const Items &items)
{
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
        const std::optional<decimal::Decimal> value = decimal::Decimal::parseQuantity(row.jumlah);
        lines << u"Jumlah \""_s + row.jumlah.trimmed() + u"\" untuk "_s + itemLabel(row) + u" disimpan sebagai "_s
                     + (value ? value->toId() : row.jumlah.trimmed()) + u"."_s;
    }
    return lines.join(u'\n') + u"\nTitik pada jumlah adalah tanda desimal; untuk ribuan tulis tanpa titik, mis. 1000."
                                 " Simpan seperti ini?"_s;
}

QJsonArray purchaseRecords(const QString &idUsaha, const QDate &tanggal, const Items &items)
{
    const QString day = isoDate(tanggal);
    QJsonArray out;
    QHash<QString, const ItemRow *> byId;
    for (const auto &category : items) {
        for (const ItemRow &row : category.rows) {
            if (!isSent(row))
                continue;
            if (const ItemRow *other = byId.value(row.id)) {
                throw SaveRefused(u"ID "_s + row.id + u" dipakai dua barang: "_s + itemLabel(*other) + u" dan "_s
                                  + itemLabel(row) + u". Hapus salah satunya."_s);
            }
            byId.insert(row.id, &row);
            const Priced p = priced(row);
            out.append(QJsonObject{
                {u"id_usaha"_s, idUsaha},
                {u"tanggal"_s, day},
                {u"jenis"_s, category.nama},
                {u"id_bahan"_s, row.id},
                {u"nama_bahan"_s, row.nama},
                {u"jumlah"_s, jsonOf(p.jumlah, u"Jumlah"_s, row)},
                {u"satuan"_s, row.satuan},
                {u"harga"_s, p.harga},
                {u"total"_s, jsonOf(p.total, u"Total"_s, row)},
            });
        }
    }
    return out;
}

} // namespace bahan_pokok_save
