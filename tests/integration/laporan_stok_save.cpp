// Saving a stock day through lorenta-server: one category against every category, a failure inside
// the save, saves of one day at once, and a saved day opened again through the page's row rules.

#include "backend/backend.h"
#include "client_tenant.h"
#include "model/stok_fifo.h"
#include "model/stok_report.h"
#include "server_fixture.h"

#include "await_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;
using lorenta::PgConnection;

namespace {

// Builds one element of the p_rows array that simpan_laporan_stok takes: the item name is the
// lower-cased ID, beli is always 0 and no closing stock is sent. The tests below read the stored
// closing stock back as awal minus ambil.
QJsonObject row(const QString &idBahan, const QString &kategori, double awal, double ambil, double totalHarga)
{
    // An empty kategori here leaves the category to p_kategori when a save names one. The GRM row
    // sent with an empty category under "Sayur" is stored as Sayur.
    return QJsonObject{{u"id_bahan"_s, idBahan},  {u"kategori"_s, kategori}, {u"nama_bahan"_s, idBahan.toLower()},
                       {u"satuan"_s, u"kg"_s},   {u"awal"_s, awal},         {u"beli"_s, 0},
                       {u"ambil"_s, ambil},      {u"total_harga"_s, totalHarga}};
}

} // namespace

// Each test works on one tenant in a database of its own. initTestCase must run first, because it
// starts the server that every client() talks to and creates the tenant whose ID every query
// filters on.
class LaporanStokSave final : public QObject
{
    Q_OBJECT

    QByteArray _conninfo;
    // A direct database connection. It seeds rows and reads them back around the server, so the
    // checks do not depend on the functions under test.
    std::unique_ptr<PgConnection> _pg;
    ServerProcess _server;
    // Supplies the business ID, the user ID for JWT claims and the token that client() passes as
    // its key.
    ClientTenant _tenant;

    // Each call makes a separate Backend with its own in-memory secret store and no saved,
    // restored or refreshed session. Two calls therefore behave like two independent windows,
    // which the concurrency test relies on.
    std::unique_ptr<Backend> client() const
    {
        BackendOptions o;
        o.url = _server.url;
        o.anonKey = QString::fromUtf8(_tenant.token());
        o.persistSession = false;
        o.autoRefresh = false;
        o.restoreSession = false;
        o.secretStore = std::make_shared<MemoryStore>();
        return std::make_unique<Backend>(o);
    }

    // Calls the save function and waits for its answer. The tests compare that answer with 2 when
    // two rows are sent, and a server error arrives as a thrown PostgrestException.
    QJsonValue save(Backend &db, const QString &tanggal, const QJsonValue &kategori, const QJsonArray &rows)
    {
        return awaitTask(db.rpc(u"simpan_laporan_stok"_s, QJsonObject{{u"p_id_usaha"_s, _tenant.idUsaha},
                                                                      {u"p_tanggal"_s, tanggal},
                                                                      {u"p_kategori"_s, kategori},
                                                                      {u"p_rows"_s, rows}}));
    }

    // The day's rows as "item|category|awal|ambil|stok_akhir|total_harga", by item.
    QStringList day(const QString &tanggal)
    {
        // A row without an item appears as "-". Sorting nulls first and then by id gives a fixed
        // order, so whole lists can be compared with QCOMPARE.
        const auto r = _pg->exec("select coalesce(id_bahan, '-') || '|' || kategori || '|' || awal || '|' || ambil"
                                 " || '|' || stok_akhir || '|' || total_harga from public.laporan_stok"
                                 " where id_usaha = $1 and tanggal = $2 order by id_bahan nulls first, id",
                                 {_tenant.idUsaha.toUtf8(), tanggal.toUtf8()});
        QStringList out;
        for (int i = 0; i < r.rows(); ++i)
            out << r.text(i, 0);
        return out;
    }

    // Inserts directly with stok_akhir equal to awal and no purchase, usage or value. The stored
    // day is then known exactly before a save.
    void store(const QString &tanggal, const QString &idBahan, const QString &kategori, int awal)
    {
        _pg->exec("insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal,"
                  " stok_akhir) values ($1, $2, $3, $4, lower($3), 'kg', $5, $5)",
                  {_tenant.idUsaha.toUtf8(), tanggal.toUtf8(), idBahan.toUtf8(), kategori.toUtf8(),
                   QByteArray::number(awal)});
    }

private slots:
    void initTestCase()
    {
        // Both environment variables are needed. Without them the whole class is skipped rather
        // than failed.
        if (!ServerProcess::environmentReady())
            QSKIP("LORENTA_SERVER_BIN / LORENTA_TEST_PG not set (run scripts/test.sh)");
        _conninfo = clientSchemaDatabase(u"laporan_stok_save"_s);
        _pg = std::make_unique<PgConnection>(_conninfo);
        // An empty string means the server started; otherwise it carries the reason, which
        // QVERIFY2 prints.
        const QString why = _server.start({}, _conninfo);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The tenant is created through the direct connection, after the server is up on the same
        // database.
        _tenant = ClientTenant::create(*_pg);
    }

