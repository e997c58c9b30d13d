// The transaction report against the local server, used as the admin of a fresh business would
// use it: the note of a day, deletions of selected days and of the period with their activity-log
// rows, writes that find nothing to change, and a period holding more rows than one answer carries.

#include "app_session.h"
#include "backend/backend.h"
#include "fault_proxy.h"
#include "format.h"
#include "pages/laporan_transaksi_page.h"
#include "report_waits.h"
#include "test_business.h"
#include "ui_probe.h"
#include "widget/period_filter_bar.h"
#include "widget/selection_bar.h"
#include "widget/top_toast.h"
#include "widget/wide_table.h"
#include "test_clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace transaksi_report;

namespace {

// The page name expected in the log rows of note edits; deletions log under kDeleteHalaman.
const QString kNoteHalaman = u"Laporan Penjualan & Beban Usaha"_s;
const QString kDeleteHalaman = u"Laporan Transaksi"_s;

// ISO yyyy-MM-dd, the form the rows' tanggal field and the SQL date casts use.
QString key(QDate d)
{
    return d.toString(Qt::ISODate);
}

// Returns -1 when the day is not among the page's rows, as after a reload that dropped it.
int rowOf(const LaporanTransaksiPage &page, const QString &day)
{
    for (int i = 0; i < page.rows().size(); ++i)
        if (page.rows()[i].tanggal == day)
            return int(i);
    return -1;
}

// A tap on a day's card (which ticks it in select mode).
void tapCard(LaporanTransaksiPage &page, const QString &day)
{
    QTableView *view = page.table()->view();
    // Column 2 of the view is the clicked cell; the same column shows the formatted sales in
    // loadReadsEveryRowPastTheServerCap.
    const QRect cell = view->visualRect(view->model()->index(rowOf(page, day), 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

void tapHeader(LaporanTransaksiPage &page, int dataColumn)
{
    QHeaderView *head = page.table()->header();
    // Header sections are offset by one from the data columns, so data column 1 is clicked at the
    // centre of section 2.
    const int x = head->sectionViewportPosition(dataColumn + 1) + head->sectionSize(dataColumn + 1) / 2;
    QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, QPoint(x, head->height() / 2));
}

} // namespace

class LaporanTransaksiServerTest : public QObject
{
    Q_OBJECT

    TestBusiness _biz;
    // Each test that acts on the admin's business also seeds this business and checks that its
    // rows survive.
    QString _otherUsaha;   // a second business, whose rows no action may touch
    Period _month;         // the period the page opens on

    // nullif turns the default empty note into SQL null, so seeded rows without a note have none
    // stored.
    void store(const QString &usaha, const QString &day, const QString &kind, qint64 jumlah,
               const QString &kategori = u"Cash"_s, const QString &note = {})
    {
        app_session::exec(u"insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah,"
                          " keterangan) values ($1, $2::date, $3, $4, $5::bigint, nullif($6, ''))"_s,
                          {usaha, day, kind, kategori, QString::number(jumlah), note});
    }
    void store(const QString &day, const QString &kind, qint64 jumlah, const QString &kategori = u"Cash"_s,
               const QString &note = {})
    {
        store(_biz.admin.idUsaha, day, kind, jumlah, kategori, note);
    }

    // Counts a business's rows with dates in an inclusive range. The one-argument form counts one
    // day of the admin's business.
    int storedCount(const QString &usaha, const QString &from, const QString &to)
    {
        return app_session::query(u"select count(*) as n from public.transaksi_harian where id_usaha = $1"
                                  " and tanggal between $2::date and $3::date"_s,
                                  {usaha, from, to})
            .at(0)[u"n"_s]
            .toInt();
    }
    int storedCount(const QString &day) { return storedCount(_biz.admin.idUsaha, day, day); }

    // The notes of a business's rows of one day, "(null)" for none.
    QStringList notesOf(const QString &usaha, const QString &day)
    {
        // Empty notes are returned as "", and only SQL null becomes "(null)".
        QStringList out;
        for (const QJsonValue &v : app_session::query(u"select coalesce(keterangan, '(null)') as k from"
                                                      " public.transaksi_harian where id_usaha = $1 and tanggal = $2::date"_s,
                                                      {usaha, day}))
            out.append(v[u"k"_s].toString());
        return out;
    }

    // Ordering by id makes last() the newest entry. The log table is not cleared between tests, so
    // callers compare against a count taken first.
    QJsonArray logsOf(const QString &aktivitas)
    {
        return app_session::query(u"select detail, halaman, user_id::text as user_id, role from public.log_aktivitas"
                                  " where id_usaha = $1 and aktivitas = $2 order by id"_s,
                                  {_biz.admin.idUsaha, aktivitas});
    }

    std::unique_ptr<LaporanTransaksiPage> openPage(Backend *db = nullptr)
    {
        // A null db uses the shared session backend. The fault-proxy tests pass their own
        // signed-in client instead.
        auto page = std::make_unique<LaporanTransaksiPage>(_biz.admin.idUsaha, db ? *db : app_session::backend());
        showReport(*page, *page->frame());
        return page;
    }

    // Edits the note of a row through the pencil and the note dialog; returns the text the
    // field started with.
    QString editNote(LaporanTransaksiPage &page, const QString &day, const QString &typed)
    {
        // Column 5 holds the row's action icons, and "edit" picks the pencil among them.
        const QRect pencil = page.table()->actionRect(rowOf(page, day), 5, u"edit"_s);
        QTest::mouseClick(page.table()->view()->viewport(), Qt::LeftButton, {}, pencil.center());
        QDialog *dialog = waitForDialog(u"noteDialog"_s);
        // Returning a marker instead of dereferencing a null dialog turns a missing dialog into a
        // readable comparison failure.
        if (!dialog)
            return u"(no dialog)"_s;
        auto *field = dialog->findChild<QPlainTextEdit *>(u"noteField"_s);
        // Read before the field is cleared, so it reports the note the dialog opened with.
        const QString initial = field->toPlainText();
        // Selecting all and pressing Delete clears the field before typing, so the typed text
        // replaces the note rather than adding to it.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, typed);
        QTest::mouseClick(buttonLabelled(dialog->findChild<QDialogButtonBox *>(), u"Simpan"_s), Qt::LeftButton);
        return initial;
    }

    // Waits until the action has ended (its toast gone, its reload done), so that it does not
    // outlive the page.
    void settle(LaporanTransaksiPage &page)
    {
        QVERIFY(settleReport(page, *page.frame()));
    }

private slots:
    void initTestCase()
    {
        // Called before the month is taken from app_clock::today() at the end of this method.
        test_clock::hold();
        LORENTA_NEED_TEST_SERVER();
        try {
            _biz = TestBusiness::create(u"Warung Laporan"_s, u"Bandung"_s);
            // A business without an admin, used only as the owner of rows that must stay
            // untouched.
            _otherUsaha = TestBusiness::bareUsaha();
        } catch (const std::exception &e) {
            QFAIL(qPrintable(u"preparing the business failed: "_s + QString::fromUtf8(e.what())));
        }
        _month = monthOf(app_clock::today());
    }

    // Clears the rows of both businesses before each test, so row counts start from zero. Log rows
    // are kept.
    void init()
    {
        app_session::exec(u"delete from public.transaksi_harian where id_usaha in ($1, $2)"_s, {_biz.admin.idUsaha, _otherUsaha});
    }

    // A note is trimmed. An empty or blank note is stored empty (QString() compares equal to ""),
    // logged as "(kosong)" and shown as an em dash.
    void noteEditReachesEveryRowOfTheDay_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a note, trimmed") << u"  Hujan deras  "_s << u"Hujan deras"_s << u"\"Hujan deras\""_s
                                         << u"Hujan deras"_s;
        QTest::newRow("empty") << QString() << QString() << u"\"(kosong)\""_s << u"\u2014"_s;
        QTest::newRow("blanks only") << u"   "_s << QString() << u"\"(kosong)\""_s << u"\u2014"_s;
    }
    // Editing the note from one day's row must write it to all five rows of that day, whatever
    // their kind or category. The next day and the other business's same day must keep their
    // notes.
    void noteEditReachesEveryRowOfTheDay()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, logged);
        QFETCH(QString, shown);
        const QString day = key(_month.start);
        const QString next = key(_month.start.addDays(1));
        store(day, u"penjualan"_s, 100000, u"Cash"_s, u"lama"_s);
        store(day, u"penjualan"_s, 5000, u"Debit"_s);
        store(day, u"penjualan"_s, 7000, u"E-Wallet"_s);
        store(day, u"beban_usaha"_s, -2000, u"Lainnya"_s);
        store(day, u"beban_usaha"_s, -1000, u"Makan Siang Karyawan"_s);
        store(next, u"penjualan"_s, 1, u"Cash"_s, u"tetap"_s);
        store(_otherUsaha, day, u"penjualan"_s, 1, u"Cash"_s, u"milik lain"_s);
        const qsizetype logsBefore = logsOf(u"edit_keterangan_transaksi"_s).size();
        auto page = openPage();
        // The five rows of the first day and the one of the next collapse into two day rows.
        QCOMPARE(page->rows().size(), 2);

