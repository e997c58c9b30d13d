// Opening a stock day of 150 items through the backend client (the day's purchases and the
// opening state, side by side, as the page does) against the same two reads through libpq; then
// valuing the day's rows from their layers.
//   bench_stok_day --url U --anon K --email E --password P --conninfo C --usaha ID [--runs R]

#include "bench_client.h"

#include "model/stok_fifo.h"

#include <QCoreApplication>
#include <QJsonDocument>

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
    PQfinish(conn);
    return rows > 0 ? 0 : 1;
}
