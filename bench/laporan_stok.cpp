// B12: the stock-usage report of all data ("Semua Data", "Semua Kategori") on the page, from the
// choice of the category until its lines are on screen, against the same function timed alone
// through libpq.
//   bench_laporan_stok --url U --anon K --email E --password P --conninfo C --usaha ID [--runs R]

#include "bench_client.h"
#include "bench_pg.h"
#include "pages/laporan_stok.h"
#include "widget/report_frame.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString usaha = bench::strArg(args, u"--usaha"_s);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    auto client = bench::signedInClient(args);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString sql = u"select * from public.laporan_stok_ringkas('%1', '2020-01-01', '%2', null)"_s.arg(usaha, today);

    bench::Samples shown, viaPsql;
    bench::PgSession pg(bench::strArg(args, u"--conninfo"_s));
    qsizetype lines = 0;
    for (int run = 0; run < runs; ++run) {
        LaporanStok page(usaha, *client);
        page.resize(1280, 800);
        page.show();
        QCoro::waitFor(page._applyPresetRange(u"all"_s));
        if (!page.categories().contains(stok_report::kSemuaKategori))
            return 1;
        shown.add(bench::timeMs([&] {
            QCoro::waitFor(page._chooseKategori(stok_report::kSemuaKategori));
            page.repaint();   // the lines drawn, not only handed to the table
        }));
        lines = page.rows().size();
        if (!page.frame()->rowsPeriod())
            return 1;   // the load failed

        viaPsql.add(pg.queryMs(sql));
    }
    bench::report(u"B12"_s, u"stock report of all data, every category, until its lines show"_s, u"ms"_s, shown,
                  u"the same function alone through libpq"_s, viaPsql, QString::number(lines) + u" items on the report"_s);
    return lines > 0 ? 0 : 1;
}
