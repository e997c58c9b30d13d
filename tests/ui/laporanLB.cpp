// The net-profit report against a scripted REST service: what it asks for, the fixed costs on
// the latest day, sorting from the header and the server order it asks for, loads answering out
// of order, a failed load, "Clear", and the one-row PDF recap read back.
#include "backend/backend.h"
#include "client_replies.h"
#include "fake_rest.h"
#include "pages/laporanLB.h"
#include "pdf_readback.h"
#include "ui_probe.h"
#include "widget/date_pill.h"
#include "widget/pdf_share.h"
#include "widget/period_filter_bar.h"
#include "widget/report_frame.h"
#include "widget/wide_table.h"
#include "test_clock.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace laba_bersih_report;
using period::Period;

namespace {

// Business id every page in this file opens with; each request is expected to carry it as the
// "eq." filter on id_usaha.
const QString kUsaha = u"USH-LB-TES-001"_s;

// Builds one row of the reply to the daily net-profit request: hpp, beban_usaha and biaya_lain are
// fixed at 100, 50 and 10, and laba_kotor is penjualan minus 100, so penjualan 2000 gives 1900.
// Rent, office service and net profit default to zero, and net profit is passed through as given,
// not computed from the other fields.
QJsonObject viewRow(QDate day, qint64 penjualan, qint64 sewa = 0, qint64 servis = 0, qint64 labaBersih = 0)
{
    return {{"tanggal", day.toString(Qt::ISODate)}, {"penjualan", penjualan}, {"hpp", 100}, {"laba_kotor", penjualan - 100},
            {"beban_usaha", 50}, {"sewa_penyusutan", sewa}, {"servis_kantor", servis}, {"biaya_lain", 10},
            {"laba_bersih", labaBersih}};
}

// Reads back the date range a request asked for through its "periode" filter, so a request can be
// compared with a Period or used to choose a reply.
Period periodOf(const FakeRestRequest &r)
{
    const auto [start, end] = dateFilter(r, u"periode"_s);
    return {start, end};
}

// Text the table shows for a data row and data column; the model's columns sit one to the right of
// the data columns, so data column 0 is model column 1.
QString cell(LaporanLBPage &page, int row, int dataColumn)
{
    return page.frame()->table()->view()->model()->index(row, dataColumn + 1).data().toString();
}

// Clicks the middle of a data column's header section, with the same one-column shift as cell(),
// the way a user taps a column title.
void tapHeader(LaporanLBPage &page, int dataColumn)
{
    QHeaderView *head = page.frame()->table()->header();
    const int x = head->sectionViewportPosition(dataColumn + 1) + head->sectionSize(dataColumn + 1) / 2;
    QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, QPoint(x, head->height() / 2));
}

} // namespace

class LaporanLBPageTest : public QObject
{
    Q_OBJECT

    FakeRest *_rest = nullptr;
    // Built over _rest in init and reset in cleanup before _rest is deleted, the reverse of the
    // order they are made in.
    std::unique_ptr<Backend> _backend;
    // PDFs handed to the presenter installed in initTestCase, one per export; _pdfFiles holds the
    // proposed file name at the same index.
    QList<QByteArray> _pdfs;
    QStringList _pdfFiles;   // what "Simpan sebagai…" would propose
    // Presenter in place before this test case, put back in cleanupTestCase.
    PdfPresenter _previous;

    // Opens the report for kUsaha at 1000×700 and shows it; callers expect the first load to be
    // running already when this returns.
    std::unique_ptr<LaporanLBPage> openPage()
    {
        auto page = std::make_unique<LaporanLBPage>(kUsaha, *_backend);
        page->resize(1000, 700);
        page->show();
        return page;
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        // Every export lands here instead of a print or share dialog: the PDF bytes and proposed
        // file name are recorded and the outcome is reported as printed.
        _previous = setPdfPresenter([this](QWidget *, QByteArray pdf, QString, QString file) -> QCoro::Task<PdfShareOutcome> {
            _pdfs.append(pdf);
            _pdfFiles.append(file);
            co_return PdfShareOutcome::Printed;
        });
    }
    void cleanupTestCase() { setPdfPresenter(_previous); }

