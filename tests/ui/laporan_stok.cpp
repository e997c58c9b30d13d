// The stock-usage report against a scripted REST service: it opens with nothing to show, a period
// loads its categories and a category its lines, a choice kept or dropped by a new period, answers
// arriving out of order, failed loads, select mode, "Clear", the export's preconditions, its
// document and a failing hand-off, and screenshots at three window sizes.
#include "backend/backend.h"
#include "client_replies.h"
#include "fake_rest.h"
#include "layout_probe.h"
#include "pages/laporan_stok.h"
#include "pdf_readback.h"
#include "shell/lorenta_app.h"
#include "toast_log.h"
#include "ui_probe.h"
#include "widget/date_pill.h"
#include "widget/pdf_share.h"
#include "widget/period_filter_bar.h"
#include "widget/report_frame.h"
#include "widget/selection_bar.h"
#include "widget/navigator.h"
#include "widget/wide_table.h"
#include "test_clock.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace stok_report;
using period::Period;

namespace {

// Business ID sent as p_id_usaha with every call; the export test also expects it, through
// kodeUsahaText, in the PDF text.
const QString kUsaha = u"USH-STK-TES-001"_s;

// Builds one report line as the service would send it. Only awal and stok_akhir vary: beli is
// always 2, ambil 3 and total_harga 2000, so tests tell lines apart by ID, name, the two stock
// figures and the unit. An empty id or satuan stands for a line without an item ID or without a
// unit.
QJsonObject line(const QString &id, const QString &nama, double awal, double akhir, const QString &satuan = u"kg"_s)
{
    return {{"id_bahan", id}, {"nama_bahan", nama}, {"satuan", satuan}, {"awal", awal}, {"beli", 2},
            {"ambil", 3}, {"stok_akhir", akhir}, {"total_harga", 2000}};
}

// Matches a call to the named backend function by the end of its path. Calls to other endpoints,
// or to a function whose name only ends the same way, are not told apart.
bool isRpc(const FakeRestRequest &r, const char *fn)
{
    return r.url.path().endsWith(u"/rest/v1/rpc/"_s + QLatin1String(fn));
}

// Arguments of an RPC call, parsed from its JSON body. A body that is not a JSON object gives an
// empty object, so every field read from it is undefined.
QJsonObject argsOf(const FakeRestRequest &r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// The report period a call asked for, from its ISO dates p_awal and p_akhir. A missing or
// malformed date becomes an invalid QDate, so the result then equals no real period.
Period periodOf(const FakeRestRequest &r)
{
    const QJsonObject a = argsOf(r);
    return {QDate::fromString(a[u"p_awal"_s].toString(), Qt::ISODate), QDate::fromString(a[u"p_akhir"_s].toString(), Qt::ISODate)};
}

// Text of a table cell by data column. The model's column 0 holds the check box in select mode, so
// data column 0 ("Nama") is model column 1; cell(page, 2, 1) reads model column 2 of the third
// row.
QString cell(LaporanStok &page, int row, int dataColumn)
{
    return page.frame()->table()->view()->model()->index(row, dataColumn + 1).data().toString();
}

// How many calls so far went to one backend function; each matching request adds the bool 1.
int count(const FakeRest &rest, const char *fn)
{
    int n = 0;
    for (const FakeRestRequest &r : rest.requests())
        n += isRpc(r, fn);
    return n;
}

// Picks a category as a user would. setCurrentIndex alone does not emit activated, which Qt sends
// only for user choices, so the signal is emitted by hand for the page to load the lines.
void choose(LaporanStok &page, const QString &kategori)
{
    QComboBox *box = page.categoryBox();
    const int i = box->findText(kategori);
    // Fails with the category's name when the box does not list it.
    QVERIFY2(i >= 0, qPrintable(kategori));
    box->setCurrentIndex(i);
    emit box->activated(i);
}

} // namespace

// Each test gets a fresh fake service and backend from init(); the PDF hand-off is replaced once
// for the whole run, so exported documents land in _pdfs instead of a dialog.
class LaporanStokTest : public QObject
{
    Q_OBJECT

    FakeRest *_rest = nullptr;
    // Built in init() from options that point at _rest, and reset before _rest is deleted.
    std::unique_ptr<Backend> _backend;
    // Every PDF handed off in the current test, in order, with its proposed name in _pdfNames at
    // the same index.
    QList<QByteArray> _pdfs;
    QStringList _pdfNames;
    // When true, the replaced hand-off throws instead of recording, to exercise the page's failure
    // path.
    bool _failHandOff = false;
    // The presenter in place before this run, put back by cleanupTestCase.
    PdfPresenter _previous;

