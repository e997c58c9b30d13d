// The admin dashboard's charts on the local server: the recaps of the business the page was
// opened with, summed per day and filtered by the period; another business's rows never show.
#include "app_session.h"
#include "backend/backend.h"
#include "dashboard/dashboard_charts.h"
#include "dashboard/dashboard_usaha.h"
#include "format.h"
#include "model/chart_series.h"
#include "shell/lorenta_app.h"
#include "widget/line_chart.h"
#include "widget/preset_chip.h"
#include "test_clock.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Each test builds a fresh LorentaApp in init and drops it in cleanup, while the rows seeded once
// in initTestCase are shared by all three tests. The expected series therefore hold for any test
// order, as long as no test writes rows.
class DashboardChartsIntegrationTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<LorentaApp> _app;
    app_session::Admin _admin;
    QString _other;
    QDate _first;   // this month's first day

    // Adds one 'penjualan' row for the given business on the given day. The amount goes in as text
    // and is cast to bigint on the server.
    static void sale(const QString &usaha, QDate day, qint64 amount)
    {
        app_session::exec(u"insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah)"
                          u" values ($1, $2::date, 'penjualan', 'Tunai', $3::bigint)"_s,
                          {usaha, isoDate(day), QString::number(amount)});
    }
    // Adds one net-profit row with penjualan fixed at 0. The amount is cast to numeric, so
    // negative values such as -300 are stored as they are.
    static void profit(const QString &usaha, QDate day, qint64 amount)
    {
        app_session::exec(u"insert into public.laba_bersih (id_usaha, tanggal, penjualan, total_laba_bersih)"
                          u" values ($1, $2::date, 0, $3::numeric)"_s,
                          {usaha, isoDate(day), QString::number(amount)});
    }

    // Pushes a fresh Dashboardusaha as the only page and takes its tab content as the charts. It
    // then waits until both blocks stop loading, so callers can read the series at once.
    DashboardCharts *openCharts(const QString &idUsaha)
    {
        auto *d = new Dashboardusaha(idUsaha, u"Warung"_s, app_session::backend());
        _app->nav().pushAndRemoveAll(d);
        auto *charts = qobject_cast<DashboardCharts *>(d->tabContent());
        // QVERIFY and QTRY_VERIFY return from the function they are in, so they sit in a void
        // lambda. On a failure the test is marked failed, and openCharts still returns whatever
        // the cast gave, which may be null.
        [&] {
            QVERIFY(charts);
            QTRY_VERIFY_WITH_TIMEOUT(!charts->omzetBlock()->isLoading() && !charts->labaBlock()->isLoading(), 15000);
        }();
        return charts;
    }
    static QStringList daysOf(ChartBlock *b)
    {
        return b->series().days;
    }
    static QList<double> valuesOf(ChartBlock *b)
    {
        return b->series().values;
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        if (!app_session::available())
            QSKIP("needs the local server and its database (run scripts/test.sh)");
        try {
            _admin = app_session::signUpAdmin(u"Warung Grafik"_s, u"Depok"_s);
            _other = app_session::freshIdUsaha();
            app_session::exec(u"insert into public.usaha (id_usaha, nama_usaha, lokasi) values ($1, 'Warung Lain', 'Kota')"_s,
                              {_other});
        } catch (const app_session::NoAuthService &) {
            QSKIP("the local server answers no auth requests yet");
        } catch (const std::exception &e) {
            QFAIL(qPrintable(u"preparing the businesses failed: "_s + QString::fromUtf8(e.what())));
        }
        // Every seeded day is relative to the first of the current month, so the expected days
        // follow the clock.
        const QDate today = app_clock::today();
        _first = QDate(today.year(), today.month(), 1);
        // Two rows on the first day make one point; the third day stands next to it.
        sale(_admin.idUsaha, _first, 1000);
        sale(_admin.idUsaha, _first, 500);
        sale(_admin.idUsaha, _first.addDays(2), 2000);
        // This row falls in last month, so it is charted under "all" and dropped by the "month"
        // preset.
        sale(_admin.idUsaha, _first.addMonths(-1), 4000);
        profit(_admin.idUsaha, _first, -300);
        profit(_admin.idUsaha, _first.addDays(2), 700);
        // The other business's 999, 777 and 5 must never appear in the admin's series.
        sale(_other, _first, 999);
        sale(_other, _first.addDays(1), 777);
        profit(_other, _first.addDays(1), 5);
    }
    void init()
    {
        _app = std::make_unique<LorentaApp>();
        _app->window()->resize(1200, 900);
        _app->window()->show();
    }
    void cleanup()
    {
        _app.reset();
        // Runs the event loop briefly so that work queued by the destroyed app is handled before
        // the next test starts.
        QTest::qWait(1);
    }

    void onlyThePagesBusinessIsCharted()
    {
        DashboardCharts *charts = openCharts(_admin.idUsaha);
        QVERIFY(charts->chip(u"all"_s)->isSelected());
        QCOMPARE(daysOf(charts->omzetBlock()),
                 (QStringList{isoDate(_first.addMonths(-1)), isoDate(_first), isoDate(_first.addDays(2))}));
        // Points run oldest first. The two first-day sales of 1000 and 500 are summed into a
        // single 1500.
        QCOMPARE(valuesOf(charts->omzetBlock()), (QList<double>{4000, 1500, 2000}));
        // Profit has no last-month row, so it has two points where sales has three.
        QCOMPARE(daysOf(charts->labaBlock()), (QStringList{isoDate(_first), isoDate(_first.addDays(2))}));
        QCOMPARE(valuesOf(charts->labaBlock()), (QList<double>{-300, 700}));
        // A chart exists here because the block has data. Compare the empty case, where chart() is
        // null.
        QVERIFY(charts->labaBlock()->chart());

        // "Bulan Ini" leaves last month out.
        charts->applyRangePreset(u"month"_s);
        // Applying a preset starts new loads, so the test waits for both blocks again before
        // reading them.
        QTRY_VERIFY_WITH_TIMEOUT(!charts->omzetBlock()->isLoading() && !charts->labaBlock()->isLoading(), 15000);
        QCOMPARE(valuesOf(charts->omzetBlock()), (QList<double>{1500, 2000}));
        QCOMPARE(valuesOf(charts->labaBlock()), (QList<double>{-300, 700}));
    }

    void anotherBusinessShowsNothing()
    {
        // Opened with a business that is not the admin's: its rows stay hidden.
        DashboardCharts *charts = openCharts(_other);
        // The other business does have seeded rows, yet both series stay empty for this session.
        QVERIFY(charts->omzetBlock()->series().days.isEmpty());
        QVERIFY(charts->labaBlock()->series().days.isEmpty());
        QVERIFY(!charts->omzetBlock()->chart());
    }

    void periodSurvivesATabSwitch()
    {
        DashboardCharts *charts = openCharts(_admin.idUsaha);
        charts->applyRangePreset(u"month"_s);
        // The current page is the Dashboardusaha that openCharts pushed.
        auto *d = qobject_cast<Dashboardusaha *>(_app->nav().current());
        QVERIFY(d);
        // Leaving tab 0 and coming back yields a new charts widget, which is checked just below.
        // The chosen period still has to carry over to that new instance.
        d->setSelectedIndex(1);
        d->setSelectedIndex(0);
        auto *again = qobject_cast<DashboardCharts *>(d->tabContent());
        QVERIFY(again && again != charts);
        QVERIFY(again->chip(u"month"_s)->isSelected());
        QTRY_VERIFY_WITH_TIMEOUT(!again->omzetBlock()->isLoading() && !again->labaBlock()->isLoading(), 15000);
        QCOMPARE(valuesOf(again->omzetBlock()), (QList<double>{1500, 2000}));
    }
};

QTEST_MAIN(DashboardChartsIntegrationTest)
#include "dashboard_charts.moc"
