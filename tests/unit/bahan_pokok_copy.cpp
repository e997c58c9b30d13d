/*
 * Tests the model that keeps one day's bahan pokok page as JSON texts. It covers the storage key
 * names for a business and day, the legacy keys that carry only the day, and which business a
 * legacy copy may be read by. It also checks that encodeDay and decodeDay give back the same page,
 * how decodeDay treats malformed, legacy or foreign texts, and how withoutCategory drops one
 * category. Each test builds DayTexts by hand, so no storage is touched. json() and describe()
 * keep the expected values short enough to read in a row.
 */
#include "model/bahan_pokok_copy.h"

#include <QTest>

#include <tuple>

using namespace Qt::StringLiterals;
using namespace bahan_pokok_copy;
using bahan_pokok_entry::Category;
using bahan_pokok_entry::ItemRow;

namespace {

// A fixed day and business keep the expected key strings literal; kDay appears as 2025-01-02 in
// every key.
const QDate kDay(2025, 1, 2);
const QString kUsaha = u"USH-AAA-AAA-001"_s;

// JSON written with ' for ", to keep the fixtures readable.
QString json(const char *text)
{
    // Every ' becomes ", even inside a value, so a fixture cannot hold a literal apostrophe. An
    // escaped quote is written \\' in the source, which reaches the parser as \".
    return QString::fromUtf8(text).replace(u'\'', u'"');
}

// "Sayur[id|nama|jumlah|satuan|harga, ...] Bumbu[]"
QString describe(const Items &items)
{
    // Categories are joined by a space in the order decoded, rows by ", " and fields by |. An
    // empty field shows as nothing between bars, so a row with only an id c reads c||||.
    QStringList out;
    for (const Category &c : items) {
        QStringList rows;
        for (const ItemRow &r : c.rows)
            rows << QStringList{r.id, r.nama, r.jumlah, r.satuan, r.harga}.join(u'|');
        out << c.nama + u'[' + rows.join(u", "_s) + u']';
    }
    return out.join(u' ');
}

} // namespace

class BahanPokokCopyTest : public QObject
{
    Q_OBJECT

private slots:
    // Keys for the business carry the business and then the day. The legacy keys and ownerKey take
    // only the day.
    void keys()
    {
        QCOMPARE(itemsKey(kUsaha, kDay), u"bahan_pokok_USH-AAA-AAA-001_2025-01-02"_s);
        QCOMPARE(usedIdsKey(kUsaha, kDay), u"used_ids_USH-AAA-AAA-001_2025-01-02"_s);
        QCOMPARE(reusedIdsKey(kUsaha, kDay), u"reused_ids_USH-AAA-AAA-001_2025-01-02"_s);
        QCOMPARE(versionsKey(kUsaha, kDay), u"bahan_pokok_versi_USH-AAA-AAA-001_2025-01-02"_s);
        QCOMPARE(legacyItemsKey(kDay), u"bahan_pokok_2025-01-02"_s);
        QCOMPARE(legacyUsedIdsKey(kDay), u"used_ids_2025-01-02"_s);
        QCOMPARE(legacyReusedIdsKey(kDay), u"reused_ids_2025-01-02"_s);
        QCOMPARE(ownerKey(kDay), u"bahan_pokok_owner_2025-01-02"_s);
    }

    // A copy kept before keys named the business is taken (and moved) only by its own business.
    void legacyIsOf_data()
    {
        QTest::addColumn<QString>("owner");   // empty: none kept
        QTest::addColumn<bool>("taken");
        QTest::newRow("this business's") << kUsaha << true;
        QTest::newRow("from before owners") << QString() << true;
        QTest::newRow("another business's") << u"USH-BBB-BBB-002"_s << false;
    }
    void legacyIsOf()
    {
        QFETCH(QString, owner);
        QFETCH(bool, taken);
        // The items text is only "{}" because legacyIsOf is asked about the owner alone. With no
        // owner row, owner stays unset, and such a copy is still taken.
        DayTexts legacy;
        legacy.items = u"{}"_s;
        legacy.legacy = true;
        if (!owner.isEmpty())
            legacy.owner = owner;
        QCOMPARE(bahan_pokok_copy::legacyIsOf(legacy, kUsaha), taken);
    }