    // Opens the page on its own, outside the application window, at desktop size by default.
    std::unique_ptr<LaporanStok> openPage(QSize size = QSize(1200, 800))
    {
        auto page = std::make_unique<LaporanStok>(kUsaha, *_backend);
        page->resize(size);
        page->show();
        return page;
    }

    // Categories "Buah" and "Sayur" for every period; the lines of the asked category.
    void standardAnswers()
    {
        // Categories come back unsorted ("Sayur" before "Buah"); the page is expected to list them
        // sorted after "Semua Kategori". Any other call gets three lines: a plain one, one with
        // neither ID nor unit, and one with values that need thousand and decimal separators.
        _rest->setHandler([](const FakeRestRequest &r) {
            if (isRpc(r, "laporan_stok_kategori"))
                return FakeRestReply::rows({"Sayur", "Buah"});
            return FakeRestReply::rows({line(u"BWG"_s, u"Bawang"_s, 10, 4), line(QString(), u"Tanpa ID"_s, 1, 1, QString()),
                                        line(u"APL"_s, u"apel"_s, 1234.5, 2000)});
        });
    }

private slots:
    // The clock is held first so app_clock::today() gives the dates that the presets and the
    // checks below both use.
    void initTestCase()
    {
        test_clock::hold();
        // Stands in for the share dialog: it records the document and its name and reports
        // Cancelled, as if the user closed the dialog, so the page's ready toast is still checked.
        _previous = setPdfPresenter([this](QWidget *, QByteArray pdf, QString name, QString) -> QCoro::Task<PdfShareOutcome> {
            if (_failHandOff)
                throw std::runtime_error("printer hilang");
            _pdfs.append(pdf);
            _pdfNames.append(name);
            co_return PdfShareOutcome::Cancelled;
        });
    }
    void cleanupTestCase() { setPdfPresenter(_previous); }

    // A new FakeRest per test, owned by the test object, so handlers and request logs never carry
    // over.
    void init()
    {
        _rest = new FakeRest(this);
        _backend = std::make_unique<Backend>(fakeRestOptions(*_rest));
        _pdfs.clear();
        _pdfNames.clear();
        _failHandOff = false;
    }
    // The backend is released before the fake service it was built on.
    void cleanup()
    {
        _backend.reset();
        delete _rest;
    }

    // With no period chosen the page must not call the service at all.
    void opensWithNothingToShow()
    {
        standardAnswers();
        ToastLog toasts;
        auto page = openPage();
        // Gives any load the page might start time to reach the fake service.
        QTest::qWait(100);
        QVERIFY(_rest->requests().isEmpty());
        QCOMPARE(page->frame()->filterBar()->startPill()->value(), u"\u2014"_s);
        QCOMPARE(page->frame()->filterBar()->endPill()->value(), u"\u2014"_s);
        QVERIFY(page->periodHint()->isVisible());
        QVERIFY(!page->categoryBox()->isVisible());
        // Data column 6 of that row shows an en dash.
        QCOMPARE(page->frame()->model()->rowCount(), 1);   // the placeholder row
        QCOMPARE(cell(*page, 0, 6), u"\u2013"_s);
        QVERIFY(!page->frame()->selectButton()->isEnabled());
        QVERIFY(!page->frame()->deleteAllButton()->isEnabled());
        // Export stays enabled with nothing loaded, so its toast explains what is missing.
        QVERIFY(page->frame()->exportButton()->isEnabled());
        // No sort arrows: this report keeps the backend's order by name.
        QCOMPARE(page->frame()->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u"Nama"_s);

        // With no category chosen, export only toasts and never reaches the hand-off.
        page->frame()->exportButton()->click();
        QVERIFY(toasts.waitFor(1));
        QCOMPARE(toasts.messages, QStringList{u"Pilih kategori terlebih dahulu"_s});
        QVERIFY(_pdfs.isEmpty());
    }