    void cleanupTestCase() { _server.stop(); }

    // Saving with a category replaces the day's rows of that category (with trailing blanks
    // ignored) and the rows of the items sent. Saving with a null category replaces the whole day.
    void oneCategoryAgainstEveryCategory()
    {
        const QString tanggal = u"2025-04-01"_s;
        store(tanggal, u"TOM"_s, u"Sayur"_s, 1);
        // The trailing blank is deliberate: the "Sayur" save below removes KOL as well, so the
        // category is matched trimmed.
        store(tanggal, u"KOL"_s, u"Sayur "_s, 1);
        store(tanggal, u"GRM"_s, u"Bumbu"_s, 1);
        store(tanggal, u"LDA"_s, u"Bumbu"_s, 1);
        auto db = client();

        // TOM becomes 8 − 9 = −1 and GRM becomes 2.5 − 0.5 = 2, now under Sayur. KOL goes and LDA
        // (Bumbu) stays. The 62500 and 4000 sent are not stored.
        QCOMPARE(save(*db, tanggal, u"Sayur"_s, {row(u"TOM"_s, {}, 8, 9, 62500), row(u"GRM"_s, {}, 2.5, 0.5, 4000)}),
                 QJsonValue(2));
        // The opening and usage as sent; the value follows from the stored purchases (none here).
        QCOMPARE(day(tanggal), (QStringList{u"GRM|Sayur|2.5|0.5|2|0"_s, u"LDA|Bumbu|1|0|1|0"_s,
                                            u"TOM|Sayur|8|9|-1|0"_s}));

        // With a null category every earlier row of the day goes. " Sayur" is stored trimmed, and
        // TOM closes at 8 − 3 = 5.
        QCOMPARE(save(*db, tanggal, QJsonValue::Null, {row(u"TOM"_s, u" Sayur"_s, 8, 3, 62500),
                                                        row(u"ES"_s, u"Minuman"_s, 0, 0, 0)}),
                 QJsonValue(2));
        QCOMPARE(day(tanggal), (QStringList{u"ES|Minuman|0|0|0|0"_s, u"TOM|Sayur|8|3|5|0"_s}));
    }

