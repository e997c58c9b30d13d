// The net-profit save against a lorenta-server of the test's own, on a database of its own: the
// recaps read as a save reads them, the rows built from them and the one call that replaces the
// range; a failure inside that call, saves at once, and three years matching SQL over the recaps;
// then the page itself: the leave check over a failing save, and a failed load of a day's fixed
// costs.
#include "input_laba_bersih_page.h"
#include "input_laba_bersih_page_biaya.h"
#include "input_laba_bersih_page_save.h"
#include "model/laba_bersih.h"
#include "widget/leave_check_dialog.h"
#include "widget/money_field.h"

#include "await_task.h"
#include "backend/backend.h"
#include "client_tenant.h"
#include "fault_proxy.h"
#include "format.h"
#include "pg.h"
#include "server_fixture.h"
#include "toast_log.h"
#include "test_clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;
using namespace laba_bersih;
using lorenta::PgConnection;

namespace {

// Parses text such as "2025-01-02"; text that is not an ISO date gives an invalid QDate.
QDate iso(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Clicks the button labelled `text` in the dialog named `name` as soon as it shows.
void answerWhenShown(const QString &name, const QString &text)
{
    // The timer has no parent and polls every top-level widget, so it must be armed before the
    // call that opens the dialog. It deletes itself only once it has clicked the button.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, text] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == name)
                for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                    if (b->text() == text) {
                        // The timer is stopped before the click because the click may start a
                        // nested event loop, for example a save awaited from the dialog. A timer
                        // still running could fire there and click a second time. deleteLater only
                        // takes effect once control is back in an event loop.
                        timer->deleteLater();
                        timer->stop();
                        b->click();
                        return;
                    }
    });
    // The dialog is checked every 10 ms until a visible widget with that object name and button
    // text turns up.
    timer->start(10);
}

MoneyField *firstAmount(InputLabaBersihPage &page)
{
    // The wait lets pending events run so that newly built cards are laid out and their positions
    // are current before they are sorted.
    QTest::qWait(1);
    QList<BiayaCard *> cards = page.findChildren<BiayaCard *>();
    // Hidden cards are dropped and the rest are ordered by y, so the result is the amount field of
    // the card shown at the top, or nullptr when no card is visible.
    cards.removeIf([](BiayaCard *c) { return c->isHidden(); });
    std::sort(cards.begin(), cards.end(), [](BiayaCard *a, BiayaCard *b) { return a->y() < b->y(); });
    return cards.isEmpty() ? nullptr : cards.first()->nominalField();
}

} // namespace

// The tests share one server and one database, so each test works on its own dates to keep its
// rows apart from the others'. The second business exists only to show that a save leaves rows of
// other businesses alone.
class LabaBersihSaveTest : public QObject
{
    Q_OBJECT

    ServerProcess _server;
    QByteArray _conninfo;
    std::unique_ptr<PgConnection> _pg;
    ClientTenant _mine;
    ClientTenant _other;

    lorenta::PgResult sql(const QByteArray &statement, const lorenta::PgParams &params = {})
    {
        return _pg->exec(statement, params);
    }

    // A client acting as the business's admin, his token as its key.
    std::unique_ptr<Backend> adminClient() const
    {
        BackendOptions o;
        o.url = _server.url;
        // The business admin's token is used as the key, so every request runs as that admin
        // without a sign-in. Session persistence, refresh and restore are off and secrets stay in
        // memory, so clients built here share no session.
        o.anonKey = QString::fromLatin1(_mine.token());
        o.persistSession = false;
        o.autoRefresh = false;
        o.restoreSession = false;
        o.secretStore = std::make_shared<MemoryStore>();
        return std::make_unique<Backend>(o);
    }

    // A client signed in as the business's admin, as the page needs (it reads the user's profile).
    std::unique_ptr<Backend> signedInClient() const
    {
        BackendOptions o;
        o.url = _server.url;
        // This client starts from the server's anon key and signs in with the admin's password.
        // awaitTask blocks until the sign-in finishes, and if it throws, the test fails there.
        o.anonKey = QString::fromLatin1(_server.anonKey);
        o.persistSession = false;
        o.autoRefresh = false;
        o.restoreSession = false;
        o.secretStore = std::make_shared<MemoryStore>();
        auto db = std::make_unique<Backend>(o);
        awaitTask(db->auth().signInWithPassword(_mine.email, _mine.password));
        return db;
    }

