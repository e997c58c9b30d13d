#pragma once

// A day's stock or purchase save under an ID of its own, as the pages keep and read it: the save
// whose answer never came (kept beside the page until the backend says whether it was applied),
// and what a save's answer says of the rows it sent. No widgets, no I/O.

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace stok_simpan {

inline const QString kLaporanStok = QStringLiteral("laporan_stok");   // the stock page's saves
inline const QString kBahanPokok = QStringLiteral("bahan_pokok");     // the purchase page's saves
inline const QString kHapusJenisBahanPokok = QStringLiteral("hapus_jenis_bahan_pokok");   // its category deletions

// A save whose outcome is not known yet: its ID and what the page needs to take in its answer
// later (the rows it sent, in the page's own form).
struct Pending {
    QString id;
    QJsonArray rows;
    friend bool operator==(const Pending &, const Pending &) = default;
};

// "<jenis>_simpan_<business>_<yyyy-MM-dd>": one per kind, business and day.
QString pendingKey(const QString &jenis, const QString &idUsaha, const QDate &tanggal);
QByteArray encodePending(const Pending &pending);
// Nullopt for text that is not a pending save.
std::optional<Pending> decodePending(const QByteArray &text);

// A stored row's version before a save and after it.
struct Rebase {
    qint64 dari = 0;
    qint64 ke = 0;
};

// The stock save's rows (simpan_laporan_stok's p_rows) against its answer: each stored item with
// the version it was sent with and the one it has now. Rows named as changed elsewhere are not in it.
QHash<QString, Rebase> rebases(const QJsonArray &sent, const QJsonObject &answer);
// The rows with each version moved on where it is still the one sent.
QJsonArray rebased(QJsonArray rows, const QHash<QString, Rebase> &moves);

// The items a save left as stored because they changed after the page read them: their names as
// stored (the ID when there is none).
QStringList conflictNames(const QJsonObject &answer);
// The stock page's message for them.
QString stokConflictMessage(const QStringList &names);

} // namespace stok_simpan