    // A period loads its categories and no lines until one is chosen; a category loads its lines,
    // "Semua Kategori" with no category argument.
    void periodThenCategory()
    {
        standardAnswers();
        auto page = openPage();
        // Preset "7" covers seven days ending today, so the asked period starts today.addDays(-6).
        page->frame()->filterBar()->presetButton(u"7"_s)->click();
        QTRY_COMPARE(page->categories(), (QStringList{u"Semua Kategori"_s, u"Buah"_s, u"Sayur"_s}));
        const QDate today = app_clock::today();
        // The first request must be the category call; no lines are asked yet.
        const FakeRestRequest asked = _rest->requests().first();
        QVERIFY(isRpc(asked, "laporan_stok_kategori"));
        QCOMPARE(argsOf(asked)[u"p_id_usaha"_s].toString(), kUsaha);
        QCOMPARE(periodOf(asked), (Period{today.addDays(-6), today}));
        QVERIFY(page->categoryBox()->isVisible());
        // No category is preselected: index -1 shows the placeholder text.
        QCOMPARE(page->categoryBox()->currentIndex(), -1);
        QCOMPARE(page->categoryBox()->placeholderText(), u"Pilih Kategori"_s);
        // Waits, then checks that no laporan_stok_ringkas call went out while no category is
        // chosen.
        QTest::qWait(100);
        QCOMPARE(count(*_rest, "laporan_stok_ringkas"), 0);
        QCOMPARE(page->frame()->model()->rowCount(), 1);
        QVERIFY(!page->frame()->selectButton()->isEnabled());
        QVERIFY(!page->frame()->deleteAllButton()->isEnabled());

        choose(*page, u"Sayur"_s);
        // Three lines load for "Sayur", and the request carries that name as p_kategori.
        QTRY_COMPARE(page->rows().size(), 3);
        QTRY_VERIFY(!page->frame()->loading());
        const QJsonObject args = argsOf(_rest->requests().last());
        QCOMPARE(args[u"p_kategori"_s].toString(), u"Sayur"_s);
        QCOMPARE(cell(*page, 0, 0), u"Bawang"_s);
        // The third line's awal 1234.5 shows with a dot for thousands and a comma for decimals;
        // its stok_akhir 2000 shows as "2.000".
        QCOMPARE(cell(*page, 2, 1), u"1.234,5"_s);
        QCOMPARE(cell(*page, 2, 4), u"2.000"_s);
        // The line without ID or unit leaves data column 6 empty, unlike the placeholder row's
        // dash.
        QCOMPARE(cell(*page, 1, 6), QString());
        QVERIFY(page->frame()->selectButton()->isEnabled());
        QVERIFY(page->frame()->deleteAllButton()->isEnabled());

        // "Semua Kategori" makes the second report call, with p_kategori sent as JSON null.
        choose(*page, kSemuaKategori);
        QTRY_COMPARE(count(*_rest, "laporan_stok_ringkas"), 2);
        QVERIFY(argsOf(_rest->requests().last())[u"p_kategori"_s].isNull());
        QTRY_VERIFY(!page->frame()->loading());
        QCOMPARE(page->rowsCategory(), std::optional<QString>(kSemuaKategori));
    }

    // A new period keeps a category it still lists (its lines load at once) and drops one it
    // does not (no lines, no load).
    void newPeriodKeepsOrDropsTheCategory()
    {
        const QDate today = app_clock::today();
        // The "all" preset starts on 2020-01-01; for that period only "Buah" is listed, so a
        // chosen "Sayur" is dropped.
        _rest->setHandler([&](const FakeRestRequest &r) {
            if (isRpc(r, "laporan_stok_kategori"))
                return periodOf(r).start == QDate(2020, 1, 1) ? FakeRestReply::rows({"Buah"})
                                                              : FakeRestReply::rows({"Sayur", "Buah"});
            return FakeRestReply::rows({line(u"BWG"_s, u"Bawang"_s, 10, 4)});
        });
        auto page = openPage();
        page->frame()->filterBar()->presetButton(u"month"_s)->click();
        QTRY_COMPARE(page->categories().size(), 3);
        choose(*page, u"Sayur"_s);
        QTRY_COMPARE(page->rows().size(), 1);

        // Going from "month" to "30" keeps "Sayur", which both periods list, so its lines load
        // again at once for today-29..today.
        page->frame()->filterBar()->presetButton(u"30"_s)->click();
        QTRY_COMPARE(count(*_rest, "laporan_stok_ringkas"), 2);
        QCOMPARE(periodOf(_rest->requests().last()), (Period{today.addDays(-29), today}));
        QTRY_VERIFY(!page->frame()->loading());
        QCOMPARE(page->selectedCategory(), std::optional<QString>(u"Sayur"_s));
        QCOMPARE(page->categoryBox()->currentText(), u"Sayur"_s);

        // "all" no longer lists "Sayur": the choice, the lines and the report call all go, leaving
        // two report calls in total.
        page->frame()->filterBar()->presetButton(u"all"_s)->click();
        QTRY_COMPARE(page->categories(), (QStringList{kSemuaKategori, u"Buah"_s}));
        QTRY_VERIFY(page->rows().isEmpty());
        QVERIFY(!page->selectedCategory());
        QCOMPARE(page->categoryBox()->currentIndex(), -1);
        QCOMPARE(count(*_rest, "laporan_stok_ringkas"), 2);
        QCOMPARE(page->frame()->model()->rowCount(), 1);
        QVERIFY(!page->frame()->deleteAllButton()->isEnabled());
    }

