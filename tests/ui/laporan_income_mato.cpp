// The income-per-mato report against a scripted REST service: what it asks for, the cells and the
// badge, a failed load, "Clear", typed dates in the range picker, the multi-page PDF read back, a
// failing export, and the page at three sizes with its scroll positions kept in range on resize.
#include "await_task.h"
#include "backend/backend.h"
#include "fake_rest.h"
#include "pages/laporan_income_mato_page.h"
#include "pdf_readback.h"
#include "shell/lorenta_app.h"
#include "toast_log.h"
#include "ui_probe.h"
#include "widget/date_pill.h"
#include "widget/navigator.h"
#include "widget/pdf_share.h"
#include "widget/period_filter_bar.h"
#include "widget/range_badge.h"
#include "widget/range_picker_dialog.h"
#include "widget/report_frame.h"
#include "widget/wide_table.h"
#include "test_clock.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace income_mato_report;
using period::Period;

namespace {

// Business id for every page here; requests are expected to filter id_usaha with "eq." followed by
// it.
const QString kUsaha = u"USH-TST-LIM-001"_s;

// One stored period: total_laba_bersih is twice karyawan and bagian_direksi equals karyawan, so
// karyawan 1250000 gives a total of 2.500.000. perMato is passed through as given, not computed
// from karyawan and mato.
QJsonObject stored(qint64 id, QDate awal, QDate akhir, qint64 karyawan, qint64 mato, qint64 perMato = 0)
{
    return {{u"id"_s, id},
            {u"tanggal_awal"_s, awal.toString(Qt::ISODate)},
            {u"tanggal_akhir"_s, akhir.toString(Qt::ISODate)},
            {u"total_laba_bersih"_s, karyawan * 2},
            {u"bagian_karyawan"_s, karyawan},
            {u"bagian_direksi"_s, karyawan},
            {u"total_mato"_s, mato},
            {u"income_per_mato"_s, perMato}};
}

// Drops every whitespace character, so texts compare equal however a PDF or a select list wraps or
// spaces them.
QString plain(const QString &s)
{
    QString out;
    for (QChar c : s)
        if (!c.isSpace())
            out += c;
    return out;
}

// The value of a filter on column with operator op ("gte", "lte") of a request.
QString filter(const FakeRestRequest &r, const QString &column, const QString &op)
{
    // Returns what follows "op." in the first value of the column that starts with it; an empty
    // string means no such filter was sent.
    for (const QString &v : r.values(column))
        if (v.startsWith(op + u'.'))
            return v.mid(op.size() + 1);
    return {};
}

} // namespace

class LaporanIncomeMatoTest : public QObject
{
    Q_OBJECT

    FakeRest *_rest = nullptr;
    // Built over _rest in init and reset in cleanup before _rest is deleted.
    std::unique_ptr<Backend> _backend;
    QList<QByteArray> _pdfs;
    QStringList _pdfFiles;   // what "Simpan sebagai…" would propose
    // When set, the installed presenter throws a runtime_error with this text instead of recording
    // the PDF.
    std::optional<QString> _shareFailure;
    // Presenter in place before this test case, put back in cleanupTestCase.
    PdfPresenter _previous;

    // Opens the report for kUsaha at 1100×760 and shows it.
    std::unique_ptr<LaporanIncomeMatoPage> openPage()
    {
        auto page = std::make_unique<LaporanIncomeMatoPage>(kUsaha, *_backend);
        page->resize(1100, 760);
        page->show();
        return page;
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        // Every export lands here: it throws when _shareFailure is set, otherwise records the PDF
        // and file name and reports the dialog as cancelled.
        _previous = setPdfPresenter([this](QWidget *, QByteArray pdf, QString, QString file) -> QCoro::Task<PdfShareOutcome> {
            if (_shareFailure)
                throw std::runtime_error(_shareFailure->toStdString());
            _pdfs.append(pdf);
            _pdfFiles.append(file);
            co_return PdfShareOutcome::Cancelled;   // a cancelled dialog is still followed by the toast
        });
        // The notice of the first opening, out of the way of the tests.
        _rest = new FakeRest(this);
        _backend = std::make_unique<Backend>(fakeRestOptions(*_rest));
        _rest->setHandler([](const FakeRestRequest &) { return FakeRestReply::rows({}); });
        {
            // The first page opened shows the notice dialog, which is dismissed with its button
            // before the scope ends.
            LaporanIncomeMatoPage page(kUsaha, *_backend);
            page.show();
            QDialog *notice = waitForDialog(u"laporanMatoNotice"_s);
            QVERIFY(notice);
            QVERIFY(buttonLabelled(notice, u"Oke, mengerti"_s));
            buttonLabelled(notice, u"Oke, mengerti"_s)->click();
            QTRY_VERIFY(!shownDialog(u"laporanMatoNotice"_s));
        }
        // A second page over the same backend must not show the notice again within 150 ms.
        LaporanIncomeMatoPage again(kUsaha, *_backend);
        again.show();
        QTest::qWait(150);
        QVERIFY(!shownDialog(u"laporanMatoNotice"_s));
        // This service and backend are torn down here; init builds new ones for each test.
        _backend.reset();
        delete _rest;
    }
    void cleanupTestCase() { setPdfPresenter(_previous); }

