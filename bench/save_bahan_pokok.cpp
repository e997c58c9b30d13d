// The purchase save of a day with 150 items (the page's one save call, records built by its save
// rules) against one direct SQL upsert of the same rows.
//   bench_save_bahan_pokok --url U --anon K --email E --password P --conninfo C --usaha ID

#include "bench_client.h"
#include "bench_pg.h"
#include "model/bahan_pokok_save.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <libpq-fe.h>

using namespace Qt::StringLiterals;

// Times, over --runs runs (default 5), saving one day of 150 purchase items through the
// simpan_bahan_pokok call against one libpq upsert of the same records, and reports both sample
// sets as B13. The 150 rows are built once, and each run's save and direct write target different
// days. The libpq connection opens only after sign-in, and a failed connection exits with 1 before
// any timing.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString usaha = bench::strArg(args, u"--usaha"_s);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    auto client = bench::signedInClient(args);

    bahan_pokok_entry::Items items;
    // Five categories of 30 rows each give the 150 items.
    for (int c = 0; c < 5; ++c) {
        bahan_pokok_entry::Category category{u"Kategori %1"_s.arg(c), {}};
        for (int i = 1; i <= 30; ++i) {
            bahan_pokok_entry::ItemRow row;
            // Width 3 with '0' fill pads the number, so c = 2, i = 7 gives "USHBEN-K2X007" and
            // every row of the 150 gets a distinct id.
            row.id = u"USHBEN-K%1X%2"_s.arg(c).arg(i, 3, 10, QChar(u'0'));
            row.nama = u"Barang %1"_s.arg(i);
            // Written in comma-decimal form, so 1.5 kg at 12500 is the 18750 total that the direct
            // rows carry.
            row.jumlah = u"1,5"_s;
            row.satuan = u"kg"_s;
            row.harga = u"12.500"_s;
            row.edited = true;   // typed on a day without stored rows
            row.versi = 0;
            category.rows.append(row);
        }
        items.append(category);
    }

    PGconn *conn = PQconnectdb(bench::strArg(args, u"--conninfo"_s).toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        return 1;

    bench::Samples viaSave, direct;
    for (int run = 0; run < runs; ++run) {
        // Days far from the seeded ones: every run inserts its 150 rows.
        const QDate day = QDate(2042, 1, 1).addDays(run);
        // QCoro::waitFor blocks until the call answers, so each sample covers the whole round
        // trip, including building the records inside the lambda.
        viaSave.add(bench::timeMs([&] {
            QJsonObject call{{u"p_id_usaha"_s, usaha}, {u"p_tanggal"_s, day.toString(Qt::ISODate)},
                             {u"p_rows"_s, bahan_pokok_save::purchaseRecords(items)},
                             {u"p_id_simpan"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)}};
            QCoro::waitFor(client->rpc(u"simpan_bahan_pokok"_s, call));
        }));
        // Rebuilt outside the timing, so the direct sample measures only the database write.
        QJsonArray rows = bahan_pokok_save::purchaseRecords(items);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QJsonObject r = rows[i].toObject();
            r.insert(u"id_usaha"_s, usaha);
            // One year after the save's days (2043 against 2042), so the direct rows never meet
            // the rows the save inserted, and each run's date differs.
            r.insert(u"tanggal"_s, QDate(2043, 1, 1).addDays(run).toString(Qt::ISODate));
            r.insert(u"total"_s, 18750);
            rows.replace(i, r);
        }
        // The whole array travels as the single $1 parameter and is expanded by jsonb_to_recordset
        // on the server.
        const QByteArray json = QJsonDocument(rows).toJson(QJsonDocument::Compact);
        const QByteArray sql =
            "insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total) "
            "select r.id_usaha, r.tanggal, r.jenis, r.id_bahan, r.nama_bahan, r.jumlah, r.satuan, r.harga, r.total "
            "from jsonb_to_recordset($1::jsonb) as r(id_usaha text, tanggal date, jenis text, id_bahan text, "
            "nama_bahan text, jumlah numeric, satuan text, harga bigint, total numeric) "
            "on conflict (id_usaha, tanggal, id_bahan) do update set jenis = excluded.jenis, "
            "nama_bahan = excluded.nama_bahan, jumlah = excluded.jumlah, satuan = excluded.satuan, "
            "harga = excluded.harga, total = excluded.total";
        // An existing row for the same business, day and item is updated in place.
        direct.add(bench::timeMs([&] { bench::execDirect(conn, sql, {json}, "direct upsert"); }));
    }
    PQfinish(conn);
    bench::report(u"B13"_s, u"purchase save of a day with 150 items (one save call)"_s, u"ms"_s, viaSave,
                  u"one direct upsert of the 150 rows (libpq)"_s, direct,
                  u"1 round trip, records built and checked by the page's save rules"_s);
    return 0;
}
