#pragma once
// A day's stock or purchase save under an ID its page chose once, whose outcome is never left
// unknown for long: kept beside the page (preferences) before it is sent, asked about at once when
// it ended without an answer, and otherwise before the next save or load of that day.

#include "backend/backend.h"
#include "model/stok_simpan.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace simpan_stok {

// The day's save kept from before, settled: what it sent and its answer when it was applied.
struct Settled {
    stok_simpan::Pending pending;
    std::optional<QJsonObject> answer;   // nullopt: it was not applied and never will be
};

// Asks the backend about the save of `jenis` (a kind of stok_simpan: kLaporanStok, kBahanPokok,
// kHapusJenisBahanPokok) kept for the business and day, and forgets it once answered. Nullopt when none was kept. Throws when the
// backend cannot be asked; the save stays kept for the next try.
QCoro::Task<std::optional<Settled>> settle(Backend &db, QString jenis, QString idUsaha, QDate tanggal);

// Calls `fn` with `args` plus p_id_simpan, a new save ID, keeping `rows` (the page's own record of
// what it sends) under that ID until the outcome is known. A save that ends without an answer is
// asked about at once: applied, its answer is returned; not applied, the save's error is thrown.
// When it cannot be asked either, the error is thrown and the save stays kept.
QCoro::Task<QJsonObject> send(Backend &db, QString jenis, QString fn, QJsonObject args, QString idUsaha,
                              QDate tanggal, QJsonArray rows);

} // namespace simpan_stok