    // What a save writes, byte for byte: categories in screen order, not sorted, each row's keys in
    // their fixed order; and reading it back gives the same page.
    void roundTrip()
    {
        // The categories are out of alphabetical order and include an empty one. Names and IDs use
        // a code point beyond U+FFFF, a name holds double quotes, and one row has all fields
        // empty, so the expected text checks order, escaping and UTF-8 together.
        Items items{
            {u"Sayur"_s, {{u"USHAAA-SAY001"_s, u"Bawang \"Merah\""_s, u"1,5"_s, u"kg"_s, u"12.500"_s},
                          {u"USHAAA-SAY002"_s, {}, {}, {}, {}}}},
            {u"Bumbu"_s, {}},
            {u"\U0001F96C Ayam"_s, {{u"USHAAA-\U0001F96CAM001"_s, u"Dada"_s, u"2"_s, u"ekor"_s, u"0"_s}}},
        };
        // What the page knows of the stored rows: read at version 12 and typed into, a new ID, one
        // read and untouched, one not known yet.
        items[0].rows[0].versi = 12;
        items[0].rows[0].edited = true;
        items[0].rows[1].versi = 0;
        items[0].rows[1].baru = true;
        items[2].rows[0].versi = 30;
        // Bumbu's empty list is written as [], while Ayam has no entry and is absent from the
        // usedIds text.
        IdLists used;
        used[u"Sayur"_s] = {u"USHAAA-SAY001"_s, u"USHAAA-SAY002"_s};
        used[u"Bumbu"_s] = {};
        IdLists reused;
        reused[u"Sayur"_s] = {u"USHAAA-SAY003"_s};

        // Every member of texts is dereferenced below, so encodeDay must set items, usedIds,
        // reusedIds, owner and versions, all of them.
        const DayTexts texts = encodeDay(items, used, reused, kUsaha);
        QCOMPARE(*texts.items,
                 json("{'Sayur':[{'id':'USHAAA-SAY001','nama':'Bawang \\'Merah\\'','jumlah':'1,5','satuan':'kg',"
                      "'harga':'12.500'},{'id':'USHAAA-SAY002','nama':'','jumlah':'','satuan':'','harga':''}],"
                      "'Bumbu':[],'\xF0\x9F\xA5\xAC Ayam':[{'id':'USHAAA-\xF0\x9F\xA5\xAC" "AM001','nama':'Dada',"
                      "'jumlah':'2','satuan':'ekor','harga':'0'}]}"));
        QCOMPARE(*texts.usedIds, json("{'Sayur':['USHAAA-SAY001','USHAAA-SAY002'],'Bumbu':[]}"));
        QCOMPARE(*texts.reusedIds, json("{'Sayur':['USHAAA-SAY003']}"));
        QCOMPARE(*texts.owner, kUsaha);
        // Versions nest by category, then by row ID. edited is written as ubah, each row's keys
        // come out as baru, ubah, versi, and Bumbu with no rows gives {}.
        QCOMPARE(*texts.versions,
                 json("{'Sayur':{'USHAAA-SAY001':{'baru':false,'ubah':true,'versi':12},"
                      "'USHAAA-SAY002':{'baru':true,'ubah':false,'versi':0}},'Bumbu':{},"
                      "'\xF0\x9F\xA5\xAC Ayam':{'USHAAA-\xF0\x9F\xA5\xAC" "AM001':{'baru':false,'ubah':false,'versi':30}}}"));

        const DayCopy back = decodeDay(kDay, texts, kUsaha);
        // versi, edited and baru come back through the versions text, so the whole items list
        // compares equal. Being this business's own copy, it has items, is not foreign and skips
        // nothing.
        QCOMPARE(back.items, items);
        QCOMPARE(back.usedIds, used);
        QCOMPARE(back.reusedIds, reused);
        QVERIFY(back.hasItems);
        QVERIFY(!back.foreign);
        QCOMPARE(back.skipped, QStringList());

        // A copy from before versions were kept leaves every version unknown.
        DayTexts older = texts;
        // With no versions text, each row reads back as versi -1, edited false and baru false,
        // whatever the page held.
        older.versions.reset();
        for (const Category &c : decodeDay(kDay, older, kUsaha).items)
            for (const ItemRow &r : c.rows)
                QCOMPARE((std::tuple(r.versi, r.edited, r.baru)), (std::tuple(qint64(-1), false, false)));
    }

