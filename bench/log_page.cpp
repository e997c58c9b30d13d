// B9: the activity log of 10,000 rows (the seed's five years, topped up) in a fresh process each run:
//   B9a opened until the full list shows, against the same rows read by the same query alone
//       through libpq (no client start in it); when the first rows showed (the newest page); and
//       the first frame after the last rows came;
//   B9b the peak resident memory then, against a bare Qt window's peak plus the rows' text;
//   B9c with the list shown, one row and then a burst of 100 rows written by another connection:
//       the longest gap between two turns of the event loop, and the time until they show.
//   bench_log_page --url U --anon K --email E --password P --conninfo C --usaha ID [--runs R] [--tiny]

#include "bench_client.h"
#include "bench_pg.h"
#include "heap_policy.h"
#include "log_page.h"
#include "log_page_list.h"

#include <QApplication>
#include <QNetworkReply>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

const QByteArray kMark = "Bench B9";           // the rows this benchmark adds, removed at its end
const QByteArray kLiveMark = "Bench B9 live";  // the rows written while the list shows

// The time this thread has run, in ms: on a busy machine a long gap may be time spent waiting
// for a processor, not work of the page; the CPU time of a turn is the page's own.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

PGconn *connectDb(const QStringList &args)
{
    PGconn *conn = PQconnectdb(bench::strArg(args, u"--conninfo"_s).toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        std::fprintf(stderr, "connection failed: %s\n", PQerrorMessage(conn));
    return conn;
}

QByteArray scalar(PGconn *conn, const QByteArray &sql, const QList<QByteArray> &params)
{
    QList<const char *> values;
    for (const QByteArray &p : params)
        values << p.constData();
    PGresult *r = PQexecParams(conn, sql.constData(), int(values.size()), nullptr, values.constData(), nullptr,
                               nullptr, 0);
    const QByteArray v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)) : "";
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        std::fprintf(stderr, "query failed: %s\n", PQerrorMessage(conn));
    PQclear(r);
    return v;
}

// Rows of the business up to `target`, spread over the years before now; every seventh with a
// detail long enough to wrap, as real logs have.
void topUp(PGconn *conn, const QByteArray &usaha, int target)
{
    const int have = scalar(conn, "select count(*) from public.log_aktivitas where id_usaha = $1", {usaha}).toInt();
    if (have >= target)
        return;
    bench::execDirect(conn,
                      "insert into public.log_aktivitas (user_id, nama, role, id_usaha, aktivitas, halaman, detail, waktu) "
                      "select p.id, p.nama, p.role, p.id_usaha, 'Tambah Data', $2, "
                      "  case when g % 7 = 0 then 'Menambah ' || g || ' baris pembelian bahan pokok dari pemasok langganan, "
                      "dicatat ulang karena salah input harga dan jumlah pada catatan sebelumnya' "
                      "  else 'Baris ' || g end, "
                      "  localtimestamp - g * interval '4 hours 17 minutes' "
                      "from generate_series(1, $3::int) g "
                      "join public.profiles p on p.id_usaha = $1 and p.role = 'admin_usaha'",
                      {usaha, kMark, QByteArray::number(target - have)}, "top-up");
}

void removeRows(PGconn *conn, const QByteArray &usaha, const QByteArray &mark)
{
    bench::execDirect(conn, "delete from public.log_aktivitas where id_usaha = $1 and halaman like $2 || '%'",
                      {usaha, mark}, "clean-up");
}

