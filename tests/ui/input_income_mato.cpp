// The income-per-mato input driven by its widgets over a scripted backend: the notices once per
// run, a fresh page, the percentage field and slider, the figures and the stored row, a double
// click, a failed insert, loads overtaken or failing, the leave check, and the page at three sizes.
#include "input_income_mato.h"
#include "model/income_mato.h"
#include "pages/laporan_income_mato_page.h"
#include "shell/lorenta_app.h"
#include "widget/date_pill.h"
#include "widget/leave_check_dialog.h"
#include "widget/navigator.h"
#include "widget/preset_chip.h"
#include "widget/range_badge.h"
#include "widget/save_button.h"

#include "app_session.h"
#include "await_task.h"
#include "client_replies.h"
#include "fake_rest.h"
#include "fake_session.h"
#include "toast_log.h"
#include "ui_probe.h"
#include "test_clock.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using period::Period;

namespace {

// The business every page here opens for; the laba read must filter on it and the stored row must
// carry it.
const QString kUsaha = u"USH-TST-MAT-001"_s;

// Clicks the button labelled `text` in the dialog named `name` as soon as it shows.
void answerWhenShown(const QString &name, const QString &text)
{
    // A parentless timer polls every 10 ms until the named dialog shows a button with this label,
    // then stops, schedules its own deletion and clicks, so the answer lands however long the
    // dialog takes to appear.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, text] {
        if (QDialog *d = shownDialog(name))
            if (QAbstractButton *b = buttonLabelled(d, text)) {
                timer->stop();
                timer->deleteLater();
                b->click();
            }
    });
    timer->start(10);
}

// The owner's percentage typed into the field as one edit (a paste), or emptied.
void typeInto(QLineEdit *field, const QString &text)
{
    // Select-all then paste replaces the text in one edit, so the field judges the whole value at
    // once; an empty text is a Backspace over the selection.
    field->setFocus();
    field->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(field, Qt::Key_Backspace);
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(field, QKeySequence::Paste);
}

} // namespace

// One FakeRest and one signed-in client serve the whole run; the fields below script the backend,
// init resets them, and each test opens its own page through openPage.
class InputIncomeMatoTest : public QObject
{
    Q_OBJECT

    FakeRest *_rest = nullptr;
    std::unique_ptr<Backend> _db;
    std::unique_ptr<InputIncomeMato> _page;

    // What the scripted backend holds and how it answers.
    QJsonArray _laba;                      // laba_bersih rows of any period
    QJsonArray _mato;                      // profiles rows
    QHash<QDate, int> _labaDelayMs;        // a slow answer for a period starting that day
    QHash<QDate, QJsonArray> _labaOf;      // rows of a period starting that day
    // When true, every laba_bersih read answers 500.
    bool _failLaba = false;
    // When set, the save RPC answers 403 with this message, but only after the row is recorded in
    // _inserted, so failed attempts are counted too.
    std::optional<QString> _insertFailure;
    // Delay in ms for the save's answer, failed or not.
    int _insertDelayMs = 0;
    // Rows the save RPC received, in call order.
    QList<QJsonObject> _inserted;

