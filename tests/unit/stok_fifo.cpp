// First-in-first-out value of a stock row, the rows of a day from its purchases and what the
// backend knows before it, and the rows a save sends.
#include "model/stok_fifo.h"

#include <QJsonDocument>
#include <QTest>

using decimal::Decimal;
using namespace stok_fifo;
using namespace Qt::StringLiterals;

// These declarations let the data columns and QFETCH hold these types.
Q_DECLARE_METATYPE(decimal::Decimal)
Q_DECLARE_METATYPE(stok_fifo::Layer)

namespace {

// Dereferences without a check, so every literal passed in must parse.
Decimal d(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

QJsonArray json(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// A day's purchases of every category and the backend's opening state of its items.
const char *kPurchases = R"([
  {"id": 11, "id_bahan": "TOM", "nama_bahan": "Tomat", "jenis": "Sayur", "jumlah": 6, "satuan": "kg", "harga": 12500},
  {"id": 12, "id_bahan": "AYM", "nama_bahan": "ayam", "jenis": "Daging", "jumlah": "2.5", "satuan": "kg", "harga": 30000},
  {"id": 13, "id_bahan": "SLD", "nama_bahan": "Selada", "jenis": " Sayur ", "jumlah": 1, "satuan": null, "harga": 0}
])";
// The opening states of the items. TOM has a stored row at version 41 and two layers. AYM has only
// a snapshot, with a category different from its purchase. KOL is negative with a deficit of 6 and
// no name. CAB has a trailing blank in its category. BWG has a stored row that differs from its
// snapshot. GRM is another category. MIN has no snapshot, and the last entry has an empty id.
const char *kOpenings = R"([
  {"id_bahan": "TOM", "sebelum": {"tanggal": "2025-03-03", "kategori": "Sayur", "nama_bahan": "Tomat", "satuan": "kg",
                                  "stok_akhir": 8},
   "tersimpan": {"kategori": "Sayur", "nama_bahan": "Tomat", "satuan": "kg", "awal": 8, "beli": 6, "ambil": 9,
                 "stok_akhir": 5, "total_harga": 62500, "versi": 41},
   "lapisan": [{"jumlah": 3, "harga": 12000}, {"jumlah": 5, "harga": 13000}], "kurang": 0},
  {"id_bahan": "AYM", "sebelum": {"kategori": "Sayur", "nama_bahan": "Ayam", "satuan": "kg", "stok_akhir": 1},
   "tersimpan": null, "lapisan": [], "kurang": 0},
  {"id_bahan": "KOL", "sebelum": {"kategori": "Sayur", "nama_bahan": null, "satuan": "kg", "stok_akhir": -6},
   "tersimpan": null, "lapisan": [], "kurang": 6},
  {"id_bahan": "CAB", "sebelum": {"kategori": "Sayur ", "nama_bahan": "cabai", "satuan": "ons", "stok_akhir": 2.5},
   "tersimpan": null, "lapisan": [{"jumlah": 2.5, "harga": 40000}], "kurang": 0},
  {"id_bahan": "BWG", "sebelum": {"kategori": "Bumbu", "nama_bahan": "Bawang", "satuan": "kg", "stok_akhir": 4},
   "tersimpan": {"kategori": "Sayur", "nama_bahan": "Bawang Merah", "satuan": "ons", "awal": 3, "beli": 0,
                 "ambil": 1.5, "stok_akhir": 1.5, "total_harga": 0}, "lapisan": [], "kurang": 0},
  {"id_bahan": "GRM", "sebelum": {"kategori": "Bumbu", "nama_bahan": "Garam", "satuan": "pcs", "stok_akhir": 5},
   "tersimpan": null, "lapisan": [{"jumlah": 5, "harga": 2000}], "kurang": 0},
  {"id_bahan": "MIN", "sebelum": null, "tersimpan": null, "lapisan": [{"jumlah": 1, "harga": 500}], "kurang": 0},
  {"id_bahan": "", "sebelum": {"kategori": "Sayur", "stok_akhir": 1}, "lapisan": [], "kurang": 0}
])";

