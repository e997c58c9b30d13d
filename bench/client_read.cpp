// Five years of one business's transaksi_harian read through the application's backend client
// (every page of the row cap) against psql running the same query to /dev/null.
//   bench_client_read --url U --anon K --email E --password P --conninfo C --usaha ID [--runs R]

#include "bench_client.h"

#include <QCoreApplication>
#include <QProcess>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString usaha = bench::strArg(args, u"--usaha"_s);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    auto client = bench::signedInClient(args);

    const QString columns = u"id,tanggal,jenis_transaksi,kategori,sub_kategori,custom_label,jumlah,keterangan"_s;
    qsizetype rows = 0;
    bench::Samples viaClient, viaPsql;
    for (int run = 0; run < runs; ++run) {
        viaClient.add(bench::timeMs([&] {
            const QJsonArray all = QCoro::waitFor(
                client->from(u"transaksi_harian"_s).select(columns).eq(u"id_usaha"_s, usaha).order(u"tanggal"_s).execute());
            rows = all.size();
        }));
        viaPsql.add(bench::timeMs([&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(u"psql"_s, {bench::strArg(args, u"--conninfo"_s), u"-X"_s, u"-q"_s, u"-c"_s,
                                u"select %1 from public.transaksi_harian where id_usaha = '%2' order by tanggal desc"_s
                                    .arg(columns, usaha)});
            p.waitForFinished(-1);
        }));
    }
    bench::report(u"B3"_s, u"all of one business's transaksi_harian through the backend client"_s, u"ms"_s,
                  viaClient, u"psql, same query, to /dev/null"_s, viaPsql,
                  QString::number(rows) + u" rows, "_s + QString::number((rows + 999) / 1000) + u" pages"_s);
    return rows > 0 ? 0 : 1;
}
