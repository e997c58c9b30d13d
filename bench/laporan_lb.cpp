// B11: the net-profit report of five years, from "Semua Data" to the filled table (every page of
// laba_bersih_harian_v read, the rent gathered, sorted and painted), against the same query timed
// alone through libpq.
//   bench_laporan_lb --url U --anon K --email E --password P --conninfo C --usaha ID [--runs R]

#include "bench_client.h"
#include "bench_pg.h"
#include "pages/laporanLB.h"
#include "widget/period_filter_bar.h"
#include "widget/report_frame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Runs the event loop until done() holds; false after timeoutMs.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 120000)
{
    // Each pass handles events for up to 20 ms, then checks done and the clock, so a wait can
    // overrun the timeout by one pass.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Returns 1, so main can return it directly.
int fail(const char *why)
{
    std::fprintf(stderr, "bench_laporan_lb: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString usaha = bench::strArg(args, u"--usaha"_s);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    Backend &db = bench::signedInInstance(args);

    qsizetype rows = 0;
    std::optional<period::Period> all;
    bench::Samples viaPage, viaPsql;
    for (int run = 0; run < runs; ++run) {
        // A fresh page each run, so every run starts from the month it opens on; the page goes at
        // the end of the iteration.
        auto page = std::make_unique<LaporanLBPage>(usaha, db);
        page->resize(1280, 800);
        page->show();
        ReportFrame *frame = page->frame();
        // The opening load finishes before the clock starts, so it is not in the figure.
        if (!waitFor([&] { return !frame->loading(); }))
            return fail("the month it opens on never loaded");
        QElapsedTimer clock;
        clock.start();
        QPushButton *chip = frame->filterBar()->presetButton(u"all"_s);
        if (!chip)
            return fail("no \"Semua Data\" chip");
        chip->click();
        // The click must start its load before returning, or the wait below would end at once and
        // time nothing.
        if (!frame->loading())
            return fail("\"Semua Data\" started no load");
        const bool filled = waitFor([&] { return !frame->loading() && frame->model()->rowCount() > 0; });
        // A synchronous paint, so the painted table is in the figure; it is timed before the
        // failure check.
        page->repaint();
        viaPage.add(clock.nsecsElapsed() / 1e6);
        if (!filled)
            return fail("\"Semua Data\" filled no table");
        rows = page->rows().size();
        // The period of the last run is what the reference query asks for.
        all = frame->period();
    }
    if (!all)
        return 1;

    // The reference reads the same columns over the same dates in the same order, on a connection
    // opened before its clock starts.
    const QString sql = u"select periode, penjualan, beban_pokok, laba_kotor, beban_usaha, sewa_penyusutan, "
                        u"servis_kantor, nilai_biaya_lain, laba_bersih from public.laba_bersih_harian_v "
                        u"where id_usaha = '%1' and periode between '%2' and '%3' order by periode"_s
                            .arg(usaha, all->start.toString(Qt::ISODate), all->end.toString(Qt::ISODate));
    bench::PgSession pg(bench::strArg(args, u"--conninfo"_s));
    for (int run = 0; run < runs; ++run)
        viaPsql.add(pg.queryMs(sql));
    bench::report(u"B11"_s, u"net-profit report of all data, from \"Semua Data\" to the filled table"_s, u"ms"_s,
                  viaPage, u"the same query alone through libpq"_s, viaPsql,
                  QString::number(rows) + u" days, "_s + QString::number((rows + 999) / 1000) + u" pages"_s);
    return rows > 0 ? 0 : 1;
}
