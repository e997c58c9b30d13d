// Five years of one business's transaksi_harian read through the application's backend client
// (every page of the row cap) against the same query in the same order timed alone through libpq.
//   bench_client_read --url U --anon K --email E --password P --conninfo C --usaha ID [--runs R]

#include "bench_client.h"
#include "bench_pg.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString usaha = bench::strArg(args, u"--usaha"_s);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    auto client = bench::signedInClient(args);

    const QString columns = u"id,tanggal,jenis_transaksi,kategori,sub_kategori,custom_label,jumlah,keterangan"_s;
    // The client's order: newest first, nulls last, ties by the key.
    const QString sql = u"select %1 from public.transaksi_harian where id_usaha = '%2' "
                        u"order by tanggal desc nulls last, id asc"_s.arg(columns, usaha);
    bench::PgSession pg(bench::strArg(args, u"--conninfo"_s));
    qsizetype rows = 0;
    bench::Samples viaClient, viaPsql;
    for (int run = 0; run < runs; ++run) {
        viaClient.add(bench::timeMs([&] {
            const QJsonArray all = QCoro::waitFor(
                client->from(u"transaksi_harian"_s).select(columns).eq(u"id_usaha"_s, usaha).order(u"tanggal"_s).execute());
            rows = all.size();
        }));
        viaPsql.add(pg.queryMs(sql));
    }
    bench::report(u"B3"_s, u"all of one business's transaksi_harian through the backend client"_s, u"ms"_s,
                  viaClient, u"the same query alone through libpq"_s, viaPsql,
                  QString::number(rows) + u" rows, "_s + QString::number((rows + 999) / 1000) + u" pages"_s);

    // Growth: the time per row of the last N days' read. A read that pages linearly costs each row
    // the same however far back it goes; the shortest window also pays the one round trip.
    const auto perRow = [&](int days, qsizetype *got) {
        bench::Samples s;
        const QDate from = QDate::currentDate().addDays(-(days - 1));
        for (int run = 0; run < runs; ++run) {
            s.add(bench::timeMs([&] {
                *got = QCoro::waitFor(client->from(u"transaksi_harian"_s)
                                          .select(columns)
                                          .eq(u"id_usaha"_s, usaha)
                                          .gte(u"tanggal"_s, from)
                                          .order(u"tanggal"_s)
                                          .execute())
                           .size();
            }));
        }
        for (double &v : s.values)
            v = *got > 0 ? v * 1000 / double(*got) : 0;
        return s;
    };
    qsizetype rowsYear = 0, rowsAll = 0, rowsWeek = 0;
    const bench::Samples year = perRow(365, &rowsYear), all = perRow(100000, &rowsAll), week = perRow(5, &rowsWeek);
    bench::report(u"B3b"_s, u"time per row of transaksi_harian read through the client, all data"_s, u"µs"_s, all,
                  u"the same for the last 365 days"_s, year,
                  QString::number(rowsAll) + u" against "_s + QString::number(rowsYear) + u" rows; the last 5 days ("_s
                      + QString::number(rowsWeek) + u" rows, one round trip): "_s + bench::num(week.median())
                      + u" µs a row"_s);
    return rows > 0 ? 0 : 1;
}