    void init()
    {
        // Fresh service and backend per test, and no export failure unless a test sets one.
        _rest = new FakeRest(this);
        _backend = std::make_unique<Backend>(fakeRestOptions(*_rest));
        _pdfs.clear();
        _pdfFiles.clear();
        _shareFailure.reset();
    }
    void cleanup()
    {
        _backend.reset();
        delete _rest;
    }

    // The month at opening: periods overlapping it, newest first, six columns as stored.
    void opensOnTheMonth()
    {
        const Period month = period::monthOf(app_clock::today());
        _rest->setHandler([&](const FakeRestRequest &) {
            // Two rows: id 7 ends on the month's first day, so it still overlaps the month; id 3
            // is written by hand with bagian_karyawan as a string, total_mato as "x", and no
            // total, direksi or per-mato fields.
            return FakeRestReply::rows({stored(7, month.start.addDays(-10), month.start, 1250000, 1500, 833),
                                        QJsonObject{{u"id"_s, 3}, {u"tanggal_awal"_s, u"2020-01-01"_s},
                                                    {u"tanggal_akhir"_s, u"2030-12-31"_s},
                                                    {u"bagian_karyawan"_s, u"1500"_s}, {u"total_mato"_s, u"x"_s}}});
        });
        auto page = openPage();
        QTRY_VERIFY(!page->frame()->loading());
        QCOMPARE(_rest->requests().size(), 1);
        const FakeRestRequest &r = _rest->requests().first();
        QVERIFY(r.url.path().endsWith(u"/rest/v1/income_per_mato"_s));
        // The select list is compared with kColumns with whitespace removed.
        QCOMPARE(plain(r.values(u"select"_s).value(0)), plain(kColumns));
        QCOMPARE(r.values(u"id_usaha"_s), QStringList{u"eq."_s + kUsaha});
        // Periods overlapping the month are asked for: an end on or after the month's start and a
        // start on or before its end, with no lower bound on the start; newest start first.
        QCOMPARE(filter(r, u"tanggal_akhir"_s, u"gte"_s), month.start.toString(Qt::ISODate));
        QCOMPARE(filter(r, u"tanggal_awal"_s, u"lte"_s), month.end.toString(Qt::ISODate));
        QVERIFY(filter(r, u"tanggal_awal"_s, u"gte"_s).isEmpty());
        QCOMPARE(r.values(u"order"_s).value(0).section(u',', 0, 0), u"tanggal_awal.desc.nullslast"_s);

        QCOMPARE(page->rows().size(), 2);
        QAbstractItemModel *model = page->frame()->table()->view()->model();
        const auto cell = [&](int row, int column) { return model->index(row, column + 1).data().toString(); };
        // Row 0: total 2 × 1250000 = 2.500.000, 1.500 mato and Rp 833 per mato as stored. Row 1:
        // the string "1500" shows as Rp 1.500 and the unreadable "x" as 0.
        QCOMPARE(cell(0, 1), u"Rp 2.500.000"_s);
        QCOMPARE(cell(0, 4), u"1.500"_s);
        QCOMPARE(cell(0, 5), u"Rp 833"_s);
        QCOMPARE(cell(1, 0), u"1 Jan - 31 Des 2030"_s);
        QCOMPARE(cell(1, 2), u"Rp 1.500"_s);
        QCOMPARE(cell(1, 4), u"0"_s);
        // Header section 2 carries the label of data column 1, the same one-column shift the cell
        // lambda uses.
        QCOMPARE(page->frame()->table()->header()->model()->headerData(2, Qt::Horizontal).toString(), kLabels[1]);

        QVERIFY(page->badge()->isVisibleTo(page.get()));
        // The badge counts the month's days inclusively, so a 30-day month gives 30.
        QCOMPARE(page->badge()->days(), std::optional<qint64>(month.start.daysTo(month.end) + 1));
        page->frame()->filterBar()->presetButton(u"100"_s)->click();
        // The badge follows the preset at once, before the new load ends, and 100 days meets its
        // 30-day minimum.
        QCOMPARE(page->badge()->text(), u"Rentang aktif: 100 hari \u2022 minimal 30 hari"_s);
        QVERIFY(page->badge()->isOk());
        QTRY_VERIFY(!page->frame()->loading());

        // A header tap sorts nothing: the newest period stays first.
        QTest::mouseClick(page->frame()->table()->header()->viewport(), Qt::LeftButton, {},
                          QPoint(page->frame()->table()->header()->sectionViewportPosition(3) + 10, 8));
        QCOMPARE(cell(0, 5), u"Rp 833"_s);
    }

