// The accumulating save of a day with 20 groups against the same rows inserted by one direct
// SQL statement.   bench_save_day --url U --anon K --email E --password P --conninfo C --usaha ID

#include "bench_client.h"
#include "bench_pg.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <libpq-fe.h>

using namespace Qt::StringLiterals;

// Times, over --runs runs (default 5), one simpan_transaksi_harian call saving 20 transaction
// groups for a day against one libpq INSERT of the same groups, and reports both sample sets as
// B4. The groups are built once and reused unchanged in every run; only the dates and the save id
// differ between runs. The libpq connection opens only after sign-in, and a failed connection
// exits with 1 before any timing.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString usaha = bench::strArg(args, u"--usaha"_s);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    auto client = bench::signedInClient(args);

    QJsonArray groups;
    for (int i = 0; i < 20; ++i) {
        // Groups 0 to 13 are sales with positive amounts, and 14 to 19 are operating costs with
        // negative amounts and a null sub-category. For example, i = 15 gives beban_usaha with
        // jumlah -10015.
        const bool sale = i < 14;
        groups.append(QJsonObject{{u"jenis_transaksi"_s, sale ? u"penjualan"_s : u"beban_usaha"_s},
                                  {u"kategori"_s, sale ? u"Pesanan Online"_s : u"Lainnya"_s},
                                  {u"sub_kategori"_s, sale ? QJsonValue(u"Lainnya"_s) : QJsonValue()},
                                  {u"custom_label"_s, u"Grup %1"_s.arg(i)},
                                  {u"jumlah"_s, (sale ? 1 : -1) * (10000 + i)}});
    }

    PGconn *conn = PQconnectdb(bench::strArg(args, u"--conninfo"_s).toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        return 1;

    bench::Samples viaSave, direct;
    for (int run = 0; run < runs; ++run) {
        // A day far from the seeded ones, so every run accumulates onto its own stored rows.
        const QDate day = QDate(2040, 1, 1).addDays(run);
        // QCoro::waitFor blocks until the answer, so the sample spans the full round trip,
        // including the timestamp and a fresh save id made on each call.
        viaSave.add(bench::timeMs([&] {
            QCoro::waitFor(client->rpc(u"simpan_transaksi_harian"_s,
                                       {{u"p_id_usaha"_s, usaha},
                                        {u"p_tanggal"_s, day.toString(Qt::ISODate)},
                                        {u"p_created_at"_s, QDateTime::currentDateTime().toString(Qt::ISODate)},
                                        {u"p_groups"_s, groups},
                                        {u"p_id_simpan"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)}}));
        }));
        // created_at comes from the server's localtimestamp, and jumlah is cast to bigint from
        // each JSON element's text.
        const QByteArray sql =
            "insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, sub_kategori, "
            "custom_label, jumlah, created_at) select $1, $2::date, g->>'jenis_transaksi', g->>'kategori', "
            "g->>'sub_kategori', g->>'custom_label', (g->>'jumlah')::bigint, localtimestamp "
            "from jsonb_array_elements($3::jsonb) g";
        // These use 2041 days, a year after the save's 2040 days, so the two write paths never add
        // to the same day. The parameters are encoded before timing starts.
        const QByteArray id = usaha.toUtf8(), date = QDate(2041, 1, 1).addDays(run).toString(Qt::ISODate).toUtf8(),
                         json = QJsonDocument(groups).toJson(QJsonDocument::Compact);
        direct.add(bench::timeMs([&] { bench::execDirect(conn, sql, {id, date, json}, "direct insert"); }));
    }
    PQfinish(conn);
    bench::report(u"B4"_s, u"accumulating save of a day with 20 groups (one RPC round trip)"_s, u"ms"_s, viaSave,
                  u"one direct INSERT of the 20 rows (libpq)"_s, direct,
                  u"1 round trip; the page re-reads the day's recap after it"_s);
    return 0;
}
