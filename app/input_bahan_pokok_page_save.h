#pragma once
// The purchase page's writes apart from its loads and screen: the day's local copy, the day's save
// and the category deletion, each under an ID whose outcome is settled before the day's next write
// (service/simpan_stok). The page's save and deletion members are in input_bahan_pokok_page_writes.cpp.

#include "backend/backend.h"
#include "model/bahan_pokok_copy.h"
#include "model/bahan_pokok_save.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

class Preferences;

namespace bahan_pokok_page {

// The business's copy of the day, or the one kept before copies were keyed by business.
bahan_pokok_copy::DayTexts readDay(const Preferences &prefs, const QString &idUsaha, const QDate &day);
// Under the business's own keys; a legacy copy it took goes, so no other business takes it later.
void writeDay(const QDate &day, const bahan_pokok_copy::DayTexts &texts);
// A save's answer into the day's local copy, for a day the page no longer shows (or a page gone).
bahan_pokok_save::Outcome answerIntoCopy(const QDate &tanggal, const QString &idUsaha, const QJsonArray &sent,
                                         const QJsonObject &answer);

// Deletes the category's items `barang` (bahan_pokok_hapus::shownItems) as they stand now: the
// newest versions of the business's purchase and stock rows are read first, so a request that
// arrives late leaves every row saved after it was sent. Kept under an ID until its outcome is
// known, as the day's save is (settled by simpan_stok::settle with kHapusJenisBahanPokok). The
// answer: {"dihapus", "bentrok": the items left because they changed since}. Throws on failure.
QCoro::Task<QJsonObject> hapusJenis(Backend &db, QString idUsaha, QDate tanggal, QString jenis, QJsonArray barang);

} // namespace bahan_pokok_page
