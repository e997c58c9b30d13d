/*
 * parseOpenings turns the stok_pembuka answer into one Opening per item ID. That map then feeds
 * buildRows, rowValue and saveRows alike. buildRows merges the day's purchases with carried items
 * and fills the opening cells from the stored row or snapshot. rowValue replays FIFO: opening
 * layers, then the earlier shortfall, then the day's purchase, then the typed usage. saveRows
 * pairs each row with its typed values and that FIFO value. openingOf gives an empty Opening for
 * an ID the map lacks, so every lookup returns something.
 */
#include "model/stok_fifo.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace stok_fifo {

namespace {

// A stored value as text: absent or null is empty, a whole number has no point.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The 9e15 bound keeps the qint64 cast exact; other numbers keep 17 significant digits.
        if (std::trunc(d) == d && std::abs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    return {};
}

// The name of a carried item: its stored name, else its ID.
QString nameOr(const QJsonValue &v, const QString &idBahan)
{
    const QString name = textOf(v);
    return name.isEmpty() ? idBahan : name;
}

bool sameKategori(const QString &a, const QString &b)
{
    return a.trimmed() == b.trimmed();
}

const Opening &openingOf(const QHash<QString, Opening> &openings, const QString &idBahan)
{
    // A static empty Opening lets a missing ID still return a reference: no snapshot, no stored
    // row, no layers.
    static const Opening none;
    const auto it = openings.constFind(idBahan);
    return it == openings.cend() ? none : it.value();
}

} // namespace

Decimal consume(Layers &layers, Decimal quantity)
{
    auto it = layers.begin();
    // Example: layers [3 at 100, 5 at 120] and quantity 4 take all of the first and 1 of the
    // second, leaving quantity 0. A quantity of 0 or below never enters the loop.
    for (; it != layers.end() && quantity.isPositive(); ++it) {
        const Decimal take = decimal::min(quantity, it->jumlah);
        it->jumlah -= take;
        quantity -= take;
    }
    // Emptied layers are removed after the loop, so the iterator stays valid while it runs.
    layers.removeIf([](const Layer &l) { return !l.jumlah.isPositive(); });
    // Example: layers holding 8 in all against 10 answer 2.
    return decimal::max(quantity, Decimal());
}

Decimal rowValue(const Layers &opening, Decimal kurang, Decimal beli, Decimal harga, Decimal ambil)
{
    Layers layers = opening;
    // The purchase is appended last, so it is consumed only after every opening layer.
    if (beli.isPositive() && harga.isPositive())
        layers.append({beli, harga});
    consume(layers, kurang);   // earlier usage left unmet is taken from the day's purchase first
    // Usage the layers cannot meet is dropped here. Example: opening [2 at 100], kurang 1, beli 5
    // at 200 and ambil 3 leave [3 at 200], worth 600.
    consume(layers, ambil);
    Decimal sum;
    for (const Layer &l : layers)
        sum += l.jumlah * l.harga;
    return decimal::max(sum, Decimal());
}

QHash<QString, Opening> parseOpenings(const QJsonArray &answer)
{
    QHash<QString, Opening> out;
    for (const QJsonValue &v : answer) {
        const QJsonObject o = v.toObject();
        const QString idBahan = textOf(o.value(u"id_bahan"_s));
        if (idBahan.isEmpty())
            continue;
        Opening opening;
        // A missing or null sebelum gives an empty object, so the optional stays unset.
        if (const QJsonObject s = o.value(u"sebelum"_s).toObject(); !s.isEmpty())
            opening.sebelum = Snapshot{textOf(s.value(u"kategori"_s)), nameOr(s.value(u"nama_bahan"_s), idBahan),
                                       textOf(s.value(u"satuan"_s)), Decimal::fromJson(s.value(u"stok_akhir"_s))};
        if (const QJsonObject t = o.value(u"tersimpan"_s).toObject(); !t.isEmpty())
            opening.tersimpan = Stored{textOf(t.value(u"kategori"_s)), nameOr(t.value(u"nama_bahan"_s), idBahan),
                                       textOf(t.value(u"satuan"_s)), Decimal::fromJson(t.value(u"awal"_s)),
                                       Decimal::fromJson(t.value(u"ambil"_s)), t.value(u"versi"_s).toInteger()};
        for (const QJsonValue &l : o.value(u"lapisan"_s).toArray()) {
            const Layer layer{Decimal::fromJson(l[u"jumlah"_s]), Decimal::fromJson(l[u"harga"_s])};
            // Layers of zero or negative quantity are dropped, so consume only ever sees positive
            // layers.
            if (layer.jumlah.isPositive())
                opening.lapisan.append(layer);
        }
        // A negative shortfall is clamped to 0, so it never adds stock.
        opening.kurang = decimal::max(Decimal::fromJson(o.value(u"kurang"_s)), Decimal());
        out.insert(idBahan, opening);
    }
    return out;
}

