// The stock-usage report against the local server, as the admin of a fresh business uses it: the
// category list of a period and a choice it keeps, lines folded by the backend, "Hapus Terpilih"
// under every category and "Hapus Semua" of a category with their activity-log rows, the last
// rows of a category going with it, and a deletion whose answer is lost or that arrives late.

#include "app_session.h"
#include "backend/backend.h"
#include "fault_proxy.h"
#include "pages/laporan_stok.h"
#include "report_waits.h"
#include "test_business.h"
#include "ui_probe.h"
#include "widget/period_filter_bar.h"
#include "widget/report_frame.h"
#include "widget/selection_bar.h"
#include "widget/top_toast.h"
#include "widget/wide_table.h"
#include "test_clock.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace stok_report;
using period::Period;

namespace {

QString key(QDate d)
{
    return d.toString(Qt::ISODate);
}

void choose(LaporanStok &page, const QString &kategori)
{
    QComboBox *box = page.categoryBox();
    const int i = box->findText(kategori);
    QVERIFY2(i >= 0, qPrintable(kategori + u" among "_s + page.categories().join(u", "_s)));
    box->setCurrentIndex(i);
    emit box->activated(i);
}

// A tap on an item's line (which ticks it in select mode).
void tapLine(LaporanStok &page, const QString &id)
{
    int row = -1;
    for (int i = 0; i < page.rows().size(); ++i)
        if (page.rows()[i].id == id)
            row = i;
    QVERIFY2(row >= 0, qPrintable(id));
    QTableView *view = page.frame()->table()->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 2)).center());
}

} // namespace

class LaporanStokServerTest : public QObject
{
    Q_OBJECT

    TestBusiness _biz;
    QString _otherUsaha;   // a second business, whose rows no action may touch
    Period _month;

    // A row as it stands, without the later days following it: the report reads what is stored.
    void store(const QString &usaha, QDate day, const QString &id, const QString &kategori, const QString &nama,
               int awal = 5)
    {
        app_session::exec(u"begin"_s);
        app_session::exec(u"select set_config('lorenta.stok_ikut', 'on', true)"_s);
        app_session::exec(u"insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan,"
                          " awal, beli, ambil, stok_akhir, total_harga) values ($1, $2::date, nullif($3, ''), $4, $5,"
                          " 'kg', $6::numeric, 1, 2, $6::numeric - 1, 100)"_s,
                          {usaha, key(day), id, kategori, nama, QString::number(awal)});
        app_session::exec(u"commit"_s);
    }
    void store(QDate day, const QString &id, const QString &kategori, const QString &nama, int awal = 5)
    {
        store(_biz.admin.idUsaha, day, id, kategori, nama, awal);
    }

    // "id|kategori|tanggal" of the business's stored rows, in that order.
    QStringList stored(const QString &usaha)
    {
        const QJsonArray rows = app_session::query(
            u"select r from (select coalesce(id_bahan, '') || '|' || kategori || '|' || tanggal::text as r"
            " from public.laporan_stok where id_usaha = $1) s order by r collate \"C\""_s,
            {usaha});
        QStringList out;
        for (const QJsonValue &r : rows)
            out << r[u"r"_s].toString();
        return out;
    }

    QJsonArray logs()
    {
        return app_session::query(u"select aktivitas, detail, halaman, user_id::text as user_id from public.log_aktivitas"
                                  " where id_usaha = $1 and aktivitas = 'Delete' order by id"_s,
                                  {_biz.admin.idUsaha});
    }

    std::unique_ptr<LaporanStok> openPage(Backend *db = nullptr)
    {
        auto page = std::make_unique<LaporanStok>(_biz.admin.idUsaha, db ? *db : app_session::backend());
        page->resize(1200, 800);
        page->show();
        return page;
    }

