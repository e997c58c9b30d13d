// B7: the admin dashboard's charts tab, from "Tampilkan" until both charts of all data are drawn,
// against the tab's two queries timed alone through libpq.
// B8: one scroll step of the sales chart at all data (five years in the full run) against one
// repaint of a 30-day chart, which fits the view; and the peak resident memory of each.
// Every figure comes from a fresh process, the tab in a 1,280 × 800 window.
//   bench_dashboard_charts --url U --anon K --email E --password P --conninfo C --usaha ID [--runs R]

#include "bench_client.h"
#include "bench_pg.h"
#include "dashboard/dashboard_charts.h"
#include "heap_policy.h"
#include "widget/line_chart.h"

#include <QApplication>
#include <QHash>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSteps = 40;   // scroll steps (or repaints) timed per process

bool bothShown(const DashboardCharts &c)
{
    return !c.omzetBlock()->isLoading() && !c.labaBlock()->isLoading();
}

// Runs the event loop until both charts have answered and what that posted (their frame) is
// done, as the application's loop would; false after two minutes. The loop sleeps between events:
// processEvents with a time limit drops WaitForMoreEvents and spun a core while the reads ran.
bool waitShown(const DashboardCharts &c)
{
    QElapsedTimer t;
    t.start();
    QTimer wake;   // wakes the wait to look at the clock
    wake.start(50);
    while (!bothShown(c)) {
        if (t.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return true;
}

// Counts the paints of the widgets it watches that happen once `ready` holds: a paint while the
// reads are out (the previous days, a loading state) is not the frame the user waits for.
class PaintCount final : public QObject
{
public:
    PaintCount(std::function<bool()> ready, std::initializer_list<QWidget *> widgets)
        : _ready(std::move(ready))
    {
        for (QWidget *w : widgets)
            if (w) {
                w->installEventFilter(this);
                _counts.insert(w, 0);
            }
    }
    bool allPainted() const
    {
        return !_counts.isEmpty() && std::ranges::all_of(_counts, [](int n) { return n > 0; });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && _ready())
            ++_counts[static_cast<QWidget *>(watched)];
        return false;
    }

private:
    std::function<bool()> _ready;
    QHash<QWidget *, int> _counts;
};

// Runs the event loop until both charts have answered and a frame has drawn both, as the
// application's loop would; the frame's event is done when processEvents returns. False after two
// minutes.
bool waitDrawn(const DashboardCharts &c, const PaintCount &paints)
{
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.start(50);
    while (!bothShown(c) || !paints.allPainted()) {
        if (t.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int childApp(int argc, char *argv[])
{
    keepLargeBuffersOffTheHeap();   // as the app's main() does
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int lastDays = bench::intArg(args, u"--last-days"_s, 0);   // 0: all data
    Backend &db = Backend::initialize([&] {
        BackendOptions o;
        o.url = bench::strArg(args, u"--url"_s);
        o.anonKey = bench::strArg(args, u"--anon"_s);
        o.secretStore = std::make_shared<MemoryStore>();
        o.restoreSession = false;
        return o;
    }());
    QCoro::waitFor(db.auth().signInWithPassword(bench::strArg(args, u"--email"_s), bench::strArg(args, u"--password"_s)));

    DashboardChartsState state;
    if (lastDays > 0) {
        state.bounds.start = QDate::currentDate().addDays(-(lastDays - 1)).startOfDay();
        state.bounds.end = QDate::currentDate().startOfDay();
    }
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 12, 16, 12);
    auto *charts = new DashboardCharts(state, bench::strArg(args, u"--usaha"_s), db);
    column->addWidget(charts);
    window.resize(1280, 800);
    window.show();
    if (!waitShown(*charts))
        return 1;

    // "Tampilkan": both reads again, until a frame of the loop has drawn both charts: that frame is
    // what the user waits for (a grab of the window afterwards painted it all a second time, into a
    // new picture).
    const PaintCount paints{[charts] { return bothShown(*charts); },
                            {charts->omzetBlock()->chart() ? charts->omzetBlock()->chart()->surface() : nullptr,
                            charts->labaBlock()->chart() ? charts->labaBlock()->chart()->surface() : nullptr}};
    QElapsedTimer clock;
    clock.start();
    charts->reload();
    if (!waitDrawn(*charts, paints))
        return 1;
    const double showMs = clock.nsecsElapsed() / 1e6;

    // The same two reads through the client, side by side, without the charts: what of "Tampilkan"
    // is the backend's and what is drawing.
    clock.restart();
    auto omzet = fetchChart(db, charts->omzetBlock()->function(), bench::strArg(args, u"--usaha"_s), state.bounds);
    auto laba = fetchChart(db, charts->labaBlock()->function(), bench::strArg(args, u"--usaha"_s), state.bounds);
    QCoro::waitFor(omzet);
    QCoro::waitFor(laba);
    const double readsMs = clock.nsecsElapsed() / 1e6;

    LineChart *chart = charts->omzetBlock()->chart();
    if (!chart)
        return 1;
    QWidget *surface = chart->surface();
    QScrollBar *bar = chart->scrollBar();
    const bool scrolls = chart->scrolls();
    bench::Samples step;
    for (int i = 0; i < kSteps; ++i) {
        step.add(bench::timeMs([&] {
            if (scrolls)
                bar->setValue(bar->value() + bar->singleStep());
            surface->repaint();
        }));
    }
    std::printf("SHOW_MS %.2f\nREADS_MS %.2f\nSTEP_MS %.3f\nDAYS %lld\nSCROLLS %d\nPEAK_RSS_MIB %.1f\n", showMs,
                readsMs, step.median(),
                static_cast<long long>(charts->omzetBlock()->series().days.size()), scrolls ? 1 : 0, bench::peakRssMiB());
    std::fflush(stdout);
    return 0;
}

// The tab's two reads, in the client's order, timed alone on an open connection: the chart
// functions the client calls, over all data.
QString chartsSql(const QStringList &args)
{
    return u"select public.grafik_omzet_harian('%1'); select public.grafik_laba_bersih_harian('%1')"_s.arg(
        bench::strArg(args, u"--usaha"_s));
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--child-app") == 0)
            return childApp(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    bench::Samples show, reads, psql, stepAll, stepMonth, rssAll, rssMonth;
    bench::PgSession pg(bench::strArg(args, u"--conninfo"_s));
    double days = 0;
    bool scrolled = true;
    for (int run = 0; run < runs; ++run) {
        const QByteArray all = bench::runSelf(u"--child-app"_s, args, 300000);
        show.add(bench::field(all, "SHOW_MS"));
        reads.add(bench::field(all, "READS_MS"));
        stepAll.add(bench::field(all, "STEP_MS"));
        rssAll.add(bench::field(all, "PEAK_RSS_MIB"));
        days = bench::field(all, "DAYS");
        scrolled = scrolled && bench::field(all, "SCROLLS") == 1;
        const QByteArray month = bench::runSelf(u"--child-app"_s, args + QStringList{u"--last-days"_s, u"30"_s}, 300000);
        stepMonth.add(bench::field(month, "STEP_MS"));
        rssMonth.add(bench::field(month, "PEAK_RSS_MIB"));
        psql.add(pg.queryMs(chartsSql(args)));
    }
    const QString note = QString::number(days) + u" days in each chart"_s;
    bench::report(u"B7"_s, u"dashboard charts of all data, \"Tampilkan\" until both are drawn"_s, u"ms"_s, show,
                  u"the two queries alone through libpq"_s, psql,
                  note + u"; the two reads alone through the client: "_s + bench::num(reads.median()) + u" ms"_s);
    bench::report(u"B8a"_s, u"one scroll step of the sales chart of all data"_s, u"ms"_s, stepAll,
                  u"one repaint of a 30-day chart"_s, stepMonth, note + (scrolled ? QString() : u", no scrolling"_s));
    bench::report(u"B8b"_s, u"peak resident memory, dashboard charts of all data"_s, u"MiB"_s, rssAll,
                  u"the same with 30 days"_s, rssMonth, note);
    return days > 0 && show.min() > 0 ? 0 : 1;
}
