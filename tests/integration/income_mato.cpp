// The income-per-mato input and report against the local server, as the admin of a fresh business
// uses them: one exact row per save, a double click, an insert the access rules refuse, "Semua
// Data" over more days than one answer carries, and the report's two deletions with their log
// rows, a dismissed confirmation and a deletion that finds nothing.

#include "app_session.h"
#include "await_task.h"
#include "backend/backend.h"
#include "fault_proxy.h"
#include "input_income_mato.h"
#include "model/income_mato.h"
#include "pages/laporan_income_mato_page.h"
#include "report_waits.h"
#include "test_business.h"
#include "toast_log.h"
#include "ui_probe.h"
#include "widget/report_frame.h"
#include "widget/save_button.h"
#include "widget/selection_bar.h"
#include "widget/top_toast.h"
#include "widget/wide_table.h"
#include "test_clock.h"

#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using period::Period;

namespace {

// ISO yyyy-MM-dd, the form used for the SQL date parameters and for comparing with
// tanggal_awal::text and tanggal_akhir::text.
QString key(QDate d)
{
    return d.toString(Qt::ISODate);
}

} // namespace

// Qt Test case for InputIncomeMato and LaporanIncomeMatoPage against the local server. One
// business is created for all the tests, and init() clears its income rows before each test.
class IncomeMatoServerTest : public QObject
{
    Q_OBJECT

    TestBusiness _biz;
    QString _otherUsaha;   // a second business, whose rows no action may touch
    // The month of the app clock's today, set once in initTestCase; the "month" preset is expected
    // to cover _month.start to _month.end.
    Period _month;

    // The total is passed as text and cast to numeric, so decimals such as "49.9" stay exact.
    void storeLaba(const QString &usaha, const QString &day, const QString &total)
    {
        app_session::exec(u"insert into public.laba_bersih (id_usaha, tanggal, total_laba_bersih)"
                          " values ($1, $2::date, $3::numeric)"_s,
                          {usaha, day, total});
    }
    QString storePeriod(const QString &usaha, QDate awal, QDate akhir, qint64 karyawan = 1000, qint64 mato = 10)
    {
        // Derives the other figures from karyawan: the total is 2 × karyawan, direksi equals
        // karyawan, and the income is karyawan / max(mato, 1) in integer division. The defaults
        // give 2000, 1000, 1000, 10 and 100.
        app_session::exec(u"insert into public.income_per_mato (id_usaha, tanggal_awal, tanggal_akhir,"
                          " total_laba_bersih, bagian_karyawan, bagian_direksi, total_mato, income_per_mato)"
                          " values ($1, $2::date, $3::date, $4::bigint * 2, $4::bigint, $4::bigint, $5::bigint,"
                          " $4::bigint / greatest($5::bigint, 1))"_s,
                          {usaha, key(awal), key(akhir), QString::number(karyawan), QString::number(mato)});
        // The new row's id is taken as the largest id stored for that business.
        return app_session::query(u"select max(id)::text as id from public.income_per_mato where id_usaha = $1"_s,
                                  {usaha})
            .at(0)[u"id"_s]
            .toString();
    }
    QJsonArray storedRows(const QString &usaha)
    {
        // Ordered by id, so rows come in insertion order; created_at is returned as PostgreSQL's
        // text.
        return app_session::query(u"select tanggal_awal::text as awal, tanggal_akhir::text as akhir, total_laba_bersih,"
                                  " bagian_karyawan, bagian_direksi, total_mato, income_per_mato,"
                                  " created_at::text as created from public.income_per_mato where id_usaha = $1"
                                  " order by id"_s,
                                  {usaha});
    }
    QJsonArray logs()
    {
        // Only 'Delete' rows of the admin's business, oldest first, so last() is the newest. Log
        // rows are never cleared between tests, so tests compare counts with logsBefore.
        return app_session::query(u"select detail, halaman, user_id::text as user_id from public.log_aktivitas"
                                  " where id_usaha = $1 and aktivitas = 'Delete' order by id"_s,
                                  {_biz.admin.idUsaha});
    }

