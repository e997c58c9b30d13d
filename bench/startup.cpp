// The application's start-up to its first shown frame (the splash page; its 3 s wait is not
// part of it), and the peak resident memory with the transaction report of five years open.
// Each start is a fresh process; the reference is a bare Qt window in a fresh process, of the app's
// window size: its first frame fills and flushes a backing store as large as the app's (1280x800,
// 4 MiB), which is resident at its peak as the app's is at its own.
//   bench_startup --url U --anon K --email E --password P --usaha ID [--runs R]

#include "bench_client.h"
#include "heap_policy.h"
#include "shell/lorenta_app.h"
#include "pages/laporan_transaksi_page.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QElapsedTimer sinceMain;

// Prints the milliseconds from main() to the first paint inside `window`, then calls `then`.
class FirstFrame final : public QObject
{
public:
    FirstFrame(QWidget *window, std::function<void()> then) : _window(window), _then(std::move(then))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *w = qobject_cast<QWidget *>(o);
        if (e->type() == QEvent::Paint && !_seen && w && w->window() == _window) {
            _seen = true;
            const double ms = sinceMain.nsecsElapsed() / 1e6;
            QTimer::singleShot(0, this, [this, ms] {
                std::printf("FIRST_FRAME_MS %.2f\n", ms);
                std::fflush(stdout);
                _then();
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget *_window;
    std::function<void()> _then;
    bool _seen = false;
};

int child(int argc, char *argv[], bool bare, bool withReport)
{
    if (!bare)
        keepLargeBuffersOffTheHeap();   // as the app's main() does
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (bare) {
        QWidget window;
        window.resize(1280, 800);
        FirstFrame probe(&window, [] {
            std::printf("PEAK_RSS_MIB %.1f\n", bench::peakRssMiB());
            QCoreApplication::quit();
        });
        window.show();
        return app.exec();
    }
    Backend &db = Backend::initialize(bench::clientOptions(args));
    LorentaApp lorenta;
    auto openReport = [&]() -> QCoro::Task<> {
        co_await db.auth().signInWithPassword(bench::strArg(args, u"--email"_s), bench::strArg(args, u"--password"_s));
        auto *page = new LaporanTransaksiPage(bench::strArg(args, u"--usaha"_s));
        lorenta.nav().push(page);
        co_await page->_applyPreset(u"all"_s);
        std::printf("REPORT_DAYS %lld\n", static_cast<long long>(page->rows().size()));
        std::printf("PEAK_RSS_MIB %.1f\n", bench::peakRssMiB());
        QCoreApplication::quit();
    };
    FirstFrame probe(lorenta.window(), [&] {
        if (!withReport)
            QCoreApplication::quit();
        else
            openReport();
    });
    lorenta.start(u"/"_s);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    sinceMain.start();
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--child-bare") == 0)
            return child(argc, argv, true, false);
        if (qstrcmp(argv[i], "--child-app") == 0)
            return child(argc, argv, false, false);
        if (qstrcmp(argv[i], "--child-report") == 0)
            return child(argc, argv, false, true);
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    auto spawn = [&](const QString &mode) { return bench::runSelf(mode, args, 120000); };
    bench::Samples app1, bare1, appRss, bareRss;
    double days = 0;
    for (int run = 0; run < runs; ++run) {
        app1.add(bench::field(spawn(u"--child-app"_s), "FIRST_FRAME_MS"));
        const QByteArray bare = spawn(u"--child-bare"_s);
        bare1.add(bench::field(bare, "FIRST_FRAME_MS"));
        bareRss.add(bench::field(bare, "PEAK_RSS_MIB"));
        const QByteArray report = spawn(u"--child-report"_s);
        appRss.add(bench::field(report, "PEAK_RSS_MIB"));
        days = bench::field(report, "REPORT_DAYS");
    }
    bench::report(u"B6a"_s, u"start-up to the first shown frame (splash page)"_s, u"ms"_s, app1,
                  u"a bare Qt window's first frame"_s, bare1, u"fresh process each run"_s);
    bench::report(u"B6b"_s, u"peak resident memory, transaction report of all data open"_s, u"MiB"_s, appRss,
                  u"a bare Qt window's peak"_s, bareRss, QString::number(days) + u" days on the report"_s);
    return days > 0 ? 0 : 1;
}