// A row as "key|item|name|category|unit|beli|harga|awal cell|ambil cell".
QStringList describe(const QList<Row> &rows)
{
    // One line per row keeps a failed comparison readable.
    QStringList out;
    for (const Row &r : rows)
        out << QStringList{r.key, r.idBahan, r.namaBahan, r.jenis, r.satuan, r.beli.toPlain(), r.harga.toPlain(),
                           r.awalText, r.ambilText}
                   .join(u'|');
    return out;
}

} // namespace

class StokFifoTest : public QObject
{
    Q_OBJECT

private slots:
    void rowValue_data()
    {
        QTest::addColumn<Layers>("opening");
        QTest::addColumn<Decimal>("kurang");
        QTest::addColumn<Decimal>("beli");
        QTest::addColumn<Decimal>("harga");
        QTest::addColumn<Decimal>("ambil");
        QTest::addColumn<Decimal>("value");

        // Layers of quantity and price, oldest first: 3 at 12000, then 5 at 13000.
        const Layers example{{3, 12000}, {5, 13000}};
        // With nothing used, 3 x 12000 + 5 x 13000 + 6 x 12500 = 36000 + 65000 + 75000 = 176000.
        QTest::newRow("worked example, nothing used") << example << Decimal() << Decimal(6) << Decimal(12500)
                                                      << Decimal() << Decimal(176000);
        // Using 9 takes both layers (8) and 1 of the purchase, leaving 5 x 12500 = 62500.
        QTest::newRow("worked example, 9 used") << example << Decimal() << Decimal(6) << Decimal(12500) << Decimal(9)
                                                << Decimal(62500);
        // Using 20 exceeds the 14 held, so nothing is left and the value is 0.
        QTest::newRow("worked example, 20 used empties every layer")
            << example << Decimal() << Decimal(6) << Decimal(12500) << Decimal(20) << Decimal();
        // The 4 bought at price 0 are not a layer, so the 2 used come from the 3 at 12000, leaving
        // 1 x 12000.
        QTest::newRow("a purchase at price 0 today adds no layer, usage comes from the older one")
            << Layers{{3, 12000}} << Decimal() << Decimal(4) << Decimal() << Decimal(2) << Decimal(12000);
        // Using 2 takes 1 at 5000 and then 1 from the layer at price 0, and the 3 left are worth
        // 0.
        QTest::newRow("an earlier purchase at price 0 is a layer worth 0")
            << Layers{{1, 5000}, {4, 0}} << Decimal() << Decimal() << Decimal() << Decimal(2) << Decimal();
        QTest::newRow("an earlier purchase at price 0 left unused")
            << Layers{{1, 5000}, {4, 0}} << Decimal() << Decimal() << Decimal() << Decimal() << Decimal(5000);
        QTest::newRow("a carried item without purchases is worth 0")
            << Layers{} << Decimal() << Decimal() << Decimal() << Decimal(3) << Decimal();
        // The deficit of 5 takes 5 of the 10 bought, leaving 5 x 2000 = 10000.
        QTest::newRow("the deficit is met by the day's purchase first")
            << Layers{} << Decimal(5) << Decimal(10) << Decimal(2000) << Decimal() << Decimal(10000);
        // After the deficit, 3 more are used, leaving 2 x 2000 = 4000.
        QTest::newRow("the deficit, then the day's usage")
            << Layers{} << Decimal(5) << Decimal(10) << Decimal(2000) << Decimal(3) << Decimal(4000);
        // A deficit of 12 eats all 10 bought, so the value is 0.
        QTest::newRow("a deficit larger than the purchase") << Layers{} << Decimal(12) << Decimal(10) << Decimal(2000)
                                                            << Decimal() << Decimal();
        // 2.5 x 12345 = 30862.5, kept as an exact decimal.
        QTest::newRow("2.5 at 12.345") << Layers{} << Decimal() << d("2.5") << Decimal(12345) << Decimal()
                                       << d("30862.5");
        // Using 0.5 of 2.5 leaves 2 x 12345 = 24690.
        QTest::newRow("decimal usage") << Layers{} << Decimal() << d("2.5") << Decimal(12345) << d("0.5")
                                       << Decimal(24690);
        // A negative usage adds nothing back, so the layer stays at 2 x 100 = 200.
        QTest::newRow("a negative usage takes nothing") << Layers{{2, 100}} << Decimal() << Decimal() << Decimal()
                                                        << Decimal(-4) << Decimal(200);
    }
    void rowValue()
    {
        QFETCH(Layers, opening);
        QFETCH(Decimal, kurang);
        QFETCH(Decimal, beli);
        QFETCH(Decimal, harga);
        QFETCH(Decimal, ambil);
        QFETCH(Decimal, value);
        const Layers before = opening;
        QCOMPARE(stok_fifo::rowValue(opening, kurang, beli, harga, ambil).toPlain(), value.toPlain());
        // rowValue must leave the caller's layers as they were.
        QCOMPARE(opening, before);
    }

