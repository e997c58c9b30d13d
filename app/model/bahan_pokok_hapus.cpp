/*
 * Builds the JSON the category deletion sends and keeps while it waits, and the message shown
 * after it.
 */
#include "model/bahan_pokok_hapus.h"

#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace bahan_pokok_hapus {

QJsonArray shownItems(const bahan_pokok_entry::Category &category)
{
    QJsonArray out;
    for (const bahan_pokok_entry::ItemRow &row : category.rows)
        if (!row.baru && !row.id.trimmed().isEmpty())
            out.append(QJsonObject{{u"id_bahan"_s, row.id}, {u"versi"_s, std::max<qint64>(row.versi, 0)}});
    return out;
}

QJsonArray pendingRows(const QString &jenis)
{
    return QJsonArray{QJsonObject{{u"jenis"_s, jenis}}};
}

std::optional<QString> pendingJenis(const QJsonArray &rows)
{
    // A pending deletion is valid only as exactly one row with a non-empty jenis.
    if (rows.size() != 1)
        return std::nullopt;
    const QString jenis = rows.at(0).toObject().value(u"jenis"_s).toString();
    if (jenis.isEmpty())
        return std::nullopt;
    return jenis;
}

QString deletedMessage(const QString &jenis, const QStringList &kept)
{
    if (kept.isEmpty())
        return u"Kategori \""_s + jenis + u"\" telah dihapus."_s;
    return u"Kategori \""_s + jenis + u"\" dihapus, kecuali yang sudah diubah di perangkat lain: "_s
           + kept.join(u", "_s) + u". Data terbaru dimuat ulang."_s;
}

} // namespace bahan_pokok_hapus
