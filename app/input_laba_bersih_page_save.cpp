#include "input_laba_bersih_page_save.h"

#include "app_clock.h"
#include "format.h"

#include <QUuid>

using namespace Qt::StringLiterals;
using namespace laba_bersih;

QueryBuilder labaBersihRecapQuery(Backend &db, const QString &recap, const QString &columns, const QString &idUsaha,
                                  const Range &range)
{
    return db.from(recap)
        .select(columns)
        .eq(u"id_usaha"_s, idUsaha)
        .gte(u"tanggal"_s, isoDate(range.start))
        .lte(u"tanggal"_s, isoDate(range.end))
        .primaryKey({u"tanggal"_s});
}

QCoro::Task<qint64> simpanLabaBersih(Backend &db, QString idUsaha, Range range, FixedCosts costs)
{
    auto omzet = labaBersihRecapQuery(db, u"rekap_omzet_harian"_s, u"tanggal,total_omzet"_s, idUsaha, range).execute();
    auto hpp = labaBersihRecapQuery(db, u"rekap_bahan_pokok"_s, u"tanggal,total"_s, idUsaha, range).execute();
    auto beban =
        labaBersihRecapQuery(db, u"rekap_beban_usaha_harian"_s, u"tanggal,total_beban_usaha"_s, idUsaha, range)
            .execute();
    // The newest save of the range, read with the recaps the rows come from: should another save of
    // it be stored before this one arrives (this one sent late), the backend refuses this one.
    auto newest = labaBersihRecapQuery(db, u"laba_bersih"_s, u"versi"_s, idUsaha, range)
                      .order(u"versi"_s, false)
                      .limit(1)
                      .maybeSingle();
    Recaps recaps;
    recaps.omzet = co_await std::move(omzet);
    recaps.bahanPokok = co_await std::move(hpp);
    recaps.bebanUsaha = co_await std::move(beban);
    const std::optional<QJsonObject> read = co_await std::move(newest);
    const QList<DayRow> rows = buildRows(range, recaps, costs);
    QJsonObject args = simpanArgs(idUsaha, range, rows, app_clock::now());
    // Under an ID: sent twice (its answer lost) it is stored once and answers as the first did.
    args.insert(u"p_id_simpan"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
    args.insert(u"p_versi"_s, read ? read->value(u"versi"_s).toInteger() : 0);
    const QJsonValue stored = co_await db.rpc(u"simpan_laba_bersih"_s, args);
    co_return stored.isDouble() ? stored.toInteger() : rows.size();
}