    std::unique_ptr<InputLabaBersihPage> openPage(Backend &db, const char *day)
    {
        // The page's day starts at midnight of the given ISO date.
        auto page = std::make_unique<InputLabaBersihPage>(iso(day).startOfDay(), db);
        // The spy is connected before show(), so a ready emitted while the page shows is still
        // counted.
        QSignalSpy ready(page.get(), &InputLabaBersihPage::ready);
        page->resize(900, 900);
        page->show();
        // A page that never gets ready only produces a warning here; the test's own checks then
        // report what is missing.
        if (!ready.wait(10000))
            qWarning("the page did not get ready");
        return page;
    }

    // The parameters are taken by value because the coroutine suspends; references to the caller's
    // temporaries would not outlive the suspension. Both ends of the range are included.
    QCoro::Task<QJsonArray> readRecap(Backend &db, QString recap, QString columns, Range range) const
    {
        co_return co_await db.from(recap).select(columns).eq(u"id_usaha"_s, _mine.idUsaha)
            .gte(u"tanggal"_s, isoDate(range.start)).lte(u"tanggal"_s, isoDate(range.end))
            .primaryKey({u"tanggal"_s})   // the recaps have no id; pages past 1,000 days stay in step
            .execute();
    }

    // A save as the page makes it: the three recaps side by side, then the one call.
    QCoro::Task<QJsonValue> save(Backend &db, Range range, QList<BiayaItem> items, QDateTime builtAt) const
    {
        // Each task sends its request as soon as it is created, so all three recap reads are in
        // flight before the first await. Awaiting them in a fixed order only decides when each
        // result is picked up.
        auto omzet = readRecap(db, u"rekap_omzet_harian"_s, u"tanggal,total_omzet"_s, range);
        auto hpp = readRecap(db, u"rekap_bahan_pokok"_s, u"tanggal,total"_s, range);
        auto beban = readRecap(db, u"rekap_beban_usaha_harian"_s, u"tanggal,total_beban_usaha"_s, range);
        Recaps recaps;
        recaps.omzet = co_await std::move(omzet);
        recaps.bahanPokok = co_await std::move(hpp);
        recaps.bebanUsaha = co_await std::move(beban);
        // The fixed costs come from the form items, and the rows cover every day of the range
        // whether or not a recap has a row for it.
        const QList<DayRow> rows = buildRows(range, recaps, fixedCosts(items));
        // builtAt is sent along with the rows and ends up as updated_at. In the first test the 3
        // January row reads "2025-01-04 21:00:00".
        co_return co_await db.rpc(u"simpan_laba_bersih"_s, simpanArgs(_mine.idUsaha, range, rows, builtAt));
    }

    void sale(const QString &usaha, const char *tanggal, const char *jenis, qint64 jumlah)
    {
        // Expense rows are passed as negative amounts; for example, -150000 is stored in
        // laba_bersih as a beban_usaha of 150000.
        sql("insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah)"
            " values ($1, $2, $3, 'Cash', $4)",
            {usaha.toUtf8(), QByteArray(tanggal), QByteArray(jenis), QByteArray::number(jumlah)});
    }
    void purchase(const char *tanggal, const char *total)
    {
        // The total is passed as text, so a fractional amount such as "13750.123" reaches the
        // column unrounded.
        sql("insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total)"
            " values ($1, $2, 'Sayur', 'BP-001', 'Bayam', 1, 'ikat', 1, $3)",
            {_mine.idUsaha.toUtf8(), QByteArray(tanggal), QByteArray(total)});
    }
    void stored(const QString &usaha, const char *tanggal, qint64 penjualan, qint64 sewa)
    {
        // Seeds a row that is already stored. Gross equals sales and net is sales minus rent, so
        // stored(...,"2025-01-02",22,5) gives a net of 17.
        sql("insert into public.laba_bersih (id_usaha, tanggal, penjualan, laba_kotor, sewa_penyusutan, total_laba_bersih)"
            " values ($1, $2, $3, $3, $4, $5)",
            {usaha.toUtf8(), QByteArray(tanggal), QByteArray::number(penjualan), QByteArray::number(sewa),
             QByteArray::number(penjualan - sewa)});
    }

