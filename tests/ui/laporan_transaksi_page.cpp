// The transaction report against a scripted REST service: what it asks for, loads that answer
// out of order, a failed load, "Clear" during a load, sorting from the header, select mode and
// the PDF summary read back.
#include "backend/backend.h"
#include "client_replies.h"
#include "fake_rest.h"
#include "pdf_readback.h"
#include "ui_probe.h"
#include "pages/laporan_transaksi_page.h"
#include "widget/pdf_share.h"
#include "widget/date_pill.h"
#include "widget/period_filter_bar.h"
#include "widget/selection_bar.h"
#include "widget/top_toast.h"
#include "widget/wide_table.h"
#include "test_clock.h"

#include <QDialog>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QJsonDocument>
#include <QTest>
#include <QUuid>

using namespace transaksi_report;

namespace {

// Business ID; every load must filter on it as id_usaha=eq.<ID>.
const QString kUsaha = QStringLiteral("USH-RPT-TES-001");

// A stored transaction row as the service sends it. The static counter makes each ID unique across
// the whole run: the seventh call gives "00000000-0000-4000-8000-000000000007". An empty note is
// sent as JSON null.
QJsonObject stored(const QString &day, const QString &kind, qint64 jumlah, const QString &note = {})
{
    static int serial = 0;
    return {{"id", QString("00000000-0000-4000-8000-%1").arg(++serial, 12, 10, QChar('0'))},
            {"tanggal", day}, {"jenis_transaksi", kind}, {"jumlah", jumlah},
            {"keterangan", note.isEmpty() ? QJsonValue() : QJsonValue(note)}};
}

// A write of the report: one backend function that answers the rows it touched.
bool isWrite(const FakeRestRequest &r)
{
    // The service's reads are GETs of a table, so a POST to an RPC path marks a write.
    return r.method == "POST" && r.url.path().contains("/rpc/");
}

QString key(QDate d)
{
    // The ISO date string used both for stored rows and for comparing page rows.
    return d.toString(Qt::ISODate);
}

// The filter of one load, read back from the request.
Period periodOf(const FakeRestRequest &r)
{
    // Reads the start and end of the tanggal filter from the request's query.
    const auto [start, end] = dateFilter(r, QStringLiteral("tanggal"));
    return {start, end};
}

} // namespace

// The hand-off is replaced for the whole run; each test starts with a new fake service and
// backend.
class LaporanTransaksiPageTest : public QObject
{
    Q_OBJECT

    FakeRest *_rest = nullptr;
    std::unique_ptr<Backend> _backend;
    QList<QByteArray> _pdfs;
    // Indexes match _pdfs.
    QStringList _pdfFiles;   // what "Simpan sebagai…" would propose
    PdfPresenter _previous;

    // All tests here use one size; the page loads the current month as soon as it opens.
    std::unique_ptr<LaporanTransaksiPage> openPage()
    {
        auto page = std::make_unique<LaporanTransaksiPage>(kUsaha, *_backend);
        page->resize(1000, 700);
        page->show();
        return page;
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        // Records the document and the proposed file name, the fourth argument, and reports a
        // cancelled dialog.
        _previous = setPdfPresenter([this](QWidget *, QByteArray pdf, QString, QString file) -> QCoro::Task<PdfShareOutcome> {
            _pdfs.append(pdf);
            _pdfFiles.append(file);
            co_return PdfShareOutcome::Cancelled;   // the user closed the dialog
        });
    }
    void cleanupTestCase() { setPdfPresenter(_previous); }

