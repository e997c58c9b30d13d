/*
 * Stores a day's pending save as compact JSON and reads it back, and works out which of the day's
 * current rows that save took. The local `matches` pairs each taken row with at most one row of
 * the same kind. It tries uid plus content first, then content alone. `takenUids` collects the
 * uids of the matched rows. `removeTaken` deletes the matched rows and re-indexes what is left,
 * once for Penjualan and once for Beban.
 */
#include "model/transaksi_pending.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// The uid is deliberately not compared, so a row reloaded with a fresh uid still matches on its
// amount, category, subcategory and name.
bool sameContent(const EntryRow &a, const EntryRow &b)
{
    return a.amountText == b.amountText && a.kategori == b.kategori && a.subkategori == b.subkategori
           && a.nama == b.nama;
}

// Indexes into `rows` of the rows `taken` matches, each row matched at most once.
QList<qsizetype> matches(const QList<EntryRow> &rows, const QList<EntryRow> &taken)
{
    QList<qsizetype> found;
    for (const EntryRow &t : taken) {
        qsizetype at = -1;
        // The first pass prefers a row with the same uid. With rows A(uid 1, "5000") and B(uid 2,
        // "5000") and a taken row of uid 2, B is chosen, not A.
        for (qsizetype i = 0; i < rows.size() && at < 0; ++i)
            if (!found.contains(i) && rows[i].uid == t.uid && sameContent(rows[i], t))
                at = i;
        // This pass runs only when the uid pass found nothing. It takes the lowest unclaimed index
        // whose content matches.
        for (qsizetype i = 0; i < rows.size() && at < 0; ++i)
            if (!found.contains(i) && sameContent(rows[i], t))
                at = i;
        // A taken row with no match adds nothing. The `found.contains` checks mean two identical
        // taken rows claim two distinct rows.
        if (at >= 0)
            found << at;
    }
    return found;
}

} // namespace

QString pendingSaveKey(const QString &idUsaha, const QDate &tanggal)
{
    return u"transaksi_simpan_"_s + idUsaha + u"_"_s + tanggal.toString(u"yyyy-MM-dd"_s);
}

QByteArray encodePendingSave(const PendingSave &save)
{
    const QJsonObject o{{u"id"_s, save.id},
                        {u"groups"_s, save.groups},
                        {u"rows"_s, QString::fromUtf8(encodeLocalCopy(save.rows))}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<PendingSave> decodePendingSave(const QByteArray &text, quint64 &uidSeed)
{
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    const QString id = o.value(u"id"_s).toString();
    const QJsonValue groups = o.value(u"groups"_s);
    // A missing or empty id, or a missing or empty groups array, means nothing is pending.
    if (id.isEmpty() || !groups.isArray() || groups.toArray().isEmpty())
        return std::nullopt;
    // `uidSeed` is handed straight on to `decodeLocalCopy` for the rows.
    return PendingSave{id, groups.toArray(), decodeLocalCopy(o.value(u"rows"_s).toString().toUtf8(), uidSeed)};
}

QSet<quint64> takenUids(const EntryRows &rows, const EntryRows &taken)
{
    QSet<quint64> out;
    for (RowKind kind : {RowKind::Penjualan, RowKind::Beban})
        for (qsizetype i : matches(rows.of(kind), taken.of(kind)))
            out.insert(rows.of(kind)[i].uid);
    return out;
}

void removeTaken(EntryRows &rows, const EntryRows &taken)
{
    for (RowKind kind : {RowKind::Penjualan, RowKind::Beban}) {
        QList<EntryRow> &list = rows.of(kind);
        QList<qsizetype> found = matches(list, taken.of(kind));
        // Rows are removed from the highest index down, so earlier removals never shift later
        // ones. With {1, 3}, removing 1 first would move row 3 to index 2.
        std::sort(found.begin(), found.end(), std::greater<>());
        for (qsizetype i : found)
            list.removeAt(i);
        // The survivors are re-indexed with the prefix of their own kind after each list is
        // trimmed.
        reindexRows(list, rowPrefix(kind));
    }
}
