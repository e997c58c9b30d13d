// B9: the activity log of five years (two rows a day) opened until the full list shows, and the
// peak resident memory then, each in a fresh process, against psql running the page's query in a
// fresh process (its time, and its own peak memory).
//   bench_log_page --url U --anon K --email E --password P --conninfo C --usaha ID [--runs R]

#include "bench_client.h"
#include "log_page.h"
#include "log_page_list.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Waits for the first paint of the list once the load has ended, then prints the figures.
class FullList final : public QObject
{
public:
    FullList(LogPage *page, QElapsedTimer clock) : _page(page), _clock(clock)
    {
        page->list()->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !_done && !_page->loading() && !_page->rows().isEmpty()) {
            _done = true;
            const double ms = _clock.nsecsElapsed() / 1e6;
            QTimer::singleShot(0, this, [this, ms] {
                std::printf("OPEN_MS %.2f\nROWS %lld\nPEAK_RSS_MIB %.1f\n", ms,
                            static_cast<long long>(_page->list()->cards()->rowCount()), bench::peakRssMiB());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    LogPage *_page;
    QElapsedTimer _clock;
    bool _done = false;
};

int childApp(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    Backend &db = bench::signedInInstance(args);
    QElapsedTimer clock;
    clock.start();
    LogPage page(db);
    page.resize(1280, 800);
    FullList probe(&page, clock);
    page.show();
    QTimer::singleShot(120000, &app, [] {
        std::printf("TIMED_OUT\n");
        QCoreApplication::exit(1);
    });
    return app.exec();
}

// psql in a process of its own; this process's children are psql alone, so their peak is its peak.
int childPsql(const QStringList &args)
{
    const QString sql = u"select * from public.log_aktivitas where id_usaha = '%1' order by waktu desc"_s.arg(
        bench::strArg(args, u"--usaha"_s));
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(u"psql"_s, {bench::strArg(args, u"--conninfo"_s), u"-X"_s, u"-q"_s, u"-c"_s, sql});
    p.waitForFinished(-1);
    const double ms = clock.nsecsElapsed() / 1e6;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("OPEN_MS %.2f\nPEAK_RSS_MIB %.1f\n", ms, usage.ru_maxrss / 1024.0);
    return p.exitCode();
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--child-app") == 0)
            return childApp(argc, argv);
        if (qstrcmp(argv[i], "--child-psql") == 0) {
            QCoreApplication app(argc, argv);
            return childPsql(app.arguments());
        }
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    auto spawn = [&](const QString &mode) { return bench::runSelf(mode, args, 180000); };
    bench::Samples open, openRss, psql, psqlRss;
    double rows = 0;
    for (int run = 0; run < runs; ++run) {
        const QByteArray a = spawn(u"--child-app"_s);
        open.add(bench::field(a, "OPEN_MS"));
        openRss.add(bench::field(a, "PEAK_RSS_MIB"));
        rows = bench::field(a, "ROWS");
        const QByteArray q = spawn(u"--child-psql"_s);
        psql.add(bench::field(q, "OPEN_MS"));
        psqlRss.add(bench::field(q, "PEAK_RSS_MIB"));
    }
    const QString note = QString::number(rows) + u" rows on the list"_s;
    bench::report(u"B9a"_s, u"activity log of all data opened until the full list shows"_s, u"ms"_s, open,
                  u"psql, same query, to /dev/null"_s, psql, note);
    bench::report(u"B9b"_s, u"peak resident memory, activity log of all data open"_s, u"MiB"_s, openRss,
                  u"psql's peak, same query"_s, psqlRss, note);
    return rows > 0 ? 0 : 1;
}