    void decode_data()
    {
        QTest::addColumn<QString>("items");   // empty: key absent
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("page");    // describe() of the items read
        QTest::addColumn<QStringList>("usedIds");   // Sayur's
        QTest::addColumn<bool>("hasItems");
        QTest::addColumn<QStringList>("skipped");
        const QString sayur = json("{'Sayur':[{'id':'A-1','nama':'Bayam','jumlah':'2','satuan':'ikat','harga':'5.000'}]}");
        const QString used = json("{'Sayur':['A-1']}");
        const QString bayam = u"Sayur[A-1|Bayam|2|ikat|5.000]"_s;
        const QStringList a1{u"A-1"_s};
        const QStringList none;
        const QStringList itemsSkipped{u"bahan_pokok_USH-AAA-AAA-001_2025-01-02"_s};
        QTest::newRow("this business's copy") << sayur << used << kUsaha << bayam << a1 << true << none;
        QTest::newRow("a copy from before owners") << sayur << used << QString() << bayam << a1 << true << none;
        QTest::newRow("another business's copy") << sayur << used << u"USH-BBB-BBB-002"_s << "" << none << false << none;
        QTest::newRow("no copy") << QString() << QString() << QString() << "" << none << false << none;
        QTest::newRow("category order kept, not sorted")
            << json("{'Zaitun':[],'Ayam':[],'Minyak':[]}") << QString() << kUsaha << "Zaitun[] Ayam[] Minyak[]" << none
            << true << none;
        // A null or absent field reads as empty. The number 1.5 becomes the text 1.5, and the
        // numeric price 12500 is regrouped as 12.500.
        QTest::newRow("fields absent, null or numbers")
            << json("{'Sayur':[{'id':'A-1','nama':null,'jumlah':1.5,'harga':12500}]}") << QString() << kUsaha
            << "Sayur[A-1||1.5||12.500]" << none << true << none;
        // Prices are regrouped with dots: "Rp 1.250.000" reads as 1.250.000 and 007 as 7. Text
        // with no number, and a number with twenty digits, both become empty.
        QTest::newRow("prices regrouped, unreadable ones emptied")
            << json("{'S':[{'id':'a','harga':'12500'},{'id':'b','harga':'Rp 1.250.000'},{'id':'c','harga':'abc'},"
                    "{'id':'d','harga':'99999999999999999999'},{'id':'e','harga':'007'}]}")
            << QString() << kUsaha << "S[a||||12.500, b||||1.250.000, c||||, d||||, e||||7]" << none << true << none;
        // The items text cannot be parsed, so the page is empty and its key is named in skipped,
        // yet Sayur's used IDs are still read.
        QTest::newRow("items not JSON, ID lists still read")
            << u"{'Sayur': [ "_s << used << kUsaha << "" << a1 << false << itemsSkipped;
        QTest::newRow("items an array") << json("[]") << QString() << kUsaha << "" << none << false << itemsSkipped;
        // One bad part rejects the whole items text: the valid empty Sayur is not kept either.
        QTest::newRow("a category that is not a list")
            << json("{'Sayur':[],'Bumbu':5}") << QString() << kUsaha << "" << none << false << itemsSkipped;
        QTest::newRow("a row that is not an object")
            << json("{'Sayur':['A-1']}") << QString() << kUsaha << "" << none << false << itemsSkipped;
        QTest::newRow("a field that is not text")
            << json("{'Sayur':[{'id':true}]}") << QString() << kUsaha << "" << none << false << itemsSkipped;
        // A single non-text ID empties Sayur's whole used list and names the used_ids key, while
        // the items still read.
        QTest::newRow("an ID that is not text") << sayur << json("{'Sayur':['A-1',2]}") << kUsaha << bayam << none
                                                << true << QStringList{u"used_ids_USH-AAA-AAA-001_2025-01-02"_s};
        // With no owner the copy is legacy, so skipped names the key that has no business in it.
        QTest::newRow("a legacy copy that is not a copy") << json("[]") << QString() << QString() << "" << none << false
                                                         << QStringList{u"bahan_pokok_2025-01-02"_s};
    }
    void decode()
    {
        QFETCH(QString, items);
        QFETCH(QString, used);
        QFETCH(QString, owner);
        QFETCH(QString, page);
        QFETCH(QStringList, usedIds);
        QFETCH(bool, hasItems);
        QFETCH(QStringList, skipped);
        DayTexts texts;
        // An empty string in a row means the text is left unset, not set to an empty string.
        if (!items.isEmpty())
            texts.items = items;
        if (!used.isEmpty())
            texts.usedIds = used;
        if (!owner.isEmpty())
            texts.owner = owner;
        // A row whose owner is kUsaha is read as the business's own copy; every other row is read
        // as a legacy copy.
        texts.legacy = owner != kUsaha;   // only the legacy keys hold no owner or another's
        const DayCopy day = decodeDay(kDay, texts, kUsaha);
        QCOMPARE(describe(day.items), page);
        QCOMPARE(day.usedIds.value(u"Sayur"_s), usedIds);
        QCOMPARE(day.hasItems, hasItems);
        // A copy is foreign only when an owner is recorded and it differs; an unset owner is never
        // foreign.
        QCOMPARE(day.foreign, !owner.isEmpty() && owner != kUsaha);
        QCOMPARE(day.skipped, skipped);
    }