    // Routes each request by the end of its path and answers from the fields above, so a test
    // shapes the backend by setting them before it opens the page.
    FakeRestReply answer(const FakeRestRequest &r)
    {
        const QString path = r.url.path();
        if (path.endsWith(u"/laba_bersih")) {
            if (_failLaba)
                return FakeRestReply::error(500, u"koneksi terputus"_s);
            // Rows are chosen by the start of the request's tanggal filter: _labaOf's rows for
            // that day if set, else _laba, with that day's delay or none. For example, the
            // out-of-order test gives income_mato::firstDate the value 999999 and today minus 99
            // the value 222.
            const QDate start = dateFilter(r, u"tanggal"_s).first;
            return FakeRestReply::rows(_labaOf.value(start, _laba), _labaDelayMs.value(start));
        }
        if (path.endsWith(u"/profiles"))
            return FakeRestReply::rows(_mato);
        if (path.endsWith(u"/income_per_mato") && r.method == "GET")
            return FakeRestReply::rows({});   // the newest row the save reads: none yet
        if (path.endsWith(u"/rpc/simpan_income_per_mato")) {
            // The row the call stores: its arguments without their "p_".
            const QJsonObject args = QJsonDocument::fromJson(r.body).object();
            QJsonObject row;
            // Each key loses its first two characters, so "p_id_usaha" is stored as "id_usaha".
            for (auto it = args.begin(); it != args.end(); ++it)
                row.insert(it.key().mid(2), it.value());
            _inserted << row;
            if (_insertFailure)
                return FakeRestReply::error(403, *_insertFailure, _insertDelayMs);
            // The success body is the count of rows so far, "1" after the first call.
            return {200, QByteArray::number(_inserted.size()), _insertDelayMs};
        }
        // Any unscripted request fails with its path in the message.
        return FakeRestReply::error(404, u"unknown "_s + path);
    }

    // An empty idUsaha is allowed; the height stays 1000 and only the width varies.
    void openPage(const QString &idUsaha = kUsaha, int width = 900)
    {
        _page = std::make_unique<InputIncomeMato>(idUsaha, *_db);
        _page->resize(width, 1000);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    }

    // Every row carries the same date; the handler picks rows by the requested period, not by this
    // date, so the date never decides which rows a read gets.
    static QJsonArray labaRows(const QList<double> &values)
    {
        QJsonArray rows;
        for (double v : values)
            rows.append(QJsonObject{{u"total_laba_bersih"_s, v}, {u"tanggal"_s, u"2025-01-01"_s}});
        return rows;
    }
    // One profiles row per score.
    static QJsonArray matoRows(const QList<int> &points)
    {
        QJsonArray rows;
        for (int p : points)
            rows.append(QJsonObject{{u"skor_mato"_s, p}});
        return rows;
    }

private slots:
    // The clock is held before any date is computed. FakeRest is parented to the test object and
    // lives for the whole run, so its requests() list grows across tests, which is why request
    // counts below are taken relative to a before value.
    void initTestCase()
    {
        test_clock::hold();
        _rest = new FakeRest(this);
        _rest->setHandler([this](const FakeRestRequest &r) { return answer(r); });
        _db = signedInFakeClient(_rest->url());
    }

    // An empty backend by default: no laba rows, no mato rows, no delays and no failures.
    void init()
    {
        _laba = labaRows({});
        _mato = matoRows({});
        _labaDelayMs.clear();
        _labaOf.clear();
        _failLaba = false;
        _insertFailure.reset();
        _insertDelayMs = 0;
        _inserted.clear();
    }
    // Destroys the page after each test; the client and FakeRest stay.
    void cleanup() { _page.reset(); }

    // First in this file: each page shows "Catatan Income per Mato" once per run, counted apart.
    void noticeOncePerRunEach()
    {
        // noticeShown holds for the whole run, so this test must come before any other that opens
        // the page, or the notice would already be spent.
        QVERIFY(!InputIncomeMato::noticeShown());
        openPage();
        QDialog *notice = waitForDialog(u"incomeMatoNotice"_s);
        QVERIFY(notice);
        QCOMPARE(notice->windowTitle(), income_mato::kNoticeTitle);
        QVERIFY(buttonLabelled(notice, u"Oke, mengerti"_s));
        buttonLabelled(notice, u"Oke, mengerti"_s)->click();
        QTRY_VERIFY(!shownDialog(u"incomeMatoNotice"_s));
        _page.reset();

        openPage();
        // 200 ms is given for a notice to show on the reopened page, and none does.
        QTest::qWait(200);
        QVERIFY(!shownDialog(u"incomeMatoNotice"_s));

        // The report's notice is its own.
        QVERIFY(!LaporanIncomeMatoPage::noticeShown());
        // The report keeps its own flag; its notice is closed without a button, and the
        // stack-local report is destroyed at the end of the function.
        LaporanIncomeMatoPage report(kUsaha, *_db);
        report.show();
        QVERIFY(waitForDialog(u"laporanMatoNotice"_s));
        shownDialog(u"laporanMatoNotice"_s)->close();
    }