    void consume_data()
    {
        QTest::addColumn<Layers>("layers");
        QTest::addColumn<Decimal>("quantity");
        QTest::addColumn<Layers>("left");
        QTest::addColumn<Decimal>("unmet");

        // consume changes the layers in place and returns the part it could not take.
        QTest::newRow("oldest first") << Layers{{10, 12000}, {5, 13000}} << Decimal(7)
                                      << Layers{{3, 12000}, {5, 13000}} << Decimal();
        QTest::newRow("an emptied layer goes") << Layers{{3, 12000}, {5, 13000}} << Decimal(3)
                                               << Layers{{5, 13000}} << Decimal();
        // Taking 5 from 3 empties the layers and leaves 2 unmet.
        QTest::newRow("more than the layers hold") << Layers{{3, 12000}} << Decimal(5) << Layers{} << Decimal(2);
        QTest::newRow("nothing to take") << Layers{{3, 12000}} << Decimal() << Layers{{3, 12000}} << Decimal();
        QTest::newRow("no layers") << Layers{} << d("1.5") << Layers{} << d("1.5");
    }
    void consume()
    {
        QFETCH(Layers, layers);
        QFETCH(Decimal, quantity);
        QFETCH(Layers, left);
        QFETCH(Decimal, unmet);
        QCOMPARE(stok_fifo::consume(layers, quantity).toPlain(), unmet.toPlain());
        QCOMPARE(layers, left);
    }

    void buildRows_data()
    {
        QTest::addColumn<QString>("kategori");
        QTest::addColumn<QStringList>("rows");

        // Only rows whose category is Sayur after trimming are kept, but each keeps its raw
        // category. Purchases use their own id as the key, and rows from openings alone use
        // "snap_" and the item id. AYM is left out because its purchase says Daging, even though
        // its snapshot says Sayur. Rows are sorted by name without regard to case.
        QTest::newRow("one category") << "Sayur"
                                      << QStringList{
                                             u"snap_BWG|BWG|Bawang Merah|Sayur|ons|0|0|3|1.5"_s,
                                             u"snap_CAB|CAB|cabai|Sayur |ons|0|0|2.5|0"_s,
                                             u"snap_KOL|KOL|KOL|Sayur|kg|0|0|-6|0"_s,
                                             u"13|SLD|Selada| Sayur ||1|0|0|0"_s,
                                             u"11|TOM|Tomat|Sayur|kg|6|12500|8|9"_s,
                                         };
        // Every category. Neither MIN (no snapshot) nor the entry with an empty id gets a row, and
        // GRM appears from its snapshot alone.
        QTest::newRow("every category") << "Semua Kategori"
                                        << QStringList{
                                               u"12|AYM|ayam|Daging|kg|2.5|30000|1|0"_s,
                                               u"snap_BWG|BWG|Bawang Merah|Sayur|ons|0|0|3|1.5"_s,
                                               u"snap_CAB|CAB|cabai|Sayur |ons|0|0|2.5|0"_s,
                                               u"snap_GRM|GRM|Garam|Bumbu|pcs|0|0|5|0"_s,
                                               u"snap_KOL|KOL|KOL|Sayur|kg|0|0|-6|0"_s,
                                               u"13|SLD|Selada| Sayur ||1|0|0|0"_s,
                                               u"11|TOM|Tomat|Sayur|kg|6|12500|8|9"_s,
                                           };
        // No entry is in this category.
        QTest::newRow("a category with nothing") << "Minuman" << QStringList{};
    }
    void buildRows()
    {
        QFETCH(QString, kategori);
        QFETCH(QStringList, rows);
        // The openings are parsed from the fixture before the rows are built.
        QCOMPARE(describe(stok_fifo::buildRows(json(kPurchases), parseOpenings(json(kOpenings)), kategori)), rows);
    }