    // A failed load clears the rows: nothing of the month stays under the new range.
    void failedLoadClearsTheRows()
    {
        bool fail = false;
        _rest->setHandler([&](const FakeRestRequest &) {
            // The month is worked out inside the handler, on each request.
            const Period month = period::monthOf(app_clock::today());
            return fail ? FakeRestReply::error(500, u"koneksi putus"_s)
                        : FakeRestReply::rows({stored(1, month.start, month.end, 100, 1)});
        });
        auto page = openPage();
        QTRY_VERIFY(!page->frame()->loading());
        QCOMPARE(page->rows().size(), 1);
        // From here the next load answers with a 500 error.
        fail = true;
        page->frame()->filterBar()->presetButton(u"all"_s)->click();
        // As on the net-profit page, the rows go at once and the spinner ends within ten seconds.
        QTRY_VERIFY(toastsOf(page.get()).contains(u"Gagal memuat data: koneksi putus"_s));
        QVERIFY(page->rows().isEmpty());
        QVERIFY(!page->frame()->deleteAllButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!page->frame()->loading(), 10000);
        // Records toasts from here on, so only the delete attempt's messages are compared.
        ToastLog toasts;
        // With no rows, delete-all only shows the no-data toast and opens no confirm dialog.
        awaitTask(page->_deleteAll());
        QCOMPARE(toasts.messages, QStringList{u"Tidak ada data pada rentang ini."_s});
        QVERIFY(!shownDialog(u"confirmDialog"_s));
    }

    void clearLeavesNothingToActOn()
    {
        _rest->setHandler([&](const FakeRestRequest &) {
            const Period month = period::monthOf(app_clock::today());
            return FakeRestReply::rows({stored(1, month.start, month.end, 100, 1)});
        });
        auto page = openPage();
        QTRY_VERIFY(!page->frame()->loading());
        // Clear also ends select mode, empties both pills and hides the range badge.
        page->frame()->toggleSelectMode();
        page->frame()->filterBar()->clearButton()->click();
        QVERIFY(!page->frame()->selectMode());
        QCOMPARE(page->frame()->filterBar()->startPill()->value(), u"\u2014"_s);
        QCOMPARE(page->frame()->filterBar()->endPill()->value(), u"\u2014"_s);
        QVERIFY(!page->badge()->isVisibleTo(page.get()));
        // The placeholder row shows an en dash in model column 1, which is data column 0.
        QCOMPARE(page->frame()->table()->view()->model()->index(0, 1).data().toString(), u"\u2013"_s);
        QVERIFY(!page->frame()->selectButton()->isEnabled());
        QVERIFY(!page->frame()->deleteAllButton()->isEnabled());
        // The filter bar's export with no range must send no request and make no PDF.
        const qsizetype asked = _rest->requests().size();
        page->filterExportButton()->click();
        QTRY_VERIFY(toastsOf(page.get()).contains(u"Tidak ada data untuk diekspor."_s));
        QCOMPARE(_rest->requests().size(), asked);
        QVERIFY(_pdfs.isEmpty());
    }