    // Two periods chosen in quick succession: only the newest answer is shown, whichever comes
    // last, and "Hapus Semua" and the PDF then speak of its period.
    void periodsAnsweringOutOfOrder_data()
    {
        QTest::addColumn<int>("olderDelay");
        QTest::addColumn<int>("newerDelay");
        QTest::newRow("older answers last") << 900 << 100;
        QTest::newRow("older answers first") << 100 << 900;
    }
    void periodsAnsweringOutOfOrder()
    {
        QFETCH(int, olderDelay);
        QFETCH(int, newerDelay);
        const QDate today = app_clock::today();
        const Period week{today.addDays(-6), today};
        // Until slow is set, every report call answers at once, to set up the page; afterwards
        // each period answers after its own delay.
        bool slow = false;
        _rest->setHandler([&](const FakeRestRequest &r) {
            if (isRpc(r, "laporan_stok_kategori"))
                return FakeRestReply::rows({"Sayur"});
            const bool isWeek = periodOf(r) == week;
            if (!slow)
                return FakeRestReply::rows({line(u"OLD"_s, u"Lama"_s, 1, 1)});
            // The week's answer is the newer one; the "all" period's answer, named "Semua", must
            // never be shown, whichever arrives last.
            return isWeek ? FakeRestReply::rows({line(u"NEW"_s, u"Minggu Ini"_s, 7, 7)}, newerDelay)
                          : FakeRestReply::rows({line(u"OLD"_s, u"Semua"_s, 9, 9)}, olderDelay);
        });
        // Counts replies as the backend receives them, so the checks below wait until the page has
        // handled every answer, the stale one included.
        ClientReplies replies(*_backend);
        auto page = openPage();
        page->frame()->filterBar()->presetButton(u"month"_s)->click();
        QTRY_COMPARE(page->categories().size(), 2);
        choose(*page, u"Sayur"_s);
        QTRY_COMPARE(page->rows().size(), 1);
        QTRY_VERIFY(!page->frame()->loading());

        // Both presets are clicked only once "Sayur" is loaded, so each makes its own report call:
        // "all" the second, "7" the third.
        slow = true;
        page->frame()->filterBar()->presetButton(u"all"_s)->click();
        QTRY_COMPARE(count(*_rest, "laporan_stok_ringkas"), 2);
        page->frame()->filterBar()->presetButton(u"7"_s)->click();
        QTRY_COMPARE(count(*_rest, "laporan_stok_ringkas"), 3);
        // Waits up to five seconds for the fake service to answer every request made so far.
        QTRY_COMPARE_WITH_TIMEOUT(_rest->answered(), int(_rest->requests().size()), 5000);
        QVERIFY(replies.waitFor(int(_rest->requests().size())));
        QVERIFY(!page->frame()->loading());
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows()[0].namaBahan, u"Minggu Ini"_s);
        // The frame records the period its rows belong to, which the export then prints.
        QCOMPARE(page->frame()->rowsPeriod(), std::optional<Period>(week));

        page->frame()->exportButton()->click();
        QTRY_COMPARE(_pdfs.size(), 1);
        // The PDF must name the week, not the period of the stale answer.
        QVERIFY(readPdf(_pdfs.first()).pageTexts.first().contains(periodeText(week.start, week.end)));
    }