    void withoutCategory_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("jenis");
        QTest::addColumn<QString>("written");   // empty: nothing to write
        const QString stored = json("{'Bumbu':[{'id':'A-2','harga':12500}],'Sayur':[],'Ayam':[{'id':'A-3'}]}");
        // The categories left are written as stored and in the same order, so Bumbu's numeric
        // harga stays 12500 rather than being regrouped.
        QTest::newRow("removed, the rest kept as stored")
            << stored << kUsaha << "Sayur" << json("{'Bumbu':[{'id':'A-2','harga':12500}],'Ayam':[{'id':'A-3'}]}");
        QTest::newRow("a copy from before owners") << stored << QString() << "Ayam"
                                                   << json("{'Bumbu':[{'id':'A-2','harga':12500}],'Sayur':[]}");
        // Each of these rows expects nothing to write: a name differing only in case, another
        // business's copy, a malformed copy, or no copy at all.
        QTest::newRow("names compare exactly") << stored << kUsaha << "sayur" << QString();
        QTest::newRow("another business's copy") << stored << u"USH-BBB-BBB-002"_s << "Sayur" << QString();
        QTest::newRow("not a copy") << json("{'Sayur':[],'Bumbu':5}") << kUsaha << "Sayur" << QString();
        QTest::newRow("no copy") << QString() << kUsaha << "Sayur" << QString();
    }
    void withoutCategory()
    {
        QFETCH(QString, items);
        QFETCH(QString, owner);
        QFETCH(QString, jenis);
        QFETCH(QString, written);
        DayTexts texts;
        if (!items.isEmpty())
            texts.items = items;
        if (!owner.isEmpty())
            texts.owner = owner;
        const std::optional<QString> out = bahan_pokok_copy::withoutCategory(texts, jenis, kUsaha);
        // Comparing value_or and has_value separately tells "nothing to write" apart from a
        // returned empty string.
        QCOMPARE(out.value_or(QString()), written);
        QCOMPARE(out.has_value(), !written.isEmpty());
    }
};

QTEST_APPLESS_MAIN(BahanPokokCopyTest)
#include "bahan_pokok_copy.moc"