    void init()
    {
        // A fresh scripted service and backend for each test, so request lists and handlers never
        // carry over from one test to the next.
        _rest = new FakeRest(this);
        _backend = std::make_unique<Backend>(fakeRestOptions(*_rest));
        _pdfs.clear();
        _pdfFiles.clear();
    }
    void cleanup()
    {
        _backend.reset();
        delete _rest;
    }

    void opensOnTheMonthWithFixedCostsOnTheLatestDay()
    {
        const Period month = period::monthOf(app_clock::today());
        // Rows come back newest first; both days carry rent 500000 and service 100000, with stored
        // net profits -7 and 3.
        _rest->setHandler([&](const FakeRestRequest &) {
            return FakeRestReply::rows({viewRow(month.start.addDays(1), 2000, 500000, 100000, -7),
                                        viewRow(month.start, 1000, 500000, 100000, 3)});
        });
        auto page = openPage();
        QVERIFY(page->frame()->loading());
        QTRY_VERIFY(!page->frame()->loading());

        // One request only. The select list renames columns with alias:column pairs (tanggal from
        // periode, hpp from beban_pokok, biaya_lain from nilai_biaya_lain), and the first order
        // key is the date column ascending.
        QCOMPARE(_rest->requests().size(), 1);
        const FakeRestRequest &r = _rest->requests().first();
        QVERIFY(r.url.path().endsWith("/rest/v1/laba_bersih_harian_v"));
        QCOMPARE(r.values("select").value(0),
                 u"tanggal:periode,penjualan,hpp:beban_pokok,laba_kotor,beban_usaha,sewa_penyusutan,"
                 "servis_kantor,biaya_lain:nilai_biaya_lain,laba_bersih,versi,periode"_s);   // + the paging key
        QCOMPARE(r.values("id_usaha"), QStringList{"eq." + kUsaha});
        QCOMPARE(periodOf(r), month);
        QCOMPARE(r.values("order").value(0).section(',', 0, 0), u"periode.asc.nullslast"_s);

        // Oldest first; rent and office service gathered on the later day, net profit as stored.
        QCOMPARE(page->rows().size(), 2);
        QCOMPARE(cell(*page, 0, 0), period::dateLabel(month.start));
        QCOMPARE(cell(*page, 0, 5), u"Rp 0"_s);
        QCOMPARE(cell(*page, 0, 6), u"Rp 0"_s);
        QCOMPARE(cell(*page, 0, 8), u"Rp 3"_s);
        // The later day shows both days' fixed costs added up: rent 500000 × 2 = 1.000.000 and
        // service 100000 × 2 = 200.000, while the earlier day shows Rp 0 for both.
        QCOMPARE(cell(*page, 1, 5), u"Rp 1.000.000"_s);
        QCOMPARE(cell(*page, 1, 6), u"Rp 200.000"_s);
        // A negative net profit puts the minus before the currency: -Rp 7.
        QCOMPARE(cell(*page, 1, 8), u"-Rp 7"_s);
        QCOMPARE(page->frame()->filterBar()->startPill()->value(), period::dateLabel(month.start));
        // No sort is active after opening, so the badge is empty.
        QVERIFY(page->frame()->sortBadge()->text().isEmpty());
        QVERIFY(page->frame()->selectButton()->isEnabled());
    }