    // A business's stored days from `from` to `to` as "day sales cost gross expenses | fixed | 'names' | net".
    QStringList days(const QString &usaha, const char *from, const char *to)
    {
        // %L quotes the cost names as a literal, so an empty name prints as '' and the five
        // figures before the first bar can be compared as a single string.
        const auto r = sql("select format('%s %s %s %s %s | %s %s %s | %L | %s', tanggal, penjualan, beban_pokok_penjualan,"
                           " laba_kotor, beban_usaha, sewa_penyusutan, servis_kantor, nilai_biaya_lain, biaya_lain,"
                           " total_laba_bersih) from public.laba_bersih where id_usaha = $1 and tanggal between $2 and $3"
                           " order by tanggal",
                           {usaha.toUtf8(), QByteArray(from), QByteArray(to)});
        QStringList out;
        for (int i = 0; i < r.rows(); ++i)
            out << r.text(i, 0);
        return out;
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        if (!ServerProcess::environmentReady())
            QSKIP("LORENTA_SERVER_BIN and LORENTA_TEST_PG are unset (run scripts/test.sh)");
        // The database is named for this test, so its schema and rows are separate from the other
        // integration tests.
        _conninfo = clientSchemaDatabase(u"laba_bersih_save"_s);
        _pg = std::make_unique<PgConnection>(_conninfo);
        const QString why = _server.start({}, _conninfo);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        _mine = ClientTenant::create(*_pg);
        // A second business, whose rows a save for _mine must leave untouched.
        _other = ClientTenant::create(*_pg, false);
    }

    void oneCallReplacesExactlyTheRange()
    {
        sale(_mine.idUsaha, "2025-01-02", "penjualan", 1000000);
        sale(_mine.idUsaha, "2025-01-02", "beban_usaha", -150000);
        sale(_mine.idUsaha, "2025-01-03", "penjualan", 500000);
        purchase("2025-01-03", "13750.123");
        // The range is 2 to 4 January, so the answer is 3 days. The rows for 1 and 5 January and
        // the other business's row show that nothing outside the range is touched.
        stored(_mine.idUsaha, "2025-01-01", 11, 0);   // before the range
        stored(_mine.idUsaha, "2025-01-02", 22, 5);   // replaced
        stored(_mine.idUsaha, "2025-01-04", 44, 0);   // its recaps are gone: replaced by zeros
        stored(_mine.idUsaha, "2025-01-05", 55, 0);   // after the range
        stored(_other.idUsaha, "2025-01-03", 33, 0);  // another business

        auto db = adminClient();
        const QJsonValue answer = awaitTask(save(*db, Range{iso("2025-01-02"), iso("2025-01-04")},
                                                 {BiayaItem{JenisBiaya::sewa, {}, 100000},
                                                  BiayaItem{JenisBiaya::lainnya, u"Air"_s, 50000},
                                                  BiayaItem{JenisBiaya::lainnya, {}, 20000},
                                                  BiayaItem{JenisBiaya::lainnya, u"  "_s, 0}},
                                                 QDateTime(iso("2025-01-04"), QTime(21, 0))));
        // On 2 January, 1.000.000 in sales minus 150.000 in expenses gives 850.000. On 3 January,
        // 500.000 minus 13.750,123 gives 486.249,877.
        QCOMPARE(answer.toInteger(), qint64(3));
        // All fixed costs land on the range's last day. On 4 January that is rent of 100.000 plus
        // other costs of 50.000 + 20.000 = 70.000, for a net of -170.000. The unnamed item is
        // listed as "Lainnya", and the blank-named 0 adds neither a value nor a name.
        QCOMPARE(days(_mine.idUsaha, "2025-01-01", "2025-01-05"),
                 (QStringList{u"2025-01-01 11 0 11 0 | 0 0 0 | '' | 11"_s,
                              u"2025-01-02 1000000 0 1000000 150000 | 0 0 0 | '' | 850000"_s,
                              u"2025-01-03 500000 13750.123 486249.877 0 | 0 0 0 | '' | 486249.877"_s,
                              u"2025-01-04 0 0 0 0 | 100000 0 70000 | 'Air | Lainnya' | -170000"_s,
                              u"2025-01-05 55 0 55 0 | 0 0 0 | '' | 55"_s}));
        QCOMPARE(days(_other.idUsaha, "2025-01-01", "2025-01-05"),
                 QStringList{u"2025-01-03 33 0 33 0 | 0 0 0 | '' | 33"_s});
        QCOMPARE(sql("select updated_at::text from public.laba_bersih where id_usaha = $1 and tanggal = '2025-01-03'",
                     {_mine.idUsaha.toUtf8()}).text(0, 0),
                 u"2025-01-04 21:00:00"_s);
    }

