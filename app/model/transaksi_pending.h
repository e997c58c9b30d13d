#pragma once

// A save of one day whose outcome is not known yet (its answer was lost or came too late): its ID,
// the groups it sent and the rows they came from. It is kept beside the day's local copy until the
// backend has said whether it applied that ID, so the same amounts are never counted twice or lost.

#include "model/transaksi_entry.h"

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QSet>
#include <QString>

#include <optional>

struct PendingSave {
    QString id;          // the save ID (a UUID) the backend counts once
    QJsonArray groups;   // exactly what was sent
    EntryRows rows;      // the rows the groups came from
};

QString pendingSaveKey(const QString &idUsaha, const QDate &tanggal);   // "transaksi_simpan_<id>_<yyyy-MM-dd>"
QByteArray encodePendingSave(const PendingSave &save);
// Nullopt for text that is not a pending save (then nothing is known to be pending).
std::optional<PendingSave> decodePendingSave(const QByteArray &text, quint64 &uidSeed);

// The uids of the rows of `rows` that a save took: each taken row matches one row, by uid and content
// first, then by content alone (a day reloaded from its local copy has new uids).
QSet<quint64> takenUids(const EntryRows &rows, const EntryRows &taken);
// `rows` without the rows a save took, re-indexed.
void removeTaken(EntryRows &rows, const EntryRows &taken);
