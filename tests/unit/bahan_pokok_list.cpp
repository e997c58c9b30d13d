/*
 * Checks the helpers that turn backend rows into the page's category and item lists: category
 * names, templates, a stored day's purchases, and search match counts. Each merge returns whether
 * it changed the page's Items, so a second identical merge must return false. Rows are written as
 * JSON with single quotes and compared through shape, a one-line text of categories and rows.
 */
#include "model/bahan_pokok_list.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace bahan_pokok_list;
using bahan_pokok_entry::Category;

// Lets ItemRow serve as a QTest data column in storedDayFillsTemplates_data.
Q_DECLARE_METATYPE(bahan_pokok_entry::ItemRow)

namespace {

QJsonArray rows(const char *json)
{
    // Every single quote becomes a double quote, so test JSON needs no escapes but cannot hold an
    // apostrophe; text that fails to parse yields an empty array.
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).array();
}

ItemRow item(const QString &id, const QString &nama = {}, const QString &jumlah = {}, const QString &harga = {},
             bool edited = false)
{
    // Fields not set here, versi among them, keep ItemRow's defaults, which rowsWithoutAStoredRow
    // treats as a version not known.
    ItemRow r;
    r.id = id;
    r.nama = nama;
    r.jumlah = jumlah;
    r.harga = harga;
    r.edited = edited;
    return r;
}

// "Sayur: A-1 Bayam 2 12.500 | Bumbu:" — rows as id, name, quantity and price.
QString shape(const Items &items)
{
    QStringList parts;
    for (const Category &c : items) {
        QStringList r;
        for (const ItemRow &row : c.rows)
            r << QStringList{row.id, row.nama, row.jumlah, row.harga}.join(u' ').trimmed();
        // A category without rows prints as "Sayur:" with nothing after.
        parts << (c.nama + u':' + (r.isEmpty() ? QString() : u' ' + r.join(u", "_s)));
    }
    return parts.join(u" | "_s);
}

} // namespace

class BahanPokokListTest : public QObject
{
    Q_OBJECT

private slots:
    void categories()
    {
        const QStringList names = categoryNames(rows("[{'jenis':' Sayur '},{'jenis':''},{'jenis':null},{'jenis':'Bumbu'},"
                                                     "{'jenis':'Sayur'},{'jenis':'sayur'}]"));
        // Names are trimmed, blank and null ones dropped, and exact repeats dropped in first-seen
        // order; case counts, so sayur stays apart from Sayur.
        QCOMPARE(names, (QStringList{u"Sayur"_s, u"Bumbu"_s, u"sayur"_s}));
        Items items{{u"Bumbu"_s, {item(u"B-1"_s, u"Garam"_s)}}};
        // Categories missing from items are appended after the existing Bumbu.
        QVERIFY(mergeCategories(items, names));
        QCOMPARE(shape(items), u"Bumbu: B-1 Garam | Sayur: | sayur:"_s);
        QVERIFY(!mergeCategories(items, names));
    }

    void templates()
    {
        const QList<Template> t = templatesOf(rows(
            "[{'jenis':'Sayur','id_bahan':' A-1 ','nama_bahan':' Bayam ','satuan':'ikat'},"
            " {'jenis':'Sayur','id_bahan':'A-1','nama_bahan':'Bayam Hijau','satuan':'kg'},"
            " {'jenis':'Sayur','id_bahan':'','nama_bahan':'tanpa ID'},"
            " {'jenis':' ','id_bahan':'X-1'},"
            " {'jenis':'Daging','id_bahan':'A-1','nama_bahan':null},"
            " {'jenis':'Sayur','id_bahan':'A-2','nama_bahan':'Kol'}]"));
        // Three templates remain: a blank ID or blank category drops a row, the second A-1 under
        // Sayur is a repeat, and A-1 under Daging counts apart.
        QCOMPARE(t.size(), 3);
        QCOMPARE(t[0].nama, u"Bayam"_s);   // the first row of an ID holds
        QCOMPARE(t[0].satuan, u"ikat"_s);
        // IDs are gathered across categories as a set, so A-1 appears once.
        QCOMPARE(storedIds(t), (QSet<QString>{u"A-1"_s, u"A-2"_s}));

        // Rows on the page stay as they are; missing ones come in empty, categories appended.
        Items items{{u"Sayur"_s, {item(u"A-2"_s, u"Kol Merah"_s, u"1"_s)}}};
        QVERIFY(mergeTemplates(items, t));
        // The page's A-2 keeps its own name and quantity; template A-1 follows it with the trimmed
        // name, and Daging's A-1, whose name was null, arrives nameless.
        QCOMPARE(shape(items), u"Sayur: A-2 Kol Merah 1, A-1 Bayam | Daging: A-1"_s);
        QVERIFY(!mergeTemplates(items, t));
    }