    // The save as the page sends it, through the fault proxy: its answer lost (Qt sends it again by
    // itself, which answers as the first did), and a save held past the client's limit that arrives
    // after the next save of the range stored: refused, the newer rows stay.
    void lostOrLateSaveKeepsTheNewerRows()
    {
        // The three days are 2 to 4 June, so each successful save answers 3.
        const Range range{iso("2025-06-02"), iso("2025-06-04")};
        FaultProxy proxy(_server.url);
        proxy.add("POST", u"/rest/v1/rpc/simpan_laba_bersih"_s, FaultProxy::Fault::DropAnswer);
        auto db = proxy.client(QString::fromLatin1(_mine.token()), std::chrono::milliseconds(1500));
        const auto costs = [](qint64 sewa) { return fixedCosts({BiayaItem{JenisBiaya::sewa, {}, sewa}}); };
        // The answer to the first POST is dropped and Qt sends it again, which makes two
        // exchanges; the resent request answers 3 as the first would have.
        QCOMPARE(awaitTask(simpanLabaBersih(*db, _mine.idUsaha, range, costs(50))), qint64(3));
        QCOMPARE(proxy.exchanges("POST", u"/rest/v1/rpc/simpan_laba_bersih"_s).size(), 2);

        proxy.add("POST", u"/rest/v1/rpc/simpan_laba_bersih"_s, FaultProxy::Fault::Hold);
        // The client limit is 1500 ms, and a held request exceeds it, so the save with rent 100
        // fails with TimeoutError while its request is still at the proxy.
        QVERIFY_THROWS_EXCEPTION(TimeoutError, awaitTask(simpanLabaBersih(*db, _mine.idUsaha, range, costs(100))));
        QCOMPARE(awaitTask(simpanLabaBersih(*db, _mine.idUsaha, range, costs(200))), qint64(3));
        proxy.release();
        // Exchanges 0 and 1 are the first save and its resend, so index 2 is the held request. Its
        // status is still 0 until it reaches the server and gets an answer.
        QTRY_VERIFY_WITH_TIMEOUT(proxy.exchanges("POST", u"/rest/v1/rpc/simpan_laba_bersih"_s)[2].status != 0, 10000);
        QCOMPARE(proxy.exchanges("POST", u"/rest/v1/rpc/simpan_laba_bersih"_s)[2].status, 400);
        // Rent is stored only on the last day, so "0 0 200" means the later save with rent 200
        // survived and the released save with rent 100 changed nothing.
        QCOMPARE(sql("select string_agg(sewa_penyusutan::text, ' ' order by tanggal) from public.laba_bersih"
                     " where id_usaha = $1 and tanggal between '2025-06-02' and '2025-06-04'",
                     {_mine.idUsaha.toUtf8()}).text(0, 0),
                 u"0 0 200"_s);
    }