    void init()
    {
        // Parented to the test object; deleted in cleanup after the backend built on it.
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

    void opensOnTheCurrentMonthOldestFirst()
    {
        const Period month = monthOf(app_clock::today());
        // Two of the three rows fall on the month's first day, so the page must fold them into one
        // day row.
        _rest->setHandler([&](const FakeRestRequest &) {
            return FakeRestReply::rows({stored(key(month.end), "penjualan", 300), stored(key(month.start), "penjualan", 100),
                                        stored(key(month.start), "beban_usaha", -40, "Hujan")});
        });
        auto page = openPage();
        // The load starts in the constructor, so the page is loading before any event runs.
        QVERIFY(page->loading());
        QTRY_VERIFY(!page->loading());

        QCOMPARE(_rest->requests().size(), 1);
        const FakeRestRequest &r = _rest->requests().first();
        QCOMPARE(r.method, QByteArray("GET"));
        QVERIFY(r.url.path().endsWith("/rest/v1/transaksi_harian"));
        QCOMPARE(r.values("id_usaha"), QStringList{"eq." + kUsaha});
        QCOMPARE(periodOf(r), month);
        // The service is asked newest first; only the first sort key is checked.
        QCOMPARE(r.values("order").value(0).section(',', 0, 0), QString("tanggal.desc.nullslast"));
        QCOMPARE(r.values("select").value(0).remove(' '),
                 QString("id,tanggal,jenis_transaksi,jumlah,keterangan,kategori,sub_kategori,custom_label"));

        // Three stored rows become two days. The first day has sales of 100 and an expense of -40,
        // so labaKotor is 100 - 40 = 60.
        QCOMPARE(page->rows().size(), 2);
        // With no sort column the page orders oldest first, whatever order the service used.
        QCOMPARE(page->rows()[0].tanggal, key(month.start));   // no sort column: oldest first
        QCOMPARE(page->rows()[0].labaKotor, 60.0);
        QCOMPARE(page->rows()[0].keterangan, QString("Hujan"));
        QVERIFY(page->sortBadge()->text().isEmpty());
        QCOMPARE(page->filterBar()->startPill()->value(), dateLabel(month.start));
        QCOMPARE(page->filterBar()->endPill()->value(), dateLabel(month.end));
        QVERIFY(page->selectButton()->isEnabled());
        QVERIFY(page->deleteAllButton()->isEnabled());
    }

    // Two presets tapped in quick succession: only the newest answer may fill the table, and the
    // spinner stays until that answer is in, whichever arrives first.
    void loadsAnsweringOutOfOrder_data()
    {
        QTest::addColumn<int>("olderDelay");
        QTest::addColumn<int>("newerDelay");
        QTest::newRow("older answers last") << 900 << 100;
        QTest::newRow("older answers first") << 100 << 900;
    }
    void loadsAnsweringOutOfOrder()
    {
        QFETCH(int, olderDelay);
        QFETCH(int, newerDelay);
        const QDate today = app_clock::today();
        // The "all" preset starts on 2020-01-01 and "100" covers today-99..today; the opening
        // month load gets no rows.
        const Period all{QDate(2020, 1, 1), today};
        const Period hundred{today.addDays(-99), today};
        _rest->setHandler([&](const FakeRestRequest &r) {
            const Period p = periodOf(r);
            if (p == all)   // the older tap
                return FakeRestReply::rows({stored("2021-03-04", "penjualan", 111)}, olderDelay);
            if (p == hundred)
                return FakeRestReply::rows({stored(key(today), "penjualan", 222)}, newerDelay);
            return FakeRestReply::rows({});
        });
        ClientReplies replies(*_backend);
        auto page = openPage();
        // The opening month load is answered and shows no rows, so any row seen later comes from
        // one of the two taps.
        QVERIFY(replies.waitFor(1));
        QVERIFY(!page->loading());

        page->filterBar()->presetButton("all")->click();
        page->filterBar()->presetButton("100")->click();
        // The newer period applies at once, before either answer arrives.
        QCOMPARE(page->period(), std::optional<Period>(hundred));
        QVERIFY(page->loading());
        // The first of the two answers.
        QVERIFY(replies.waitFor(2));
        // When the older answer arrives first it is stale: the table stays empty and the spinner
        // stays. When the newer one is first it fills the table and ends the load.
        if (olderDelay < newerDelay) {
            QVERIFY(page->loading());   // the stale answer neither fills the table nor ends the load
            QVERIFY(page->rows().isEmpty());
        } else {
            QVERIFY(!page->loading());
            QCOMPARE(page->rows().size(), 1);
        }
        // After both answers, only the newer one's 222 sale is shown.
        QVERIFY(replies.waitFor(3));
        QVERIFY(!page->loading());
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows()[0].penjualan, 222.0);
        QCOMPARE(page->rowsPeriod(), std::optional<Period>(hundred));
        QCOMPARE(page->filterBar()->startPill()->value(), dateLabel(hundred.start));
    }