    // A stored row replaces the page's row of its ID only where the page has not changed it and
    // holds an older version of it (or does not know which).
    void storedDayFillsTemplates_data()
    {
        QTest::addColumn<ItemRow>("onPage");
        QTest::addColumn<QString>("after");
        QTest::addColumn<qint64>("versi");   // the page's row's, after
        QTest::addColumn<bool>("edited");
        const auto at = [](ItemRow r, qint64 versi) {
            r.versi = versi;
            return r;
        };
        // A template row with no version and no edit is replaced and takes version 9.
        QTest::newRow("untouched template takes the stored purchase")
            << item(u"A-1"_s, u"Bayam"_s) << u"Sayur: A-1 Bayam Segar 1.5 12.500, A-2 Kol"_s << qint64(9) << false;
        // An edited row stays as typed and keeps version 4, though the stored row is newer.
        QTest::newRow("a row typed into stays")
            << at(item(u"A-1"_s, u"Bayam"_s, QString(), QString(), true), 4) << u"Sayur: A-1 Bayam, A-2 Kol"_s
            << qint64(4) << true;
        // Not edited and read at 4, below the stored 9, so the stored row replaces it.
        QTest::newRow("a row read at an older version takes the newer one")
            << at(item(u"A-1"_s, u"Bayam"_s, u"3"_s), 4) << u"Sayur: A-1 Bayam Segar 1.5 12.500, A-2 Kol"_s
            << qint64(9) << false;
        QTest::newRow("a row of an older copy (version not known) takes the stored one")
            << item(u"A-1"_s, u"Bayam"_s, u"3"_s) << u"Sayur: A-1 Bayam Segar 1.5 12.500, A-2 Kol"_s << qint64(9)
            << false;
        // Version 12 is past the stored 9, so the page's row is kept.
        QTest::newRow("a row newer than the one read stays")
            << at(item(u"A-1"_s, u"Bayam"_s, u"3"_s), 12) << u"Sayur: A-1 Bayam 3, A-2 Kol"_s << qint64(12) << false;
    }
    void storedDayFillsTemplates()
    {
        QFETCH(ItemRow, onPage);
        QFETCH(QString, after);
        QFETCH(qint64, versi);
        QFETCH(bool, edited);
        // A-1 is stored at version 9 and A-2 at 10 with zero quantity and price, which show empty;
        // the blank-ID row is dropped, and "Sayur " is trimmed to meet the page's Sayur.
        const Items stored = storedDay(rows(
            "[{'jenis':'Sayur ','id_bahan':'A-1','nama_bahan':'Bayam Segar','jumlah':1.5,'satuan':'kg','harga':12500,"
            "  'versi':9},"
            " {'jenis':'Sayur','id_bahan':'A-2','nama_bahan':'Kol','jumlah':0,'satuan':'','harga':0,'versi':10},"
            " {'jenis':'Sayur','id_bahan':' ','nama_bahan':'tanpa ID','jumlah':1,'harga':1,'versi':11}]"));
        Items items{{u"Sayur"_s, {onPage}}};
        // True in every case, since A-2 is always added.
        QVERIFY(mergeStoredDay(items, stored));
        QCOMPARE(shape(items), after);
        QCOMPARE(items[0].rows[0].versi, versi);
        QCOMPARE(items[0].rows[0].edited, edited);
        // The appended A-2 carries its stored version 10.
        QCOMPARE(items[0].rows[1].versi, qint64(10));
    }

    // Rows no stored row matches stand on none; one of an older copy holding a quantity or price
    // was never stored, so the next save sends it.
    void rowsWithoutAStoredRow()
    {
        ItemRow known = item(u"A-3"_s, u"Wortel"_s, u"1"_s);
        known.versi = 0;
        Items items{{u"Sayur"_s, {item(u"A-1"_s, u"Bayam"_s, u"2"_s), item(u"A-2"_s, u"Kol"_s), known}}};
        QVERIFY(mergeStoredDay(items, {}));
        const QList<ItemRow> &r = items[0].rows;
        // No stored row matched, so each row now stands on version 0.
        QCOMPARE((QList<qint64>{r[0].versi, r[1].versi, r[2].versi}), (QList<qint64>{0, 0, 0}));
        // Only A-1, an unknown-version row holding a quantity, becomes edited so the next save
        // sends it; A-2 holds nothing and A-3 was already at version 0.
        QCOMPARE((QList<bool>{r[0].edited, r[1].edited, r[2].edited}), (QList<bool>{true, false, false}));
        // All versions are now known, so a second merge changes nothing.
        QVERIFY(!mergeStoredDay(items, {}));
    }

    void storedDayReadsNumbers()
    {
        const Items stored = storedDay(rows("[{'jenis':'Bumbu','id_bahan':'B-1','jumlah':'2','harga':1000000},"
                                            " {'jenis':'Bumbu','id_bahan':'B-2','jumlah':0.125,'harga':null}]"));
        // A quantity sent as the string "2" reads as 2, a price is grouped with dots, a fraction
        // keeps its point, and a null price and missing name stay empty.
        QCOMPARE(shape(stored), u"Bumbu: B-1  2 1.000.000, B-2  0.125"_s);
    }

    void matches()
    {
        const Items items{{u"Sayur"_s, {item(u"USHABC-SAY001"_s, u"Bawang Merah"_s), item(u"USHABC-SAY002"_s, u"Bayam"_s)}},
                          {u"Bumbu"_s, {item(u"USHABC-BUM001"_s, u"Merica"_s)}},
                          {u"Daging"_s, {}}};
        // Each query word must start a word of the name or ID, case ignored: Bawang Merah matches
        // "ba me", while Bayam and Merica each match only one word.
        const Matches ba = countMatches(items, u"ba me"_s);
        QCOMPARE(ba.total, 1);
        // perCategory lists only categories with a match; of() gives 0 for the rest.
        QCOMPARE(ba.perCategory.size(), 1);
        QCOMPARE(ba.of(u"Sayur"_s), 1);
        const Matches ushabc = countMatches(items, u"ushabc"_s);
        QCOMPARE(ushabc.total, 3);
        QCOMPARE(ushabc.of(u"Bumbu"_s), 1);
        QCOMPARE(ushabc.of(u"Daging"_s), 0);
        // "001" only ends the IDs, so nothing matches.
        QCOMPARE(countMatches(items, u"001"_s).total, 0);
    }
};

QTEST_APPLESS_MAIN(BahanPokokListTest)
#include "bahan_pokok_list.moc"