    void failedLoads()
    {
        // Each flag turns one kind of call into a 500 error with its own message, which the toasts
        // must repeat.
        bool failKategori = false, failReport = false;
        _rest->setHandler([&](const FakeRestRequest &r) {
            if (isRpc(r, "laporan_stok_kategori"))
                return failKategori ? FakeRestReply::error(500, u"kategori putus"_s) : FakeRestReply::rows({"Sayur"});
            return failReport ? FakeRestReply::error(500, u"koneksi putus"_s)
                              : FakeRestReply::rows({line(u"BWG"_s, u"Bawang"_s, 1, 1)});
        });
        ToastLog toasts;
        auto page = openPage();
        page->frame()->filterBar()->presetButton(u"month"_s)->click();
        QTRY_COMPARE(page->categories().size(), 2);
        choose(*page, u"Sayur"_s);
        QTRY_COMPARE(page->rows().size(), 1);

        // A failed category load keeps the list and the choice, and still loads the lines.
        failKategori = true;
        // The category call fails, yet the list and "Sayur" stay and its lines still load for the
        // new period.
        page->frame()->filterBar()->presetButton(u"30"_s)->click();
        QVERIFY(toasts.waitFor(1));
        QCOMPARE(toasts.messages.last(), u"Gagal memuat kategori: kategori putus"_s);
        QCOMPARE(page->categories().size(), 2);
        QCOMPARE(page->selectedCategory(), std::optional<QString>(u"Sayur"_s));
        QTRY_VERIFY(!page->frame()->loading());

        // A failed report load clears the lines, which belonged to another period.
        failKategori = false;
        failReport = true;
        page->frame()->filterBar()->presetButton(u"all"_s)->click();
        QVERIFY(toasts.waitFor(2));
        QCOMPARE(toasts.messages.last(), u"Gagal memuat laporan: koneksi putus"_s);
        QTRY_VERIFY(!page->frame()->loading());
        QVERIFY(page->rows().isEmpty());
        QVERIFY(!page->frame()->rowsPeriod());
        QVERIFY(!page->frame()->deleteAllButton()->isEnabled());
        // With no lines, export gives a different toast than with no category.
        page->frame()->exportButton()->click();
        QVERIFY(toasts.waitFor(3));
        QCOMPARE(toasts.messages.last(), u"Tidak ada data untuk diexport"_s);
    }

    // Lines without an item ID show no check box and cannot be ticked, "Pilih Semua" skips them,
    // and the hint shows in select mode only.
    void selectMode()
    {
        // standardAnswers gives row 0 ID "BWG", row 1 no ID and row 2 ID "APL".
        standardAnswers();
        auto page = openPage();
        page->frame()->filterBar()->presetButton(u"month"_s)->click();
        QTRY_COMPARE(page->categories().size(), 3);
        choose(*page, u"Sayur"_s);
        QTRY_COMPARE(page->rows().size(), 3);
        QTRY_VERIFY(!page->frame()->loading());
        QVERIFY(!page->selectHint()->isVisible());
        page->frame()->selectButton()->click();
        QVERIFY(page->selectHint()->isVisible());
        QCOMPARE(page->frame()->selectButton()->text(), u"Selesai"_s);
        QTableView *view = page->frame()->table()->view();
        // The line without an item ID shows no check box.
        QVERIFY(view->model()->index(0, 0).data(Qt::CheckStateRole).isValid());
        QVERIFY(!view->model()->index(1, 0).data(Qt::CheckStateRole).isValid());
        // Clicks on row 1's check column and on one of its data cells both leave the selection
        // empty.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 2)).center());
        QVERIFY(page->frame()->selected().isEmpty());
        // A click on a data cell of row 0 ticks the line, so the whole row acts as its check box.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 2)).center());
        QCOMPARE(page->frame()->selected(), QSet<QString>{u"BWG"_s});
        SelectionBar *bar = page->frame()->selectionBar();
        QCOMPARE(bar->countLabel()->text(), u"1 dipilih"_s);
        // "Pilih Semua" ticks only lines with an ID, here BWG and APL.
        bar->toggleAllButton()->click();
        QCOMPARE(page->frame()->selected(), (QSet<QString>{u"BWG"_s, u"APL"_s}));
        QCOMPARE(bar->toggleAllButton()->text(), u"Batalkan Semua"_s);
        // Cancel leaves select mode and also empties the selection.
        bar->cancelButton()->click();
        QVERIFY(!page->frame()->selectMode());
        QVERIFY(page->frame()->selected().isEmpty());
        QVERIFY(!page->selectHint()->isVisible());
    }

