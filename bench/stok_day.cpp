// Opening a stock day of 150 items through the backend client (the day's purchases and the
// opening state, side by side, as the page does) against the same two reads through libpq; then
// valuing the day's rows from their layers; then saving again the first seeded day, five years
// back, with one item's usage changed and with every item's, each later day following in the save.
//   bench_stok_day --url U --anon K --email E --password P --conninfo C --usaha ID [--runs R]

#include "bench_client.h"

#include "model/stok_cell.h"
#include "model/stok_fifo.h"
#include "model/stok_simpan.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <libpq-fe.h>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString usaha = bench::strArg(args, u"--usaha"_s);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    auto client = bench::signedInClient(args);

    PGconn *conn = PQconnectdb(bench::strArg(args, u"--conninfo"_s).toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        return 1;
    // The last seeded day: every earlier day holds a snapshot of each item.
    const QByteArray id = usaha.toUtf8();
    const char *idParam[] = {id.constData()};
    PGresult *last = PQexecParams(conn, "select max(tanggal)::text from public.laporan_stok where id_usaha = $1", 1,
                                  nullptr, idParam, nullptr, nullptr, 0);
    const QByteArray day = PQgetvalue(last, 0, 0);
    PQclear(last);
    const char *dayParams[] = {id.constData(), day.constData()};

    QJsonArray purchases, opening;
    bench::Samples viaClient, viaLibpq;
    for (int run = 0; run < runs; ++run) {
        viaClient.add(bench::timeMs([&] {
            QCoro::Task<QJsonArray> bought = client->from(u"bahan_pokok"_s)
                                                 .select(u"id,id_bahan,nama_bahan,jenis,jumlah,satuan,harga"_s)
                                                 .eq(u"id_usaha"_s, usaha)
                                                 .eq(u"tanggal"_s, QString::fromUtf8(day))
                                                 .execute();
            QCoro::Task<QJsonValue> known = client->rpc(
                u"stok_pembuka"_s, {{u"p_id_usaha"_s, usaha}, {u"p_tanggal"_s, QString::fromUtf8(day)}});
            purchases = QCoro::waitFor(std::move(bought));
            opening = QCoro::waitFor(std::move(known)).toArray();
        }));
        viaLibpq.add(bench::timeMs([&] {
            PQclear(PQexecParams(conn,
                                 "select id, id_bahan, nama_bahan, jenis, jumlah, satuan, harga from public.bahan_pokok"
                                 " where id_usaha = $1 and tanggal = $2::date",
                                 2, nullptr, dayParams, nullptr, nullptr, 0));
            PQclear(PQexecParams(conn, "select * from public.stok_pembuka($1, $2::date)", 2, nullptr, dayParams,
                                 nullptr, nullptr, 0));
        }));
    }
    bench::report(u"B14a"_s, u"opening a stock day of every category (purchases and opening state)"_s, u"ms"_s,
                  viaClient, u"the same two reads through libpq"_s, viaLibpq,
                  QString::number(opening.size()) + u" items, "_s + QString::number(purchases.size())
                      + u" bought that day"_s);

    // Valuing: the rows from the answers, then each row's FIFO value, as the table shows them.
    const QByteArray answer = QJsonDocument(opening).toJson(QJsonDocument::Compact);
    qsizetype rows = 0;
    bench::Samples valuing, parsing;
    for (int run = 0; run < runs; ++run) {
        valuing.add(bench::timeMs([&] {
            const auto openings = stok_fifo::parseOpenings(QJsonDocument::fromJson(answer).array());
            const QList<stok_fifo::Row> built = stok_fifo::buildRows(purchases, openings, stok_fifo::kSemuaKategori);
            decimal::Decimal sum;
            for (const stok_fifo::Row &r : built)
                sum += stok_fifo::rowValue(r, openings, decimal::Decimal(1));
            rows = built.size();
        }));
        parsing.add(bench::timeMs([&] { (void)QJsonDocument::fromJson(answer); }));
    }
    bench::report(u"B14b"_s, u"valuing a stock day's rows from their layers"_s, u"ms"_s, valuing,
                  u"reading the opening answer's JSON alone"_s, parsing, QString::number(rows) + u" rows"_s);

    // The first seeded day saved again as the page saves it: its rows opened from the backend, one
    // item's usage changed (+1, then back, so every timed save changes it), every later day of that
    // item followed in the same call.
    PGresult *firstDay = PQexecParams(conn, "select min(tanggal)::text from public.laporan_stok where id_usaha = $1",
                                      1, nullptr, idParam, nullptr, nullptr, 0);
    const QString first = QString::fromUtf8(PQgetvalue(firstDay, 0, 0));
    PQclear(firstDay);
    const auto saveArgs = [&](const QJsonArray &saved) {
        return QJsonObject{{u"p_id_usaha"_s, usaha}, {u"p_tanggal"_s, first}, {u"p_kategori"_s, QJsonValue::Null},
                           {u"p_rows"_s, saved}};
    };
    const QJsonArray firstBought = QCoro::waitFor(client->from(u"bahan_pokok"_s)
                                                      .select(u"id,id_bahan,nama_bahan,jenis,jumlah,satuan,harga"_s)
                                                      .eq(u"id_usaha"_s, usaha)
                                                      .eq(u"tanggal"_s, first)
                                                      .execute());
    const auto firstOpenings = stok_fifo::parseOpenings(
        QCoro::waitFor(client->rpc(u"stok_pembuka"_s, {{u"p_id_usaha"_s, usaha}, {u"p_tanggal"_s, first}})).toArray());
    const QList<stok_fifo::Row> firstRows = stok_fifo::buildRows(firstBought, firstOpenings, stok_fifo::kSemuaKategori);
    QList<decimal::Decimal> awal, ambil;
    for (const stok_fifo::Row &r : firstRows) {
        awal.append(stok_cell::value(r.awalText));
        ambil.append(stok_cell::value(r.ambilText));
    }
    const QJsonArray asStored = stok_fifo::saveRows(firstRows, awal, ambil, firstOpenings);
    QList<decimal::Decimal> oneMore = ambil;
    oneMore[0] += decimal::Decimal(1);
    const QJsonArray oneChanged = stok_fifo::saveRows(firstRows, awal, oneMore, firstOpenings);
    // Each save names the versions of the rows it read and moves them on with its answer, as the page does.
    QJsonArray saves[2] = {oneChanged, asStored};
    const auto rebaseAll = [&](const QJsonArray &sent, const QJsonObject &answer) {
        const auto moves = stok_simpan::rebases(sent, answer);
        for (QJsonArray &s : saves)
            s = stok_simpan::rebased(s, moves);
    };
    const auto save = [&](int which) {
        QJsonObject call = saveArgs(saves[which]);
        call.insert(u"p_id_simpan"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        rebaseAll(saves[which], QCoro::waitFor(client->rpc(u"simpan_laporan_stok"_s, call)).toObject());
    };
    save(1);   // warms the pooled session

    const QByteArray item = firstRows[0].idBahan.toUtf8(), firstUtf8 = first.toUtf8();
    const char *laterParams[] = {id.constData(), item.constData(), firstUtf8.constData()};
    PGresult *later = PQexecParams(conn,
                                   "select count(*) from public.laporan_stok where id_usaha = $1 and id_bahan = $2"
                                   " and tanggal > $3::date",
                                   3, nullptr, laterParams, nullptr, nullptr, 0);
    const QString laterDays = QString::fromUtf8(PQgetvalue(later, 0, 0));
    PQclear(later);

    bench::Samples oneItem, unchanged;
    for (int run = 0; run < runs; ++run) {
        oneItem.add(bench::timeMs([&] { save(run % 2); }));
        unchanged.add(bench::timeMs([&] { save(run % 2); }));
    }
    if (runs % 2)
        save(1);
    bench::report(u"B14c"_s, u"stock save of a day five years back, one item's usage changed (the whole write)"_s,
                  u"ms"_s, oneItem, u"the same save changing nothing"_s, unchanged,
                  QString::number(asStored.size()) + u" items saved, "_s + laterDays
                      + u" later days of the changed item followed"_s);

    // Every item's usage changed on that day: every later day of every item is rewritten. Timed
    // through libpq as the business's admin, in a transaction of its own: through the server it
    // outlasts the signed-in role's statement time-out (8 s, as hosted), which refuses it whole.
    QList<decimal::Decimal> allMore = ambil;
    for (decimal::Decimal &a : allMore)
        a += decimal::Decimal(1);
    QJsonArray allChanged = stok_fifo::saveRows(firstRows, awal, allMore, firstOpenings);
    for (qsizetype i = 0; i < allChanged.size(); ++i) {   // the versions the saves above left
        QJsonObject r = allChanged[i].toObject();
        r.insert(u"versi"_s, saves[1][i].toObject().value(u"versi"_s));
        allChanged.replace(i, r);
    }
    QJsonArray allBack = saves[1];
    const auto direct = [&](QJsonArray &saved) {
        const QByteArray claims = QJsonDocument(QJsonObject{{u"sub"_s, client->auth().currentUser()->id},
                                                            {u"role"_s, u"authenticated"_s}})
                                      .toJson(QJsonDocument::Compact);
        const QByteArray json = QJsonDocument(saved).toJson(QJsonDocument::Compact);
        const char *setup[] = {claims.constData()};
        const char *call[] = {id.constData(), firstUtf8.constData(), json.constData()};
        PQclear(PQexec(conn, "begin"));
        PQclear(PQexecParams(conn, "select set_config('role', 'authenticated', true),"
                                   " set_config('request.jwt.claims', $1, true)",
                             1, nullptr, setup, nullptr, nullptr, 0));
        PGresult *r = PQexecParams(conn, "select public.simpan_laporan_stok($1, $2::date, null, $3::jsonb,"
                                   " gen_random_uuid())", 3, nullptr, call, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        if (ok) {
            const QJsonObject answer = QJsonDocument::fromJson(QByteArray(PQgetvalue(r, 0, 0))).object();
            const auto moves = stok_simpan::rebases(saved, answer);
            for (QJsonArray *s : {&allChanged, &allBack})
                *s = stok_simpan::rebased(*s, moves);
        }
        PQclear(r);
        PQclear(PQexec(conn, ok ? "commit" : "rollback"));
        return ok;
    };
    bench::Samples everyItem, everyItemBack;
    bool stored = true;
    everyItem.add(bench::timeMs([&] { stored = direct(allChanged) && stored; }));
    everyItemBack.add(bench::timeMs([&] { stored = direct(allBack) && stored; }));
    bench::report(u"B14d"_s, u"the same save with every item's usage changed (libpq, the whole write)"_s, u"ms"_s,
                  everyItem, u"the save changing them back"_s, everyItemBack,
                  QString::number(asStored.size()) + u" items, each with "_s + laterDays
                      + u" later days; one run"_s + (stored ? QString() : u"; FAILED"_s));
    PQfinish(conn);
    return rows > 0 ? 0 : 1;
}