    void failedLoadClearsTheRows()
    {
        const QDate today = app_clock::today();
        bool fail = false;
        _rest->setHandler([&](const FakeRestRequest &) {
            // When fail is set every load gets a 500 with this message, which the toast must
            // repeat.
            return fail ? FakeRestReply::error(500, "koneksi putus")
                        : FakeRestReply::rows({stored(key(today), "penjualan", 500)});
        });
        auto page = openPage();
        QTRY_VERIFY(!page->loading());
        QCOMPARE(page->rows().size(), 1);

        fail = true;
        page->filterBar()->presetButton("all")->click();
        // The rows of the month and their period are gone, so nothing is shown under the "all"
        // label.
        QTRY_VERIFY(toastsOf(page.get()).contains("Gagal memuat data: koneksi putus"));
        QVERIFY(page->rows().isEmpty());            // no rows of the month under the new label
        QVERIFY(!page->rowsPeriod());
        QVERIFY(page->loading());                    // the spinner stays while the toast shows
        QVERIFY(!page->deleteAllButton()->isEnabled());
        // The spinner ends on its own once the toast is done, within ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!page->loading(), 10000);
    }

    // Pages are folded as they come; a page that fails after others came must not leave those shown.
    void laterPageThatFailsShowsNoPartOfTheRead()
    {
        const QDate today = app_clock::today();
        _rest->setHandler([&](const FakeRestRequest &r) {
            // The first page of the read has no "or" parameter and succeeds; the follow-up page
            // carries one and fails.
            return r.values("or").isEmpty() ? FakeRestReply::rows({stored(key(today), "penjualan", 500)})
                                            : FakeRestReply::error(500, "koneksi putus");
        });
        BackendOptions o = fakeRestOptions(*_rest);
        // One row per page forces the read to go past its first page.
        o.maxRows = 1;
        Backend paged(o);
        // Built on its own backend, not the shared _backend, so the row limit applies only here.
        LaporanTransaksiPage page(kUsaha, paged);
        page.resize(1000, 700);
        page.show();
        QTRY_VERIFY(toastsOf(&page).contains("Gagal memuat data: koneksi putus"));
        // The first page and the failing second one.
        QCOMPARE(_rest->requests().size(), 2);
        QVERIFY(page.rows().isEmpty());
        QVERIFY(!page.rowsPeriod());
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
        QVERIFY(page.rows().isEmpty());
    }