    void clearReturnsToTheOpeningState()
    {
        standardAnswers();
        auto page = openPage();
        page->frame()->filterBar()->presetButton(u"month"_s)->click();
        QTRY_COMPARE(page->categories().size(), 3);
        choose(*page, u"Buah"_s);
        QTRY_COMPARE(page->rows().size(), 3);
        // Select mode is entered before "Clear" so the reset is seen to end it too.
        page->frame()->selectButton()->click();
        page->frame()->filterBar()->clearButton()->click();
        QVERIFY(page->rows().isEmpty());
        QVERIFY(page->categories().isEmpty());
        QVERIFY(!page->selectedCategory());
        QVERIFY(!page->frame()->selectMode());
        QVERIFY(page->periodHint()->isVisible());
        QCOMPARE(page->frame()->filterBar()->startPill()->value(), u"\u2014"_s);
        QCOMPARE(page->frame()->model()->rowCount(), 1);
        QVERIFY(!page->frame()->selectButton()->isEnabled());
    }

    void exportOfTheLines()
    {
        // The second line has no unit and a stok_akhir of 2000, to check the separators in the
        // PDF.
        _rest->setHandler([](const FakeRestRequest &r) {
            if (isRpc(r, "laporan_stok_kategori"))
                return FakeRestReply::rows({"Sayur"});
            return FakeRestReply::rows({line(u"BWG"_s, u"Bawang"_s, 1234.5, 4), line(u"CAB"_s, u"Cabai"_s, 1, 2000, QString())});
        });
        ToastLog toasts;
        auto page = openPage();
        page->frame()->filterBar()->presetButton(u"month"_s)->click();
        QTRY_COMPARE(page->categories().size(), 2);
        // With a period but no category, export still only toasts.
        page->frame()->exportButton()->click();   // a period but no category yet
        QVERIFY(toasts.waitFor(1));
        QCOMPARE(toasts.messages.last(), u"Pilih kategori terlebih dahulu"_s);
        choose(*page, kSemuaKategori);
        QTRY_COMPARE(page->rows().size(), 2);
        QTRY_VERIFY(!page->frame()->loading());

        // Taken before the click so the date in the file name can be checked against it.
        const QDateTime before = app_clock::now();
        page->frame()->exportButton()->click();
        QTRY_COMPARE(_pdfs.size(), 1);
        QVERIFY(toasts.waitFor(2));
        // Shown although the replaced hand-off reports Cancelled.
        QCOMPARE(toasts.messages.last(), u"PDF siap dicetak / dibagikan"_s);   // also when cancelled
        // The name starts with "Laporan_ALPB_" and the date as yyyyMMdd followed by an underscore.
        QVERIFY2(_pdfNames.first().startsWith(u"Laporan_ALPB_"_s + before.toString(u"yyyyMMdd_"_s)), qPrintable(_pdfNames.first()));
        QVERIFY(_pdfNames.first().endsWith(u".pdf"_s));
        // The copy goes beside the screenshots, under LORENTA_BUILD_DIR or else the working
        // directory.
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(dir));
        QFile copy(dir + u"/laporan_stok.pdf"_s);   // for review beside the screenshots
        QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(_pdfs.first()) == _pdfs.first().size());
        copy.close();
        const PdfReadBack back = readPdf(_pdfs.first());
        // 842 by 595 points is A4 in landscape.
        QCOMPARE(back.pageSizes.first(), QSize(842, 595));
        const QString text = back.pageTexts.first();
        const Period month = period::monthOf(app_clock::today());
        // "Awal: 1.235,5" is the sum of the awal column, 1234.5 + 1, in the report's number
        // format.
        for (const QString &expected : {kPdfTitle, kodeUsahaText(kUsaha), u"Kategori: Semua Kategori"_s,
                                        periodeText(month.start, month.end), u"1.234,5"_s, u"2.000"_s,
                                        u"Awal: 1.235,5"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" in "_s + text));

        // A failing hand-off goes to the console only; the page stays as it was.
        _failHandOff = true;
        // A failed hand-off writes this warning; ignoreMessage expects it, so the test fails if it
        // is missing.
        QTest::ignoreMessage(QtWarningMsg, "PDF export failed: printer hilang");
        page->frame()->exportButton()->click();
        // Gives the thrown task time to end; afterwards the toast count must still be 2 and the
        // lines kept.
        QTest::qWait(300);
        QCOMPARE(toasts.messages.size(), 2);
        QCOMPARE(page->rows().size(), 2);
    }

    // The page in the application's window at three sizes, written under the build folder
    // (screenshots/) for review. At every size the window holds the page whole, nothing cut or
    // sticking out: on a phone only the table scrolls sideways.
    void screenshots_data()
    {
        // The "selecting" rows tick one line in select mode; "allSelected" also taps "Pilih Semua"
        // so the wider "Batalkan Semua" text is laid out.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<bool>("allSelected");
        QTest::newRow("desktop") << QSize(1280, 800) << false << false;
        QTest::newRow("desktop-select") << QSize(1280, 800) << true << false;
        QTest::newRow("tablet") << QSize(820, 1180) << false << false;
        QTest::newRow("phone") << QSize(390, 844) << true << false;
        QTest::newRow("phone-all") << QSize(390, 844) << true << true;   // "Batalkan Semua"
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, selecting);
        QFETCH(bool, allSelected);
        standardAnswers();
        // Unlike openPage, the page is pushed into the application's own window so the shot shows
        // it in the shell.
        LorentaApp app;
        app.window()->resize(size);
        app.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        auto *page = new LaporanStok(kUsaha, *_backend);
        app.nav().push(page);
        page->frame()->filterBar()->presetButton(u"month"_s)->click();
        QTRY_COMPARE(page->categories().size(), 3);
        choose(*page, u"Sayur"_s);
        QTRY_COMPARE(page->rows().size(), 3);
        QTRY_VERIFY(!page->frame()->loading());
        if (selecting) {
            page->frame()->selectButton()->click();
            // Ticks BWG directly through the frame instead of by a click.
            page->frame()->toggleKey(u"BWG"_s);
        }
        if (allSelected)
            page->frame()->selectionBar()->toggleAllButton()->click();
        QTest::qWait(100);
        // Narrow windows keep the base widths and scroll sideways; wide ones stretch every column.
        const int nama = page->frame()->table()->columnWidth(0);
        QVERIFY2(size.width() < 1100 ? nama == 220 : nama > 220, qPrintable(QString::number(nama)));
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + u"/laporan_stok_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        // The grabbed pixmap, in device-independent pixels, must match the window size, whatever
        // the screen's scale.
        const QPixmap shot = app.window()->grab();
        QVERIFY(shot.save(path));
        QCOMPARE(shot.deviceIndependentSize().toSize(), size);
        QCOMPARE(page->width(), size.width());
        // layout_probe lists texts cut short and widgets reaching outside their parents; both
        // lists must be empty.
        const QStringList clipped = layout_probe::clippedTexts(page);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
        const QStringList outside = layout_probe::outsideParents(page);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u'\n')));
        // The table scrolls sideways when the window is narrower than 1100 pixels, and also in
        // select mode, even on desktop.
        QCOMPARE(page->frame()->table()->horizontalScrollBar()->maximum() > 0, size.width() < 1100 || selecting);
    }

    // The bars of the page give way to a narrow window also at their full text size: they keep to
    // a phone's width, their buttons on lines of their own.
    void narrowAtFullTextSize()
    {
        standardAnswers();
        // Loaded at desktop width first, so the bars are laid out full size before the window
        // shrinks.
        auto page = openPage(QSize(1280, 800));
        page->frame()->filterBar()->presetButton(u"month"_s)->click();
        QTRY_COMPARE(page->categories().size(), 3);
        choose(*page, u"Sayur"_s);
        QTRY_COMPARE(page->rows().size(), 3);
        page->frame()->selectButton()->click();
        page->frame()->selectionBar()->toggleAllButton()->click();   // "Batalkan Semua", the wider text
        QTest::qWait(50);
        // The page must be able to shrink to a phone's 390 pixels; the failure message gives the
        // actual minimum width.
        QVERIFY2(page->minimumSizeHint().width() <= 390, qPrintable(QString::number(page->minimumSizeHint().width())));
        // The height of 1000 is there only to give the stacked bars room.
        page->resize(390, 1000);
        QTest::qWait(50);
        QCOMPARE(page->width(), 390);
        const QStringList clipped = layout_probe::clippedTexts(page.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
        const QStringList outside = layout_probe::outsideParents(page.get());
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u'\n')));
    }
};

QTEST_MAIN(LaporanStokTest)
#include "laporan_stok.moc"