        // The dialog opens with "lama", the only note among the day's rows.
        QCOMPARE(editNote(*page, day, typed), u"lama"_s);
        QCOMPARE(takeTopToast(), u"Keterangan diperbarui"_s);

        QCOMPARE(notesOf(_biz.admin.idUsaha, day), QStringList(5, stored));
        QCOMPARE(notesOf(_biz.admin.idUsaha, next), QStringList{u"tetap"_s});
        QCOMPARE(notesOf(_otherUsaha, day), QStringList{u"milik lain"_s});

        const QJsonArray logs = logsOf(u"edit_keterangan_transaksi"_s);
        QCOMPARE(logs.size(), logsBefore + 1);
        const QJsonObject log = logs.last().toObject();
        QCOMPARE(log[u"detail"_s].toString(), u"Ubah keterangan "_s + day + u" menjadi: "_s + logged);
        QCOMPARE(log[u"halaman"_s].toString(), kNoteHalaman);
        QCOMPARE(log[u"user_id"_s].toString(), _biz.admin.userId);
        QCOMPARE(log[u"role"_s].toString(), u"admin_usaha"_s);

        // QTRY waits for the reload that follows the save.
        QTRY_COMPARE(page->rows().value(rowOf(*page, day)).keterangan, shown);
        settle(*page);
    }

    // The day's rows are deleted behind the open page. The edit must then report that nothing
    // changed and log nothing.
    void noteEditOfADayGoneElsewhereSaysSo()
    {
        const QString day = key(_month.start);
        store(day, u"penjualan"_s, 10);
        auto page = openPage();
        QCOMPARE(page->rows().size(), 1);
        app_session::exec(u"delete from public.transaksi_harian where id_usaha = $1"_s, {_biz.admin.idUsaha});
        const qsizetype logsBefore = logsOf(u"edit_keterangan_transaksi"_s).size();

        // The field starts empty because the only seeded row had no note.
        QCOMPARE(editNote(*page, day, u"baru"_s), QString());
        QCOMPARE(takeTopToast(), u"Tidak ada data yang diubah untuk tanggal ini"_s);
        QCOMPARE(logsOf(u"edit_keterangan_transaksi"_s).size(), logsBefore);
        QTRY_VERIFY(page->rows().isEmpty());   // the reload shows what is stored
        settle(*page);
    }

    void deleteSelectedDays()
    {
        // Sales chosen so that the table, sorted by them, lists the days out of date order.
        const QStringList days{key(_month.start), key(_month.start.addDays(1)), key(_month.start.addDays(2)),
                               key(_month.start.addDays(3))};
        // Sorted by sales from highest, the days list as 2, 0, 3, 1 (400, 300, 200, 100), which
        // differs from date order.
        const qint64 sales[] = {300, 100, 400, 200};
        for (int i = 0; i < days.size(); ++i) {
            store(days[i], u"penjualan"_s, sales[i]);
            // A second row per day, so four days hold 8 rows and deleting a day means deleting
            // both.
            store(days[i], u"beban_usaha"_s, -10, u"Lainnya"_s);
        }
        store(_otherUsaha, days[0], u"penjualan"_s, 5);
        auto page = openPage();
        QCOMPARE(page->rows().size(), 4);
        tapHeader(*page, 1);   // "Penjualan": highest first
        QCOMPARE(page->rows()[0].tanggal, days[2]);

        QTest::mouseClick(page->selectButton(), Qt::LeftButton);
        QVERIFY(page->selectMode());
        // Ticked in a third order. The log detail below still lists the days by date.
        for (const QString &d : {days[2], days[0], days[1]})
            tapCard(*page, d);
        SelectionBar *bar = page->selectionBar();
        QCOMPARE(bar->countLabel()->text(), u"3 dipilih"_s);
        const qsizetype logsBefore = logsOf(u"hapus_transaksi"_s).size();

        // "Batal" in the confirmation deletes nothing and keeps the selection.
        QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
        // Returns the confirmation's message after pressing "Batal".
        QCOMPARE(answerConfirmation(false), u"3 tanggal akan dihapus permanen."_s);
        QTRY_VERIFY(!shownDialog(u"confirmDialog"_s));
        // Waits briefly so that a write wrongly sent after "Batal" would have time to show up in
        // the counts.
        QTest::qWait(100);   // room for a write that should not happen
        QCOMPARE(storedCount(_biz.admin.idUsaha, days[0], days[3]), 8);
        QCOMPARE(logsOf(u"hapus_transaksi"_s).size(), logsBefore);
        QVERIFY(page->selectMode());
        QCOMPARE(page->selectedDates().size(), 3);

        QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
        answerConfirmation(true);
        // The count in the message is of days, not of the six rows removed.
        QCOMPARE(takeTopToast(), u"Berhasil menghapus 3 data"_s);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(storedCount(days[i]), 0);
        QCOMPARE(storedCount(days[3]), 2);
        QCOMPARE(storedCount(_otherUsaha, days[0], days[0]), 1);

        const QJsonArray logs = logsOf(u"hapus_transaksi"_s);
        QCOMPARE(logs.size(), logsBefore + 1);
        const QJsonObject log = logs.last().toObject();
        QCOMPARE(log[u"detail"_s].toString(), u"Hapus 3 tanggal: "_s + days[0] + u", "_s + days[1] + u", "_s + days[2]);
        QCOMPARE(log[u"halaman"_s].toString(), kDeleteHalaman);
        QCOMPARE(log[u"user_id"_s].toString(), _biz.admin.userId);

        QVERIFY(!page->selectMode());
        QVERIFY(page->selectedDates().isEmpty());
        // After the delete, select mode ends, the selection is cleared and the reload leaves only
        // days[3].
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows()[0].tanggal, days[3]);
        settle(*page);
    }

    void deleteThePeriod()
    {
        // Days just outside the month; rows there must survive the period delete.
        const QString before = key(_month.start.addDays(-1));
        const QString after = key(_month.end.addDays(1));
        store(key(_month.start), u"penjualan"_s, 100);
        store(key(_month.end), u"penjualan"_s, 50);
        // The month holds three rows on two days, and after the delete none are left.
        store(key(_month.end), u"modal"_s, 999);   // a kind the table ignores goes too
        store(before, u"penjualan"_s, 7);
        store(after, u"penjualan"_s, 8);
        store(_otherUsaha, key(_month.start), u"penjualan"_s, 9);
        auto page = openPage();
        QCOMPARE(page->rows().size(), 2);
        // Select mode is entered first, and after the period delete it must still be on.
        QTest::mouseClick(page->selectButton(), Qt::LeftButton);   // select mode stays as it was
        const qsizetype logsBefore = logsOf(u"hapus_transaksi"_s).size();
        const QString label = periodLabel(_month);

        QTest::mouseClick(page->deleteAllButton(), Qt::LeftButton);
        QCOMPARE(answerConfirmation(true), u"Semua transaksi pada periode "_s + label + u" akan dihapus permanen."_s);
        QCOMPARE(takeTopToast(), u"Berhasil menghapus data periode "_s + label);
        QCOMPARE(storedCount(_biz.admin.idUsaha, key(_month.start), key(_month.end)), 0);
        QCOMPARE(storedCount(before), 1);
        QCOMPARE(storedCount(after), 1);
        QCOMPARE(storedCount(_otherUsaha, key(_month.start), key(_month.end)), 1);

        const QJsonArray logs = logsOf(u"hapus_transaksi"_s);
        QCOMPARE(logs.size(), logsBefore + 1);
        const QJsonObject log = logs.last().toObject();
        QCOMPARE(log[u"detail"_s].toString(), u"Hapus semua transaksi periode "_s + label);
        QCOMPARE(log[u"halaman"_s].toString(), kDeleteHalaman);
        QCOMPARE(log[u"user_id"_s].toString(), _biz.admin.userId);

        QTRY_VERIFY(page->rows().isEmpty());
        QVERIFY(page->selectMode());
        settle(*page);
    }

    // "Hapus Terpilih" of years of days: every listed row goes, one log row.
    void manySelectedDaysGoInBoundedParts()
    {
        // 1,100 consecutive days ending today, one row each, more than the 1,000 rows one server
        // answer carries.
        app_session::exec(u"insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah)"
                          " select $1, $2::date - i, 'penjualan', 'Cash', 1 from generate_series(0, 1099) as i"_s,
                          {_biz.admin.idUsaha, key(app_clock::today())});
        store(_otherUsaha, key(app_clock::today()), u"penjualan"_s, 1);
        const qsizetype logsBefore = logsOf(u"hapus_transaksi"_s).size();
        auto page = openPage();
        // The "all" preset takes the period back over every seeded day, and the load may take
        // several answers, hence the longer wait.
        page->filterBar()->presetButton(u"all"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->loading(); }, 20000));
        const qsizetype shown = page->rows().size();
        QVERIFY(shown > 1000);
        QTest::mouseClick(page->selectButton(), Qt::LeftButton);
        page->selectionBar()->toggleAllButton()->click();
        // Toggle-all must select every listed day, including those past the first 1,000.
        QCOMPARE(page->selectedDates().size(), shown);
        QTest::mouseClick(page->selectionBar()->deleteButton(), Qt::LeftButton);
        answerConfirmation(true);
        // The toast counts every listed day. A single log row is expected for the whole deletion,
        // as checked below.
        QCOMPARE(takeTopToast(15000), u"Berhasil menghapus %1 data"_s.arg(shown));
        // 2020-01-01 is a start date taken as earlier than every seeded day.
        QCOMPARE(storedCount(_biz.admin.idUsaha, u"2020-01-01"_s, key(app_clock::today())), 0);
        QCOMPARE(storedCount(_otherUsaha, key(app_clock::today()), key(app_clock::today())), 1);
        QCOMPARE(logsOf(u"hapus_transaksi"_s).size(), logsBefore + 1);
        settle(*page);
    }

    void deletionThatFindsNothingSaysSo_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected days") << true;
        QTest::newRow("the period") << false;
    }
    // The rows are deleted behind the page in both modes. The delete must then say nothing was
    // removed and write no log row.
    void deletionThatFindsNothingSaysSo()
    {
        QFETCH(bool, selected);
        const QString day = key(_month.start);
        store(day, u"penjualan"_s, 100);
        auto page = openPage();
        QCOMPARE(page->rows().size(), 1);
        if (selected) {
            QTest::mouseClick(page->selectButton(), Qt::LeftButton);
            tapCard(*page, day);
            QCOMPARE(page->selectedDates().size(), 1);
        }
        app_session::exec(u"delete from public.transaksi_harian where id_usaha = $1"_s, {_biz.admin.idUsaha});
        const qsizetype logsBefore = logsOf(u"hapus_transaksi"_s).size();

        QTest::mouseClick(selected ? page->selectionBar()->deleteButton() : page->deleteAllButton(), Qt::LeftButton);
        answerConfirmation(true);
        QCOMPARE(takeTopToast(), u"Tidak ada data yang dihapus"_s);
        QCOMPARE(logsOf(u"hapus_transaksi"_s).size(), logsBefore);
        QTRY_VERIFY(page->rows().isEmpty());
        settle(*page);
    }

    // Through the fault proxy: the deletion's answer lost, so Qt sends it again by itself; the
    // second arrival deletes nothing more and answers as the first did: the page reports the
    // deletion and the log holds it once.
    void resentDeletionReportsAndLogsOnce()
    {
        const QString day = key(_month.start);
        store(day, u"penjualan"_s, 100);
        // The proxy forwards to the test server named by the environment, applying the faults
        // registered for a method and path.
        FaultProxy proxy(qEnvironmentVariable("LORENTA_TEST_URL"));
        proxy.add("DELETE", u"/rest/v1/transaksi_harian"_s, FaultProxy::Fault::DropAnswer);
        // Both the table path and the function path get the fault, so whichever request the
        // deletion sends is covered.
        proxy.add("POST", u"/rest/v1/rpc/hapus_transaksi_harian"_s, FaultProxy::Fault::DropAnswer);
        const auto db = proxy.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), _biz.admin.email, _biz.admin.password);
        auto page = openPage(db.get());
        const qsizetype logsBefore = logsOf(u"hapus_transaksi"_s).size();
        QTest::mouseClick(page->selectButton(), Qt::LeftButton);
        tapCard(*page, day);
        QTest::mouseClick(page->selectionBar()->deleteButton(), Qt::LeftButton);
        answerConfirmation(true);
        // The page reports one deleted day even though the first answer was lost and the request
        // arrived twice.
        QCOMPARE(takeTopToast(), u"Berhasil menghapus 1 data"_s);
        QCOMPARE(storedCount(day), 0);
        QCOMPARE(logsOf(u"hapus_transaksi"_s).size(), logsBefore + 1);
        settle(*page);
    }

    // "Hapus Semua" held past the client's limit arrives after another device saved a row of the
    // period: it removes the rows the report listed, never the new one.
    void lateDeletionSparesRowsSavedMeanwhile()
    {
        const QString day = key(_month.start);
        store(day, u"penjualan"_s, 100);
        FaultProxy proxy(qEnvironmentVariable("LORENTA_TEST_URL"));
        proxy.add("DELETE", u"/rest/v1/transaksi_harian"_s, FaultProxy::Fault::Hold);
        proxy.add("POST", u"/rest/v1/rpc/hapus_transaksi_harian"_s, FaultProxy::Fault::Hold);
        // The last argument is the client's time limit, 1500 ms, after which the held request
        // counts as failed on the client side.
        const auto db = proxy.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), _biz.admin.email,
                                             _biz.admin.password, std::chrono::milliseconds(1500));
        auto page = openPage(db.get());
        QTest::mouseClick(page->deleteAllButton(), Qt::LeftButton);
        answerConfirmation(true);
        // The page has already reported failure while the request is still held at the proxy.
        QVERIFY(takeTopToast().startsWith(u"Gagal menghapus: "_s));
        store(day, u"penjualan"_s, 40, u"Debit"_s);   // saved on another device meanwhile
        // Release lets the held deletion reach the server only after the Debit row exists, and
        // heldAnswered waits until the server has answered it.
        proxy.release();
        QTRY_VERIFY_WITH_TIMEOUT(proxy.heldAnswered(), 10000);
        const QJsonArray left = app_session::query(u"select kategori from public.transaksi_harian where id_usaha = $1"_s,
                                                   {_biz.admin.idUsaha});
        QCOMPARE(left.size(), 1);
        // Only the row saved meanwhile is left.
        QCOMPARE(left[0][u"kategori"_s].toString(), u"Debit"_s);
        settle(*page);
    }

    // A note held past the client's limit arrives after the next edit stored: the newer note stays.
    void lateNoteNeverOverwritesNewer()
    {
        const QString day = key(_month.start);
        store(day, u"penjualan"_s, 100, u"Cash"_s, u"lama"_s);
        FaultProxy proxy(qEnvironmentVariable("LORENTA_TEST_URL"));
        proxy.add("PATCH", u"/rest/v1/transaksi_harian"_s, FaultProxy::Fault::Hold);
        proxy.add("POST", u"/rest/v1/rpc/ubah_keterangan_transaksi"_s, FaultProxy::Fault::Hold);
        const auto db = proxy.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), _biz.admin.email,
                                             _biz.admin.password, std::chrono::milliseconds(1500));
        auto page = openPage(db.get());
        // The first edit is held past the limit, so it reports failure while its request is still
        // pending.
        QCOMPARE(editNote(*page, day, u"pertama"_s), u"lama"_s);
        QVERIFY(takeTopToast().startsWith(u"Gagal simpan: "_s));
        settle(*page);
        // The second edit goes through while the first is still held. The held one arrives
        // afterwards and must not replace "kedua".
        editNote(*page, day, u"kedua"_s);
        QCOMPARE(takeTopToast(), u"Keterangan diperbarui"_s);
        settle(*page);
        proxy.release();
        QTRY_VERIFY_WITH_TIMEOUT(proxy.heldAnswered(), 10000);
        QCOMPARE(notesOf(_biz.admin.idUsaha, day), QStringList{u"kedua"_s});
    }

    void loadReadsEveryRowPastTheServerCap()
    {
        // 2,100 rows over 25 days: the server answers 1,000 at most, newest days first, so a
        // load that stopped at its first answer would lose or cut the oldest days.
        app_session::exec(u"insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah)"
                          " select $1, $2::date + (i % 25),"
                          " case when i % 4 = 0 then 'beban_usaha' else 'penjualan' end, 'Cash',"
                          " case when i % 4 = 0 then -i else i end"
                          " from generate_series(1, 2100) as i"_s,
                          {_biz.admin.idUsaha, key(_month.start)});
        // The expected day totals, computed straight in SQL with absolute amounts, so that the
        // expenses stored as negatives count as positive.
        const QJsonArray expected = app_session::query(
            u"select tanggal::text as tanggal,"
            " coalesce(sum(abs(jumlah)) filter (where jenis_transaksi = 'penjualan'), 0)::float8 as penjualan,"
            " coalesce(sum(abs(jumlah)) filter (where jenis_transaksi = 'beban_usaha'), 0)::float8 as beban"
            " from public.transaksi_harian where id_usaha = $1 group by tanggal order by tanggal"_s,
            {_biz.admin.idUsaha});
        // i % 25 spreads the rows over 25 days, 84 rows each.
        QCOMPARE(expected.size(), 25);

        auto page = openPage();
        // The page has to be done loading once openPage returns, so the checks below see the
        // complete load.
        QVERIFY(!page->loading());
        QCOMPARE(page->rows().size(), expected.size());
        QAbstractItemModel *model = page->table()->view()->model();
        QCOMPARE(model->rowCount(), int(expected.size()));
        for (int i = 0; i < expected.size(); ++i) {
            const QJsonObject want = expected[i].toObject();
            const DayRow &row = page->rows()[i];
            const double penjualan = want[u"penjualan"_s].toDouble();
            const double beban = want[u"beban"_s].toDouble();
            QCOMPARE(row.tanggal, want[u"tanggal"_s].toString());
            QCOMPARE(row.penjualan, penjualan);
            QCOMPARE(row.bebanUsaha, beban);
            // The gross profit of each day is its sales minus its expenses.
            QCOMPARE(row.labaKotor, penjualan - beban);
            // The table cell must show the same sales amount in the page's Rupiah format.
            QCOMPARE(model->index(i, 2).data().toString(), formatRupiah(qint64(penjualan)));
        }
        const Totals totals = sumTotals(page->rows());
        // Each amount is ±i for i from 1 to 2100, so sales plus expenses is 2100 × 2101 / 2 =
        // 2,206,050. A row lost anywhere would change this sum.
        QCOMPARE(totals.penjualan + totals.bebanUsaha, 2100.0 * 2101.0 / 2.0);
    }
};

QTEST_MAIN(LaporanTransaksiServerTest)
#include "laporan_transaksi_page.moc"
