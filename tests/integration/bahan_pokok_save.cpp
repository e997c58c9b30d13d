// The purchase input against a lorenta-server of the test's own: one request per save, what a save
// leaves out, a day opened from its stored rows, edits during a save, a failing save behind the
// leave check, deleting a category, the live refresh under a burst of another client's rows, two
// businesses on one computer, and (through the fault proxy) saves whose request comes late or
// whose answer is lost, two windows handing out one new ID, another device's newer rows, and
// category deletions that come late, whose answer is lost, or that meet rows changed since.

#include "input_bahan_pokok_page.h"
#include "input_bahan_pokok_page_card.h"
#include "input_bahan_pokok_page_screen.h"
#include "model/bahan_pokok_copy.h"
#include "widget/leave_check_dialog.h"
#include "widget/money_field.h"

#include "await_task.h"
#include "backend/backend.h"
#include "client_tenant.h"
#include "fault_proxy.h"
#include "preferences.h"
#include "server_fixture.h"
#include "toast_log.h"
#include "ui_probe.h"
#include "test_clock.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using lorenta::PgConnection;
using Fault = FaultProxy::Fault;

namespace {

const QString kSaveCall = u"/rest/v1/rpc/simpan_bahan_pokok"_s;
const QString kStatusCall = u"/rest/v1/rpc/status_simpan_stok"_s;

QWidget *shownTopLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

void answerWhenShown(QObject *context, const QString &name, const QString &text)
{
    QTimer::singleShot(0, context, [=] {
        QTRY_VERIFY_WITH_TIMEOUT(shownTopLevel(name) != nullptr, 5000);
        for (auto *b : shownTopLevel(name)->findChildren<QPushButton *>())
            if (b->text() == text) {
                b->click();
                return;
            }
    });
}

BahanPokokCard *card(InputBahanPokokPage &page, const QString &jenis, const QString &id)
{
    if (KategoriSection *s = page.screen()->section(jenis))
        for (BahanPokokCard *c : s->cards())
            if (c->row().id == id)
                return c;
    return nullptr;
}

// The Sayur item `id` shows `jumlah` (its day's row has been read).
bool shows(InputBahanPokokPage &page, const QString &id, const QString &jumlah)
{
    BahanPokokCard *c = card(page, u"Sayur"_s, id);
    return c && c->jumlahField()->text() == jumlah;
}

} // namespace

class BahanPokokSave final : public QObject
{
    Q_OBJECT

    QTemporaryDir _prefs;
    QByteArray _conninfo;
    std::unique_ptr<PgConnection> _pg;
    ServerProcess _server;
    ClientTenant _tenant;
    std::unique_ptr<Backend> _db;
    QStringList _writes;   // "POST /rest/v1/bahan_pokok" and the like, as the client sent them

    QString today() const { return isoDay(app_clock::today()); }
    static QString isoDay(const QDate &d) { return d.toString(Qt::ISODate); }

    void storeRow(const QString &tanggal, const QString &jenis, const QString &id, const QString &nama,
                  const QString &jumlah, const QString &harga)
    {
        _pg->exec("insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga,"
                  " total) values ($1, $2, $3, $4, $5, $6::numeric, 'kg', $7::bigint, $6::numeric * $7::bigint)",
                  {_tenant.idUsaha.toUtf8(), tanggal.toUtf8(), jenis.toUtf8(), id.toUtf8(), nama.toUtf8(),
                   jumlah.toUtf8(), harga.toUtf8()});
    }

    // The day's rows as "id|name|jumlah|harga|total", by ID.
    QStringList day(const QString &tanggal)
    {
        const auto r = _pg->exec("select id_bahan || '|' || coalesce(nama_bahan, '') || '|' || jumlah || '|' || harga"
                                 " || '|' || total from public.bahan_pokok where id_usaha = $1 and tanggal = $2"
                                 " order by id_bahan",
                                 {_tenant.idUsaha.toUtf8(), tanggal.toUtf8()});
        QStringList out;
        for (int i = 0; i < r.rows(); ++i)
            out << r.text(i, 0);
        return out;
    }