QList<Row> buildRows(const QJsonArray &purchases, const QHash<QString, Opening> &openings, const QString &kategori)
{
    // Only the exact constant means every category; the name is not trimmed first.
    const bool semua = kategori == kSemuaKategori;
    QList<Row> rows;
    QSet<QString> bought;
    for (const QJsonValue &v : purchases) {
        const QJsonObject p = v.toObject();
        const QString idBahan = textOf(p.value(u"id_bahan"_s));
        // The ID is recorded before the category filter, so an item bought under another category
        // is still not carried.
        bought.insert(idBahan);
        const QString jenis = textOf(p.value(u"jenis"_s));
        if (!semua && !sameKategori(jenis, kategori))
            continue;
        Row row{textOf(p.value(u"id"_s)), idBahan, textOf(p.value(u"nama_bahan"_s)), jenis,
                textOf(p.value(u"satuan"_s)), Decimal::fromJson(p.value(u"jumlah"_s)),
                Decimal::fromJson(p.value(u"harga"_s)), {}, {}};
        rows.append(row);
    }
    QStringList carried = openings.keys();
    carried.sort();   // items of one name keep one order
    for (const QString &idBahan : carried) {
        const Opening &o = openingOf(openings, idBahan);
        // An item that has only layers, with neither snapshot nor stored row, gets no carried row.
        if (bought.contains(idBahan) || (!o.sebelum && !o.tersimpan))
            continue;
        // The day's stored row takes precedence over the snapshot for category, name and unit.
        const QString jenis = o.tersimpan ? o.tersimpan->kategori : o.sebelum->kategori;
        if (!semua && !sameKategori(jenis, kategori))
            continue;
        rows.append(Row{u"snap_"_s + idBahan, idBahan, o.tersimpan ? o.tersimpan->namaBahan : o.sebelum->namaBahan,
                        jenis, o.tersimpan ? o.tersimpan->satuan : o.sebelum->satuan, Decimal(), Decimal(), {}, {}});
    }
    for (Row &row : rows) {
        const Opening &o = openingOf(openings, row.idBahan);
        // The stored day row's awal wins, then the snapshot's closing stock, then 0. Pemakaian
        // opens at 0 without a stored row.
        const Decimal awal = o.tersimpan ? o.tersimpan->awal : o.sebelum ? o.sebelum->stokAkhir : Decimal();
        row.awalText = awal.toPlain();
        row.ambilText = (o.tersimpan ? o.tersimpan->ambil : Decimal()).toPlain();
        row.versi = o.tersimpan ? o.tersimpan->versi : 0;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        // Names are lowercased before comparing. The sort is stable, so equal names keep purchases
        // first and carried rows in ID order.
        return QString::compare(a.namaBahan.toLower(), b.namaBahan.toLower(), Qt::CaseSensitive) < 0;
    });
    return rows;
}

QStringList categoryNames(const QJsonArray &purchases, const QHash<QString, Opening> &openings)
{
    QStringList names;
    for (const QJsonValue &v : purchases)
        names.append(textOf(v.toObject().value(u"jenis"_s)));
    // The stored row's category wins over the snapshot's. Names follow the hash's iteration order
    // and are not deduplicated.
    for (const Opening &o : openings) {
        if (o.tersimpan)
            names.append(o.tersimpan->kategori);
        else if (o.sebelum)
            names.append(o.sebelum->kategori);
    }
    return names;
}

Decimal rowValue(const Row &row, const QHash<QString, Opening> &openings, Decimal ambil)
{
    const Opening &o = openingOf(openings, row.idBahan);
    return rowValue(o.lapisan, o.kurang, row.beli, row.harga, ambil);
}

Decimal stokAkhir(Decimal awal, Decimal beli, Decimal ambil)
{
    return awal + beli - ambil;
}

QJsonArray saveRows(const QList<Row> &rows, const QList<Decimal> &awal, const QList<Decimal> &ambil,
                    const QHash<QString, Opening> &openings)
{
    QJsonArray out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        // QList::value gives a default Decimal for an index past the end of a shorter list.
        const Decimal a = awal.value(i), u = ambil.value(i);
        out.append(QJsonObject{{u"id_bahan"_s, row.idBahan},
                               {u"kategori"_s, row.jenis},
                               {u"nama_bahan"_s, row.namaBahan},
                               {u"satuan"_s, row.satuan},
                               {u"awal"_s, a.toJson()},
                               {u"beli"_s, row.beli.toJson()},
                               {u"ambil"_s, u.toJson()},
                               {u"total_harga"_s, rowValue(row, openings, u).toJson()},
                               {u"versi"_s, row.versi}});
    }
    return out;
}

} // namespace stok_fifo
