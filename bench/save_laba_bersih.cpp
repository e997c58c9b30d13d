// B10: the net-profit save of a month and of five years as the page sends it (the range's three
// recaps read side by side, then one simpan_laba_bersih replacing the range's rows) against one
// direct SQL insert of the same rows.
//   bench_save_laba_bersih --url U --anon K --email E --password P --conninfo C --usaha ID [--runs R]

#include "bench_client.h"
#include "bench_pg.h"
#include "input_laba_bersih_page_save.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <libpq-fe.h>

using namespace Qt::StringLiterals;
using namespace laba_bersih;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString usaha = bench::strArg(args, u"--usaha"_s);
    const int runs = bench::intArg(args, u"--runs"_s, 5);
    auto client = bench::signedInClient(args);

    PGconn *conn = PQconnectdb(bench::strArg(args, u"--conninfo"_s).toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        return 1;

    // The seeded days end today: last calendar month, and five years.
    const QDate today = QDate::currentDate();
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-1);
    struct Case
    {
        QString id, what;
        Range range;
    };
    const QList<Case> cases{
        {u"B10a"_s, u"net-profit save of a month (three recap reads, then one call)"_s,
         {month, month.addMonths(1).addDays(-1)}},
        {u"B10b"_s, u"net-profit save of five years (three recap reads, then one call)"_s,
         {today.addDays(-(5 * 365 - 1)), today}},
    };
    FixedCosts costs;
    costs.sewa = 4'500'000;
    costs.servis = 1'500'000;
    costs.lain = 250'000;
    costs.namaLain = u"Air"_s;

    // The reference stores the same rows 40 years on, clear of the seeded days, and removes them
    // again outside the timing.
    const QByteArray insert =
        "insert into public.laba_bersih (id_usaha, tanggal, penjualan, beban_pokok_penjualan, laba_kotor, beban_usaha, "
        "sewa_penyusutan, servis_kantor, nilai_biaya_lain, biaya_lain, total_laba_bersih, updated_at) "
        "select $1, (r.tanggal + interval '40 years')::date, r.penjualan, r.beban_pokok_penjualan, r.laba_kotor, "
        "r.beban_usaha, r.sewa_penyusutan, r.servis_kantor, r.nilai_biaya_lain, r.biaya_lain, r.total_laba_bersih, "
        "r.updated_at from jsonb_to_recordset($2::jsonb) as r(tanggal date, penjualan numeric, "
        "beban_pokok_penjualan numeric, laba_kotor numeric, beban_usaha numeric, sewa_penyusutan bigint, "
        "servis_kantor bigint, nilai_biaya_lain bigint, biaya_lain text, total_laba_bersih numeric, "
        "updated_at timestamp)";
    const QByteArray cleanup = "delete from public.laba_bersih where id_usaha = $1 and tanggal > current_date + 3650";
    const QByteArray id = usaha.toUtf8();

    int failures = 0;
    for (const Case &c : cases) {
        // The rows the save builds, for the reference.
        Recaps recaps;
        recaps.omzet = QCoro::waitFor(
            labaBersihRecapQuery(*client, u"rekap_omzet_harian"_s, u"tanggal,total_omzet"_s, usaha, c.range).execute());
        recaps.bahanPokok = QCoro::waitFor(
            labaBersihRecapQuery(*client, u"rekap_bahan_pokok"_s, u"tanggal,total"_s, usaha, c.range).execute());
        recaps.bebanUsaha = QCoro::waitFor(labaBersihRecapQuery(*client, u"rekap_beban_usaha_harian"_s,
                                                                u"tanggal,total_beban_usaha"_s, usaha, c.range)
                                               .execute());
        const QJsonArray rows =
            simpanArgs(usaha, c.range, buildRows(c.range, recaps, costs), QDateTime::currentDateTime())
                .value(u"p_rows"_s)
                .toArray();
        const QByteArray json = QJsonDocument(rows).toJson(QJsonDocument::Compact);

        bench::Samples viaSave, direct;
        qint64 stored = 0;
        for (int run = 0; run < runs; ++run) {
            viaSave.add(bench::timeMs([&] {
                try {
                    stored = QCoro::waitFor(simpanLabaBersih(*client, usaha, c.range, costs));
                } catch (const std::exception &e) {
                    std::fprintf(stderr, "%s: save failed: %s\n", qPrintable(c.id), e.what());
                    ++failures;
                }
            }));
            direct.add(bench::timeMs([&] { bench::execDirect(conn, insert, {id, json}, "direct insert"); }));
            bench::execDirect(conn, cleanup, {id}, "cleanup");
        }
        bench::report(c.id, c.what, u"ms"_s, viaSave, u"one direct INSERT of the same rows (libpq)"_s, direct,
                      QString::number(stored) + u" days stored"_s);
        if (stored != rows.size())
            ++failures;
    }
    PQfinish(conn);
    return failures == 0 ? 0 : 1;
}