    // The range picker's second entry mode: typed dates, checked against its bounds.
    void typedDatesInTheRangePicker()
    {
        _rest->setHandler([](const FakeRestRequest &) { return FakeRestReply::rows({}); });
        auto page = openPage();
        QTRY_VERIFY(!page->frame()->loading());
        page->frame()->filterBar()->rangeButton()->click();
        // The picker opens in its other mode; the toggle switches to typed fields, the start
        // prefilled with the month's first day as dd/MM/yyyy.
        auto *picker = qobject_cast<RangePickerDialog *>(waitForDialog(u"rangePickerDialog"_s));
        QVERIFY(picker);
        QVERIFY(!picker->typedEntry());
        picker->entryToggle()->click();
        QVERIFY(picker->typedEntry());
        const Period month = period::monthOf(app_clock::today());
        QCOMPARE(picker->startField()->text(), month.start.toString(u"dd/MM/yyyy"_s));

        // Replaces each field's text by selecting it all before typing.
        const auto typeBoth = [&](const QString &start, const QString &end) {
            picker->startField()->selectAll();
            QTest::keyClicks(picker->startField(), start);
            picker->endField()->selectAll();
            QTest::keyClicks(picker->endField(), end);
        };
        // 31 February does not exist, so save is off and an error is shown.
        typeBoth(u"31/02/2025"_s, u"10/03/2025"_s);
        QVERIFY(!picker->saveButton()->isEnabled());
        QVERIFY(!picker->typedError().isEmpty());
        // A start after the end gets its own error text.
        typeBoth(u"10/03/2025"_s, u"01/03/2025"_s);
        QCOMPARE(picker->typedError(), u"Tanggal awal setelah tanggal akhir."_s);
        // A start in December 2019 falls outside the picker's bounds.
        typeBoth(u"01/12/2019"_s, u"01/03/2025"_s);
        QVERIFY(picker->typedError().startsWith(u"Tanggal di luar rentang"_s));
        // 1 March to 15 April 2025 is valid: 31 days of March plus 15 of April gives 46 days on
        // the badge, and the next request carries 2025-03-01 and 2025-04-15 as its bounds.
        typeBoth(u"01/03/2025"_s, u"15/04/2025"_s);
        QVERIFY(picker->typedError().isEmpty());
        QVERIFY(picker->saveButton()->isEnabled());
        picker->saveButton()->click();
        QTRY_COMPARE(_rest->requests().size(), 2);
        QCOMPARE(filter(_rest->requests().last(), u"tanggal_akhir"_s, u"gte"_s), u"2025-03-01"_s);
        QCOMPARE(filter(_rest->requests().last(), u"tanggal_awal"_s, u"lte"_s), u"2025-04-15"_s);
        QCOMPARE(page->badge()->days(), std::optional<qint64>(46));
    }

    // Enough periods for several pages: the label row on each, "Hal. n/N", and the totals row once,
    // the quotient of the sums.
    void pdfOverSeveralPages()
    {
        // Two long periods with real values plus 58 one-day periods of zeros give 60 rows, more
        // than one page holds.
        QJsonArray rows;
        const QDate start(2025, 1, 1);
        // Both long periods store 7 per mato; the totals row does not add these up but divides the
        // share sum by the mato sum.
        rows.append(stored(1000, start, start.addDays(29), 1000000, 100, 7));
        rows.append(stored(1001, start.addDays(30), start.addDays(59), 500000, 50, 7));
        for (int i = 0; i < 58; ++i)
            rows.append(stored(i + 1, start.addDays(60 + i), start.addDays(60 + i), 0, 0));
        _rest->setHandler([&](const FakeRestRequest &) { return FakeRestReply::rows(rows); });
        auto page = openPage();
        QTRY_VERIFY(!page->frame()->loading());
        QCOMPARE(page->rows().size(), 60);
        page->filterExportButton()->click();
        QTRY_COMPARE(_pdfs.size(), 1);
        const std::optional<period::Period> shown = page->frame()->rowsPeriod();
        QVERIFY(shown);
        // The file name comes from rowsPeriod, the period the shown rows were loaded for.
        QCOMPARE(_pdfFiles.first(), pdfFileName(u"laporan-income-mato"_s, shown->start, shown->end));
        QTRY_VERIFY(toastsOf(page.get()).contains(u"PDF siap dicetak / dibagikan"_s));

        const PdfReadBack back = readPdf(_pdfs.first());
        const int pages = int(back.pageTexts.size());
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        const Period month = period::monthOf(app_clock::today());
        // Each page repeats the title, the range of the month loaded at opening, every column
        // label and "Hal.n/N"; only the last page carries TOTAL.
        for (int i = 0; i < pages; ++i) {
            const QString text = plain(back.pageTexts[i]);
            QCOMPARE(back.pageSizes[i], QSize(842, 595));
            QVERIFY(text.contains(plain(kPdfTitle)));
            QVERIFY(text.contains(plain(rangeTitle(month.start, month.end))));
            for (const QString &label : kLabels)
                QVERIFY2(text.contains(plain(label)), qPrintable(label));
            QVERIFY2(text.contains(u"Hal.%1/%2"_s.arg(i + 1).arg(pages)), qPrintable(text));
            QCOMPARE(text.contains(u"TOTAL"_s), i == pages - 1);
        }
        const QString last = plain(back.pageTexts.last());
        const qsizetype total = last.indexOf(u"TOTAL"_s);
        // Without spaces the totals row reads: 1000000 × 2 + 500000 × 2 = 3.000.000 total profit,
        // 1.500.000 for each share, 100 + 50 = 150 mato, and 1.500.000 / 150 = Rp10.000 per mato
        // rather than the stored 7s added.
        QVERIFY(last.mid(total).startsWith(u"TOTALRp3.000.000Rp1.500.000Rp1.500.000150Rp10.000"_s));
    }

