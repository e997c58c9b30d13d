// The stock page against lorenta-server: a saved day opened again with its stored cells, "Semua
// Kategori" against one category, a load that fails and a Simpan after it, two days whose
// answers arrive out of order, an earlier day saved again reaching the later days and the
// report, and saves whose request comes late or whose answer is lost (through the fault proxy).

#include "input_pbp.h"
#include "input_pbp_model.h"
#include "pages/laporan_stok.h"
#include "widget/period_filter_bar.h"
#include "widget/report_frame.h"

#include "backend/backend.h"
#include "client_tenant.h"
#include "fault_proxy.h"
#include "preferences.h"
#include "server_fixture.h"
#include "toast_log.h"
#include "ui_probe.h"

#include "await_task.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Fault = FaultProxy::Fault;
using lorenta::PgConnection;
using Col = StokTableModel::Column;

namespace {

QDate day(int d)
{
    return QDate(2025, 5, d);
}

} // namespace

class InputPBPServerTest final : public QObject
{
    Q_OBJECT

    QTemporaryDir _prefs;
    QByteArray _conninfo;
    std::unique_ptr<PgConnection> _pg;
    ServerProcess _server;
    ClientTenant _tenant;
    std::unique_ptr<Backend> _db;

    std::unique_ptr<InputPBP> openPage(Backend *db = nullptr)
    {
        auto page = std::make_unique<InputPBP>(_tenant.idUsaha, db ? *db : *_db);
        page->resize(1280, 900);
        page->show();
        QSignalSpy first(page.get(), &InputPBP::loadFinished);
        if (!first.wait(10000))
            qWarning("the first load did not finish");
        return page;
    }

    void buy(const QDate &d, const QString &jenis, const QString &id, const QString &nama, const QString &jumlah,
             const QString &harga)
    {
        _pg->exec("insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga)"
                  " values ($1, $2, $3, $4, $5, $6, 'kg', $7)",
                  {_tenant.idUsaha.toUtf8(), d.toString(Qt::ISODate).toUtf8(), jenis.toUtf8(), id.toUtf8(),
                   nama.toUtf8(), jumlah.toUtf8(), harga.toUtf8()});
    }

    // The stored rows of a day as "item|category|awal|beli|ambil|stok_akhir|total_harga", by item.
    QStringList stored(const QDate &d)
    {
        const auto r = _pg->exec("select id_bahan || '|' || kategori || '|' || awal || '|' || beli || '|' || ambil"
                                 " || '|' || stok_akhir || '|' || total_harga from public.laporan_stok"
                                 " where id_usaha = $1 and tanggal = $2 order by id_bahan",
                                 {_tenant.idUsaha.toUtf8(), d.toString(Qt::ISODate).toUtf8()});
        QStringList out;
        for (int i = 0; i < r.rows(); ++i)
            out << r.text(i, 0);
        return out;
    }