    void rowsOfADayWithoutBackendState()
    {
        // Without backend state, the opening and usage cells of purchased rows start at 0.
        const QList<Row> rows = stok_fifo::buildRows(json(kPurchases), {}, u"Sayur"_s);
        QCOMPARE(describe(rows), (QStringList{u"13|SLD|Selada| Sayur ||1|0|0|0"_s, u"11|TOM|Tomat|Sayur|kg|6|12500|0|0"_s}));
        // TOM with 1 used out of 6 bought: 5 x 12500 = 62500.
        QCOMPARE(stok_fifo::rowValue(rows[1], {}, Decimal(1)), Decimal(62500));
    }

    void rowValueOfABuiltRow()
    {
        const auto openings = parseOpenings(json(kOpenings));
        const QList<Row> rows = stok_fifo::buildRows(json(kPurchases), openings, u"Sayur"_s);
        QCOMPARE(rows[4].idBahan, u"TOM"_s);
        // TOM uses the same layers and purchase as the worked example, so using 9 gives 62500.
        QCOMPARE(stok_fifo::rowValue(rows[4], openings, Decimal(9)), Decimal(62500));
        QCOMPARE(stok_fifo::rowValue(rows[2], openings, Decimal()), Decimal());   // KOL: the deficit of a carried item
        // CAB has one layer of 2.5 at 40000, and using 1 leaves 1.5 x 40000 = 60000.
        QCOMPARE(stok_fifo::rowValue(rows[1], openings, Decimal(1)), Decimal(60000));
        // Closing stock is 8 + 6 - 20 = -6, and it may go negative.
        QCOMPARE(stokAkhir(Decimal(8), Decimal(6), Decimal(20)), Decimal(-6));
    }

    void categoriesOfADay()
    {
        // The day's purchases, then each item's stored category of the day, else its snapshot's.
        QStringList names = categoryNames(json(kPurchases), parseOpenings(json(kOpenings)));
        // The names are sorted so the check does not depend on the order they come in. Duplicates
        // are kept: three names come from the purchases and six from the openings. MIN gives none,
        // and neither does the entry with an empty id.
        names.sort();
        QCOMPARE(names, (QStringList{u" Sayur "_s, u"Bumbu"_s, u"Daging"_s, u"Sayur"_s, u"Sayur"_s, u"Sayur"_s,
                                     u"Sayur"_s, u"Sayur"_s, u"Sayur "_s}));
    }

    void saveRowsCarryTheCellsAndTheValue()
    {
        const auto openings = parseOpenings(json(kOpenings));
        const QList<Row> rows = stok_fifo::buildRows(json(kPurchases), openings, u"Semua Kategori"_s);
        QList<Decimal> awal, ambil;
        for (const Row &r : rows) {
            // The cell texts here all parse, so the unchecked dereference holds.
            awal << *Decimal::parse(r.awalText);
            ambil << *Decimal::parse(r.ambilText);
        }
        ambil[0] = d("0.5");   // ayam: 2.5 bought at 30.000 today, 0.5 used
        // Rows, opening values, usage values and openings are passed as parallel lists in the same
        // order.
        const QJsonArray sent = saveRows(rows, awal, ambil, openings);
        QCOMPARE(sent.size(), rows.size());
        // ayam: 2.5 - 0.5 = 2 left at 30000 makes total_harga 60000. It has no stored row, so its
        // version is 0. QJsonObject keeps its keys sorted, which fixes this exact byte order.
        QCOMPARE(QJsonDocument(sent[0].toObject()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"ambil":0.5,"awal":1,"beli":2.5,"id_bahan":"AYM","kategori":"Daging",)"
                            R"("nama_bahan":"ayam","satuan":"kg","total_harga":60000,"versi":0})"));
        // Each row names the version of the day's stored row it was read from (0: none stored).
        QCOMPARE(QJsonDocument(sent[6].toObject()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"ambil":9,"awal":8,"beli":6,"id_bahan":"TOM","kategori":"Sayur",)"
                            R"("nama_bahan":"Tomat","satuan":"kg","total_harga":62500,"versi":41})"));
    }
};

QTEST_APPLESS_MAIN(StokFifoTest)
#include "stok_fifo.moc"