    void failureInsideTheCallLeavesTheStoredRows()
    {
        stored(_mine.idUsaha, "2025-02-01", 1, 0);
        stored(_mine.idUsaha, "2025-02-03", 3, 0);
        // The snapshot covers 1 to 5 February and holds only the seeded rows for the 1st and the
        // 3rd.
        const QStringList before = days(_mine.idUsaha, "2025-02-01", "2025-02-05");
        // Fails the insert of the range's last day, after its stored rows were deleted.
        sql("create function public.test_gagal() returns trigger language plpgsql as $$ begin"
            " if new.id_usaha = '" + _mine.idUsaha.toUtf8() + "' and new.tanggal = '2025-02-05' then"
            " raise exception 'gagal disuntikkan'; end if; return new; end $$");
        sql("create trigger test_gagal before insert on public.laba_bersih for each row"
            " execute function public.test_gagal()");
        // A failing check returns from the test early, so the guard is what drops the trigger and
        // its function. Without it, the next test could not create test_gagal again.
        const auto dropTrigger = qScopeGuard([&] {
            sql("drop trigger test_gagal on public.laba_bersih");
            sql("drop function public.test_gagal()");
        });

        auto db = adminClient();
        try {
            // The trigger raises on the insert for 5 February. The check that follows shows the
            // rows of the 1st and 3rd are back, so the deletes done earlier in the call were
            // rolled back with it.
            awaitTask(save(*db, Range{iso("2025-02-01"), iso("2025-02-05")}, {BiayaItem{JenisBiaya::sewa, {}, 9}},
                           app_clock::now()));
            QFAIL("the save went through");
        } catch (const PostgrestException &e) {   // the page shows "Gagal menyimpan (DB): " + its message
            QVERIFY2(e.message.contains(u"gagal disuntikkan"_s), qPrintable(e.message));
        }
        QCOMPARE(days(_mine.idUsaha, "2025-02-01", "2025-02-05"), before);
    }

    void savesAtOnceQueueAndNeverDoubleADay()
    {
        // 1 to 28 March is 28 days, which is what every save below must answer.
        const Range range{iso("2025-03-01"), iso("2025-03-28")};
        stored(_mine.idUsaha, "2025-03-10", 7, 0);
        auto first = adminClient();   // two windows, or two machines
        auto second = adminClient();
        constexpr int rounds = 10;    // all in flight at once
        std::vector<QCoro::Task<QJsonValue>> saves;
        const QDateTime base(iso("2025-03-28"), QTime(20, 0));
        for (int i = 0; i < rounds; ++i) {
            // Each of the 20 saves gets its own builtAt, 1 ms apart, so updated_at shows which
            // save wrote a row.
            saves.push_back(save(*first, range, {BiayaItem{JenisBiaya::sewa, {}, 1000 + i}}, base.addMSecs(2 * i)));
            saves.push_back(save(*second, range, {BiayaItem{JenisBiaya::servis, {}, 1 + i}}, base.addMSecs(2 * i + 1)));
        }
        for (auto &s : saves)
            QCOMPARE(awaitTask(std::move(s)).toInteger(), qint64(28));
        // Each day once, and every day from one and the same save.
        const auto check = sql("select count(*), count(distinct tanggal), count(distinct updated_at) from public.laba_bersih"
                               " where id_usaha = $1 and tanggal between '2025-03-01' and '2025-03-28'",
                               {_mine.idUsaha.toUtf8()});
        // "28 28 1" means one row per day and a single updated_at, so the saves never interleaved
        // inside the range.
        QCOMPARE(check.text(0, 0) + u' ' + check.text(0, 1) + u' ' + check.text(0, 2), u"28 28 1"_s);

        // The same from two database sessions at once, however the server schedules its requests.
        const QByteArray args = QJsonDocument(simpanArgs(_mine.idUsaha, range, buildRows(range, {}, {}), base)
                                                  .value(u"p_rows"_s).toArray()).toJson(QJsonDocument::Compact);
        // Each thread opens its own connection, so the two loops run as separate database
        // sessions.
        const auto session = [&] {
            PgConnection pg(_conninfo);
            for (int i = 0; i < rounds; ++i) {
                pg.exec("begin");
                // With is_local set to true, the role and the JWT claims last only until the
                // commit. Every transaction sets them again, acting as the admin user.
                pg.exec("select set_config('role', 'authenticated', true), set_config('request.jwt.claims', $1, true)",
                        {QJsonDocument(QJsonObject{{u"sub"_s, _mine.userId}, {u"role"_s, u"authenticated"_s}})
                             .toJson(QJsonDocument::Compact)});
                // The rows come from buildRows with no recaps and no costs, so every session
                // writes 28 zero rows for the same range.
                pg.exec("select public.simpan_laba_bersih($1, '2025-03-01', '2025-03-28', $2)",
                        {_mine.idUsaha.toUtf8(), args});
                pg.exec("commit");
            }
        };
        std::thread a(session), b(session);
        a.join();
        b.join();
        QCOMPARE(sql("select count(*) from public.laba_bersih where id_usaha = $1 and tanggal between '2025-03-01'"
                     " and '2025-03-28'", {_mine.idUsaha.toUtf8()}).text(0, 0),
                 u"28"_s);
    }