    std::unique_ptr<InputBahanPokokPage> openPage(Backend *db = nullptr, const QString &idUsaha = {})
    {
        auto page = std::make_unique<InputBahanPokokPage>(idUsaha.isEmpty() ? _tenant.idUsaha : idUsaha,
                                                          db ? *db : *_db);
        page->resize(800, 900);
        page->show();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(page->isStarted(), 10000); }();
        return page;
    }

    // A client of its own through the proxy, signed in as the business's admin.
    std::unique_ptr<Backend> viaProxy(FaultProxy &proxy, const ClientTenant &who)
    {
        return proxy.signedInClient(QString::fromUtf8(_server.anonKey), who.email, who.password, 3000ms);
    }

    // The purchase save meets `fault`, whichever way the page sends it (the save call, or the
    // table's upsert of older builds).
    static void onSave(FaultProxy &proxy, Fault fault, int times = 1)
    {
        proxy.add("POST", kSaveCall, fault, times);
        proxy.add("POST", u"/rest/v1/bahan_pokok"_s, fault, times);
    }
    // The category deletion meets `fault`, whichever function the page calls (the one of older builds too).
    static void onDeletion(FaultProxy &proxy, Fault fault, int times = 1)
    {
        proxy.add("POST", u"/rest/v1/rpc/hapus_jenis_bahan_pokok"_s, fault, times);
        proxy.add("POST", u"/rest/v1/rpc/delete_jenis_bahan_pokok"_s, fault, times);
    }
    static int count(const QStringList &messages, const QString &message)
    {
        return int(messages.count(message));
    }
    static void retype(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    int writesTo(const QString &table) const
    {
        return int(std::count_if(_writes.cbegin(), _writes.cend(), [&](const QString &w) {
            return !w.startsWith(u"GET"_s) && w.endsWith(u"/rest/v1/"_s + table);
        }));
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        if (!ServerProcess::environmentReady())
            QSKIP("LORENTA_SERVER_BIN / LORENTA_TEST_PG not set (run scripts/test.sh)");
        QVERIFY(_prefs.isValid());
        Preferences::setDefaultPath(_prefs.filePath(u"prefs.ini"_s));
        _conninfo = clientSchemaDatabase(u"bahan_pokok_save"_s);
        _pg = std::make_unique<PgConnection>(_conninfo);
        const QString why = _server.start({}, _conninfo);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void init()
    {
        // A business of its own per test: no test sees another's items or days.
        _tenant = ClientTenant::create(*_pg);
        BackendOptions o;
        o.url = _server.url;
        o.anonKey = QString::fromUtf8(_server.anonKey);
        o.persistSession = false;
        o.autoRefresh = false;
        o.restoreSession = false;
        o.secretStore = std::make_shared<MemoryStore>();
        _db = std::make_unique<Backend>(o);
        awaitTask(_db->auth().signInWithPassword(_tenant.email, _tenant.password));
        _writes.clear();
        connect(&_db->network(), &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            _writes << QString::fromLatin1(reply->operation() == QNetworkAccessManager::GetOperation ? "GET " : "WRITE ")
                           + reply->url().path();
        });
        Preferences prefs;
        for (const QString &k : prefs.keys())
            prefs.remove(k);
    }

    void cleanup() { _db.reset(); }

    void cleanupTestCase() { _server.stop(); }

    void oneRequestAndNoUntouchedTemplates()
    {
        storeRow(u"2025-01-05"_s, u"Sayur"_s, u"USHCLT-SAY001"_s, u"Bayam"_s, u"1"_s, u"3000"_s);
        storeRow(u"2025-01-05"_s, u"Sayur"_s, u"USHCLT-SAY002"_s, u"Kol"_s, u"2"_s, u"5000"_s);
        auto page = openPage();
        BahanPokokCard *bayam = card(*page, u"Sayur"_s, u"USHCLT-SAY001"_s);
        QVERIFY(bayam && card(*page, u"Sayur"_s, u"USHCLT-SAY002"_s));
        QVERIFY(bayam->jumlahField()->text().isEmpty());   // a template, not the other day's purchase
        QTest::keyClicks(bayam->jumlahField(), u"1,5"_s);
        QTest::keyClicks(bayam->hargaField(), u"12500"_s);
        // A new item left blank is not sent either.
        page->addBarang(u"Sayur"_s);
        QCOMPARE(page->items()[0].rows.last().id, u"USHCLT-SAY003"_s);

        _writes.clear();
        QVERIFY(awaitTask(page->simpan()));
        QCOMPARE(takeTopToast(), u"Data berhasil disimpan"_s);
        QCOMPARE(writesTo(u"rpc/simpan_bahan_pokok"_s), 1);
        QCOMPARE(writesTo(u"bahan_pokok"_s), 0);
        QCOMPARE(day(today()), QStringList{u"USHCLT-SAY001|Bayam|1.5|12500|18750"_s});
        QVERIFY(!page->isDirty());
        QVERIFY(Preferences().getString(bahan_pokok_copy::itemsKey(_tenant.idUsaha, app_clock::today())));
    }

    void aDayWithoutCopyKeepsItsPurchases()
    {
        const QString d = u"2025-02-10"_s;
        storeRow(d, u"Sayur"_s, u"USHCLT-SAY001"_s, u"Bayam"_s, u"1.5"_s, u"12000"_s);
        storeRow(d, u"Sayur"_s, u"USHCLT-SAY002"_s, u"Kol"_s, u"1"_s, u"5000"_s);
        auto page = openPage();
        awaitTask(page->showDate(QDate::fromString(d, Qt::ISODate)));
        QTRY_VERIFY(card(*page, u"Sayur"_s, u"USHCLT-SAY001"_s)
                    && card(*page, u"Sayur"_s, u"USHCLT-SAY001"_s)->jumlahField()->text() == u"1.5");
        QCOMPARE(card(*page, u"Sayur"_s, u"USHCLT-SAY001"_s)->hargaField()->text(), u"12.000"_s);
        QLineEdit *kol = card(*page, u"Sayur"_s, u"USHCLT-SAY002"_s)->jumlahField();
        kol->selectAll();
        QTest::keyClicks(kol, u"3"_s);
        QVERIFY(awaitTask(page->simpan()));
        // Bayam, not changed on the page, is not sent: it stays exactly as stored.
        QCOMPARE(day(d), (QStringList{u"USHCLT-SAY001|Bayam|1.5|12000|18000.0"_s, u"USHCLT-SAY002|Kol|3|5000|15000"_s}));
    }

    void editsDuringASaveStayDirty()
    {
        auto page = openPage();
        page->screen()->jenisField()->setText(u"Bumbu"_s);
        page->addJenis();
        page->addBarang(u"Bumbu"_s);
        page->addBarang(u"Bumbu"_s);
        BahanPokokCard *first = page->screen()->section(u"Bumbu"_s)->cards()[0];
        BahanPokokCard *second = page->screen()->section(u"Bumbu"_s)->cards()[1];
        QTest::keyClicks(first->namaField(), u"Garam"_s);
        QCoro::Task<bool> save = page->simpan();   // runs up to its request
        QVERIFY(page->isSaving());
        QTest::keyClicks(second->namaField(), u"Merica"_s);
        // A day change meanwhile neither stops the save nor sends it to the other day.
        awaitTask(page->showDate(QDate(2025, 3, 3)));
        page->screen()->jenisField()->setText(u"Minuman"_s);
        page->addJenis();
        QVERIFY(awaitTask(std::move(save)));
        QCOMPARE(day(today()), QStringList{u"USHCLT-BUM001|Garam|0|0|0"_s});   // Merica came too late
        QVERIFY(day(u"2025-03-03"_s).isEmpty());
        QVERIFY(page->isDirty());
        QCOMPARE(page->tanggal(), QDate(2025, 3, 3));
    }

    void simpanSekarangWithAFailingSaveStays()
    {
        // The backend refuses this business's rows from now on.
        const QString n = _tenant.idUsaha.section(u'-', -1);
        _pg->exec(u"create function public.tolak_%1() returns trigger language plpgsql as $$ begin"
                  " if new.id_usaha = '%2' then raise exception 'simpan ditolak'; end if; return new; end $$"_s
                      .arg(n, _tenant.idUsaha).toUtf8());
        _pg->exec(u"create trigger tolak_%1 before insert or update on public.bahan_pokok for each row"
                  " execute function public.tolak_%1()"_s.arg(n).toUtf8());
        auto page = openPage();
        page->screen()->jenisField()->setText(u"Sayur"_s);
        page->addJenis();
        page->addBarang(u"Sayur"_s);
        QTest::keyClicks(page->screen()->section(u"Sayur"_s)->cards()[0]->jumlahField(), u"2"_s);
        takeTopToast(200);
        answerWhenShown(this, QString::fromLatin1(kLeaveCheckDialogName), u"Simpan sekarang"_s);
        QVERIFY(!awaitTask(page->confirmLeaveIfDirty()));
        QVERIFY(takeTopToast().startsWith(u"Gagal menyimpan: "_s));
        QVERIFY(page->isDirty());
        QVERIFY(day(today()).isEmpty());
    }

    void deletingACategory()
    {
        storeRow(u"2025-01-05"_s, u"Sayur"_s, u"USHCLT-SAY001"_s, u"Bayam"_s, u"1"_s, u"3000"_s);
        storeRow(today(), u" Sayur"_s, u"USHCLT-SAY002"_s, u"Kol"_s, u"2"_s, u"5000"_s);
        storeRow(today(), u"Bumbu"_s, u"USHCLT-BUM001"_s, u"Garam"_s, u"1"_s, u"2000"_s);
        _pg->exec("insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal,"
                  " stok_akhir) values ($1, '2025-01-05', 'USHCLT-SAY001', 'Sayur', 'Bayam', 'kg', 1, 1),"
                  " ($1, '2025-01-05', 'USHCLT-BUM001', 'Bumbu', 'Garam', 'kg', 1, 1)",
                  {_tenant.idUsaha.toUtf8()});
        auto page = openPage();
        QVERIFY(page->screen()->section(u"Sayur"_s));
        QVERIFY(awaitTask(page->simpan()));   // the day's local copy holds both categories
        answerWhenShown(this, u"confirmDialog"_s, u"Hapus"_s);
        awaitTask(page->hapusJenis(u"Sayur"_s));
        QTRY_VERIFY(!page->screen()->section(u"Sayur"_s));
        QCOMPARE(page->items().size(), 1);
        const auto left = _pg->exec("select (select count(*) from public.bahan_pokok where id_usaha = $1 and btrim(jenis) = 'Sayur'),"
                                    " (select count(*) from public.laporan_stok where id_usaha = $1 and kategori = 'Sayur'),"
                                    " (select count(*) from public.laporan_stok where id_usaha = $1)",
                                    {_tenant.idUsaha.toUtf8()});
        QCOMPARE(left.text(0, 0), u"0"_s);
        QCOMPARE(left.text(0, 1), u"0"_s);
        QCOMPARE(left.text(0, 2), u"1"_s);
        const auto copy = Preferences().getString(bahan_pokok_copy::itemsKey(_tenant.idUsaha, app_clock::today()));
        QVERIFY(copy && !copy->contains(u"Sayur"_s) && copy->contains(u"Bumbu"_s));
        QVERIFY(page->isDirty());
        // A refresh does not bring it back.
        QTest::qWait(500);
        QVERIFY(!page->screen()->section(u"Sayur"_s));
    }

    void aBurstOfRowsCausesFewRefreshes()
    {
        auto page = openPage();
        // The channel is up once one change has come through.
        for (int i = 0; i < 50 && page->refreshCount() == 0; ++i) {
            storeRow(u"2025-01-01"_s, u"Awal"_s, u"USHCLT-AWL%1"_s.arg(i), u"x"_s, u"1"_s, u"1"_s);
            QTest::qWait(300);
        }
        QVERIFY(page->refreshCount() > 0);
        QTest::qWait(500);
        const int before = page->refreshCount();
        for (int i = 1; i <= 150; ++i)
            storeRow(u"2025-01-02"_s, u"Massal"_s, u"USHCLT-MAS%1"_s.arg(i, 3, 10, QChar(u'0')), u"Barang"_s, u"1"_s, u"1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(page->screen()->section(u"Massal"_s)
                                     && page->screen()->section(u"Massal"_s)->cards().size() == 150,
                                 30000);
        QTest::qWait(1000);
        const int refreshes = page->refreshCount() - before;
        QVERIFY2(refreshes < 30, qPrintable(QString::number(refreshes)));
    }

    // The save's request is held until the page gave up ("Gagal menyimpan"); the next save stores
    // Kol 9; then the held request reaches the server. The save told failed stores nothing.
    void aSaveToldFailedNeverLandsLater()
    {
        storeRow(today(), u"Sayur"_s, u"USHCLT-SAY001"_s, u"Kol"_s, u"1"_s, u"1000"_s);
        FaultProxy proxy(_server.url);
        auto db = viaProxy(proxy, _tenant);
        ToastLog toasts;
        auto page = openPage(db.get());
        QTRY_VERIFY(card(*page, u"Sayur"_s, u"USHCLT-SAY001"_s)
                    && card(*page, u"Sayur"_s, u"USHCLT-SAY001"_s)->jumlahField()->text() == u"1");
        retype(card(*page, u"Sayur"_s, u"USHCLT-SAY001"_s)->jumlahField(), u"7"_s);
        onSave(proxy, Fault::Hold);
        QVERIFY(!awaitTask(page->simpan()));
        QTRY_VERIFY(!toasts.messages.isEmpty() && toasts.messages.last().startsWith(u"Gagal menyimpan: "_s));
        toasts.messages.clear();

        retype(card(*page, u"Sayur"_s, u"USHCLT-SAY001"_s)->jumlahField(), u"9"_s);
        QVERIFY(awaitTask(page->simpan()));
        QTRY_VERIFY(toasts.messages.contains(u"Data berhasil disimpan"_s));
        QCOMPARE(day(today()), QStringList{u"USHCLT-SAY001|Kol|9|1000|9000"_s});

        proxy.release();
        QTRY_VERIFY(std::any_of(proxy.exchanges().cbegin(), proxy.exchanges().cend(), [](const auto &e) {
            return e.fault == Fault::Hold && e.status != 0;
        }));
        QCOMPARE(day(today()), QStringList{u"USHCLT-SAY001|Kol|9|1000|9000"_s});
    }

    // Every answer to the save is lost, Qt's resend's too: the page asks whether it was applied,
    // says it was saved, and the day's next save builds on it.
    void aLostAnswerIsSettledAsSaved()
    {
        FaultProxy proxy(_server.url);
        auto db = viaProxy(proxy, _tenant);
        ToastLog toasts;
        auto page = openPage(db.get());
        page->screen()->jenisField()->setText(u"Sayur"_s);
        page->addJenis();
        page->addBarang(u"Sayur"_s);
        BahanPokokCard *kol = page->screen()->section(u"Sayur"_s)->cards()[0];
        QTest::keyClicks(kol->namaField(), u"Kol"_s);
        QTest::keyClicks(kol->jumlahField(), u"7"_s);
        QTest::keyClicks(kol->hargaField(), u"1000"_s);
        onSave(proxy, Fault::DropAnswer, 5);
        toasts.messages.clear();
        QVERIFY(awaitTask(page->simpan()));
        QTRY_VERIFY(toasts.messages.contains(u"Data berhasil disimpan"_s));
        QVERIFY(!page->isDirty());
        QCOMPARE(day(today()), QStringList{u"USHCLT-SAY001|Kol|7|1000|7000"_s});

        proxy.clearFaults();
        toasts.messages.clear();
        retype(page->screen()->section(u"Sayur"_s)->cards()[0]->jumlahField(), u"9"_s);
        QVERIFY(awaitTask(page->simpan()));
        QTRY_VERIFY(toasts.messages.contains(u"Data berhasil disimpan"_s));
        QCOMPARE(day(today()), QStringList{u"USHCLT-SAY001|Kol|9|1000|9000"_s});
    }

    void aDeletionToldFailedNeverLandsLater_data()
    {
        QTest::addColumn<bool>("statusAnswers");   // the page can ask about the deletion when it gives up
        QTest::addColumn<QStringList>("otherDay");  // what the held request leaves of another day
        // Asked about, the deletion is closed: arriving at last it removes nothing.
        QTest::newRow("asked about") << true << QStringList{u"USHCLT-SAY002|Kol|1|5000|5000"_s};
        // Not asked, it runs when it arrives, on the rows as the page showed them only.
        QTest::newRow("not asked") << false << QStringList{};
    }

    // The deletion's request is held until the page gave up ("Gagal menghapus"); the user then
    // changes Bayam and adds Wortel in the category and saves; then the held request reaches the
    // server. What was saved after the failure stays.
    void aDeletionToldFailedNeverLandsLater()
    {
        QFETCH(bool, statusAnswers);
        QFETCH(QStringList, otherDay);
        storeRow(today(), u"Sayur"_s, u"USHCLT-SAY001"_s, u"Bayam"_s, u"1"_s, u"3000"_s);
        storeRow(u"2025-01-05"_s, u"Sayur"_s, u"USHCLT-SAY002"_s, u"Kol"_s, u"1"_s, u"5000"_s);
        FaultProxy proxy(_server.url);
        auto db = viaProxy(proxy, _tenant);
        ToastLog toasts;
        auto page = openPage(db.get());
        QTRY_VERIFY(shows(*page, u"USHCLT-SAY001"_s, u"1"_s));
        onDeletion(proxy, Fault::Hold);
        if (!statusAnswers)
            proxy.add("POST", kStatusCall, Fault::CloseUnsent, 5);
        answerWhenShown(this, u"confirmDialog"_s, u"Hapus"_s);
        awaitTask(page->hapusJenis(u"Sayur"_s));
        QTRY_VERIFY(!toasts.messages.isEmpty() && toasts.messages.last().startsWith(u"Gagal menghapus: "_s));
        QVERIFY(page->screen()->section(u"Sayur"_s));
        proxy.clearFaults();

        retype(card(*page, u"Sayur"_s, u"USHCLT-SAY001"_s)->jumlahField(), u"3"_s);
        page->addBarang(u"Sayur"_s);
        BahanPokokCard *wortel = card(*page, u"Sayur"_s, u"USHCLT-SAY003"_s);
        QVERIFY(wortel);
        QTest::keyClicks(wortel->namaField(), u"Wortel"_s);
        QTest::keyClicks(wortel->jumlahField(), u"2"_s);
        QVERIFY(awaitTask(page->simpan()));
        const QStringList saved{u"USHCLT-SAY001|Bayam|3|3000|9000"_s, u"USHCLT-SAY003|Wortel|2|0|0"_s};
        QCOMPARE(day(today()), saved);

        proxy.release();
        QTRY_VERIFY(proxy.heldAnswered());
        QCOMPARE(day(today()), saved);
        QCOMPARE(day(u"2025-01-05"_s), otherDay);
    }

    void aLostDeletionAnswerIsTakenOnce_data()
    {
        QTest::addColumn<bool>("askedAtOnce");   // false: only when the page opens again
        QTest::newRow("asked at once") << true;
        QTest::newRow("asked when opened again") << false;
    }

    // Every answer to the deletion is lost, Qt's resend's too: the page learns from the backend
    // that it was applied and says so once, at once or when it opens next.
    void aLostDeletionAnswerIsTakenOnce()
    {
        QFETCH(bool, askedAtOnce);
        storeRow(today(), u"Sayur"_s, u"USHCLT-SAY001"_s, u"Bayam"_s, u"1"_s, u"3000"_s);
        storeRow(today(), u"Bumbu"_s, u"USHCLT-BUM001"_s, u"Garam"_s, u"1"_s, u"2000"_s);
        FaultProxy proxy(_server.url);
        auto db = viaProxy(proxy, _tenant);
        ToastLog toasts;
        auto page = openPage(db.get());
        QTRY_VERIFY(shows(*page, u"USHCLT-SAY001"_s, u"1"_s));
        onDeletion(proxy, Fault::DropAnswer, 5);
        if (!askedAtOnce)
            proxy.add("POST", kStatusCall, Fault::CloseUnsent, 5);
        answerWhenShown(this, u"confirmDialog"_s, u"Hapus"_s);
        awaitTask(page->hapusJenis(u"Sayur"_s));
        const QString deleted = u"Kategori \"Sayur\" telah dihapus."_s;
        if (!askedAtOnce) {
            QTRY_VERIFY(!toasts.messages.isEmpty() && toasts.messages.last().startsWith(u"Gagal menghapus: "_s));
            proxy.clearFaults();
            page = openPage(db.get());
        }
        QTRY_COMPARE(count(toasts.messages, deleted), 1);
        QVERIFY(!page->screen()->section(u"Sayur"_s));
        QCOMPARE(day(today()), QStringList{u"USHCLT-BUM001|Garam|1|2000|2000"_s});

        // Opened again, nothing more is said or deleted.
        proxy.clearFaults();
        page = openPage(db.get());
        QTest::qWait(300);
        QCOMPARE(count(toasts.messages, deleted), 1);
        QVERIFY(!page->screen()->section(u"Sayur"_s));
        QVERIFY(page->screen()->section(u"Bumbu"_s));
        if (askedAtOnce)
            QVERIFY(std::none_of(toasts.messages.cbegin(), toasts.messages.cend(),
                                 [](const QString &m) { return m.startsWith(u"Gagal"_s); }));
    }

    // While the deletion is on its way, another device changes Bayam and buys Kol on another day:
    // the deletion leaves both, says so, and shows them again; Sawi goes.
    void aDeletionLeavesRowsChangedSince()
    {
        storeRow(today(), u"Sayur"_s, u"USHCLT-SAY001"_s, u"Bayam"_s, u"1"_s, u"3000"_s);
        storeRow(today(), u"Sayur"_s, u"USHCLT-SAY002"_s, u"Sawi"_s, u"1"_s, u"2000"_s);
        FaultProxy proxy(_server.url);
        auto db = viaProxy(proxy, _tenant);
        ToastLog toasts;
        auto page = openPage(db.get());
        QTRY_VERIFY(shows(*page, u"USHCLT-SAY001"_s, u"1"_s));
        onDeletion(proxy, Fault::Hold);
        answerWhenShown(this, u"confirmDialog"_s, u"Hapus"_s);
        QCoro::Task<> deletion = page->hapusJenis(u"Sayur"_s);
        QTRY_VERIFY(proxy.exchanges("POST", u"/rest/v1/rpc/hapus_jenis_bahan_pokok"_s).size()
                    + proxy.exchanges("POST", u"/rest/v1/rpc/delete_jenis_bahan_pokok"_s).size() == 1);
        _pg->exec("update public.bahan_pokok set jumlah = 4, total = 12000 where id_usaha = $1 and id_bahan = 'USHCLT-SAY001'",
                  {_tenant.idUsaha.toUtf8()});
        storeRow(u"2025-01-05"_s, u"Sayur"_s, u"USHCLT-SAY003"_s, u"Kol"_s, u"1"_s, u"5000"_s);
        proxy.release();
        awaitTask(std::move(deletion));
        QTRY_VERIFY(toasts.messages.contains(u"Kategori \"Sayur\" dihapus, kecuali yang sudah diubah di perangkat lain:"
                                             " Bayam, Kol. Data terbaru dimuat ulang."_s));
        QCOMPARE(day(today()), QStringList{u"USHCLT-SAY001|Bayam|4|3000|12000"_s});
        QCOMPARE(day(u"2025-01-05"_s), QStringList{u"USHCLT-SAY003|Kol|1|5000|5000"_s});
        QTRY_VERIFY(shows(*page, u"USHCLT-SAY001"_s, u"4"_s));
        QTRY_VERIFY(card(*page, u"Sayur"_s, u"USHCLT-SAY003"_s));
        QVERIFY(!card(*page, u"Sayur"_s, u"USHCLT-SAY002"_s));
    }

    // Two windows of the business each add an item and get the same new ID: the second save
    // stores its item under the next number and says so; both purchases stay. Its first answer
    // is lost, and Qt's resend gets the same answer.
    void twoWindowsAddingOneNewIdKeepBoth()
    {
        storeRow(u"2025-01-05"_s, u"Sayur"_s, u"USHCLT-SAY001"_s, u"Bayam"_s, u"1"_s, u"3000"_s);
        storeRow(u"2025-01-05"_s, u"Sayur"_s, u"USHCLT-SAY002"_s, u"Kol"_s, u"1"_s, u"5000"_s);
        FaultProxy proxy(_server.url);
        auto db = viaProxy(proxy, _tenant);
        ToastLog toasts;
        auto first = openPage();
        auto second = openPage(db.get());
        first->addBarang(u"Sayur"_s);
        second->addBarang(u"Sayur"_s);
        QCOMPARE(first->items()[0].rows.last().id, u"USHCLT-SAY003"_s);
        QCOMPARE(second->items()[0].rows.last().id, u"USHCLT-SAY003"_s);
        BahanPokokCard *wortel = card(*first, u"Sayur"_s, u"USHCLT-SAY003"_s);
        QTest::keyClicks(wortel->namaField(), u"Wortel"_s);
        QTest::keyClicks(wortel->jumlahField(), u"2"_s);
        BahanPokokCard *sawi = card(*second, u"Sayur"_s, u"USHCLT-SAY003"_s);
        QTest::keyClicks(sawi->namaField(), u"Sawi"_s);
        QTest::keyClicks(sawi->jumlahField(), u"3"_s);

        QVERIFY(awaitTask(first->simpan()));
        onSave(proxy, Fault::DropAnswer);
        QVERIFY(awaitTask(second->simpan()));
        QVERIFY(proxy.reached("POST", kSaveCall) + proxy.reached("POST", u"/rest/v1/bahan_pokok"_s) >= 2);
        QCOMPARE(day(today()), (QStringList{u"USHCLT-SAY003|Wortel|2|0|0"_s, u"USHCLT-SAY004|Sawi|3|0|0"_s}));
        QTRY_VERIFY(toasts.messages.contains(u"ID USHCLT-SAY003 sudah dipakai barang lain, jadi Sawi disimpan dengan ID"
                                         " USHCLT-SAY004."_s));
        QVERIFY(card(*second, u"Sayur"_s, u"USHCLT-SAY004"_s));
        QCOMPARE(card(*second, u"Sayur"_s, u"USHCLT-SAY004"_s)->namaField()->text(), u"Sawi"_s);
    }

    // Device X saved Kol 2, device Y then Kol 5. X opens the day again from its copy and saves
    // another item: Kol stays 5. X then types Kol 3 while Y stores 6: X's save keeps 6, says so,
    // and shows it. X's answers are lost once each; Qt's resends get the same answers.
    void aCopyNeverPutsBackAnOlderValue()
    {
        storeRow(today(), u"Sayur"_s, u"USHCLT-SAY001"_s, u"Kol"_s, u"1"_s, u"1000"_s);
        storeRow(today(), u"Sayur"_s, u"USHCLT-SAY002"_s, u"Bayam"_s, u"1"_s, u"3000"_s);
        FaultProxy proxy(_server.url);
        auto db = viaProxy(proxy, _tenant);
        ToastLog toasts;
        const auto elsewhere = [&](const QString &jumlah) {   // device Y's save of Kol
            _pg->exec("update public.bahan_pokok set jumlah = $2::numeric, total = $2::numeric * harga"
                      " where id_usaha = $1 and tanggal = $3 and id_bahan = 'USHCLT-SAY001'",
                      {_tenant.idUsaha.toUtf8(), jumlah.toUtf8(), today().toUtf8()});
        };
        auto x = openPage(db.get());
        QTRY_VERIFY(card(*x, u"Sayur"_s, u"USHCLT-SAY001"_s)
                    && card(*x, u"Sayur"_s, u"USHCLT-SAY001"_s)->jumlahField()->text() == u"1");
        retype(card(*x, u"Sayur"_s, u"USHCLT-SAY001"_s)->jumlahField(), u"2"_s);
        QVERIFY(awaitTask(x->simpan()));
        x.reset();
        elsewhere(u"5"_s);

        x = openPage(db.get());
        retype(card(*x, u"Sayur"_s, u"USHCLT-SAY002"_s)->jumlahField(), u"4"_s);
        onSave(proxy, Fault::DropAnswer);
        QVERIFY(awaitTask(x->simpan()));
        QCOMPARE(day(today()), (QStringList{u"USHCLT-SAY001|Kol|5|1000|5000"_s, u"USHCLT-SAY002|Bayam|4|3000|12000"_s}));
        QTRY_COMPARE(card(*x, u"Sayur"_s, u"USHCLT-SAY001"_s)->jumlahField()->text(), u"5"_s);

        retype(card(*x, u"Sayur"_s, u"USHCLT-SAY001"_s)->jumlahField(), u"3"_s);
        elsewhere(u"6"_s);
        onSave(proxy, Fault::DropAnswer);
        QVERIFY(!awaitTask(x->simpan()));
        QCOMPARE(day(today()), (QStringList{u"USHCLT-SAY001|Kol|6|1000|6000"_s, u"USHCLT-SAY002|Bayam|4|3000|12000"_s}));
        QTRY_VERIFY(toasts.messages.contains(u"Tidak disimpan karena sudah diubah di perangkat lain: Kol (USHCLT-SAY001)."
                                         " Yang tersimpan sekarang ditampilkan."_s));
        QCOMPARE(card(*x, u"Sayur"_s, u"USHCLT-SAY001"_s)->jumlahField()->text(), u"6"_s);
    }

    // One computer, two businesses, one day: neither takes the other's copy, and a save of one
    // leaves the other's copy (a category saved with no items lives only there).
    void twoBusinessesKeepTheirCopies()
    {
        const ClientTenant other = ClientTenant::create(*_pg);
        auto page = openPage();
        page->screen()->jenisField()->setText(u"Minuman"_s);
        page->addJenis();
        QVERIFY(awaitTask(page->simpan()));
        page.reset();

        FaultProxy proxy(_server.url);   // no faults: only a client of its own
        auto db = viaProxy(proxy, other);
        auto theirs = openPage(db.get(), other.idUsaha);
        QVERIFY(!theirs->screen()->section(u"Minuman"_s));
        theirs->screen()->jenisField()->setText(u"Roti"_s);
        theirs->addJenis();
        QVERIFY(awaitTask(theirs->simpan()));
        theirs.reset();

        page = openPage();
        QVERIFY(page->screen()->section(u"Minuman"_s));
        QVERIFY(!page->screen()->section(u"Roti"_s));
    }
};

QTEST_MAIN(BahanPokokSave)
#include "bahan_pokok_save.moc"