    std::unique_ptr<InputIncomeMato> openInput(const QString &idUsaha, Backend *db = nullptr)
    {
        // With no db the session's backend is used; tests pass a FaultProxy client otherwise. The
        // page is shown at a fixed size so that clicks land.
        auto page = std::make_unique<InputIncomeMato>(idUsaha, db ? *db : app_session::backend());
        page->resize(900, 1000);
        page->show();
        return page;
    }
    std::unique_ptr<LaporanIncomeMatoPage> openReport(Backend *db = nullptr)
    {
        auto page = std::make_unique<LaporanIncomeMatoPage>(_biz.admin.idUsaha, db ? *db : app_session::backend());
        showReport(*page, *page->frame());
        return page;
    }
    // Waits until the action has ended (its toast gone, its reload done).
    void settle(LaporanIncomeMatoPage &page)
    {
        QVERIFY(settleReport(page, *page.frame()));
    }
    void tapRow(LaporanIncomeMatoPage &page, const QString &id)
    {
        // Finds the index of the row with that id in the page's rows, then clicks the centre of
        // its column 3 cell. In select mode this selects the row, as "2 dipilih" shows after two
        // taps.
        int row = -1;
        for (int i = 0; i < page.rows().size(); ++i)
            if (page.rows()[i].id == id)
                row = i;
        QVERIFY(row >= 0);
        QTableView *view = page.frame()->table()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 3)).center());
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        LORENTA_NEED_TEST_SERVER();
        // Setup errors are thrown as exceptions; they are caught here and turned into a failure
        // that carries the message.
        try {
            _biz = TestBusiness::create(u"Warung Mato"_s, u"Solo"_s);
            _otherUsaha = TestBusiness::bareUsaha();
            // The score is set to 4 on the business's profiles; oneExactRowPerSave expects a total
            // mato of 4.
            app_session::exec(u"update public.profiles set skor_mato = 4 where id_usaha = $1"_s, {_biz.admin.idUsaha});
        } catch (const std::exception &e) {
            QFAIL(qPrintable(u"preparing the business failed: "_s + QString::fromUtf8(e.what())));
        }
        _month = period::monthOf(app_clock::today());
        // The notices of the first openings, out of the way.
        for (const char *name : {"incomeMatoNotice", "laporanMatoNotice"}) {
            std::unique_ptr<QWidget> page;
            if (QByteArray(name) == "incomeMatoNotice")
                page = openInput(_biz.admin.idUsaha);
            else
                page = openReport();
            if (QDialog *notice = waitForDialog(QString::fromLatin1(name)))
                notice->close();
        }
    }

    void init()
    {
        // Only laba_bersih and income_per_mato are cleared, for both businesses; log rows stay.
        app_session::exec(u"delete from public.laba_bersih where id_usaha in ($1, $2)"_s, {_biz.admin.idUsaha, _otherUsaha});
        app_session::exec(u"delete from public.income_per_mato where id_usaha in ($1, $2)"_s,
                          {_biz.admin.idUsaha, _otherUsaha});
    }

    // Net profit 49,9 + 0,1 at 29 % over 4 mato: 50, 15, 36 and 4, each rounded once; a second save of
    // the same period adds a second row.
    void oneExactRowPerSave()
    {
        // The two days inside the month sum to 50; the day after the month and the other
        // business's row must not count.
        storeLaba(_biz.admin.idUsaha, key(_month.start), u"49.9"_s);
        storeLaba(_biz.admin.idUsaha, key(_month.end), u"0.1"_s);
        storeLaba(_biz.admin.idUsaha, key(_month.end.addDays(1)), u"1000"_s);   // after the period
        storeLaba(_otherUsaha, key(_month.start), u"1000"_s);
        auto page = openInput(_biz.admin.idUsaha);
        awaitTask(page->applyPreset(u"month"_s));
        QVERIFY(page->figuresLoaded());
        QCOMPARE(page->labaBersih(), decimal::Decimal(50));
        QCOMPARE(page->totalMato(), qint64(4));
        // The slider holds 100 minus the employees' percentage (compare 100 - againAt below), so
        // 71 means 29 %.
        page->slider()->setValue(71);
        ToastLog toasts;
        QVERIFY(awaitTask(page->simpanKeSupabase()));
        // The second save of the same figures succeeds too and adds a second row rather than
        // replacing the first.
        QVERIFY(awaitTask(page->simpanKeSupabase()));
        QCOMPARE(toasts.messages, (QStringList{u"Data berhasil disimpan"_s, u"Data berhasil disimpan"_s}));
        const QJsonArray rows = storedRows(_biz.admin.idUsaha);
        QCOMPARE(rows.size(), 2);
        for (const QJsonValue &v : rows) {
            const QJsonObject r = v.toObject();
            QCOMPARE(r[u"awal"_s].toString(), key(_month.start));
            QCOMPARE(r[u"akhir"_s].toString(), key(_month.end));
            QCOMPARE(r[u"total_laba_bersih"_s].toInteger(), 50);
            QCOMPARE(r[u"bagian_karyawan"_s].toInteger(), 15);
            QCOMPARE(r[u"bagian_direksi"_s].toInteger(), 36);
            QCOMPARE(r[u"total_mato"_s].toInteger(), 4);
            QCOMPARE(r[u"income_per_mato"_s].toInteger(), 4);
            // PostgreSQL prints as many fraction digits as the value needs (".12" for 120 ms).
            const QString created = r[u"created"_s].toString().section(u'.', 0, 0);
            QVERIFY2(QDateTime::fromString(created, u"yyyy-MM-dd HH:mm:ss"_s).isValid(),
                     qPrintable(r[u"created"_s].toString()));
        }
        // After a successful save the page is no longer dirty.
        QVERIFY(!page->isDirty());
    }

    void doubleClickInsertsOneRow()
    {
        storeLaba(_biz.admin.idUsaha, key(_month.start), u"1000"_s);
        auto page = openInput(_biz.admin.idUsaha);
        awaitTask(page->applyPreset(u"month"_s));
        // Both clicks land before the first save ends.
        QTest::mouseClick(page->saveButton()->button(), Qt::LeftButton);
        QTest::mouseClick(page->saveButton()->button(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !page->isSaving(); }, 10000));
        // Waits a little longer so that a late second insert would still show up.
        QTest::qWait(200);
        QCOMPARE(storedRows(_biz.admin.idUsaha).size(), 1);
    }

    // One "Simpan" is one row, whatever became of its request: its answer lost (Qt sends it again by
    // itself), or held past the client's limit and let through after the user saved again (the same
    // row, or another percentage).
    void lostOrLateSaveStoresOneRow_data()
    {
        // Holds a FaultProxy::Fault cast to int.
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("againAt");   // the employees' percentage of the second save; 0: none
        QTest::newRow("answer lost") << int(FaultProxy::Fault::DropAnswer) << 0;
        QTest::newRow("held, saved again") << int(FaultProxy::Fault::Hold) << 50;
        QTest::newRow("held, saved at another percentage") << int(FaultProxy::Fault::Hold) << 40;
    }
    void lostOrLateSaveStoresOneRow()
    {
        QFETCH(int, fault);
        QFETCH(int, againAt);
        storeLaba(_biz.admin.idUsaha, key(_month.start), u"1000"_s);
        FaultProxy proxy(qEnvironmentVariable("LORENTA_TEST_URL"));
        // Both the table insert and the RPC path get the fault, whichever one the page uses.
        for (const QString &path : {u"/rest/v1/income_per_mato"_s, u"/rest/v1/rpc/simpan_income_per_mato"_s})
            proxy.add("POST", path, FaultProxy::Fault(fault));
        // The 1500 ms client limit makes a Hold fail the save on the client side.
        auto db = proxy.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), _biz.admin.email, _biz.admin.password,
                                       std::chrono::milliseconds(1500));
        auto page = openInput(_biz.admin.idUsaha, db.get());
        awaitTask(page->applyPreset(u"month"_s));
        QVERIFY(page->figuresLoaded());
        const bool held = FaultProxy::Fault(fault) == FaultProxy::Fault::Hold;
        // With a dropped answer the resent request succeeds, so the save reports success; with
        // Hold it reports failure.
        QCOMPARE(awaitTask(page->simpanKeSupabase()), !held);
        if (againAt) {
            page->slider()->setValue(100 - againAt);
            QVERIFY(awaitTask(page->simpanKeSupabase()));
            proxy.release();   // the first request arrives after all
            // Waits until the held first request has been answered by the server.
            QTRY_VERIFY_WITH_TIMEOUT(proxy.heldAnswered(), 10000);
        }
        const QJsonArray rows = storedRows(_biz.admin.idUsaha);
        QCOMPARE(rows.size(), 1);
        // The period's profit is 1000, so the employees' part is 10 × the percentage. For example,
        // a second save at 40 stores 400 and only that row; with no second save, 50 % gives 500.
        QCOMPARE(rows[0].toObject()[u"bagian_karyawan"_s].toInteger(), 10 * (againAt ? againAt : 50));
    }

    // The deletion's answer lost: Qt sends it again by itself, which deletes nothing more and answers
    // as the first did, so the page reports the deletion and logs it once.
    void resentDeletionReportsAndLogsOnce()
    {
        const QString id = storePeriod(_biz.admin.idUsaha, _month.start, _month.end);
        FaultProxy proxy(qEnvironmentVariable("LORENTA_TEST_URL"));
        // The deletion may go through the table or through the RPC; both get their answers
        // dropped.
        proxy.add("DELETE", u"/rest/v1/income_per_mato"_s, FaultProxy::Fault::DropAnswer);
        proxy.add("POST", u"/rest/v1/rpc/hapus_income_per_mato"_s, FaultProxy::Fault::DropAnswer);
        auto db = proxy.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), _biz.admin.email, _biz.admin.password);
        auto page = openReport(db.get());
        const qsizetype logsBefore = logs().size();
        // Enters select mode so that tapRow selects the row.
        QTest::mouseClick(page->frame()->selectButton(), Qt::LeftButton);
        tapRow(*page, id);
        QTest::mouseClick(page->frame()->selectionBar()->deleteButton(), Qt::LeftButton);
        answerConfirmation(true);
        QCOMPARE(takeTopToast(), u"Data terpilih berhasil dihapus."_s);
        QCOMPARE(storedRows(_biz.admin.idUsaha).size(), 0);
        // Only one log row, even though the request was sent twice.
        QCOMPARE(logs().size(), logsBefore + 1);
        settle(*page);
    }

    // Another business's ID: the access rules refuse the row; the page stays dirty and the
    // percentage unsaved, and nothing is stored for either business.
    void refusedInsertKeepsThePageDirty()
    {
        // The other business's ID; the server's access rules refuse the insert.
        auto page = openInput(_otherUsaha);
        awaitTask(page->applyPreset(u"month"_s));
        QVERIFY(page->figuresLoaded());
        // 60 on the slider means 40 % for the employees.
        page->slider()->setValue(60);
        ToastLog toasts;
        QVERIFY(!awaitTask(page->simpanKeSupabase()));
        QCOMPARE(toasts.messages.size(), 1);
        QVERIFY2(toasts.messages.first().startsWith(u"Gagal menyimpan (DB): "_s), qPrintable(toasts.messages.first()));
        QVERIFY(page->isDirty());
        // The saved percentage stays at 50, not the 40 the slider now means.
        QCOMPARE(page->savedPctKaryawan(), 50);
        QCOMPARE(storedRows(_otherUsaha).size(), 0);
        QCOMPARE(storedRows(_biz.admin.idUsaha).size(), 0);
    }

    // "Semua Data" sums every day from 1 January 2024 to today, more than one answer carries;
    // the day before 2024 is not counted.
    void semuaDataPastTheRowCap()
    {
        const QDate today = app_clock::today();
        // One row of 2 for each day from 2024-01-01 through today.
        app_session::exec(u"insert into public.laba_bersih (id_usaha, tanggal, total_laba_bersih)"
                          " select $1, d::date, 2 from generate_series('2024-01-01'::date, $2::date, '1 day') as d"_s,
                          {_biz.admin.idUsaha, key(today)});
        // If this day were counted, it would add 1000000 to the total.
        storeLaba(_biz.admin.idUsaha, u"2023-12-31"_s, u"1000000"_s);
        const qint64 days = income_mato::firstDate().daysTo(today) + 1;
        // More than 1000 days, so the sum needs more rows than one answer carries.
        QVERIFY(days > 1000);
        auto page = openInput(QString());   // the business of the signed-in user's profile
        awaitTask(page->applyPreset(u"all"_s));
        QVERIFY(page->figuresLoaded());
        // Exactly 2 per day; for example, 1100 days give 2200.
        QCOMPARE(page->labaBersih(), decimal::Decimal::fromWhole(2 * days));
    }

    // Selected periods, then every period the range lists (one touching each end, one enclosing
    // it); each with its log row. A dismissed confirmation deletes and logs nothing.
    void bothDeletionsWithTheirLogRows()
    {
        // Against _month: one period ends on its first day, one starts on its last day, one
        // encloses it, one lies inside it, and one ends the day before it starts.
        const QString touchesStart = storePeriod(_biz.admin.idUsaha, _month.start.addDays(-20), _month.start);
        const QString touchesEnd = storePeriod(_biz.admin.idUsaha, _month.end, _month.end.addDays(20));
        const QString encloses = storePeriod(_biz.admin.idUsaha, _month.start.addDays(-40), _month.end.addDays(40));
        const QString inside = storePeriod(_biz.admin.idUsaha, _month.start.addDays(2), _month.start.addDays(9));
        storePeriod(_biz.admin.idUsaha, _month.start.addDays(-30), _month.start.addDays(-1));   // outside
        storePeriod(_otherUsaha, _month.start, _month.end);
        auto page = openReport();
        QCOMPARE(page->rows().size(), 4);
        // Rows are sorted by newest start first: touchesEnd, inside, touchesStart, encloses. The
        // period outside the month and the other business's row are not listed.
        QCOMPARE(page->rows().first().id, touchesEnd);   // newest start first
        QCOMPARE(page->rows()[1].id, inside);
        QCOMPARE(page->rows().last().id, encloses);
        const QString title = income_mato_report::rangeTitle(_month.start, _month.end);
        const qsizetype logsBefore = logs().size();

        QTest::mouseClick(page->frame()->selectButton(), Qt::LeftButton);
        tapRow(*page, touchesStart);
        tapRow(*page, inside);
        SelectionBar *bar = page->frame()->selectionBar();
        QCOMPARE(bar->countLabel()->text(), u"2 dipilih"_s);
        QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
        // Dismissing returns the confirmation text; afterwards nothing is deleted, nothing is
        // logged and the selection is kept.
        QCOMPARE(answerConfirmation(false), u"2 data akan dihapus permanen."_s);
        QTRY_VERIFY(!shownDialog(u"confirmDialog"_s));
        QTest::qWait(100);
        QCOMPARE(storedRows(_biz.admin.idUsaha).size(), 5);
        QCOMPARE(logs().size(), logsBefore);
        QCOMPARE(page->frame()->selected().size(), 2);

        QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
        answerConfirmation(true);
        QCOMPARE(takeTopToast(), u"Data terpilih berhasil dihapus."_s);
        // The two selected periods are deleted, leaving 3 of 5.
        QCOMPARE(storedRows(_biz.admin.idUsaha).size(), 3);
        QJsonArray after = logs();
        QCOMPARE(after.size(), logsBefore + 1);
        QCOMPARE(after.last()[u"detail"_s].toString(), u"Delete Selected | Jumlah: 2 | Periode: "_s + title);
        QCOMPARE(after.last()[u"halaman"_s].toString(), u"Laporan Income per Mato"_s);
        QCOMPARE(after.last()[u"user_id"_s].toString(), _biz.admin.userId);
        // A successful deletion leaves select mode and reloads the list.
        QVERIFY(!page->frame()->selectMode());
        QTRY_COMPARE(page->rows().size(), 2);
        settle(*page);

        // "Delete all" removes every period still listed for the range (touchesEnd and encloses);
        // the period outside the range and the other business's row remain.
        QTest::mouseClick(page->frame()->deleteAllButton(), Qt::LeftButton);
        QCOMPARE(answerConfirmation(true), u"Semua income per mato pada periode "_s + title + u" akan dihapus permanen."_s);
        QCOMPARE(takeTopToast(), u"Semua data pada filter ini berhasil dihapus."_s);
        QCOMPARE(storedRows(_biz.admin.idUsaha).size(), 1);   // the one outside the range
        QCOMPARE(storedRows(_otherUsaha).size(), 1);
        after = logs();
        QCOMPARE(after.size(), logsBefore + 2);
        QCOMPARE(after.last()[u"detail"_s].toString(), u"Delete All | Periode: "_s + title);
        QTRY_VERIFY(page->rows().isEmpty());
        settle(*page);
    }

    void deletionThatFindsNothingSaysSo_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected periods") << true;
        QTest::newRow("the range") << false;
    }
    // The row is deleted straight in the database after the page has listed it, so the page's
    // deletion finds nothing.
    void deletionThatFindsNothingSaysSo()
    {
        QFETCH(bool, selected);
        const QString id = storePeriod(_biz.admin.idUsaha, _month.start, _month.end);
        auto page = openReport();
        QCOMPARE(page->rows().size(), 1);
        if (selected) {
            QTest::mouseClick(page->frame()->selectButton(), Qt::LeftButton);
            tapRow(*page, id);
        }
        app_session::exec(u"delete from public.income_per_mato where id_usaha = $1"_s, {_biz.admin.idUsaha});
        const qsizetype logsBefore = logs().size();
        QTest::mouseClick(selected ? page->frame()->selectionBar()->deleteButton() : page->frame()->deleteAllButton(),
                          Qt::LeftButton);
        answerConfirmation(true);
        // The page reports that nothing was deleted, writes no log row, and still reloads to an
        // empty list.
        QCOMPARE(takeTopToast(), u"Tidak ada data yang dihapus"_s);
        QCOMPARE(logs().size(), logsBefore);
        QTRY_VERIFY(page->rows().isEmpty());
        settle(*page);
    }
};

QTEST_MAIN(IncomeMatoServerTest)
#include "income_mato.moc"