    // The fixture covers 2021 to 2023. None of these years is a leap year, so the range is 3 × 365
    // = 1095 days.
    void threeYearsMatchSqlOverTheRecaps()
    {
        // Sales on all days but the Sundays of the first year (more than a page of recap rows),
        // expenses every other day, purchases with fractions every third day and one negative
        // purchase total; some stored days inside the period beforehand.
        const QByteArray id = _mine.idUsaha.toUtf8();
        sql("insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah)"
            " select $1, d, 'penjualan', 'Cash', 100000 + extract(doy from d)::int * 37"
            " from generate_series('2021-01-01'::date, '2023-12-31', '1 day') d"
            " where not (extract(dow from d) = 0 and d < '2022-01-01')",
            {id});
        // Expenses fall on every second day and are negative, between -1001 and -1031.
        sql("insert into public.transaksi_harian (id_usaha, tanggal, jenis_transaksi, kategori, jumlah)"
            " select $1, d, 'beban_usaha', 'Listrik', -(1000 + extract(day from d)::int)"
            " from generate_series('2021-01-01'::date, '2023-12-31', '2 days') d",
            {id});
        // Purchase totals are the day of year × 333.333 cast to three decimals, which gives
        // fractional values.
        sql("insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga, total)"
            " select $1, d, 'Sayur', 'BP-001', 'Bayam', 1.5, 'kg', 3333, (extract(doy from d)::int * 333.333)::numeric(14,3)"
            " from generate_series('2021-01-01'::date, '2023-12-31', '3 days') d",
            {id});
        // Only the first purchase on or after 1 June 2022 is set to -400000.
        sql("update public.bahan_pokok set total = -400000 where id_usaha = $1 and tanggal ="
            " (select min(tanggal) from public.bahan_pokok where id_usaha = $1 and tanggal >= '2022-06-01')",
            {id});
        // The June 2021 rows hold a sales figure of 1 and are there to be replaced by the save.
        sql("insert into public.laba_bersih (id_usaha, tanggal, penjualan, total_laba_bersih)"
            " select $1, d, 1, 1 from generate_series('2021-06-01'::date, '2021-06-30', '1 day') d",
            {id});

        const Range range{iso("2021-01-01"), iso("2023-12-31")};
        auto db = adminClient();
        const QJsonValue answer = awaitTask(save(*db, range,
                                                 {BiayaItem{JenisBiaya::sewa, {}, 300000},
                                                  BiayaItem{JenisBiaya::servis, {}, 30000},
                                                  BiayaItem{JenisBiaya::lainnya, u"Air"_s, 60000}},
                                                 app_clock::now()));
        QCOMPARE(answer.toInteger(), qint64(1095));

        // The expected cost takes the absolute value of the recap, so the -400000 purchase counts
        // as a cost of 400.000. The two EXCEPTs run in both directions, so 0 means the sets of
        // rows are equal, and a missing or extra day would count too.
        const auto mismatches = sql(R"sql(
            with expected as (
              select d::date as tanggal, coalesce(o.total_omzet, 0)::numeric as penjualan,
                     abs(coalesce(b.total, 0)) as hpp, abs(coalesce(u.total_beban_usaha, 0))::numeric as beban,
                     case when d = '2023-12-31' then 300000 else 0 end as sewa,
                     case when d = '2023-12-31' then 30000 else 0 end as servis,
                     case when d = '2023-12-31' then 60000 else 0 end as nilai,
                     case when d = '2023-12-31' then 'Air' else '' end as nama
              from generate_series('2021-01-01'::date, '2023-12-31', '1 day') d
              left join public.rekap_omzet_harian o on o.id_usaha = $1 and o.tanggal = d
              left join public.rekap_bahan_pokok b on b.id_usaha = $1 and b.tanggal = d
              left join public.rekap_beban_usaha_harian u on u.id_usaha = $1 and u.tanggal = d),
            want as (
              select tanggal, penjualan, hpp, penjualan - hpp, beban, sewa, servis, nilai, nama,
                     penjualan - hpp - beban - sewa - servis - nilai from expected),
            got as (
              select tanggal, penjualan, beban_pokok_penjualan, laba_kotor, beban_usaha, sewa_penyusutan,
                     servis_kantor, nilai_biaya_lain, biaya_lain, total_laba_bersih
              from public.laba_bersih where id_usaha = $1 and tanggal between '2021-01-01' and '2023-12-31')
            select count(*) from ((select * from want except select * from got)
                                  union all (select * from got except select * from want)) m)sql",
                                    {id});
        QCOMPARE(mismatches.text(0, 0), u"0"_s);
        // The fixture reaches past a page of rows and holds fractions and a negative purchase.
        QCOMPARE(sql("select (select count(*) > 1000 from public.rekap_omzet_harian where id_usaha = $1)"
                     " and (select bool_or(total <> trunc(total)) and min(total) < 0 from public.rekap_bahan_pokok"
                     " where id_usaha = $1)", {id}).text(0, 0),
                 u"t"_s);
    }

    void pageLeaveCheckOverAFailingSave()
    {
        // The stored rent of 7 is what the top card shows once the page is ready.
        stored(_mine.idUsaha, "2025-04-01", 40, 7);
        const QStringList before = days(_mine.idUsaha, "2025-04-01", "2025-04-01");
        sql("create function public.test_gagal() returns trigger language plpgsql as $$ begin"
            " if new.id_usaha = '" + _mine.idUsaha.toUtf8() + "' and new.tanggal = '2025-04-01' then"
            " raise exception 'gagal disuntikkan'; end if; return new; end $$");
        sql("create trigger test_gagal before insert on public.laba_bersih for each row"
            " execute function public.test_gagal()");
        // "if exists" lets the guard run safely whether or not the trigger was dropped by hand
        // further down.
        auto dropTrigger = qScopeGuard([&] {
            sql("drop trigger if exists test_gagal on public.laba_bersih");
            sql("drop function if exists public.test_gagal()");
        });

        auto db = signedInClient();
        auto page = openPage(*db, "2025-04-01");
        QVERIFY(page->fixedCostsLoaded());
        MoneyField *amount = firstAmount(*page);
        QCOMPARE(amount->text(), u"7"_s);   // the stored rent of the day
        amount->selectAll();
        QTest::keyClicks(amount, u"125000"_s);
        QVERIFY(page->isDirty());

        ToastLog toasts;
        // The poller is armed before the call because the leave dialog appears inside
        // confirmLeaveIfDirty.
        answerWhenShown(QString::fromLatin1(kLeaveCheckDialogName), u"Simpan sekarang"_s);
        // The save fails inside the trigger, so the page stays: false comes back, there is one
        // toast, the form stays dirty and the typed 125000 is shown as "125.000".
        QVERIFY(!awaitTask(page->confirmLeaveIfDirty()));   // the failed save keeps the page
        QCOMPARE(toasts.messages.size(), 1);
        QVERIFY2(toasts.messages[0].startsWith(u"Gagal menyimpan (DB): "_s) && toasts.messages[0].contains(u"gagal disuntikkan"_s),
                 qPrintable(toasts.messages[0]));
        QVERIFY(page->isDirty());
        QCOMPARE(amount->text(), u"125.000"_s);
        QCOMPARE(days(_mine.idUsaha, "2025-04-01", "2025-04-01"), before);

        // Cancelling keeps the page. Leaving returns true but saves nothing, so the stored row
        // equals the snapshot after both.
        answerWhenShown(QString::fromLatin1(kLeaveCheckDialogName), u"Batal"_s);
        QVERIFY(!awaitTask(page->confirmLeaveIfDirty()));
        answerWhenShown(QString::fromLatin1(kLeaveCheckDialogName), u"Tinggalkan"_s);
        QVERIFY(awaitTask(page->confirmLeaveIfDirty()));
        QCOMPARE(days(_mine.idUsaha, "2025-04-01", "2025-04-01"), before);

        // The guard is dismissed because the trigger and its function are dropped here, before the
        // final save.
        dropTrigger.dismiss();
        sql("drop trigger test_gagal on public.laba_bersih");
        sql("drop function public.test_gagal()");
        answerWhenShown(QString::fromLatin1(kLeaveCheckDialogName), u"Simpan sekarang"_s);
        QVERIFY(awaitTask(page->confirmLeaveIfDirty()));
        QCOMPARE(toasts.messages.last(), u"Tersimpan untuk 1 hari"_s);
        QVERIFY(!page->isDirty());
        // No recaps exist for 1 April, so the sales figure of 40 becomes 0 and only the typed rent
        // counts: 0 - 125.000 = -125.000.
        QCOMPARE(days(_mine.idUsaha, "2025-04-01", "2025-04-01"),
                 QStringList{u"2025-04-01 0 0 0 0 | 125000 0 0 | '' | -125000"_s});
    }

    void pageFailedFixedCostLoadThenSimpan()
    {
        // The stored row has servis of 25.000 and a cost named Parkir with value 0, which is what
        // a later load must bring back.
        sql("insert into public.laba_bersih (id_usaha, tanggal, servis_kantor, nilai_biaya_lain, biaya_lain,"
            " total_laba_bersih) values ($1, '2025-04-02', 25000, 0, 'Parkir', -25000)",
            {_mine.idUsaha.toUtf8()});
        const QStringList before = days(_mine.idUsaha, "2025-04-02", "2025-04-02");
        // Without select on laba_bersih, the page's load of the day's fixed costs fails; the guard
        // restores the grant if a check ends the test early.
        sql("revoke select on public.laba_bersih from authenticated");
        auto grantBack = qScopeGuard([&] { sql("grant select on public.laba_bersih to authenticated"); });

        auto db = signedInClient();
        ToastLog toasts;
        auto page = openPage(*db, "2025-04-02");
        QVERIFY(toasts.waitFor(1));
        QVERIFY2(toasts.messages[0].startsWith(u"Gagal memuat biaya tetap: "_s), qPrintable(toasts.messages[0]));
        QCOMPARE(page->items(), defaultItems());
        // After the failed load, the form holds the default items. The save is refused, so their 0
        // never overwrites the stored 25.000.
        QVERIFY(!awaitTask(page->saveLaporan()));   // the form's 0 never replaces the stored 25.000
        QCOMPARE(toasts.messages.last(), u"Biaya tetap tanggal ini belum termuat. Tekan Tampilkan dulu."_s);
        QCOMPARE(days(_mine.idUsaha, "2025-04-02", "2025-04-02"), before);

        grantBack.dismiss();
        sql("grant select on public.laba_bersih to authenticated");
        // The button with object name "tampilkan" loads the day again, now with select granted.
        QTest::mouseClick(page->findChild<QPushButton *>(u"tampilkan"_s), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return page->fixedCostsLoaded(); }, 10000));
        QCOMPARE(page->items(), (QList<BiayaItem>{{JenisBiaya::servis, {}, 25000}, {JenisBiaya::lainnya, u"Parkir"_s, 0}}));
        // This save writes back the servis and the Parkir name just as they were loaded; with no
        // recaps the net is -25.000.
        QVERIFY(awaitTask(page->saveLaporan()));
        QCOMPARE(days(_mine.idUsaha, "2025-04-02", "2025-04-02"),
                 QStringList{u"2025-04-02 0 0 0 0 | 0 25000 0 | 'Parkir' | -25000"_s});
    }
};

QTEST_MAIN(LabaBersihSaveTest)
#include "laba_bersih_save.moc"
