// The stock-usage report of a business with more items than one answer of the server holds: the
// backend caps a function's rows at 1,000 as it caps a list read, and the report still shows
// every item of the period once, in its order.

#include "app_session.h"
#include "backend/backend.h"
#include "pages/laporan_stok.h"
#include "widget/period_filter_bar.h"
#include "widget/report_frame.h"

#include <QComboBox>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class LaporanStokRowsTest : public QObject
{
    Q_OBJECT

    static constexpr int kItems = 1500;
    app_session::Admin _admin;

private slots:
    void initTestCase()
    {
        if (!app_session::available())
            QSKIP("needs the local server and its database (run scripts/test.sh)");
        try {
            _admin = app_session::signUpAdmin(u"Warung Grosir"_s, u"Solo"_s);
            app_session::exec(u"insert into public.laporan_stok (id_usaha, tanggal, id_bahan, kategori, nama_bahan, satuan,"
                              " awal, beli, ambil, stok_akhir, total_harga)"
                              " select $1, current_date, 'B' || lpad(g::text, 4, '0'), 'Banyak', 'Bahan ' || lpad(g::text, 4, '0'),"
                              " 'kg', 5, 1, 2, 4, 100 from generate_series(1, $2::int) g"_s,
                              {_admin.idUsaha, QString::number(kItems)});
        } catch (const std::exception &e) {
            QFAIL(qPrintable(u"preparing the business failed: "_s + QString::fromUtf8(e.what())));
        }
    }

    void everyItemIsShownOnce()
    {
        LaporanStok page(_admin.idUsaha, app_session::backend());
        page.resize(1200, 800);
        page.show();
        page.frame()->filterBar()->presetButton(u"month"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return page.categories().contains(u"Banyak"_s); }, 15000));
        QComboBox *box = page.categoryBox();
        const int i = box->findText(u"Banyak"_s);
        box->setCurrentIndex(i);
        emit box->activated(i);
        QVERIFY(QTest::qWaitFor([&] { return page.rowsCategory() == u"Banyak"_s && !page.frame()->loading(); }, 30000));

        QCOMPARE(page.rows().size(), kItems);
        QSet<QString> ids;
        for (const stok_report::Line &line : page.rows())
            ids.insert(line.id);
        QCOMPARE(ids.size(), kItems);
        QCOMPARE(page.rows().first().id, u"B0001"_s);
        QCOMPARE(page.rows().last().id, u"B1500"_s);
        QCOMPARE(page.rows()[1000].namaBahan, u"Bahan 1001"_s);   // the first line of the second page, in its place
    }
};

QTEST_MAIN(LaporanStokRowsTest)
#include "laporan_stok_rows.moc"