    // Header taps sort on screen and set the order the next load asks the server for; the sort
    // survives loads, also of an empty period.
    void sortingFromTheHeader()
    {
        const Period month = period::monthOf(app_clock::today());
        bool empty = false;
        _rest->setHandler([&](const FakeRestRequest &) {
            if (empty)
                return FakeRestReply::rows({});
            return FakeRestReply::rows({viewRow(month.start, 300), viewRow(month.start.addDays(1), 900),
                                        viewRow(month.start.addDays(2), 50)});
        });
        auto page = openPage();
        QTRY_VERIFY(!page->frame()->loading());
        // The first tap on Penjualan sorts highest first, putting 900 of 300, 900 and 50 on top;
        // the second tap turns it to lowest first, 50.
        tapHeader(*page, 1);
        QCOMPARE(page->frame()->sortBadge()->text(), u"Urut: Penjualan \u2022 Tertinggi \u2192 Terendah"_s);
        QCOMPARE(page->rows()[0].penjualan, Decimal::fromWhole(900));
        tapHeader(*page, 1);
        QCOMPARE(page->rows()[0].penjualan, Decimal::fromWhole(50));

        // Reloading the month keeps the ascending sort on screen and sends it as the first order
        // key of the request.
        page->frame()->filterBar()->presetButton("month")->click();
        QTRY_VERIFY(!page->frame()->loading());
        QCOMPARE(_rest->requests().last().values("order").value(0).section(',', 0, 0), u"penjualan.asc.nullslast"_s);
        QCOMPARE(page->rows()[0].penjualan, Decimal::fromWhole(50));

        // A first tap on the hpp column sorts descending, and the order names the server column
        // beban_pokok rather than the hpp alias used in the select.
        tapHeader(*page, 2);
        page->frame()->filterBar()->presetButton("month")->click();
        QTRY_VERIFY(!page->frame()->loading());
        QCOMPARE(_rest->requests().last().values("order").value(0).section(',', 0, 0), u"beban_pokok.desc.nullslast"_s);

        // An empty period still shows the badge, and a tap there still changes the sort.
        empty = true;
        page->frame()->filterBar()->presetButton("month")->click();
        QTRY_VERIFY(!page->frame()->loading());
        // With no rows the model still holds one row, whose data column 3 shows an en dash.
        QCOMPARE(page->frame()->model()->rowCount(), 1);   // the placeholder card
        QCOMPARE(cell(*page, 0, 3), u"\u2013"_s);
        QVERIFY(!page->frame()->sortBadge()->text().isEmpty());
        // On Tanggal the first tap sorts lowest first, unlike Penjualan above.
        tapHeader(*page, 0);
        QCOMPARE(page->frame()->sortBadge()->text(), u"Urut: Tanggal \u2022 Terendah \u2192 Tertinggi"_s);

        // resetSort clears both the badge text and the sort column.
        page->frame()->resetSort();
        QVERIFY(page->frame()->sortBadge()->text().isEmpty());
        QVERIFY(!page->frame()->sortState().column);
    }