// Watches the list: when the rows came into it, each paint, and the longest gap between two
// turns of the event loop (a zero-time timer fires once a turn).
class Probe final : public QObject
{
public:
    explicit Probe(LogPage *page) : _page(page)
    {
        page->list()->viewport()->installEventFilter(this);
        connect(page->list()->cards(), &QAbstractItemModel::modelReset, this,
                [this] { _inserts.append({Clock::now(), _page->list()->cards()->rowCount()}); });
        connect(page->list()->cards(), &QAbstractItemModel::rowsInserted, this,
                [this] { _inserts.append({Clock::now(), _page->list()->cards()->rowCount()}); });
        connect(&_turns, &QTimer::timeout, this, [this] {
            const auto now = Clock::now();
            const double cpu = threadCpuMs();
            if (_lastTurn) {
                const double gap = std::chrono::duration<double, std::milli>(now - *_lastTurn).count();
                _longestGap = std::max(_longestGap, gap);
                _longestWork = std::max(_longestWork, cpu - _lastCpu);
            }
            _lastTurn = now;
            _lastCpu = cpu;
        });
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            _paints.append({Clock::now(), _page->list()->cards()->rowCount()});
        return QObject::eventFilter(o, e);
    }
    // The first paint at or after t that showed at least `rows` cards, and the moment the list
    // held them.
    std::optional<Clock::time_point> shownAt(int rows, Clock::time_point t) const { return firstAt(_paints, rows, t); }
    std::optional<Clock::time_point> heldAt(int rows, Clock::time_point t) const { return firstAt(_inserts, rows, t); }
    void watchTurns()
    {
        _longestGap = 0;
        _longestWork = 0;
        _lastTurn.reset();
        _turns.start(0);
    }
    double longestGap()
    {
        _turns.stop();
        return _longestGap;
    }
    double longestWork() const { return _longestWork; }   // the most CPU time one turn took

private:
    using Moments = QList<std::pair<Clock::time_point, int>>;
    static std::optional<Clock::time_point> firstAt(const Moments &moments, int rows, Clock::time_point t)
    {
        for (const auto &[at, count] : moments)
            if (at >= t && count >= rows)
                return at;
        return std::nullopt;
    }

    LogPage *_page;
    Moments _paints, _inserts;
    QTimer _turns;
    std::optional<Clock::time_point> _lastTurn;
    double _lastCpu = 0;
    double _longestGap = 0;
    double _longestWork = 0;
};