    void aSavedDayOpensWithItsRows()
    {
        // Before the other tests' days, so their items are not carried into this one.
        const QString tanggal = u"2025-03-21"_s;
        // A purchase on the day before gives stok_pembuka something to open the saved day with.
        _pg->exec("insert into public.bahan_pokok (id_usaha, tanggal, jenis, id_bahan, nama_bahan, jumlah, satuan, harga)"
                  " values ($1, '2025-03-20', 'Sayur', 'BYM', 'Bayam', 2.5, 'ikat', 12345)",
                  {_tenant.idUsaha.toUtf8()});
        // The previous day's stock row, with an opening of 0, so that only the purchase feeds the
        // opening.
        store(u"2025-03-20"_s, u"BYM"_s, u"Sayur"_s, 0);
        auto db = client();
        QJsonObject bayam = row(u"BYM"_s, {}, 2.5, 0.5, 24690);
        // row() lower-cases the name, so the name is set by hand to check that the stored name is
        // the one reopened.
        bayam[u"nama_bahan"_s] = u"Bayam"_s;
        save(*db, tanggal, u"Sayur"_s, {bayam});

        const QJsonValue answer = awaitTask(db->rpc(u"stok_pembuka"_s, QJsonObject{{u"p_id_usaha"_s, _tenant.idUsaha},
                                                                                  {u"p_tanggal"_s, tanggal}}));
        const auto openings = stok_fifo::parseOpenings(answer.toArray());
        // No current rows, only the openings, filtered to Sayur. The saved day must come back from
        // the openings alone as one row.
        const QList<stok_fifo::Row> rows = stok_fifo::buildRows({}, openings, u"Sayur"_s);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].namaBahan, u"Bayam"_s);
        QCOMPARE(rows[0].awalText, u"2.5"_s);
        QCOMPARE(rows[0].ambilText, u"0.5"_s);
        // fromMilli(500) is a usage of 0.5. The value computed from the openings must equal the
        // 24690 that was saved.
        QCOMPARE(stok_fifo::rowValue(rows[0], openings, decimal::Decimal::fromMilli(500)).toPlain(), u"24690"_s);
    }

    void theReportThroughTheServer()
    {
        // Rows as they stand, as a business may hold them from before later days followed earlier ones.
        _pg->exec("begin");
        // The third argument true makes the setting last only for this transaction, which is why
        // it sits between begin and commit.
        _pg->exec("select set_config('lorenta.stok_ikut', 'on', true)");
        // The rows mix "Sayur " with a trailing blank and "Sayur", an empty unit with "kg", and a
        // null unit, so the report's merging of categories and units is exercised.
        _pg->exec("insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan, awal, beli,"
                  " ambil, stok_akhir, total_harga) values"
                  " ($1, '2025-06-01', 'BWG', 'Sayur ', 'Bawang', 'kg', 10, 0, 2, 8, 800),"
                  " ($1, '2025-06-02', 'BWG', 'Sayur', 'Bawang', '', 8, 2, 5, 5, 500),"
                  " ($1, '2025-06-03', 'BWG', 'Sayur', 'Bawang', 'kg', 5, 0, 1, 4, 400.5),"
                  " ($1, '2025-06-02', 'APL', 'buah', 'apel', null, 1234.5, 0, 0, 1234.5, 2000)",
                  {_tenant.idUsaha.toUtf8()});
        _pg->exec("commit");
        auto db = client();
        const QJsonObject period{{u"p_id_usaha"_s, _tenant.idUsaha}, {u"p_awal"_s, u"2025-06-01"_s},
                                 {u"p_akhir"_s, u"2025-06-30"_s}};
        // "Sayur " and "Sayur" come back as one category, and categoryEntries puts "Semua
        // Kategori" before them.
        const QJsonValue kategori = awaitTask(db->rpc(u"laporan_stok_kategori"_s, period));
        QCOMPARE(stok_report::categoryEntries(kategori.toArray()), (QStringList{u"Semua Kategori"_s, u"Sayur"_s, u"buah"_s}));

        QJsonObject args = period;
        args[u"p_kategori"_s] = QJsonValue::Null;
        // With a null category, Bawang's three days become one line. Awal 10 is the first day's,
        // beli is 0+2+0 = 2, ambil is 2+5+1 = 8, closing 4 is the last day's, the value is
        // 800+500+400.5 = 1.700,5, and the unit is the non-empty "kg".
        const QList<stok_report::Line> lines =
            stok_report::parseLines(awaitTask(db->rpc(u"laporan_stok_ringkas"_s, args)).toArray());
        QCOMPARE(lines.size(), 2);
        QCOMPARE(stok_report::cellTexts(lines[0]), (QStringList{u"Bawang"_s, u"10"_s, u"2"_s, u"8"_s, u"4"_s, u"1.700,5"_s, u"kg"_s}));
        // A null unit is shown as an empty cell. Numbers use a dot for thousands and a comma for
        // decimals.
        QCOMPARE(stok_report::cellTexts(lines[1]), (QStringList{u"apel"_s, u"1.234,5"_s, u"0"_s, u"0"_s, u"1.234,5"_s, u"2.000"_s, u""_s}));

        args[u"p_kategori"_s] = u"Sayur"_s;
        // The "Sayur " row of 06-01 is left out. Bawang therefore starts from the 06-02 row, and
        // awal is 8 rather than 10.
        QCOMPARE(awaitTask(db->rpc(u"laporan_stok_ringkas"_s, args)).toArray().size(), 1);   // the rows of exactly "Sayur"
        QCOMPARE(stok_report::parseLines(awaitTask(db->rpc(u"laporan_stok_ringkas"_s, args)).toArray())[0].awal.toPlain(),
                 u"8"_s);
    }

    // A trigger makes the insert of item GAGAL raise an error partway through a save. The day must
    // then read exactly as it did before, so the save is all or nothing.
    void aFailureInsideTheSaveLosesNothing()
    {
        const QString tanggal = u"2025-04-04"_s;
        store(tanggal, u"TOM"_s, u"Sayur"_s, 7);
        store(tanggal, u"GRM"_s, u"Bumbu"_s, 3);
        const QStringList before = day(tanggal);
        // A random suffix keeps the function and trigger names from clashing with any left behind
        // in the database.
        const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->bounded(100000, 999999));
        _pg->exec("create function public.test_gagal_" + suffix + "() returns trigger language plpgsql as $$ begin"
                  " if new.id_bahan = 'GAGAL' then raise exception 'gagal disuntikkan'; end if; return new; end $$");
        _pg->exec("create trigger test_gagal_" + suffix + " before insert on public.laporan_stok for each row"
                  " execute function public.test_gagal_" + suffix + "()");
        // The guard drops the trigger and function even when a QFAIL or failed check leaves the
        // test early. Otherwise later tests' saves would still run through the trigger.
        const auto drop = qScopeGuard([&] {
            _pg->exec("drop trigger test_gagal_" + suffix + " on public.laporan_stok");
            _pg->exec("drop function public.test_gagal_" + suffix + "()");
        });

        auto db = client();
        try {
            // TOM comes before GAGAL in the array, so the unchanged day shows that TOM's write was
            // undone too.
            save(*db, tanggal, QJsonValue::Null, {row(u"TOM"_s, u"Sayur"_s, 1, 0, 0), row(u"GAGAL"_s, u"Sayur"_s, 1, 0, 0)});
            QFAIL("the save did not fail");
        } catch (const PostgrestException &e) {
            QVERIFY2(e.message.contains(u"gagal disuntikkan"_s), qPrintable(e.message));
        }
        QCOMPARE(day(tanggal), before);

        // Input the function refuses reaches the caller as a message of its own.
        try {
            save(*db, tanggal, u"Sayur"_s, {QJsonObject{{u"awal"_s, 1}}});
            QFAIL("a row without an item ID was stored");
        } catch (const PostgrestException &e) {
            // 22023 is the SQLSTATE for an invalid parameter value.
            QCOMPARE(e.code, u"22023"_s);
            QVERIFY2(e.message.contains(u"ID bahan"_s), qPrintable(e.message));
        }
        QCOMPARE(day(tanggal), before);
    }

    // Two clients save the same day over and over at the same time. The day must end with one row
    // per item, holding one save's rows in full and never a mix of the two.
    void twoSavesOfOneDayAtOnceLeaveOneRowPerItem()
    {
        const QString tanggal = u"2025-04-05"_s;
        auto first = client();   // two windows, or two machines
        auto second = client();
        constexpr int rounds = 15;
        // Every request is started before any is awaited, so the saves of both clients overlap on
        // the server.
        std::vector<QCoro::Task<QJsonValue>> saves;
        const auto args = [&](const QJsonValue &kategori, double ambil) {
            return QJsonObject{{u"p_id_usaha"_s, _tenant.idUsaha},
                               {u"p_tanggal"_s, tanggal},
                               {u"p_kategori"_s, kategori},
                               {u"p_rows"_s, QJsonArray{row(u"TOM"_s, u"Sayur"_s, 10, ambil, 0),
                                                        row(u"GRM"_s, u"Bumbu"_s, 10, ambil, 0)}}};
        };
        for (int i = 0; i < rounds; ++i) {
            saves.push_back(first->rpc(u"simpan_laporan_stok"_s, args(u"Sayur"_s, 1)));
            saves.push_back(second->rpc(u"simpan_laporan_stok"_s, args(QJsonValue::Null, 2)));
        }
        // Each save still reports its 2 rows, so none of them failed because of the others.
        for (auto &s : saves)
            QCOMPARE(awaitTask(std::move(s)), QJsonValue(2));
        const QStringList stored = day(tanggal);
        QCOMPARE(stored.size(), 2);
        // The first client saves under "Sayur", which recategorises GRM; the second uses a null
        // category and keeps GRM under Bumbu. Either whole result is accepted.
        QVERIFY2(stored == (QStringList{u"GRM|Sayur|10|1|9|0"_s, u"TOM|Sayur|10|1|9|0"_s})
                     || stored == (QStringList{u"GRM|Bumbu|10|2|8|0"_s, u"TOM|Sayur|10|2|8|0"_s}),
                 qPrintable(stored.join(u", "_s)));

        // The same from two database sessions at once, each save in a transaction of its own.
        const QString other = u"2025-04-06"_s;
        // Each thread opens its own connection. A PgConnection is not shared between threads here.
        const auto session = [&](int ambil) {
            PgConnection pg(_conninfo);
            for (int i = 0; i < rounds; ++i) {
                pg.exec("begin");
                // The role and JWT claims are set local to the transaction, so the function runs
                // as the tenant's user the way the server would call it.
                pg.exec("select set_config('role', 'authenticated', true), set_config('request.jwt.claims', $1, true)",
                        {QJsonDocument(QJsonObject{{u"sub"_s, _tenant.userId}, {u"role"_s, u"authenticated"_s}})
                             .toJson(QJsonDocument::Compact)});
                // Calls the function directly with a null category and one TOM row, committing
                // after each call.
                pg.exec("select public.simpan_laporan_stok($1, $2, null, $3)",
                        {_tenant.idUsaha.toUtf8(), other.toUtf8(),
                         QJsonDocument(QJsonArray{row(u"TOM"_s, u"Sayur"_s, 10, ambil, 0)}).toJson()});
                pg.exec("commit");
            }
        };
        std::thread a(session, 1), b(session, 2);
        a.join();
        b.join();
        // Thirty interleaved transactions must still leave one row for TOM.
        QCOMPARE(day(other).size(), 1);
    }
};

QTEST_MAIN(LaporanStokSave)
#include "laporan_stok_save.moc"