    void failingExportSaysSo()
    {
        const Period month = period::monthOf(app_clock::today());
        _rest->setHandler([&](const FakeRestRequest &) {
            return FakeRestReply::rows({stored(1, month.start, month.end, 100, 1)});
        });
        // The presenter throws, so the toast carries its text and the success toast never shows.
        _shareFailure = u"printer tidak tersedia"_s;
        auto page = openPage();
        QTRY_VERIFY(!page->frame()->loading());
        page->frame()->exportButton()->click();
        QTRY_VERIFY(toastsOf(page.get()).contains(u"Gagal membuat PDF: printer tidak tersedia"_s));
        QVERIFY(!toastsOf(page.get()).contains(u"PDF siap dicetak / dibagikan"_s));
    }

    void exportWhileLoadingWaits()
    {
        // Every answer takes 600 ms, so the export click lands during the first load.
        _rest->setHandler([](const FakeRestRequest &) { return FakeRestReply::rows({}, 600); });
        auto page = openPage();
        QVERIFY(page->frame()->loading());
        page->frame()->exportButton()->click();
        QTRY_VERIFY(toastsOf(page.get()).contains(u"Tunggu, data masih dimuat\u2026"_s));
        QVERIFY(_pdfs.isEmpty());
    }

    // The report in the application's window at three sizes (screenshots/ for review); a resize
    // after scrolling to the far corner leaves both scroll positions inside their ranges.
    void looksAtThreeSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("tablet") << QSize(820, 1180);
        QTest::newRow("phone") << QSize(390, 844);
    }
    void looksAtThreeSizes()
    {
        QFETCH(QSize, size);
        QJsonArray rows;
        const QDate start(2025, 1, 1);
        for (int i = 0; i < 24; ++i)
            rows.append(stored(i + 1, start.addMonths(i), start.addMonths(i + 1).addDays(-1), 1000000 + 12345 * i,
                               300 + i, 3333 + i));
        _rest->setHandler([&](const FakeRestRequest &) { return FakeRestReply::rows(rows); });
        LorentaApp app;
        app.window()->resize(size);
        app.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        // The page is pushed through the app's navigator so it is laid out inside the real window.
        auto *page = new LaporanIncomeMatoPage(kUsaha, *_backend);
        app.nav().push(page);
        QTRY_VERIFY(!page->frame()->loading());
        // One row is selected so the screenshot shows select mode with a ticked row.
        page->frame()->toggleSelectMode();
        page->frame()->toggleKey(page->rows()[1].id);
        QTest::qWait(150);
        // Screenshots go to LORENTA_BUILD_DIR/screenshots, or under the current directory when the
        // variable is unset, named by data tag, such as laporan_income_mato_phone.png.
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(dir));
        const QString path =
            dir + u"/laporan_income_mato_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        QVERIFY(app.window()->grab().save(path));

        QTableView *view = page->frame()->table()->view();
        // The wide table's own horizontal bar and the view's vertical bar are pushed to their
        // maximum before the window grows by 600 × 400, which can lower those maxima; after the
        // resize every value must still lie within its range.
        QScrollBar *across = page->frame()->table()->horizontalScrollBar();
        across->setValue(across->maximum());
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        app.window()->resize(size.width() + 600, size.height() + 400);
        QTest::qWait(100);
        QVERIFY(across->value() >= across->minimum() && across->value() <= across->maximum());
        QVERIFY(view->verticalScrollBar()->value() <= view->verticalScrollBar()->maximum());
        // The view's own horizontal bar is checked as well as the table's.
        QVERIFY(view->horizontalScrollBar()->value() <= view->horizontalScrollBar()->maximum());
    }
};

QTEST_MAIN(LaporanIncomeMatoTest)
#include "laporan_income_mato.moc"