void waitFor(const std::function<bool()> &done, int timeoutMs)
{
    const auto start = Clock::now();
    while (!done() && msSince(start) < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Writes `count` rows, newest of all, in one statement from a thread of its own (as another device
// would): when the statement went out and when its commit was answered. The event loop keeps
// turning meanwhile: the page hears the rows while the writer ends.
struct Written
{
    Clock::time_point sent, committed;
};
Written writeLive(PGconn *conn, const QStringList &args, int count, int round)
{
    std::atomic<bool> done{false};
    Written w;
    w.sent = Clock::now();
    std::thread writer([&] {
        bench::execDirect(conn,
                          "insert into public.log_aktivitas (user_id, nama, role, id_usaha, aktivitas, halaman, detail, waktu) "
                          "select p.id, p.nama, p.role, p.id_usaha, 'Live ' || $3 || '-' || g, $2, 'Dari perangkat lain', "
                          "  localtimestamp + interval '1 day' * $3::int + g * interval '1 second' "
                          "from generate_series(1, $4::int) g "
                          "join public.profiles p on p.id_usaha = $1 and p.role = 'admin_usaha'",
                          {bench::strArg(args, u"--usaha"_s).toUtf8(), kLiveMark, QByteArray::number(round),
                           QByteArray::number(count)},
                          "live insert");
        w.committed = Clock::now();
        done = true;
    });
    waitFor([&] { return done.load(); }, 30000);
    writer.join();
    return w;
}

int childApp(int argc, char *argv[])
{
    keepLargeBuffersOffTheHeap();   // as the app's main() does
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    Backend &db = bench::signedInInstance(args);
    // The requests that read the log, and when the first of them went out.
    int reads = 0;
    QObject::connect(&db.network(), &QNetworkAccessManager::finished, &app, [&](QNetworkReply *r) {
        reads += r->url().path().endsWith(u"/log_aktivitas"_s) ? 1 : 0;
    });
    const auto opened = Clock::now();
    LogPage page(db);
    page.resize(1280, 800);
    Probe probe(&page);
    page.show();
    waitFor([&] { return page.streaming() && probe.shownAt(page.list()->cards()->rowCount(), opened); }, 120000);
    const int rows = page.list()->cards()->rowCount();
    const std::optional<Clock::time_point> firstShown = probe.shownAt(1, opened);
    const std::optional<Clock::time_point> shown = probe.shownAt(rows, opened);
    const std::optional<Clock::time_point> held = probe.heldAt(rows, opened);
    if (!page.streaming() || !firstShown || !shown || !held) {
        std::printf("TIMED_OUT\n");
        return 1;
    }
    const auto since = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    std::printf("OPEN_MS %.2f\nFIRST_ROWS_MS %.2f\nROWS_AT_MS %.2f\nFIRST_FRAME_MS %.2f\nROWS %d\nREADS %d\n"
                "PEAK_RSS_MIB %.1f\n",
                since(opened, *shown), since(opened, *firstShown), since(opened, *held), since(*held, *shown), rows,
                reads, bench::peakRssMiB());
    std::fflush(stdout);

    // Live rows at the top of the list, as the reader sees it on opening.
    waitFor([] { return false; }, 300);
    int expected = rows;
    int round = 0;
    for (const int count : {1, 100}) {
        expected += count;
        PGconn *conn = connectDb(args);   // before the watch: the connection's set-up is not the page's
        probe.watchTurns();
        const Written w = writeLive(conn, args, count, ++round);
        PQfinish(conn);
        // The rows may come before the writer has noted the commit: look from the statement on, count
        // from the commit.
        waitFor([&] { return probe.shownAt(expected, w.sent).has_value(); }, 20000);
        const std::optional<Clock::time_point> at = probe.shownAt(expected, w.sent);
        const std::optional<Clock::time_point> held = probe.heldAt(expected, w.sent);
        waitFor([] { return false; }, 200);   // any work the change left for later
        const double gap = probe.longestGap();
        const auto sinceCommit = [&](const std::optional<Clock::time_point> &t) {
            return t ? std::max(0.0, std::chrono::duration<double, std::milli>(*t - w.committed).count()) : -1;
        };
        const double ms = sinceCommit(at), heldMs = sinceCommit(held);
        const char *name = count == 1 ? "ONE" : "BURST";
        std::printf("%s_SHOWN_MS %.2f\n%s_HELD_MS %.2f\n%s_WRITE_MS %.2f\n%s_GAP_MS %.2f\n%s_GAP_CPU_MS %.2f\n", name,
                    ms, name, heldMs, name, std::chrono::duration<double, std::milli>(w.committed - w.sent).count(),
                    name, gap, name, probe.longestWork());
        std::fflush(stdout);
    }
    return 0;
}

// Notes the first paint of a widget.
class FirstPaint final : public QObject
{
public:
    explicit FirstPaint(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        seen = seen || e->type() == QEvent::Paint;
        return QObject::eventFilter(o, e);
    }
    bool seen = false;
};

// A bare Qt window of the page's size: its peak once its first frame is drawn.
int childBare(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    FirstPaint painted(&window);
    window.show();
    waitFor([&] { return painted.seen; }, 10000);
    std::printf("PEAK_RSS_MIB %.1f\n", bench::peakRssMiB());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--child-app") == 0)
            return childApp(argc, argv);
        if (qstrcmp(argv[i], "--child-bare") == 0)
            return childBare(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    const int target = args.contains(u"--tiny"_s) ? 300 : 10000;
    const QByteArray usaha = bench::strArg(args, u"--usaha"_s).toUtf8();
    PGconn *conn = connectDb(args);
    topUp(conn, usaha, target);
    bench::execDirect(conn, "analyze public.log_aktivitas", {}, "analyze");
    // The client's order: newest first, nulls last, ties by the key.
    const QString sql =
        u"select * from public.log_aktivitas where id_usaha = '%1' order by waktu desc nulls last, id asc"_s.arg(
            QString::fromUtf8(usaha));
    bench::PgSession pg(bench::strArg(args, u"--conninfo"_s));
    const double textMiB =
        scalar(conn, "select coalesce(sum(octet_length(l::text)), 0) from public.log_aktivitas l where id_usaha = $1",
               {usaha})
            .toDouble()
        / (1024.0 * 1024.0);

    auto spawn = [&](const QString &mode) { return bench::runSelf(mode, args, 180000); };
    bench::Samples open, firstRows, rowsAt, firstFrame, reference, rss, bareText;
    bench::Samples oneGap, oneCpu, oneShown, burstGap, burstCpu, burstShown, burstHeld, burstWrite;
    double rows = 0, bare = 0, requests = 0;
    for (int run = 0; run < runs; ++run) {
        const QByteArray a = spawn(u"--child-app"_s);
        removeRows(conn, usaha, kLiveMark);
        open.add(bench::field(a, "OPEN_MS"));
        firstRows.add(bench::field(a, "FIRST_ROWS_MS"));
        rowsAt.add(bench::field(a, "ROWS_AT_MS"));
        firstFrame.add(bench::field(a, "FIRST_FRAME_MS"));
        requests = bench::field(a, "READS");
        rss.add(bench::field(a, "PEAK_RSS_MIB"));
        rows = bench::field(a, "ROWS");
        oneShown.add(bench::field(a, "ONE_SHOWN_MS"));
        oneGap.add(bench::field(a, "ONE_GAP_MS"));
        oneCpu.add(bench::field(a, "ONE_GAP_CPU_MS"));
        burstShown.add(bench::field(a, "BURST_SHOWN_MS"));
        burstHeld.add(bench::field(a, "BURST_HELD_MS"));
        burstWrite.add(bench::field(a, "BURST_WRITE_MS"));
        burstGap.add(bench::field(a, "BURST_GAP_MS"));
        burstCpu.add(bench::field(a, "BURST_GAP_CPU_MS"));
        reference.add(pg.queryMs(sql));
        bare = bench::field(spawn(u"--child-bare"_s), "PEAK_RSS_MIB");
        bareText.add(bare + textMiB);
    }
    removeRows(conn, usaha, kMark);
    PQfinish(conn);

    const QString shown = QString::number(rows) + u" rows on the list"_s;
    const auto goal = [](double v) {
        bench::Samples s;
        s.add(v);
        return s;
    };
    bench::report(u"B9a"_s, u"activity log opened until the full list shows"_s, u"ms"_s, open,
                  u"the same query alone through libpq"_s, reference,
                  shown + u"; the newest rows showed after "_s + bench::num(firstRows.median())
                      + u" ms, the last rows came after "_s + bench::num(rowsAt.median()) + u" ms ("_s
                      + bench::num(requests) + u" requests of the log), the first frame "_s
                      + bench::num(firstFrame.median()) + u" ms later"_s);
    bench::report(u"B9b"_s, u"peak resident memory, activity log open"_s, u"MiB"_s, rss,
                  u"a bare Qt window's peak plus the rows' text"_s, bareText,
                  shown + u"; bare window "_s + bench::num(bare) + u" MiB, rows' text "_s + bench::num(textMiB) + u" MiB"_s);
    bench::report(u"B9c"_s, u"one live row while the list shows: longest event-loop gap"_s, u"ms"_s, oneGap,
                  u"goal"_s, goal(4),
                  shown + u"; shown "_s + bench::num(oneShown.median()) + u" ms after its commit; the longest turn's own work (CPU) "_s
                      + bench::num(oneCpu.median()) + u" ms"_s);
    bench::report(u"B9c"_s, u"a burst of 100 live rows (one statement): all shown after its commit"_s, u"ms"_s, burstShown,
                  u"goal"_s, goal(100),
                  shown + u"; the last of them reached the list "_s + bench::num(burstHeld.median())
                      + u" ms after the commit; the statement itself took "_s + bench::num(burstWrite.median()) + u" ms"_s);
    bench::report(u"B9c"_s, u"a burst of 100 live rows: longest event-loop gap"_s, u"ms"_s, burstGap, u"goal"_s,
                  goal(16), shown + u"; the longest turn's own work (CPU) "_s + bench::num(burstCpu.median()) + u" ms"_s);
    return rows > 0 ? 0 : 1;
}