    void clearDuringALoadLeavesNothing()
    {
        const QDate today = app_clock::today();
        _rest->setHandler([&](const FakeRestRequest &r) {
            // The opening load answers at once; later loads take 500 ms, so "Clear" lands while
            // one is still in flight.
            const int delay = _rest->requests().size() > 1 ? 500 : 0;
            Q_UNUSED(r);
            return FakeRestReply::rows({stored(key(today), "penjualan", 700)}, delay);
        });
        ClientReplies replies(*_backend);
        auto page = openPage();
        QTRY_VERIFY(!page->loading());
        // Select mode is switched on directly, to see "Clear" end it.
        page->_toggleSelectMode();
        QVERIFY(page->selectMode());

        page->filterBar()->presetButton("all")->click();
        // "Clear" comes right after the "all" tap, before its answer.
        page->filterBar()->clearButton()->click();
        QVERIFY(!page->loading());
        QVERIFY(!page->selectMode());
        QVERIFY(page->rows().isEmpty());
        QCOMPARE(page->filterBar()->startPill()->value(), QString("\u2014"));
        QCOMPARE(page->filterBar()->endPill()->value(), QString("\u2014"));
        // The answer to the cancelled load still arrives but must not fill the table.
        QVERIFY(replies.waitFor(2));
        QVERIFY(page->rows().isEmpty());             // the late answer is dropped

        // One placeholder card of dashes, and nothing to select, delete or export.
        QAbstractItemModel *m = page->table()->view()->model();
        QCOMPARE(m->rowCount(), 1);
        // Model column 1 is the first data column, which shows an en dash in the placeholder row.
        QCOMPARE(m->index(0, 1).data().toString(), QString("\u2013"));
        QVERIFY(!page->selectButton()->isEnabled());
        QVERIFY(!page->deleteAllButton()->isEnabled());
        page->exportButton()->click();
        // With no rows, export only toasts and never reaches the hand-off.
        QTRY_VERIFY(toastsOf(page.get()).contains("Tidak ada data untuk diekspor."));
        QVERIFY(_pdfs.isEmpty());
    }

    void sortingFromTheHeader()
    {
        const Period month = monthOf(app_clock::today());
        bool empty = false;
        _rest->setHandler([&](const FakeRestRequest &) {
            if (empty)
                return FakeRestReply::rows({});
            // The three days are stored out of order with sales of 50, 900 and 300, so each sort
            // gives a different first row.
            return FakeRestReply::rows({stored(key(month.start.addDays(2)), "penjualan", 50),
                                        stored(key(month.start.addDays(1)), "penjualan", 900),
                                        stored(key(month.start), "penjualan", 300)});
        });
        auto page = openPage();
        QTRY_VERIFY(!page->loading());
        QHeaderView *head = page->table()->header();
        // Clicks the middle of a header section by data column. Header section 0 is the check
        // column, so data column 1 is section 2.
        const auto clickHeader = [&](int dataColumn) {
            const int x = head->sectionViewportPosition(dataColumn + 1) + head->sectionSize(dataColumn + 1) / 2;
            QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, QPoint(x, head->height() / 2));
        };
        // The first tap on "Penjualan" sorts highest first, so 900 leads.
        clickHeader(1);
        QCOMPARE(page->sortBadge()->text(), QString("Urut: Penjualan \u2022 Tertinggi \u2192 Terendah"));
        QCOMPARE(page->rows()[0].penjualan, 900.0);
        // The display text is compared with non-breaking and ordinary spaces removed, since the
        // currency format may put either after "Rp".
        QCOMPARE(page->table()->view()->model()->index(0, 2).data().toString().remove(QChar(0xA0)).remove(' '),
                 QString("Rp900"));
        // A second tap reverses the order, so 50 leads.
        clickHeader(1);
        QCOMPARE(page->rows()[0].penjualan, 50.0);
        clickHeader(5);   // "Aksi" does not sort
        QCOMPARE(page->rows()[0].penjualan, 50.0);

        // The sort survives a reload.
        page->filterBar()->presetButton("month")->click();
        QTRY_VERIFY(!page->loading());
        QCOMPARE(page->rows()[0].penjualan, 50.0);

        // Back to no sort column: oldest first, as on opening.
        page->_resetSort();
        QVERIFY(page->sortBadge()->text().isEmpty());
        QCOMPARE(page->rows()[0].tanggal, key(month.start));