    void freshPageLoadsNothing()
    {
        // Counts laba_bersih and profiles requests over the whole run; only the difference from
        // before matters.
        const auto figureReads = [this] {
            int n = 0;
            for (const FakeRestRequest &r : _rest->requests())
                n += r.url.path().endsWith(u"/laba_bersih") || r.url.path().endsWith(u"/profiles") ? 1 : 0;
            return n;
        };
        const int before = figureReads();
        openPage();
        QTest::qWait(100);
        QCOMPARE(figureReads(), before);
        // With no dates the pills show an em dash, the figures show zero, and the owner's share is
        // the default 50.
        QCOMPARE(_page->startPill()->value(), u"\u2014"_s);
        QCOMPARE(_page->endPill()->value(), u"\u2014"_s);
        QVERIFY(!_page->cardBadge()->isVisibleTo(_page.get()));
        QCOMPARE(_page->shownText(u"labaBersihValue"_s), u"Rp 0"_s);
        QCOMPARE(_page->shownText(u"incomePerMatoValue"_s), u"Rp 0"_s);
        QCOMPARE(_page->shownText(u"totalMatoValue"_s), u"0"_s);
        QCOMPARE(_page->shownText(u"pemilikPill"_s), u"Pemilik: 50%"_s);
        QCOMPARE(_page->pctField()->text(), u"50"_s);
        QVERIFY(!_page->isDirty());

        ToastLog toasts;
        // A save without dates is refused before any read or insert, with one toast.
        QVERIFY(!awaitTask(_page->simpanKeSupabase()));
        QCOMPARE(toasts.messages, QStringList{u"Pilih tanggal terlebih dahulu"_s});
        QCOMPARE(figureReads(), before);
        QVERIFY(_inserted.isEmpty());

        // "Lihat Laporan" needs the page's own business ID.
        QVERIFY(_page->laporanButton()->isEnabled());
        openPage(QString());
        QVERIFY(!_page->laporanButton()->isEnabled());
    }