    void presetPeriods_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("daysBack");
        // daysBack counts days before today, so 99 gives a 100-day period ending today; -1 marks
        // the preset whose start is fixed at 1 January 2020.
        QTest::newRow("100 Hari Terakhir: today and 99 days before") << u"100"_s << 99;
        QTest::newRow("Semua Data: from 1 January 2020") << u"all"_s << -1;
    }
    void presetPeriods()
    {
        QFETCH(QString, key);
        QFETCH(int, daysBack);
        // Every load answers empty; only the period of the last request matters here.
        _rest->setHandler([](const FakeRestRequest &) { return FakeRestReply::rows({}); });
        auto page = openPage();
        QTRY_VERIFY(!page->frame()->loading());
        page->frame()->filterBar()->presetButton(key)->click();
        QTRY_VERIFY(!page->frame()->loading());
        const QDate today = app_clock::today();
        const QDate start = daysBack < 0 ? QDate(2020, 1, 1) : today.addDays(-daysBack);
        QCOMPARE(periodOf(_rest->requests().last()), (Period{start, today}));
    }

    // Two presets tapped in quick succession: only the newest answer fills the table and ends the
    // spinner; "Hapus Semua" and the PDF then use its period.
    void loadsAnsweringOutOfOrder_data()
    {
        QTest::addColumn<int>("olderDelay");
        QTest::addColumn<int>("newerDelay");
        // Delays in milliseconds for the "all" and "100" answers; each row lets one answer
        // overtake the other.
        QTest::newRow("older answers last") << 900 << 100;
        QTest::newRow("older answers first") << 100 << 900;
    }
    void loadsAnsweringOutOfOrder()
    {
        QFETCH(int, olderDelay);
        QFETCH(int, newerDelay);
        const QDate today = app_clock::today();
        const Period all{QDate(2020, 1, 1), today};
        const Period hundred{today.addDays(-99), today};
        // The reply is chosen by the requested period: the "all" period gets a 2021 row with
        // penjualan 111 after olderDelay, the 100-day period a row of today with 222 after
        // newerDelay, and any other period, such as the month at opening, an empty answer at once.
        _rest->setHandler([&](const FakeRestRequest &r) {
            const Period p = periodOf(r);
            if (p == all)
                return FakeRestReply::rows({viewRow(QDate(2021, 3, 4), 111)}, olderDelay);
            if (p == hundred)
                return FakeRestReply::rows({viewRow(today, 222)}, newerDelay);
            return FakeRestReply::rows({});
        });
        // Counts answers the backend has received, so the test can wait for the first, second and
        // third answer instead of polling the page.
        ClientReplies replies(*_backend);
        auto page = openPage();
        // Answer 1 is the month's empty answer; after it the page is idle.
        QVERIFY(replies.waitFor(1));
        QVERIFY(!page->frame()->loading());
        page->frame()->filterBar()->presetButton("all")->click();
        page->frame()->filterBar()->presetButton("100")->click();
        // After the second answer the spinner is still on only if the older load answered first,
        // since the newer one is then still due; when the newer answers first, loading ends
        // although the older is still out.
        QVERIFY(replies.waitFor(2));
        QCOMPARE(page->frame()->loading(), olderDelay < newerDelay);
        // In either order the table ends with only the newer period's row, 222, and rowsPeriod
        // names that period.
        QVERIFY(replies.waitFor(3));
        QVERIFY(!page->frame()->loading());
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows()[0].penjualan, Decimal::fromWhole(222));
        QCOMPARE(page->frame()->rowsPeriod(), std::optional<Period>(hundred));
    }

    void failedLoadClearsTheRows()
    {
        // Flipped after the first load so the next answer is a 500 error.
        bool fail = false;
        _rest->setHandler([&](const FakeRestRequest &) {
            return fail ? FakeRestReply::error(500, u"koneksi putus"_s)
                        : FakeRestReply::rows({viewRow(app_clock::today(), 500)});
        });
        auto page = openPage();
        QTRY_VERIFY(!page->frame()->loading());
        QCOMPARE(page->rows().size(), 1);
        fail = true;
        page->frame()->filterBar()->presetButton("all")->click();
        QTRY_VERIFY(toastsOf(page.get()).contains(u"Gagal memuat data: koneksi putus"_s));
        QVERIFY(page->rows().isEmpty());
        QVERIFY(!page->frame()->rowsPeriod());
        // Rows and their period are gone at once, but loading stays true while the error toast
        // shows and turns false within ten seconds.
        QVERIFY(page->frame()->loading());   // the spinner stays while the toast shows
        QVERIFY(!page->frame()->deleteAllButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!page->frame()->loading(), 10000);
    }

    void clearLeavesNothingToActOn()
    {
        _rest->setHandler([&](const FakeRestRequest &) {
            // The first request answers at once and every later one after 500 ms, so the "all"
            // load is still out when Clear is tapped.
            return FakeRestReply::rows({viewRow(app_clock::today(), 700)}, _rest->requests().size() > 1 ? 500 : 0);
        });
        ClientReplies replies(*_backend);
        auto page = openPage();
        QTRY_VERIFY(!page->frame()->loading());
        page->frame()->toggleSelectMode();
        page->frame()->filterBar()->presetButton("all")->click();
        // Clear ends the pending load and select mode at once and empties both date pills.
        page->frame()->filterBar()->clearButton()->click();
        QVERIFY(!page->frame()->loading());
        QVERIFY(!page->frame()->selectMode());
        QCOMPARE(page->frame()->filterBar()->startPill()->value(), u"\u2014"_s);
        QCOMPARE(page->frame()->filterBar()->endPill()->value(), u"\u2014"_s);
        // The second answer still arrives but is dropped, so nothing can be selected, deleted or
        // exported.
        QVERIFY(replies.waitFor(2));
        QVERIFY(page->rows().isEmpty());   // the late answer is dropped
        QVERIFY(!page->frame()->selectButton()->isEnabled());
        QVERIFY(!page->frame()->deleteAllButton()->isEnabled());
        page->frame()->exportButton()->click();
        QTRY_VERIFY(toastsOf(page.get()).contains(u"Tidak ada data untuk diekspor."_s));
        QVERIFY(_pdfs.isEmpty());
    }

    void exportWhileLoadingWaits()
    {
        // Every answer takes 600 ms, so the export click lands while the first load is still
        // running.
        _rest->setHandler([](const FakeRestRequest &) { return FakeRestReply::rows({}, 600); });
        auto page = openPage();
        QVERIFY(page->frame()->loading());
        page->frame()->exportButton()->click();
        QTRY_VERIFY(toastsOf(page.get()).contains(u"Tunggu, data masih dimuat\u2026"_s));
        QVERIFY(_pdfs.isEmpty());
    }

    void pdfRecapOfThePeriod()
    {
        const Period month = period::monthOf(app_clock::today());
        QJsonArray rows;
        // 28 days with identical values, summed into one recap row: penjualan 28 × 100000 =
        // 2.800.000, hpp 28 × 100 = 2.800, laba kotor 28 × 99900 = 2.797.200, beban usaha 1.400,
        // rent 280.000, service 28.000, other costs 280 and net profit 28 × 25000 = 700.000.
        for (int i = 0; i < 28; ++i)
            rows.append(viewRow(month.start.addDays(i), 100000, 10000, 1000, 25000));
        _rest->setHandler([&](const FakeRestRequest &) { return FakeRestReply::rows(rows); });
        auto page = openPage();
        QTRY_VERIFY(!page->frame()->loading());
        page->frame()->exportButton()->click();
        QTRY_COMPARE(_pdfs.size(), 1);
        // The proposed file name is built from the month's first and last day.
        QCOMPARE(_pdfFiles.first(), pdfFileName(u"laporan-laba-bersih"_s, month.start, month.end));
        QTRY_VERIFY(toastsOf(page.get()).contains(u"PDF siap dicetak / dibagikan"_s));

        const PdfReadBack back = readPdf(_pdfs.first());
        QCOMPARE(back.pageTexts.size(), 1);
        // A single page of 842 × 595 points, A4 in landscape.
        QCOMPARE(back.pageSizes[0], QSize(842, 595));
        const QString text = back.pageTexts[0];
        // Without spaces and line breaks: a header title may wrap in its cell.
        const auto plain = [](const QString &s) {
            QString out;
            for (QChar c : s)
                if (!c.isSpace())
                    out += c;
            return out;
        };
        QVERIFY2(text.contains(u"Rekap Mutasi Laba Bersih"_s), qPrintable(text));
        QVERIFY(text.contains(u"Hal. 1/1"_s));
        // Every column label must appear, compared with whitespace removed on both sides.
        for (const report_sort::ColSpec &c : columns())
            QVERIFY2(plain(text).contains(plain(c.label)), qPrintable(c.label));
        // periodLabel joins start and end with a spaced em dash; the same text is counted twice,
        // once in the header caption and once in the single recap row.
        const QString label = periodLabel(month.start, month.end);
        QVERIFY(label.contains(u" \u2014 "_s));
        QCOMPARE(text.count(label), 2);   // the header's caption and the one data row, each on one line
        // Totals are matched with whitespace removed, so "Rp 2.800.000" in the PDF is found as
        // "Rp2.800.000".
        for (const char *total : {"Rp2.800.000", "Rp2.800", "Rp2.797.200", "Rp1.400", "Rp280.000", "Rp28.000",
                                  "Rp280", "Rp700.000"})
            QVERIFY2(plain(text).contains(QLatin1String(total)), total);
        // The second day's label is absent, showing the days are not listed one by one.
        QVERIFY(!text.contains(period::dateLabel(month.start.addDays(1))));   // no single days
    }
};

QTEST_MAIN(LaporanLBPageTest)
#include "laporanLB.moc"
