#pragma once

// The purchase page's category deletion as the backend takes it (hapus_jenis_bahan_pokok): the
// items the page shows, what it keeps while the answer is unknown, and what it says of the items
// the deletion left because they changed since. No widgets, no I/O.

#include "model/bahan_pokok_entry.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace bahan_pokok_hapus {

// The category's items as shown: [{"id_bahan", "versi"}], each with the version of the day's row
// the page read (0: none, or none read yet, so a row stored meanwhile stays). IDs handed out here
// that no save has stored are left out: they have no rows to delete.
QJsonArray shownItems(const bahan_pokok_entry::Category &category);

// What the page keeps of a deletion until its outcome is known, and the category read back.
QJsonArray pendingRows(const QString &jenis);
std::optional<QString> pendingJenis(const QJsonArray &rows);

// "Kategori "Sayur" telah dihapus." or, when items were left, which ones and that the page reloads.
QString deletedMessage(const QString &jenis, const QStringList &kept);

} // namespace bahan_pokok_hapus