    // The month chosen, its categories listed, then kategori's lines.
    void showMonth(LaporanStok &page, const QString &kategori)
    {
        page.frame()->filterBar()->presetButton(u"month"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return page.categories().contains(kategori); }, 15000));
        choose(page, kategori);
        QVERIFY(QTest::qWaitFor([&] { return page.rowsCategory() == kategori && !page.frame()->loading(); }, 15000));
    }

    // Waits until the action has ended (its toast gone, its reloads done).
    void settle(LaporanStok &page)
    {
        QVERIFY(settleReport(page, *page.frame(), 100));
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        LORENTA_NEED_TEST_SERVER();
        try {
            _biz = TestBusiness::create(u"Warung Stok"_s, u"Malang"_s);
            _otherUsaha = TestBusiness::bareUsaha();
        } catch (const std::exception &e) {
            QFAIL(qPrintable(u"preparing the business failed: "_s + QString::fromUtf8(e.what())));
        }
        _month = period::monthOf(app_clock::today());
    }

    void init()
    {
        app_session::exec(u"delete from public.laporan_stok where id_usaha in ($1, $2)"_s, {_biz.admin.idUsaha, _otherUsaha});
    }

    // "Semua Kategori" first, then the period's categories in code-unit order (blanks trimmed,
    // once each); another business's never; a choice kept while the new period still lists it.
    void categoryList()
    {
        store(_month.start, u"A1"_s, u"sayur"_s, u"a"_s);
        store(_month.start, u"A2"_s, u"Sayur "_s, u"b"_s);
        store(_month.start, u"A3"_s, u"Sayur"_s, u"c"_s);
        store(_month.start, u"A4"_s, u"Bumbu"_s, u"d"_s);
        store(_month.start.addDays(-40), u"A5"_s, u"Daging"_s, u"e"_s);
        store(_otherUsaha, _month.start, u"Z1"_s, u"Rahasia"_s, u"z"_s);
        auto page = openPage();
        showMonth(*page, u"Sayur"_s);
        QCOMPARE(page->categories(), (QStringList{kSemuaKategori, u"Bumbu"_s, u"Sayur"_s, u"sayur"_s}));
        QCOMPARE(page->rows().size(), 1);   // exactly "Sayur": the trailing blank is another name
        QCOMPARE(page->rows()[0].id, u"A3"_s);

        page->frame()->filterBar()->presetButton(u"all"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return page->categories().contains(u"Daging"_s); }, 15000));
        QCOMPARE(page->categories(), (QStringList{kSemuaKategori, u"Bumbu"_s, u"Daging"_s, u"Sayur"_s, u"sayur"_s}));
        QCOMPARE(page->selectedCategory(), std::optional<QString>(u"Sayur"_s));
        QCOMPARE(page->categoryBox()->currentText(), u"Sayur"_s);
        settle(*page);
        QCOMPARE(page->rowsCategory(), std::optional<QString>(u"Sayur"_s));
        QCOMPARE(page->frame()->rowsPeriod()->start, QDate(2020, 1, 1));
    }

    // Under "Semua Kategori" the chosen items' rows of the period go in every category; the log row
    // names the count, the period and the category.
    void deleteSelectedUnderEveryCategory()
    {
        store(_month.start, u"BWG"_s, u"Sayur"_s, u"Bawang"_s, 10);
        store(_month.start.addDays(1), u"BWG"_s, u"Bumbu"_s, u"Bawang"_s, 8);
        store(_month.start, u"CAB"_s, u"Sayur"_s, u"cabai"_s);
        store(_month.start, u"APL"_s, u"Buah"_s, u"apel"_s);
        store(_month.start, QString(), u"Buah"_s, u"Tanpa ID"_s);
        store(_month.start.addDays(-1), u"BWG"_s, u"Sayur"_s, u"Bawang"_s);
        store(_otherUsaha, _month.start, u"BWG"_s, u"Sayur"_s, u"Bawang"_s);
        auto page = openPage();
        showMonth(*page, kSemuaKategori);
        QStringList names;
        for (const Line &l : page->rows())
            names << l.namaBahan;
        QCOMPARE(names, (QStringList{u"Bawang"_s, u"Tanpa ID"_s, u"apel"_s, u"cabai"_s}));
        QCOMPARE(page->rows()[0].awal, Decimal::fromWhole(10));   // the first day's opening stock
        QCOMPARE(page->rows()[0].beli, Decimal::fromWhole(2));    // both days summed

        QTest::mouseClick(page->frame()->selectButton(), Qt::LeftButton);
        tapLine(*page, u"BWG"_s);
        tapLine(*page, u"APL"_s);
        SelectionBar *bar = page->frame()->selectionBar();
        QCOMPARE(bar->countLabel()->text(), u"2 dipilih"_s);
        const qsizetype logsBefore = logs().size();

        // A dismissed confirmation deletes and logs nothing, and keeps the selection.
        QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
        QCOMPARE(answerConfirmation(false), u"2 data akan dihapus permanen."_s);
        QTRY_VERIFY(!shownDialog(u"confirmDialog"_s));
        QTest::qWait(100);
        QCOMPARE(stored(_biz.admin.idUsaha).size(), 6);
        QCOMPARE(logs().size(), logsBefore);
        QCOMPARE(page->frame()->selected().size(), 2);

        QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
        answerConfirmation(true);
        QCOMPARE(takeTopToast(), u"Data terpilih berhasil dihapus."_s);
        QCOMPARE(stored(_biz.admin.idUsaha), (QStringList{u"BWG|Sayur|"_s + key(_month.start.addDays(-1)),
                                                      u"CAB|Sayur|"_s + key(_month.start),
                                                      u"|Buah|"_s + key(_month.start)}));
        QCOMPARE(stored(_otherUsaha).size(), 1);
        const QJsonArray after = logs();
        QCOMPARE(after.size(), logsBefore + 1);
        QCOMPARE(after.last()[u"detail"_s].toString(),
                 u"Delete Selected | Jumlah: 2 | Periode: "_s + dateText(_month.start) + u" s/d "_s + dateText(_month.end)
                     + u" | Kategori: Semua Kategori"_s);
        QCOMPARE(after.last()[u"halaman"_s].toString(), u"Laporan Persediaan Bahan Pokok (PBP)"_s);
        QCOMPARE(after.last()[u"user_id"_s].toString(), _biz.admin.userId);
        QVERIFY(!page->frame()->selectMode());
        QTRY_COMPARE(page->rows().size(), 2);
        settle(*page);
    }

    // "Hapus Semua" of a category that loses its last rows: the category is no longer offered,
    // the choice goes and the placeholder shows; other categories and periods stay.
    void deleteAllOfACategory()
    {
        store(_month.start, u"BWG"_s, u"Sayur"_s, u"Bawang"_s);
        store(_month.end, u"CAB"_s, u"Sayur"_s, u"cabai"_s);
        store(_month.start, u"APL"_s, u"Buah"_s, u"apel"_s);
        store(_month.end.addDays(1), u"BWG"_s, u"Sayur"_s, u"Bawang"_s);
        auto page = openPage();
        showMonth(*page, u"Sayur"_s);
        QCOMPARE(page->rows().size(), 2);
        const qsizetype logsBefore = logs().size();
        const QString periode = dateText(_month.start) + u" s/d "_s + dateText(_month.end);

        QTest::mouseClick(page->frame()->deleteAllButton(), Qt::LeftButton);
        QCOMPARE(answerConfirmation(true), u"Semua data pada periode "_s + periode + u" (Sayur) akan dihapus permanen."_s);
        QCOMPARE(takeTopToast(), u"Semua data pada filter ini berhasil dihapus."_s);
        QCOMPARE(stored(_biz.admin.idUsaha), (QStringList{u"APL|Buah|"_s + key(_month.start),
                                                      u"BWG|Sayur|"_s + key(_month.end.addDays(1))}));
        const QJsonArray after = logs();
        QCOMPARE(after.size(), logsBefore + 1);
        QCOMPARE(after.last()[u"aktivitas"_s].toString(), u"Delete"_s);
        QCOMPARE(after.last()[u"detail"_s].toString(), u"Delete All | Periode: "_s + periode + u" | Kategori: Sayur"_s);
        QCOMPARE(after.last()[u"halaman"_s].toString(), u"Laporan Persediaan Bahan Pokok (PBP)"_s);

        QVERIFY(QTest::qWaitFor([&] { return !page->categories().contains(u"Sayur"_s); }, 10000));
        settle(*page);
        QCOMPARE(page->categories(), (QStringList{kSemuaKategori, u"Buah"_s}));
        QVERIFY(!page->selectedCategory());
        QVERIFY(page->rows().isEmpty());
        QCOMPARE(page->frame()->model()->rowCount(), 1);   // the placeholder row
        QVERIFY(!page->frame()->deleteAllButton()->isEnabled());
    }

    // Rows gone meanwhile (another device): the deletion says that nothing was removed and logs nothing.
    void deletionThatFindsNothingSaysSo()
    {
        store(_month.start, u"BWG"_s, u"Sayur"_s, u"Bawang"_s);
        auto page = openPage();
        showMonth(*page, u"Sayur"_s);
        app_session::exec(u"delete from public.laporan_stok where id_usaha = $1"_s, {_biz.admin.idUsaha});
        const qsizetype logsBefore = logs().size();
        QTest::mouseClick(page->frame()->deleteAllButton(), Qt::LeftButton);
        answerConfirmation(true);
        QCOMPARE(takeTopToast(), u"Tidak ada data yang dihapus"_s);
        QCOMPARE(logs().size(), logsBefore);
        settle(*page);
        QVERIFY(page->rows().isEmpty());
    }

    // "Hapus Semua" whose answer was lost (Qt sends it again by itself) deletes and logs once; one
    // held past the client's limit, let through after another device saved an item again, leaves
    // that item's rows as they are now.
    void lostOrLateDeletionHolds_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("answer lost") << int(FaultProxy::Fault::DropAnswer);
        QTest::newRow("held, an item saved again meanwhile") << int(FaultProxy::Fault::Hold);
    }
    void lostOrLateDeletionHolds()
    {
        QFETCH(int, fault);
        const bool held = FaultProxy::Fault(fault) == FaultProxy::Fault::Hold;
        store(_month.start, u"BWG"_s, u"Sayur"_s, u"Bawang"_s);
        store(_month.start, u"CAB"_s, u"Sayur"_s, u"cabai"_s);
        FaultProxy proxy(qEnvironmentVariable("LORENTA_TEST_URL"));
        for (const QByteArray &method : {QByteArray("POST"), QByteArray("DELETE")})
            proxy.add(method, method == "POST" ? u"/rest/v1/rpc/hapus_laporan_stok"_s : u"/rest/v1/laporan_stok"_s,
                      FaultProxy::Fault(fault));
        auto db = proxy.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), _biz.admin.email, _biz.admin.password,
                                       std::chrono::milliseconds(1500));
        auto page = openPage(db.get());
        showMonth(*page, u"Sayur"_s);
        QCOMPARE(page->rows().size(), 2);
        const qsizetype logsBefore = logs().size();

        QTest::mouseClick(page->frame()->deleteAllButton(), Qt::LeftButton);
        answerConfirmation(true);
        if (!held) {
            QCOMPARE(takeTopToast(), u"Semua data pada filter ini berhasil dihapus."_s);
            QVERIFY(stored(_biz.admin.idUsaha).isEmpty());
            QCOMPARE(logs().size(), logsBefore + 1);
        } else {
            QVERIFY(takeTopToast().startsWith(u"Gagal hapus semua: "_s));
            app_session::exec(u"update public.laporan_stok set ambil = 3 where id_usaha = $1 and id_bahan = 'BWG'"_s,
                              {_biz.admin.idUsaha});
            proxy.release();   // the held deletion arrives after all
            QTRY_VERIFY_WITH_TIMEOUT(proxy.heldAnswered(), 10000);
            QCOMPARE(stored(_biz.admin.idUsaha), QStringList{u"BWG|Sayur|"_s + key(_month.start)});
        }
        settle(*page);
        page.reset();   // the page goes before its client does
    }
};

QTEST_MAIN(LaporanStokServerTest)
#include "laporan_stok.moc"
