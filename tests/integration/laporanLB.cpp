// The net-profit report against the local server, as the admin of a fresh business uses it:
// deletions of selected days and of the period with their activity-log rows, a dismissed
// confirmation, a deletion that finds nothing, and a period of more days than one answer carries
// read under a sort column whose values tie.

#include "app_session.h"
#include "backend/backend.h"
#include "pages/laporanLB.h"
#include "report_waits.h"
#include "test_business.h"
#include "ui_probe.h"
#include "widget/period_filter_bar.h"
#include "widget/report_frame.h"
#include "widget/selection_bar.h"
#include "widget/top_toast.h"
#include "widget/wide_table.h"
#include "test_clock.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace laba_bersih_report;
using period::Period;

namespace {

QString key(QDate d)
{
    return d.toString(Qt::ISODate);
}

// A tap on a day's card (which ticks it in select mode).
void tapCard(LaporanLBPage &page, const QString &day)
{
    int row = -1;
    for (int i = 0; i < page.rows().size(); ++i)
        if (page.rows()[i].tanggal == day)
            row = i;
    QTableView *view = page.frame()->table()->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 3)).center());
}

} // namespace

class LaporanLBServerTest : public QObject
{
    Q_OBJECT

    TestBusiness _biz;
    QString _otherUsaha;   // a second business, whose rows no action may touch
    Period _month;

    // One stored day: sales, cost of goods 100, operating expenses 50, the fixed costs and net profit.
    void store(const QString &usaha, const QString &day, qint64 penjualan, qint64 sewa = 0, qint64 labaBersih = 0)
    {
        app_session::exec(u"insert into public.laba_bersih (id_usaha, tanggal, penjualan, beban_pokok_penjualan,"
                          " laba_kotor, beban_usaha, sewa_penyusutan, servis_kantor, nilai_biaya_lain, total_laba_bersih)"
                          " values ($1, $2::date, $3::numeric, 100, $3::numeric - 100, 50, $4::bigint, 1000, 10,"
                          " $5::numeric)"_s,
                          {usaha, day, QString::number(penjualan), QString::number(sewa), QString::number(labaBersih)});
    }
    void store(const QString &day, qint64 penjualan, qint64 sewa = 0, qint64 labaBersih = 0)
    {
        store(_biz.admin.idUsaha, day, penjualan, sewa, labaBersih);
    }

    int storedCount(const QString &usaha, const QString &from, const QString &to)
    {
        return app_session::query(u"select count(*) as n from public.laba_bersih where id_usaha = $1"
                                  " and tanggal between $2::date and $3::date"_s,
                                  {usaha, from, to})
            .at(0)[u"n"_s]
            .toInt();
    }

    QJsonArray logs()
    {
        return app_session::query(u"select detail, halaman, user_id::text as user_id from public.log_aktivitas"
                                  " where id_usaha = $1 and aktivitas = 'Delete' order by id"_s,
                                  {_biz.admin.idUsaha});
    }

    std::unique_ptr<LaporanLBPage> openPage()
    {
        auto page = std::make_unique<LaporanLBPage>(_biz.admin.idUsaha, app_session::backend());
        showReport(*page, *page->frame());
        return page;
    }

    // Waits until the action has ended (its toast gone, its reload done).
    void settle(LaporanLBPage &page)
    {
        QVERIFY(settleReport(page, *page.frame()));
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        LORENTA_NEED_TEST_SERVER();
        try {
            _biz = TestBusiness::create(u"Warung Laba"_s, u"Bandung"_s);
            _otherUsaha = TestBusiness::bareUsaha();
        } catch (const std::exception &e) {
            QFAIL(qPrintable(u"preparing the business failed: "_s + QString::fromUtf8(e.what())));
        }
        _month = period::monthOf(app_clock::today());
    }

    void init()
    {
        app_session::exec(u"delete from public.laba_bersih where id_usaha in ($1, $2)"_s, {_biz.admin.idUsaha, _otherUsaha});
    }

    void deleteSelectedDays()
    {
        QStringList days;
        for (int i = 0; i < 4; ++i) {
            days << key(_month.start.addDays(i));
            store(days.last(), 100 * (i + 1));
        }
        store(_otherUsaha, days[0], 5);
        auto page = openPage();
        QCOMPARE(page->rows().size(), 4);
        QTest::mouseClick(page->frame()->selectButton(), Qt::LeftButton);
        for (const QString &d : {days[2], days[0], days[1]})
            tapCard(*page, d);
        SelectionBar *bar = page->frame()->selectionBar();
        QCOMPARE(bar->countLabel()->text(), u"3 dipilih"_s);
        const qsizetype logsBefore = logs().size();

        // A dismissed confirmation deletes and logs nothing, and keeps the selection.
        QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
        QCOMPARE(answerConfirmation(false), u"3 data harian akan dihapus permanen."_s);
        QTRY_VERIFY(!shownDialog(u"confirmDialog"_s));
        QTest::qWait(100);   // room for a write that should not happen
        QCOMPARE(storedCount(_biz.admin.idUsaha, days[0], days[3]), 4);
        QCOMPARE(logs().size(), logsBefore);
        QCOMPARE(page->frame()->selected().size(), 3);

        QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
        answerConfirmation(true);
        QCOMPARE(takeTopToast(), u"Data terpilih berhasil dihapus."_s);
        QCOMPARE(storedCount(_biz.admin.idUsaha, days[0], days[2]), 0);
        QCOMPARE(storedCount(_biz.admin.idUsaha, days[3], days[3]), 1);
        QCOMPARE(storedCount(_otherUsaha, days[0], days[0]), 1);
        const QJsonArray after = logs();
        QCOMPARE(after.size(), logsBefore + 1);
        QCOMPARE(after.last()[u"detail"_s].toString(),
                 u"Delete Selected | Jumlah: 3 | Periode: "_s + periodLabel(_month.start, _month.end));
        QCOMPARE(after.last()[u"halaman"_s].toString(), u"Laporan Laba Bersih"_s);
        QCOMPARE(after.last()[u"user_id"_s].toString(), _biz.admin.userId);
        QVERIFY(!page->frame()->selectMode());
        QTRY_COMPARE(page->rows().size(), 1);
        settle(*page);
    }