    // The field holds the owner's share and karyawan is 100 minus it once corrected: "150" clamps
    // to 100, leaving 0; an emptied field, letters and "-5" all become 0, leaving 100; "07" drops
    // its zero, leaving 93.
    void percentageField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("karyawan");
        QTest::newRow("above 100") << u"150"_s << u"100"_s << 0;
        QTest::newRow("emptied") << QString() << u"0"_s << 100;
        QTest::newRow("a leading zero") << u"07"_s << u"7"_s << 93;
        QTest::newRow("letters") << u"abc"_s << u"0"_s << 100;
        QTest::newRow("negative") << u"-5"_s << u"0"_s << 100;
        QTest::newRow("as typed") << u"35"_s << u"35"_s << 65;
    }
    void percentageField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, karyawan);
        openPage();
        typeInto(_page->pctField(), typed);
        QCOMPARE(_page->pctField()->text(), shown);
        // After the correction the cursor sits at the end of the shown text.
        QCOMPARE(_page->pctField()->cursorPosition(), int(shown.size()));
        QCOMPARE(_page->pctKaryawan(), karyawan);
        // The slider carries the owner's share, the same number as the field.
        QCOMPARE(_page->slider()->value(), 100 - karyawan);
        QCOMPARE(_page->shownText(u"pemilikPill"_s), u"Pemilik: "_s + QString::number(100 - karyawan) + u"%"_s);
        // Each row ends away from the saved 50, so each leaves the page dirty.
        QVERIFY(_page->isDirty());
    }

    // Back at the saved percentage the page is clean again, and leaving asks nothing.
    void sliderThereAndBack()
    {
        openPage();
        // Moving the slider to 60 writes "60" into the field and leaves 40 for karyawan.
        _page->slider()->setValue(60);
        QCOMPARE(_page->pctField()->text(), u"60"_s);
        QCOMPARE(_page->pctKaryawan(), 40);
        QVERIFY(_page->isDirty());
        _page->slider()->setValue(50);
        QVERIFY(!_page->isDirty());
        QVERIFY(awaitTask(_page->confirmLeaveIfDirty()));
        QVERIFY(!shownDialog(QString::fromLatin1(kLeaveCheckDialogName)));
    }

    // Shares on screen are rounded once for display; the row stores each amount rounded once from
    // the exact sum.
    void figuresAndTheStoredRow_data()
    {
        // First row worked: 100 plus 1 is 101 and half is 50.5, shown and stored as 51 for each
        // share; 6 plus 4 mato is 10, and 50.5 over 10 is 5.05, shown as Rp 5. Halves round away
        // from zero: -50.5 gives -51, and at 29 % of 50 the 14.5 and 35.5 give 15 and 36. Screen
        // and row round apart: 3 over 4 mato shows Rp 0 per mato but stores 1.
        QTest::addColumn<QList<double>>("laba");
        QTest::addColumn<QList<int>>("mato");
        QTest::addColumn<int>("pemilik");
        QTest::addColumn<QStringList>("shown");   // laba, karyawan, pemilik, income, mato
        QTest::addColumn<QList<qint64>>("stored");   // total, karyawan, direksi, mato, income
        QTest::newRow("101 at 50 %") << QList<double>{100, 1} << QList<int>{6, 4} << 50
                                     << QStringList{u"Rp 101"_s, u"Rp 51"_s, u"Rp 51"_s, u"Rp 5"_s, u"10"_s}
                                     << QList<qint64>{101, 51, 51, 10, 5};
        QTest::newRow("-101 at 50 %") << QList<double>{-101} << QList<int>{10} << 50
                                      << QStringList{u"-Rp 101"_s, u"-Rp 51"_s, u"-Rp 51"_s, u"-Rp 5"_s, u"10"_s}
                                      << QList<qint64>{-101, -51, -51, 10, -5};
        QTest::newRow("3 at 50 % over 4 mato") << QList<double>{3} << QList<int>{4} << 50
                                               << QStringList{u"Rp 3"_s, u"Rp 2"_s, u"Rp 2"_s, u"Rp 0"_s, u"4"_s}
                                               << QList<qint64>{3, 2, 2, 4, 1};
        QTest::newRow("50 at 29 %, a fraction summed exactly")
            << QList<double>{49.9, 0.1} << QList<int>{1} << 71
            << QStringList{u"Rp 50"_s, u"Rp 15"_s, u"Rp 36"_s, u"Rp 15"_s, u"1"_s} << QList<qint64>{50, 15, 36, 1, 15};
        QTest::newRow("no mato: still a row") << QList<double>{1000} << QList<int>{} << 50
                                              << QStringList{u"Rp 1.000"_s, u"Rp 500"_s, u"Rp 500"_s, u"Rp 0"_s, u"0"_s}
                                              << QList<qint64>{1000, 500, 500, 0, 0};
    }
    void figuresAndTheStoredRow()
    {
        QFETCH(QList<double>, laba);
        QFETCH(QList<int>, mato);
        QFETCH(int, pemilik);
        QFETCH(QStringList, shown);
        QFETCH(QList<qint64>, stored);
        _laba = labaRows(laba);
        _mato = matoRows(mato);
        openPage();
        // The slider is set before the load, so the shares are computed with this percentage.
        _page->slider()->setValue(pemilik);
        // Awaited, so the figures are in before they are read.
        awaitTask(_page->applyPreset(u"month"_s));
        QVERIFY(_page->figuresLoaded());
        const QStringList names{u"labaBersihValue"_s, u"bagianKaryawanValue"_s, u"bagianPemilikValue"_s,
                                u"incomePerMatoValue"_s, u"totalMatoValue"_s};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(_page->shownText(names[i]), shown[i]);

        // The latest laba_bersih request, scanned from the end, since earlier tests' requests are
        // still listed.
        const FakeRestRequest read = [&] {
            for (qsizetype i = _rest->requests().size() - 1; i >= 0; --i)
                if (_rest->requests()[i].url.path().endsWith(u"/laba_bersih"))
                    return _rest->requests()[i];
            return FakeRestRequest{};
        }();
        // The read filters on this business and exactly on the page's start and end dates.
        QCOMPARE(read.values(u"id_usaha"_s), QStringList{u"eq."_s + kUsaha});
        QCOMPARE(dateFilter(read, u"tanggal"_s), std::pair(_page->startDate(), _page->endDate()));

        ToastLog toasts;
        QVERIFY(awaitTask(_page->simpanKeSupabase()));
        QCOMPARE(toasts.messages, QStringList{u"Data berhasil disimpan"_s});
        QCOMPARE(_inserted.size(), 1);
        const QJsonObject row = _inserted.first();
        QCOMPARE(row[u"id_usaha"_s].toString(), kUsaha);
        // The "month" preset stores the whole month of today as its dates.
        QCOMPARE(row[u"tanggal_awal"_s].toString(), period::monthOf(app_clock::today()).start.toString(Qt::ISODate));
        QCOMPARE(row[u"tanggal_akhir"_s].toString(), period::monthOf(app_clock::today()).end.toString(Qt::ISODate));
        const QList<qint64> got{row[u"total_laba_bersih"_s].toInteger(), row[u"bagian_karyawan"_s].toInteger(),
                                row[u"bagian_direksi"_s].toInteger(), row[u"total_mato"_s].toInteger(),
                                row[u"income_per_mato"_s].toInteger()};
        QCOMPARE(got, stored);
        // created_at must parse as an ISO date-time with milliseconds.
        QVERIFY(QDateTime::fromString(row[u"created_at"_s].toString(), Qt::ISODateWithMs).isValid());
        QVERIFY(!_page->isDirty());
        // After the save the karyawan share becomes the saved one, which is why the page is clean
        // again.
        QCOMPARE(_page->savedPctKaryawan(), 100 - pemilik);
    }

    void badges_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("days");
        QTest::newRow("100 Hari Terakhir") << u"100"_s << qint64(100);
        // "100" covers 100 days and "month" the days of today's month; the badge is OK from 30
        // days up, so a 28 or 29 day February falls short.
        QTest::newRow("Bulan Ini") << u"month"_s << qint64(app_clock::today().daysInMonth());
    }
    void badges()
    {
        QFETCH(QString, key);
        QFETCH(qint64, days);
        openPage();
        _page->presetChip(key)->click();
        QTRY_VERIFY(_page->figuresLoaded());
        QVERIFY(_page->cardBadge()->isVisibleTo(_page.get()));
        QCOMPARE(_page->cardBadge()->text(), u"Rentang aktif: "_s + QString::number(days) + u" hari \u2022 minimal 30 hari"_s);
        QCOMPARE(_page->cardBadge()->isOk(), days >= 30);
        QVERIFY(_page->presetChip(key)->isSelected());
    }

    // A start after the end: a day count of 0 or less in orange, figures loaded, the save refused.
    void startAfterEnd()
    {
        _mato = matoRows({3});
        openPage();
        const QDate today = app_clock::today();
        // With start today and end yesterday the count is 0, so the end day is counted in, end
        // minus start plus one; the 100 preset likewise runs from today minus 99.
        awaitTask(_page->setEndDate(today.addDays(-1)));
        awaitTask(_page->setStartDate(today));
        QCOMPARE(_page->cardBadge()->days(), std::optional<qint64>(0));
        QVERIFY(!_page->cardBadge()->isOk());
        // The figures still load for the reversed range; it is the save that refuses it.
        QVERIFY(_page->figuresLoaded());
        QCOMPARE(_page->shownText(u"totalMatoValue"_s), u"3"_s);
        ToastLog toasts;
        QVERIFY(!awaitTask(_page->simpanKeSupabase()));
        QCOMPARE(toasts.messages, QStringList{u"Rentang tanggal tidak valid"_s});
        QVERIFY(_inserted.isEmpty());
    }

    // A double click inserts one row: the busy flag is raised before the first wait.
    void doubleClickInsertsOnce()
    {
        _laba = labaRows({1000});
        // 400 ms keeps the first insert in flight while the second save starts.
        _insertDelayMs = 400;
        openPage();
        awaitTask(_page->applyPreset(u"month"_s));
        ToastLog toasts;
        // Two saves started before either reaches the backend.
        QCoro::Task<bool> first = _page->simpanKeSupabase();
        QCoro::Task<bool> second = _page->simpanKeSupabase();
        QVERIFY(_page->isSaving());
        QVERIFY(_page->saveButton()->isBusy());
        // The second save resolves false with no insert or toast of its own.
        QVERIFY(!awaitTask(std::move(second)));
        QVERIFY(awaitTask(std::move(first)));
        QVERIFY(!_page->isSaving());
        QCOMPARE(_inserted.size(), 1);
        QCOMPARE(toasts.messages, QStringList{u"Data berhasil disimpan"_s});

        // And by the button: two clicks while the first insert runs.
        QTest::mouseClick(_page->saveButton()->button(), Qt::LeftButton);
        // The second click lands while the first insert waits out its 400 ms; after both settle,
        // the extra 100 ms confirms that no third insert comes.
        QTest::mouseClick(_page->saveButton()->button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(_inserted.size() == 2 && !_page->isSaving(), 5000);
        QTest::qWait(100);
        QCOMPARE(_inserted.size(), 2);
    }

    // A failed insert keeps the page dirty and the saved percentage; "Simpan sekarang" then stays.
    void failedInsertKeepsThePageDirty()
    {
        _insertFailure = u"new row violates row-level security policy"_s;
        openPage();
        // The "100" preset gives a loaded range to save.
        awaitTask(_page->applyPreset(u"100"_s));
        _page->slider()->setValue(60);
        ToastLog toasts;
        QVERIFY(!awaitTask(_page->simpanKeSupabase()));
        // The toast prefixes the backend's message with "Gagal menyimpan (DB): ".
        QCOMPARE(toasts.messages, QStringList{u"Gagal menyimpan (DB): new row violates row-level security policy"_s});
        QVERIFY(_page->isDirty());
        // The saved share stays at 50, not the 40 the slider now gives.
        QCOMPARE(_page->savedPctKaryawan(), 50);
        QVERIFY(!_page->isSaving());

        answerWhenShown(QString::fromLatin1(kLeaveCheckDialogName), u"Simpan sekarang"_s);
        QVERIFY(!awaitTask(_page->confirmLeaveIfDirty()));
        // "Simpan sekarang" retries, the insert fails again and is counted, making two, and
        // leaving resolves false.
        QCOMPARE(_inserted.size(), 2);
        QVERIFY(_page->isDirty());
    }

    // At 60 % the leave check asks: "Batal" stays, "Tinggalkan" leaves unsaved, "Simpan sekarang"
    // leaves once the row is stored.
    void leaveCheck_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<int>("inserts");
        QTest::newRow("Batal") << u"Batal"_s << false << 0;
        QTest::newRow("Tinggalkan") << u"Tinggalkan"_s << true << 0;
        QTest::newRow("Simpan sekarang") << u"Simpan sekarang"_s << true << 1;
    }
    void leaveCheck()
    {
        QFETCH(QString, answer);
        QFETCH(bool, leaves);
        QFETCH(int, inserts);
        openPage();
        awaitTask(_page->applyPreset(u"month"_s));
        _page->slider()->setValue(60);
        ToastLog toasts;
        answerWhenShown(QString::fromLatin1(kLeaveCheckDialogName), answer);
        QCOMPARE(awaitTask(_page->confirmLeaveIfDirty()), leaves);
        QCOMPARE(_inserted.size(), inserts);
        // The page stays dirty exactly when nothing was inserted.
        QCOMPARE(_page->isDirty(), inserts == 0);
    }

    // Two periods chosen in quick succession: only the newer one's figures are shown, whichever
    // answers last, and the save stores them under the newer dates.
    void loadsAnsweringOutOfOrder_data()
    {
        // Delays in ms for the older "all" load and the newer "100" load, so both orders of
        // answers are tried.
        QTest::addColumn<int>("olderDelay");
        QTest::addColumn<int>("newerDelay");
        QTest::newRow("older answers last") << 700 << 50;
        QTest::newRow("older answers first") << 50 << 700;
    }
    void loadsAnsweringOutOfOrder()
    {
        QFETCH(int, olderDelay);
        QFETCH(int, newerDelay);
        const QDate today = app_clock::today();
        const QDate hundred = today.addDays(-99);
        // The older load must start at income_mato::firstDate and the newer at today minus 99;
        // each start gets its own rows and delay, so the shown figure tells which answer won.
        _labaOf.insert(income_mato::firstDate(), labaRows({999999}));
        _labaDelayMs.insert(income_mato::firstDate(), olderDelay);
        _labaOf.insert(hundred, labaRows({222}));
        _labaDelayMs.insert(hundred, newerDelay);
        ClientReplies replies(*_db);
        const int before = int(_rest->requests().size());   // earlier functions' requests
        openPage();
        // Back-to-back clicks start the newer load before the older answers; until one lands
        // nothing is loaded and laba shows an em dash.
        _page->presetChip(u"all"_s)->click();
        _page->presetChip(u"100"_s)->click();
        QVERIFY(!_page->figuresLoaded());
        QCOMPARE(_page->shownText(u"labaBersihValue"_s), u"\u2014"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_page->figuresLoaded(), 5000);
        // The other answer too, taken in by the page.
        QTRY_COMPARE_WITH_TIMEOUT(_rest->answered(), int(_rest->requests().size()), 15000);
        // Waits until every request, the overtaken one included, is answered and taken in, so a
        // late older answer would already show in the checks below.
        QVERIFY(replies.waitFor(int(_rest->requests().size()) - before));
        QCOMPARE(_page->shownText(u"labaBersihValue"_s), u"Rp 222"_s);
        // The figure itself is 222, not only its display.
        QCOMPARE(_page->labaBersih(), decimal::Decimal(222));
        QVERIFY(awaitTask(_page->simpanKeSupabase()));
        QCOMPARE(_inserted.last()[u"total_laba_bersih"_s].toInteger(), 222);
        // The row is stored under the newer period's start.
        QCOMPARE(_inserted.last()[u"tanggal_awal"_s].toString(), hundred.toString(Qt::ISODate));
    }

    // A failed load leaves the figures as not loaded, and the save refuses until they are.
    void failedLoadRefusesTheSave()
    {
        _laba = labaRows({5000});
        openPage();
        awaitTask(_page->applyPreset(u"month"_s));
        QCOMPARE(_page->shownText(u"labaBersihValue"_s), u"Rp 5.000"_s);
        // The next read fails after a good one, so the earlier 5000 must not linger as loaded.
        _failLaba = true;
        awaitTask(_page->applyPreset(u"100"_s));
        QVERIFY(!_page->figuresLoaded());
        QCOMPARE(_page->shownText(u"labaBersihValue"_s), u"\u2014"_s);
        QCOMPARE(_page->shownText(u"incomePerMatoValue"_s), u"\u2014"_s);
        ToastLog toasts;
        QVERIFY(!awaitTask(_page->simpanKeSupabase()));
        QCOMPARE(toasts.messages, QStringList{u"Angka periode ini belum termuat. Pilih periode lagi."_s});
        QVERIFY(_inserted.isEmpty());

        _failLaba = false;
        awaitTask(_page->applyPreset(u"100"_s));
        QVERIFY(_page->figuresLoaded());
        // Clearing the dates returns to the fresh state: Rp 0 rather than the dash of a failed
        // load, and no badge.
        _page->findChild<QPushButton *>(u"clearDates"_s)->click();
        QCOMPARE(_page->startPill()->value(), u"\u2014"_s);
        QCOMPARE(_page->shownText(u"labaBersihValue"_s), u"Rp 0"_s);
        QVERIFY(!_page->cardBadge()->isVisibleTo(_page.get()));
    }

    void formulaBoxToggles()
    {
        openPage();
        // Owner 30 leaves 70 for karyawan, the figure the formula text names.
        _page->slider()->setValue(30);
        QVERIFY(!_page->formulaBox()->isVisibleTo(_page.get()));
        _page->infoButton()->click();
        QVERIFY(_page->formulaBox()->isVisibleTo(_page.get()));
        const QString text = _page->formulaBox()->findChild<QLabel *>()->text();
        QVERIFY2(text.contains(u"- 70% untuk karyawan"_s), qPrintable(text));
        QVERIFY(text.contains(u"Income per Mato = (70% \u00d7 Laba Bersih) \u00f7 Total Mato usaha"_s));
        _page->infoButton()->click();
        QVERIFY(!_page->formulaBox()->isVisibleTo(_page.get()));
    }

    // "Lihat Laporan" asks about the changed percentage first; once left, the report opens above
    // the page, which keeps its period, figures and percentage below it.
    void lihatLaporanOpensTheReportAbove()
    {
        app_session::idleBackend();   // the report's own loads
        _laba = labaRows({700});
        // A whole application window with its navigator, so the report opens as the next page.
        LorentaApp app;
        app.window()->resize(1000, 800);
        app.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        // The page is created bare and handed to the navigator with push.
        auto *page = new InputIncomeMato(kUsaha, *_db);
        app.nav().push(page);
        awaitTask(page->applyPreset(u"month"_s));
        page->slider()->setValue(60);

        answerWhenShown(QString::fromLatin1(kLeaveCheckDialogName), u"Batal"_s);
        page->laporanButton()->click();
        // The dialog is given 200 ms and must then be gone, with the page still current.
        QTest::qWait(200);
        QTRY_VERIFY(!shownDialog(QString::fromLatin1(kLeaveCheckDialogName)));
        QCOMPARE(app.nav().current(), page);

        answerWhenShown(QString::fromLatin1(kLeaveCheckDialogName), u"Tinggalkan"_s);
        page->laporanButton()->click();
        QTRY_VERIFY(qobject_cast<LaporanIncomeMatoPage *>(app.nav().current()));
        QCOMPARE(qobject_cast<LaporanIncomeMatoPage *>(app.nav().current())->idUsaha(), kUsaha);
        // Below the report the page still holds 40 for karyawan and its laba of 700, and stays
        // dirty.
        QVERIFY(app.nav().contains(page));
        QVERIFY(page->isDirty());
        QCOMPARE(page->pctKaryawan(), 40);
        QCOMPARE(page->labaBersih(), decimal::Decimal(700));
    }

    // The page in the application's window at three sizes, written under screenshots/ for review;
    // nothing reaches past the window's width.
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
        // Large amounts, one with a half, and three mato scores give the screenshot grouped
        // figures to show.
        _laba = labaRows({12500000, 3750000.5});
        _mato = matoRows({120, 80, 45});
        LorentaApp app;
        app.window()->resize(size);
        app.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        auto *page = new InputIncomeMato(kUsaha, *_db);
        app.nav().push(page);
        awaitTask(page->applyPreset(u"month"_s));
        page->slider()->setValue(40);
        // The formula box is opened so the screenshots include it.
        page->infoButton()->click();
        QTest::qWait(150);
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + u"/input_income_mato_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        QVERIFY(app.window()->grab().save(path));
        auto *scroll = page->findChild<QScrollArea *>();
        // A horizontal scroll maximum of 0 means the content fits the viewport's width.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    }
};

QTEST_MAIN(InputIncomeMatoTest)
#include "input_income_mato.moc"