    static void type(InputPBP &page, int row, int column, const QString &text)
    {
        StokTableModel *m = page.model();
        QVERIFY(m->setData(m->index(row, column), text));
    }
    static QString cell(InputPBP &page, int row, int column)
    {
        return page.model()->index(row, column).data().toString();
    }

private slots:
    void initTestCase()
    {
        if (!ServerProcess::environmentReady())
            QSKIP("LORENTA_SERVER_BIN / LORENTA_TEST_PG not set (run scripts/test.sh)");
        QVERIFY(_prefs.isValid());
        Preferences::setDefaultPath(_prefs.filePath(u"prefs.ini"_s));
        _conninfo = clientSchemaDatabase(u"input_pbp_page"_s);
        _pg = std::make_unique<PgConnection>(_conninfo);
        // In this database of the test's own, the opening state fails on 9 May and is slow on 8 May.
        _pg->exec("alter function public.stok_pembuka(text, date) rename to stok_pembuka_asli");
        _pg->exec(R"(create function public.stok_pembuka(p_id_usaha text, p_tanggal date)
            returns table (id_bahan text, sebelum jsonb, tersimpan jsonb, lapisan jsonb, kurang numeric)
            language plpgsql stable security invoker set search_path = '' as $$
            begin
              if p_tanggal = '2025-05-09' then raise exception 'pembuka gagal'; end if;
              if p_tanggal = '2025-05-08' then perform pg_sleep(1.5); end if;
              return query select * from public.stok_pembuka_asli(p_id_usaha, p_tanggal);
            end $$)");
        _pg->exec("grant execute on function public.stok_pembuka(text, date) to authenticated");
        const QString why = _server.start({}, _conninfo);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        _tenant = ClientTenant::create(*_pg);

        BackendOptions o;
        o.url = _server.url;
        o.anonKey = QString::fromUtf8(_tenant.token());
        o.persistSession = false;
        o.autoRefresh = false;
        o.restoreSession = false;
        o.secretStore = std::make_shared<MemoryStore>();
        _db = std::make_unique<Backend>(o);

        // 1 May: Tomat bought 10 at 12.000, 4 used. 2 May: Kol bought in Sayur, Garam in Bumbu.
        buy(day(1), u"Sayur"_s, u"TOM"_s, u"Tomat"_s, u"10"_s, u"12000"_s);
        _pg->exec("insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal,"
                  " beli, ambil, stok_akhir, total_harga) values ($1, '2025-05-01', 'TOM', 'Sayur', 'Tomat', 'kg',"
                  " 0, 10, 4, 6, 72000)",
                  {_tenant.idUsaha.toUtf8()});
        buy(day(2), u"Sayur"_s, u"KOL"_s, u"Kol"_s, u"5"_s, u"1000"_s);
        buy(day(2), u"Bumbu"_s, u"GRM"_s, u"Garam"_s, u"2.5"_s, u"4000"_s);
        buy(day(8), u"Sayur"_s, u"LMB"_s, u"Lombok"_s, u"1"_s, u"1000"_s);
    }

    void cleanupTestCase()
    {
        _db.reset();
        _server.stop();
    }

    void aSavedDayOpensWithItsStoredCells()
    {
        auto page = openPage();
        awaitTask(page->changeDate(day(2)));
        awaitTask(page->changeKategori(u"Sayur"_s));
        QCOMPARE(page->kategoriList(), (QStringList{u"Semua Kategori"_s, u"Bumbu"_s, u"Sayur"_s}));
        QCOMPARE(page->model()->rows().size(), 2);
        QCOMPARE(cell(*page, 0, Col::Nama), u"Kol"_s);
        QCOMPARE(cell(*page, 1, Col::Nama), u"Tomat"_s);
        QCOMPARE(cell(*page, 1, Col::StokAwal), u"6"_s);        // the 1st's closing stock
        QCOMPARE(cell(*page, 1, Col::TotalHarga), u"72.000"_s); // 6 left of the 1st's 10 at 12.000
        type(*page, 0, Col::Pemakaian, u"2"_s);
        type(*page, 1, Col::Pemakaian, u"1,5"_s);
        QVERIFY(awaitTask(page->simpan()));
        QCOMPARE(stored(day(2)), (QStringList{u"KOL|Sayur|0|5|2|3|3000"_s, u"TOM|Sayur|6|0|1.5|4.5|54000"_s}));
        page.reset();

        // Opened again, the day shows what was stored; one correction keeps the other item's usage.
        page = openPage();
        awaitTask(page->changeDate(day(2)));
        awaitTask(page->changeKategori(u"Sayur"_s));
        QCOMPARE(cell(*page, 0, Col::Pemakaian), u"2"_s);
        QCOMPARE(cell(*page, 1, Col::Pemakaian), u"1.5"_s);
        QCOMPARE(cell(*page, 1, Col::StokAkhir), u"4.5"_s);
        type(*page, 0, Col::Pemakaian, u"3"_s);
        QVERIFY(awaitTask(page->simpan()));
        QCOMPARE(stored(day(2)), (QStringList{u"KOL|Sayur|0|5|3|2|2000"_s, u"TOM|Sayur|6|0|1.5|4.5|54000"_s}));

        // "Semua Kategori" stores each row under its own category; one category leaves the others.
        awaitTask(page->changeKategori(u"Semua Kategori"_s));
        QCOMPARE(page->model()->rows().size(), 3);
        QVERIFY(awaitTask(page->simpan()));
        QCOMPARE(stored(day(2)), (QStringList{u"GRM|Bumbu|0|2.5|0|2.5|10000"_s, u"KOL|Sayur|0|5|3|2|2000"_s,
                                              u"TOM|Sayur|6|0|1.5|4.5|54000"_s}));
        awaitTask(page->changeKategori(u"Sayur"_s));
        type(*page, 1, Col::Pemakaian, u"6"_s);
        QVERIFY(awaitTask(page->simpan()));
        QCOMPARE(stored(day(2)), (QStringList{u"GRM|Bumbu|0|2.5|0|2.5|10000"_s, u"KOL|Sayur|0|5|3|2|2000"_s,
                                              u"TOM|Sayur|6|0|6|0|0"_s}));
    }