        // A tap on an empty table sets no sort column.
        empty = true;
        page->filterBar()->presetButton("month")->click();
        QTRY_VERIFY(!page->loading());
        clickHeader(1);
        QVERIFY(!page->sortState().column);
        QVERIFY(page->sortBadge()->text().isEmpty());
    }

    void selectModeTicksDays()
    {
        const Period month = monthOf(app_clock::today());
        // The service sends d2 first, but the page shows d1, the older day, in row 0.
        const QString d1 = key(month.start), d2 = key(month.start.addDays(1));
        _rest->setHandler([&](const FakeRestRequest &) {
            return FakeRestReply::rows({stored(d2, "penjualan", 1), stored(d1, "penjualan", 2)});
        });
        auto page = openPage();
        QTRY_VERIFY(!page->loading());
        SelectionBar *bar = page->selectionBar();
        QVERIFY(!bar->isVisible());
        page->selectButton()->click();
        QVERIFY(bar->isVisible());
        QCOMPARE(page->selectButton()->text(), QString("Selesai"));
        QVERIFY(!bar->deleteButton()->isEnabled());

        QTableView *view = page->table()->view();
        // A click on a data cell of row 0 ticks that day.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 3)).center());
        QCOMPARE(page->selectedDates(), QSet<QString>{d1});
        QCOMPARE(bar->countLabel()->text(), QString("1 dipilih"));
        QVERIFY(bar->deleteButton()->isEnabled());
        QCOMPARE(bar->toggleAllButton()->text(), QString("Pilih Semua"));
        bar->toggleAllButton()->click();
        QCOMPARE(page->selectedDates(), (QSet<QString>{d1, d2}));
        QCOMPARE(bar->toggleAllButton()->text(), QString("Batalkan Semua"));
        bar->toggleAllButton()->click();
        QVERIFY(page->selectedDates().isEmpty());

        // A reload empties the selection and keeps select mode.
        bar->toggleAllButton()->click();
        page->filterBar()->presetButton("month")->click();
        QTRY_VERIFY(!page->loading());
        QVERIFY(page->selectedDates().isEmpty());
        QVERIFY(page->selectMode());
        // Days are ticked again so that cancel is seen to clear the selection as well as leave
        // select mode.
        bar->toggleAllButton()->click();
        bar->cancelButton()->click();
        QVERIFY(!page->selectMode());
        QVERIFY(page->selectedDates().isEmpty());
    }

    void pdfSummaryOfThePeriod()
    {
        const Period month = monthOf(app_clock::today());
        QJsonArray rows;
        // 28 days fit in every month. Sales are 28 x 100000 = 2.800.000 and expenses 28 x 25000 =
        // 700.000, so the profit is 2.100.000, the three totals checked below.
        for (int i = 0; i < 28; ++i) {   // every day has sales and an expense
            rows.append(stored(key(month.start.addDays(i)), "penjualan", 100000));
            rows.append(stored(key(month.start.addDays(i)), "beban_usaha", -25000));
        }
        _rest->setHandler([&](const FakeRestRequest &) { return FakeRestReply::rows(rows); });
        auto page = openPage();
        QTRY_VERIFY(!page->loading());

        page->exportButton()->click();
        QTRY_COMPARE(_pdfs.size(), 1);
        // The proposed file name is built by pdfFileName from the report's name and the period.
        QCOMPARE(_pdfFiles.first(), pdfFileName(QStringLiteral("laporan-transaksi"), month.start, month.end));
        // A cancelled dialog still ends with the ready toast.
        QTRY_VERIFY(toastsOf(page.get()).contains("PDF siap dicetak / dibagikan"));

        const PdfReadBack back = readPdf(_pdfs.first());
        // A month's summary fits on one A4 landscape page of 842 by 595 points.
        QCOMPARE(back.pageTexts.size(), 1);
        QCOMPARE(back.pageSizes[0], QSize(842, 595));
        const QString text = back.pageTexts[0];
        const QString label = periodLabel(month);
        const auto has = [&](const QString &s) { return text.contains(s); };
        QVERIFY2(has("Rekap Mutasi Transaksi"), qPrintable(text));
        QVERIFY(has("Hal. 1/1"));
        // Every column label of the table also heads the PDF.
        for (const ColSpec &c : columns())
            QVERIFY2(has(c.label), qPrintable(c.label));
        // The period label appears twice, once in the caption and once as the period's single row.
        QCOMPARE(text.count(label), 2);          // the header's caption and the one data row
        const auto plain = [](QString s) { return s.remove(QChar(0xA0)).remove(' '); };
        QVERIFY2(plain(text).contains("Rp2.800.000"), qPrintable(text));
        QVERIFY(plain(text).contains("Rp700.000"));
        QVERIFY(plain(text).contains("Rp2.100.000"));
        // The summary shows one row for the period, so no single day appears.
        QVERIFY(!has(dateLabel(month.start.addDays(1))));   // no single days
    }

    // "Clear" while a note edit runs: the reload after it asks nothing and shows no rows, never
    // every row of the business under "—" pills.
    void clearDuringANoteEditShowsNoRows()
    {
        const QString day = key(app_clock::today());
        _rest->setHandler([&](const FakeRestRequest &r) {
            // Each write is answered with status 200 and body "1", held back so that "Clear" comes
            // while it is still in flight.
            if (isWrite(r))
                return FakeRestReply{200, "1", 400};
            if (r.method == "GET" && r.url.path().endsWith("/transaksi_harian"))
                return FakeRestReply::rows({stored(day, "penjualan", 10)});
            return FakeRestReply::rows({});
        });
        auto page = openPage();
        QTRY_VERIFY(!page->loading());
        // Opens the note dialog through the edit action in data column 5 of the first row.
        QTest::mouseClick(page->table()->view()->viewport(), Qt::LeftButton, {},
                          page->table()->actionRect(0, 5, "edit").center());
        QDialog *dialog = waitForDialog("noteDialog");
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QPlainTextEdit *>("noteField"), "Hujan");
        buttonLabelled(dialog, "Simpan")->click();
        // "Clear" is pressed before the write's answer arrives.
        page->filterBar()->clearButton()->click();
        // The write ends with its toast, and the reload that follows it must respect the cleared
        // period.
        QCOMPARE(takeTopToast(), QString("Keterangan diperbarui"));   // closed: the reload follows
        QTest::qWait(200);
        // Every load made, including the one after the write, carries a tanggal filter, so none
        // asks for all of the business's rows.
        for (const FakeRestRequest &r : _rest->requests())
            if (r.method == "GET" && r.url.path().endsWith("/transaksi_harian"))
                QVERIFY2(!r.values("tanggal").isEmpty(), qPrintable(r.url.toString()));
        QVERIFY(page->rows().isEmpty());
        QVERIFY(!page->loading());
        QCOMPARE(page->filterBar()->startPill()->value(), QString("\u2014"));
    }

    // A write that is on its way when the page closes still gets its log row (here the attempt,
    // which finds nobody signed in on this fake).
    void writeIsLoggedAlsoWhenThePageCloses_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("note") << QString("note");
        QTest::newRow("selected days") << QString("selected");
        QTest::newRow("the period") << QString("period");
    }
    void writeIsLoggedAlsoWhenThePageCloses()
    {
        QFETCH(QString, action);
        const QString day = key(app_clock::today());
        _rest->setHandler([&](const FakeRestRequest &r) {
            // The write's answer is held back so the page can be closed before it arrives.
            if (isWrite(r))
                return FakeRestReply{200, "1", 300};
            if (r.method == "GET" && r.url.path().endsWith("/transaksi_harian"))
                return FakeRestReply::rows({stored(day, "penjualan", 10)});
            return FakeRestReply::rows({});
        });
        auto page = openPage();
        QTRY_VERIFY(!page->loading());
        if (action == "note") {
            QTest::mouseClick(page->table()->view()->viewport(), Qt::LeftButton, {},
                              page->table()->actionRect(0, 5, "edit").center());
            QDialog *dialog = waitForDialog("noteDialog");
            QVERIFY(dialog);
            buttonLabelled(dialog, "Simpan")->click();
        } else {
            // "selected" ticks every day and deletes the selection; "period" deletes the whole
            // period with "Hapus Semua".
            if (action == "selected") {
                page->selectButton()->click();
                page->selectionBar()->toggleAllButton()->click();
            }
            (action == "selected" ? page->selectionBar()->deleteButton() : page->deleteAllButton())->click();
            // Accepts the confirmation the delete asks for.
            answerConfirmation(true);
        }
        const auto writes = [&] {
            return std::count_if(_rest->requests().cbegin(), _rest->requests().cend(), isWrite);
        };
        // The write has gone out; its answer is still pending.
        QTRY_COMPARE(writes(), 1);
        page.reset();   // the answer is still on its way
        // The warning from the log attempt is expected after the page is gone, since nobody is
        // signed in on this fake.
        QTest::ignoreMessage(QtWarningMsg, "\u274C Gagal menambahkan log: User belum login");
        // Waits until the fake service has answered every request, the write included.
        QTRY_COMPARE(_rest->answered(), int(_rest->requests().size()));
        QTest::qWait(100);
    }

    // "Hapus Terpilih" of three years of days: one call that names every listed row, under an ID of
    // its own, its URL short.
    void manySelectedDaysGoInOneCall()
    {
        const QDate today = app_clock::today();
        QJsonArray rows;
        // 1100 days back from today, one sale each, a little over three years.
        for (int i = 0; i < 1100; ++i)
            rows.append(stored(key(today.addDays(-i)), "penjualan", 1));
        _rest->setHandler([&](const FakeRestRequest &r) {
            // The write's reply reports 1100 rows touched, which the success toast repeats.
            if (isWrite(r))
                return FakeRestReply{200, "1100", 0};
            if (r.method == "GET" && r.url.path().endsWith("/transaksi_harian"))
                return FakeRestReply::rows(rows);
            return FakeRestReply::rows({});
        });
        auto page = openPage();
        QTRY_VERIFY(!page->loading());
        // "all" reaches back far enough to load every one of the 1100 days.
        page->filterBar()->presetButton("all")->click();
        QTRY_VERIFY(!page->loading());
        QCOMPARE(page->rows().size(), 1100);
        page->selectButton()->click();
        page->selectionBar()->toggleAllButton()->click();
        page->selectionBar()->deleteButton()->click();
        answerConfirmation(true);
        QTRY_VERIFY(toastsOf(page.get()).contains("Berhasil menghapus 1100 data"));
        QList<FakeRestRequest> calls;
        for (const FakeRestRequest &r : _rest->requests())
            if (isWrite(r))
                calls.append(r);
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls[0].url.path().endsWith("/rpc/hapus_transaksi_harian"));
        // The 1100 IDs travel in the JSON body, not the URL, so the URL stays under 200 bytes.
        QVERIFY(calls[0].url.toEncoded().size() < 200);
        const QJsonObject args = QJsonDocument::fromJson(calls[0].body).object();
        QSet<QString> ids;
        // p_ids must name every listed row, with no duplicates.
        for (const QJsonValue &id : args.value("p_ids").toArray())
            ids.insert(id.toString());
        QCOMPARE(ids.size(), 1100);
        // p_id_simpan must be a valid UUID.
        QVERIFY(!QUuid::fromString(args.value("p_id_simpan").toString()).isNull());
    }

    void exportWhileLoadingWaits()
    {
        _rest->setHandler([&](const FakeRestRequest &) {
            // Every load takes 600 ms, so export is clicked while the opening load is still
            // running.
            return FakeRestReply::rows({stored(key(app_clock::today()), "penjualan", 5)}, 600);
        });
        auto page = openPage();
        QVERIFY(page->loading());
        page->exportButton()->click();
        // Export during a load only toasts, and no PDF is made.
        QTRY_VERIFY(toastsOf(page.get()).contains(QString("Tunggu, data masih dimuat\u2026")));
        QVERIFY(_pdfs.isEmpty());
    }
};

QTEST_MAIN(LaporanTransaksiPageTest)
#include "laporan_transaksi_page.moc"
