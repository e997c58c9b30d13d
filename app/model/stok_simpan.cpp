/*
 * Builds and reads the key and compact JSON under which an unanswered save is kept, and reads what
 * a save's answer says about the rows it sent. rebases pairs each sent item with the version it
 * was sent with and the version the answer now reports. rebased then moves the rows the page still
 * holds onto those versions. conflictNames picks out the items the answer reports as changed
 * elsewhere.
 */
#include "model/stok_simpan.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace stok_simpan {

QString pendingKey(const QString &jenis, const QString &idUsaha, const QDate &tanggal)
{
    // The date is always written yyyy-MM-dd, whatever the locale, so a later save of the same
    // kind, business and day reuses the key.
    return jenis + u"_simpan_"_s + idUsaha + u'_' + tanggal.toString(u"yyyy-MM-dd"_s);
}

QByteArray encodePending(const Pending &pending)
{
    return QJsonDocument(QJsonObject{{u"id"_s, pending.id}, {u"rows"_s, pending.rows}}).toJson(QJsonDocument::Compact);
}

std::optional<Pending> decodePending(const QByteArray &text)
{
    // Text that is not JSON, or is JSON but not an object, gives an empty object; the id check
    // below then turns it into nullopt.
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    const QString id = o.value(u"id"_s).toString();
    if (id.isEmpty() || !o.value(u"rows"_s).isArray())
        return std::nullopt;
    return Pending{id, o.value(u"rows"_s).toArray()};
}

QHash<QString, Rebase> rebases(const QJsonArray &sent, const QJsonObject &answer)
{
    // versi maps item IDs to their versions after the save; a sent item that is missing from it
    // gets no entry, and a missing versi in a sent row reads 0.
    const QJsonObject now = answer.value(u"versi"_s).toObject();
    QHash<QString, Rebase> out;
    for (const QJsonValue &v : sent) {
        const QJsonObject row = v.toObject();
        const QString id = row.value(u"id_bahan"_s).toString();
        if (now.contains(id))
            out.insert(id, Rebase{row.value(u"versi"_s).toInteger(), now.value(id).toInteger()});
    }
    return out;
}

QJsonArray rebased(QJsonArray rows, const QHash<QString, Rebase> &moves)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i).toObject();
        const auto it = moves.constFind(row.value(u"id_bahan"_s).toString());
        // A version moves only while it still equals the one sent, so a row reloaded or edited
        // since then with another version keeps it.
        if (it != moves.cend() && row.value(u"versi"_s).toInteger() == it->dari) {
            row.insert(u"versi"_s, it->ke);
            rows.replace(i, row);
        }
    }
    return rows;
}

QStringList conflictNames(const QJsonObject &answer)
{
    QStringList names;
    for (const QJsonValue &v : answer.value(u"bentrok"_s).toArray()) {
        const QJsonObject o = v.toObject();
        const QString nama = o.value(u"nama_bahan"_s).toString().trimmed();
        // A blank stored name falls back to the item ID, so every conflict entry yields one list
        // entry.
        names << (nama.isEmpty() ? o.value(u"id_bahan"_s).toString() : nama);
    }
    return names;
}

QString stokConflictMessage(const QStringList &names)
{
    return u"Tidak disimpan karena sudah diubah di perangkat lain: "_s + names.join(u", "_s)
           + u". Data terbaru dimuat ulang."_s;
}

} // namespace stok_simpan