    void aFailedLoadThenSimpanStoresNothing()
    {
        auto page = openPage();
        awaitTask(page->changeDate(day(2)));
        awaitTask(page->changeKategori(u"Sayur"_s));
        QVERIFY(!page->model()->rows().isEmpty());
        awaitTask(page->changeDate(day(9)));
        const QString toast = takeTopToast();
        QVERIFY2(toast.startsWith(u"Gagal memuat bahan: "_s) && toast.contains(u"pembuka gagal"_s), qPrintable(toast));
        QVERIFY(page->model()->rows().isEmpty());
        QCOMPARE(page->selectedDate(), std::optional<QDate>(day(9)));
        QVERIFY(!awaitTask(page->simpan()));
        QCOMPARE(takeTopToast(), u"Tidak ada data bahan untuk disimpan"_s);
        QCOMPARE(stored(day(9)), QStringList{});
    }

    // Wortel bought 10 at 12.000 on the 11th and 5 at 13.000 on the 13th, used 4 and 3. The 11th
    // saved again with usage 2: the 13th opens with its closing 8 and holds 10 worth 125.000, and
    // the report sums the new values.
    void anEarlierDaySavedAgainReachesTheLaterDays()
    {
        buy(day(11), u"Umbi"_s, u"WRT"_s, u"Wortel"_s, u"10"_s, u"12000"_s);
        buy(day(13), u"Umbi"_s, u"WRT"_s, u"Wortel"_s, u"5"_s, u"13000"_s);
        auto page = openPage();
        const auto saveDay = [&](int d, const QString &pemakaian) {
            awaitTask(page->changeDate(day(d)));
            awaitTask(page->changeKategori(u"Umbi"_s));
            QCOMPARE(page->model()->rows().size(), 1);
            type(*page, 0, Col::Pemakaian, pemakaian);
            QVERIFY(awaitTask(page->simpan()));
        };
        saveDay(11, u"4"_s);
        saveDay(13, u"3"_s);
        QCOMPARE(stored(day(13)), QStringList{u"WRT|Umbi|6|5|3|8|101000"_s});
        saveDay(11, u"2"_s);
        QCOMPARE(stored(day(11)), QStringList{u"WRT|Umbi|0|10|2|8|96000"_s});
        QCOMPARE(stored(day(13)), QStringList{u"WRT|Umbi|8|5|3|10|125000"_s});

        awaitTask(page->changeDate(day(13)));
        awaitTask(page->changeKategori(u"Umbi"_s));
        QCOMPARE(cell(*page, 0, Col::StokAwal), u"8"_s);
        QCOMPARE(cell(*page, 0, Col::StokAkhir), u"10"_s);
        QCOMPARE(cell(*page, 0, Col::TotalHarga), u"125.000"_s);
        page.reset();

        LaporanStok report(_tenant.idUsaha, *_db);
        report.resize(1200, 800);
        report.show();
        report.frame()->filterBar()->presetButton(u"all"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return report.categories().contains(u"Umbi"_s); }, 15000));
        QComboBox *box = report.categoryBox();
        box->setCurrentIndex(box->findText(u"Umbi"_s));
        emit box->activated(box->currentIndex());
        QVERIFY(QTest::qWaitFor([&] { return report.rowsCategory() == u"Umbi"_s && !report.frame()->loading(); }, 15000));
        QCOMPARE(report.rows().size(), 1);
        QCOMPARE(report.rows()[0].akhir.toPlain(), u"10"_s);
        QCOMPARE(report.rows()[0].totalHarga.toPlain(), u"221000"_s);   // 96.000 + 125.000
    }

    void twoDatesAnsweringOutOfOrder()
    {
        auto page = openPage();
        awaitTask(page->changeKategori(u"Sayur"_s));
        QSignalSpy done(page.get(), &InputPBP::loadFinished);
        page->changeDate(day(8));                 // answers after 1.5 s
        awaitTask(page->changeDate(day(3)));      // asked later, answers first
        QTest::qWait(2500);
        QCOMPARE(done.count(), 1);
        QCOMPARE(page->selectedDate(), std::optional<QDate>(day(3)));
        QStringList names;
        for (const auto &r : page->model()->rows())
            names << r.namaBahan;
        QCOMPARE(names, (QStringList{u"Kol"_s, u"Tomat"_s}));   // carried from the 2nd, no Lombok of the 8th
        QVERIFY(awaitTask(page->simpan()));
        QCOMPARE(stored(day(3)).size(), 2);
        QCOMPARE(stored(day(8)), QStringList{});
    }

    // The request of a save is held until the page gave up ("Gagal menyimpan"); the next save
    // stores 5; then the held request reaches the server. The save told failed stores nothing.
    void aSaveToldFailedNeverLandsLater()
    {
        buy(day(20), u"Buah"_s, u"APL"_s, u"Apel"_s, u"10"_s, u"3000"_s);
        const QString rpc = u"/rest/v1/rpc/simpan_laporan_stok"_s;
        FaultProxy proxy(_server.url);
        auto db = proxy.client(QString::fromUtf8(_tenant.token()), 3000ms);
        ToastLog toasts;
        auto page = openPage(db.get());
        awaitTask(page->changeDate(day(20)));
        awaitTask(page->changeKategori(u"Buah"_s));
        QCOMPARE(page->model()->rows().size(), 1);

        type(*page, 0, Col::Pemakaian, u"3"_s);
        proxy.add("POST", rpc, Fault::Hold);
        QVERIFY(!awaitTask(page->simpan()));
        QVERIFY2(toasts.messages.last().startsWith(u"Gagal menyimpan: "_s), qPrintable(toasts.messages.last()));
        QCOMPARE(proxy.reached("POST", rpc), 0);

        type(*page, 0, Col::Pemakaian, u"5"_s);
        QVERIFY(awaitTask(page->simpan()));
        QCOMPARE(toasts.messages.last(), u"Data stok berhasil disimpan"_s);
        QCOMPARE(stored(day(20)), QStringList{u"APL|Buah|0|10|5|5|15000"_s});

        proxy.release();
        QTRY_VERIFY(proxy.exchanges("POST", rpc).first().status != 0);
        QCOMPARE(stored(day(20)), QStringList{u"APL|Buah|0|10|5|5|15000"_s});
    }

    // The server stored the save, and every answer to it was lost (Qt's resend too): the page
    // asks whether it was applied, says it was saved, and the next save of the day builds on it.
    void aLostAnswerIsSettledAsSaved()
    {
        buy(day(21), u"Buah"_s, u"JRK"_s, u"Jeruk"_s, u"8"_s, u"2000"_s);
        const QString rpc = u"/rest/v1/rpc/simpan_laporan_stok"_s;
        FaultProxy proxy(_server.url);
        auto db = proxy.client(QString::fromUtf8(_tenant.token()), 3000ms);
        ToastLog toasts;
        auto page = openPage(db.get());
        awaitTask(page->changeDate(day(21)));
        awaitTask(page->changeKategori(u"Buah"_s));
        const int jeruk = page->model()->rows().size() - 1;   // sorted by name: Apel carried from the 20th first
        QCOMPARE(cell(*page, jeruk, Col::Nama), u"Jeruk"_s);

        type(*page, jeruk, Col::Pemakaian, u"2"_s);
        proxy.add("POST", rpc, Fault::DropAnswer, 5);
        QVERIFY(awaitTask(page->simpan()));
        QCOMPARE(toasts.messages.last(), u"Data stok berhasil disimpan"_s);
        QVERIFY(!page->isDirty());
        QVERIFY(proxy.reached("POST", rpc) >= 1);
        QVERIFY(stored(day(21)).contains(u"JRK|Buah|0|8|2|6|12000"_s));

        proxy.clearFaults();
        type(*page, jeruk, Col::Pemakaian, u"3"_s);
        QVERIFY(awaitTask(page->simpan()));
        QCOMPARE(toasts.messages.last(), u"Data stok berhasil disimpan"_s);
        QVERIFY(stored(day(21)).contains(u"JRK|Buah|0|8|3|5|10000"_s));
    }
};

QTEST_MAIN(InputPBPServerTest)
#include "input_pbp.moc"