    // "Hapus Semua" removes every stored day of the month shown, and logs the totals shown.
    void deleteThePeriod()
    {
        store(key(_month.start), 1250000, 300000, 500000);
        store(key(_month.end), 750000, 0, -20000);
        store(key(_month.start.addDays(-1)), 7);
        store(key(_month.end.addDays(1)), 8);
        store(_otherUsaha, key(_month.start), 9);
        auto page = openPage();
        QCOMPARE(page->rows().size(), 2);
        const qsizetype logsBefore = logs().size();
        const QString label = periodLabel(_month.start, _month.end);

        QTest::mouseClick(page->frame()->deleteAllButton(), Qt::LeftButton);
        QCOMPARE(answerConfirmation(true), u"Semua data harian pada periode "_s + label + u" akan dihapus permanen."_s);
        QCOMPARE(takeTopToast(), u"Semua data pada filter ini berhasil dihapus."_s);
        QCOMPARE(storedCount(_biz.admin.idUsaha, key(_month.start), key(_month.end)), 0);
        QCOMPARE(storedCount(_biz.admin.idUsaha, key(_month.start.addDays(-1)), key(_month.start.addDays(-1))), 1);
        QCOMPARE(storedCount(_biz.admin.idUsaha, key(_month.end.addDays(1)), key(_month.end.addDays(1))), 1);
        QCOMPARE(storedCount(_otherUsaha, key(_month.start), key(_month.end)), 1);
        const QJsonArray after = logs();
        QCOMPARE(after.size(), logsBefore + 1);
        QCOMPARE(after.last()[u"detail"_s].toString(),
                 u"Delete All | Periode: "_s + label + u" | Penjualan: Rp 2.000.000 | HPP: Rp 200 | Laba Kotor: "
                 "Rp 1.999.800 | Beban Usaha: Rp 100 | Sewa&Peny: Rp 300.000 | Servis: Rp 2.000 | Biaya Lain: Rp 20 |"
                 " Laba Bersih: Rp 480.000"_s);
        QTRY_VERIFY(page->rows().isEmpty());
        settle(*page);
    }

    void deletionThatFindsNothingSaysSo_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected days") << true;
        QTest::newRow("the period") << false;
    }
    void deletionThatFindsNothingSaysSo()
    {
        QFETCH(bool, selected);
        const QString day = key(_month.start);
        store(day, 100);
        auto page = openPage();
        QCOMPARE(page->rows().size(), 1);
        if (selected) {
            QTest::mouseClick(page->frame()->selectButton(), Qt::LeftButton);
            tapCard(*page, day);
        }
        app_session::exec(u"delete from public.laba_bersih where id_usaha = $1"_s, {_biz.admin.idUsaha});
        const qsizetype logsBefore = logs().size();
        QTest::mouseClick(selected ? page->frame()->selectionBar()->deleteButton() : page->frame()->deleteAllButton(),
                          Qt::LeftButton);
        answerConfirmation(true);
        QCOMPARE(takeTopToast(), u"Tidak ada data yang dihapus"_s);
        QCOMPARE(logs().size(), logsBefore);
        QTRY_VERIFY(page->rows().isEmpty());
        settle(*page);
    }

    // 1,200 days with equal sales, sorted by sales: the server answers 1,000 at most, and the pages
    // of the read are cut under the day, so no day repeats or goes missing across the cut.
    void readsEveryDayPastTheServerCapUnderATiedSort()
    {
        const QDate today = app_clock::today();
        app_session::exec(u"insert into public.laba_bersih (id_usaha, tanggal, penjualan, sewa_penyusutan)"
                          " select $1, $2::date - i, 500, 1 from generate_series(0, 1199) as i"_s,
                          {_biz.admin.idUsaha, key(today)});
        auto page = openPage();
        page->_applySort(1);   // "Penjualan": every value the same
        page->frame()->filterBar()->presetButton(u"all"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->frame()->loading(); }, 20000));
        QCOMPARE(page->rows().size(), 1200);
        QSet<QString> days;
        Decimal sewa;
        for (const Row &r : page->rows()) {
            days.insert(r.tanggal);
            sewa += r.sewaPenyusutan;
        }
        QCOMPARE(days.size(), 1200);
        QCOMPARE(sewa, Decimal::fromWhole(1200));   // all of it on the latest day
        QCOMPARE(page->rows().first().tanggal, key(today.addDays(-1199)));   // ties keep the date order
        QCOMPARE(page->rows().last().sewaPenyusutan, Decimal::fromWhole(1200));
    }
};

QTEST_MAIN(LaporanLBServerTest)
#include "laporanLB.moc"
