/*
 * Checks how item IDs are made: a category code from the category name, a prefix from the business
 * ID, and a number that counts past every ID in use or hands a freed one back. Page plays the
 * page's part. It holds the rows, the used and reused ID lists per category, and the stored IDs.
 * It builds the Held set that each call of generateId or renumberIfTaken receives. Script rows in
 * generator_data drive Page step by step, and the lists a script leaves are compared as text from
 * describe.
 */
#include "model/bahan_pokok_id.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace bahan_pokok_id;
using bahan_pokok_entry::Category;
using bahan_pokok_entry::ItemRow;
using bahan_pokok_entry::Items;

namespace {

// The page's part that the generator sees.
struct Page {
    // Its prefix is USHABC, as usahaPrefix_data expects; the usaha script step swaps it to test
    // other prefixes.
    QString idUsaha = u"USH-ABC-DEF-001"_s;
    Items items;
    // IDs handed out per category; removing a row drops its ID here and adds it to reused.
    IdLists used;
    // Freed IDs per category, which a later add in the same category may hand back.
    IdLists reused;
    // IDs the business has stored, under any category; the generator counts past them and does not
    // hand a freed stored one out again.
    QSet<QString> stored;

    // Rebuilt from every row of every category on each call, so an ID added or removed since the
    // last call is seen.
    Held held() const
    {
        Held h{{}, stored};
        for (const Category &c : items)
            for (const ItemRow &r : c.rows)
                h.rowIds.insert(r.id);
        return h;
    }
    // Names match exactly, so Sayur and Sayuran are separate categories; an unknown name is
    // appended as an empty category, and the returned reference holds only until items changes
    // again.
    QList<ItemRow> &rowsOf(const QString &jenis)
    {
        for (Category &c : items)
            if (c.nama == jenis)
                return c.rows;
        items.append({jenis, {}});
        return items.last().rows;
    }
    // The ID is generated before the row is appended, so held() does not yet contain it; the row's
    // other four fields stay empty.
    QString add(const QString &jenis)
    {
        const QString id = generateId(jenis, idUsaha, used, reused, held());
        rowsOf(jenis).append({id, {}, {}, {}, {}});
        return id;
    }
    // The ID is freed only when a row was found; a false return fails the script's del step, and
    // going through rowsOf creates an unknown category empty.
    bool remove(const QString &jenis, const QString &id)
    {
        QList<ItemRow> &rows = rowsOf(jenis);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].id == id) {
                freeId(jenis, id, used, reused);
                rows.removeAt(i);
                return true;
            }
        }
        return false;
    }
};

// Prints "J:ID,ID | J:ID" in the order entries() yields; a list emptied by reuse still shows as
// "J:", while no lists at all give an empty string.
QString describe(const IdLists &lists)
{
    QStringList out;
    for (const auto &[jenis, ids] : lists.entries())
        out << jenis + u':' + ids.join(u',');
    return out.join(u" | "_s);
}

} // namespace

class BahanPokokIdTest : public QObject
{
    Q_OBJECT

private slots:
    // One word gives its first three characters, padded with X; two words give the first character
    // of the first and the first and last of the second, so "Bumbu Dapur" gives B, D, R. Later
    // words are ignored and letters raised. A character is taken whole: an emoji, a flag pair, or
    // a letter with its combining accent.
    void categoryCode_data()
    {
        QTest::addColumn<QString>("jenis");
        QTest::addColumn<QString>("code");
        QTest::newRow("one word") << "Sayuran" << "SAY";
        QTest::newRow("short word padded") << "Es" << "ESX";
        QTest::newRow("one letter") << "A" << "AXX";
        QTest::newRow("two words") << "Bumbu Dapur" << "BDR";
        QTest::newRow("third word ignored") << "Daging Sapi Segar" << "DSI";
        QTest::newRow("extra blanks") << "  Bumbu \t  Dapur " << "BDR";
        QTest::newRow("lower case") << "bumbu dapur" << "BDR";
        QTest::newRow("one-letter second word") << "Gula A" << "GAA";
        QTest::newRow("emoji first word") << u"\U0001F96C Sayur"_s << u"\U0001F96CSR"_s;
        QTest::newRow("emoji at the start of a word") << u"\U0001F96CSayur"_s << u"\U0001F96CSA"_s;
        QTest::newRow("flag kept whole") << u"Es \U0001F1EE\U0001F1E9"_s << u"E\U0001F1EE\U0001F1E9\U0001F1EE\U0001F1E9"_s;
        QTest::newRow("accent kept on its letter") << u"Cafe\u0301 Lokal"_s << u"CLL"_s;
        QTest::newRow("accented last letter") << u"Kopi Cafe\u0301"_s << u"KCE\u0301"_s;
    }
    void categoryCode()
    {
        QFETCH(QString, jenis);
        QFETCH(QString, code);
        QCOMPARE(bahan_pokok_id::categoryCode(jenis), code);
        // Guards against a code cut through a surrogate pair.
        QVERIFY(bahan_pokok_id::categoryCode(jenis).isValidUtf16());
    }

    // The expected prefixes keep only ASCII letters and digits, raised to upper case, so an empty
    // business ID gives an empty prefix.
    void usahaPrefix_data()
    {
        QTest::addColumn<QString>("idUsaha");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("business ID") << "USH-ABC-DEF-001" << "USHABC";
        QTest::newRow("lower case, symbols dropped") << "u$h-1b" << "UH1B";
        QTest::newRow("non-ASCII letters dropped") << u"ÄB-\u00E7D"_s << "BD";
        QTest::newRow("empty") << "" << "";
    }
    void usahaPrefix()
    {
        QFETCH(QString, idUsaha);
        QFETCH(QString, prefix);
        QCOMPARE(bahan_pokok_id::usahaPrefix(idUsaha), prefix);
    }

    // A script of steps on one page, "; " between them:
    //   add J=ID     a new item in category J gets ID
    //   del J=ID     the row ID of J is removed
    //   row J=ID     J already holds a row ID (from the local copy or a template)
    //   stored J=ID  the business has stored item ID (under J)
    //   freed J=ID   reused[J] holds ID;  used J=ID   used[J] holds ID
    //   usaha X      the business ID changes to X
    // and the ID lists the script leaves ("J:ID,ID | J:ID").
    void generator_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("reused");
        // Sayuran codes to SAY; the freed SAY001 comes back after SAY002, leaving reused[Sayuran]
        // empty but still listed.
        QTest::newRow("a new category counts up, a removed ID comes back")
            << "add Sayuran=USHABC-SAY001; add Sayuran=USHABC-SAY002; del Sayuran=USHABC-SAY001; "
               "add Sayuran=USHABC-SAY001"
            << "Sayuran:USHABC-SAY002,USHABC-SAY001" << "Sayuran:";
        // Both names code to SAY, so one counter runs across them: 001, 002, 003.
        QTest::newRow("Sayur and Sayuran on one day share no ID")
            << "add Sayur=USHABC-SAY001; add Sayuran=USHABC-SAY002; add Sayur=USHABC-SAY003"
            << "Sayur:USHABC-SAY001,USHABC-SAY003 | Sayuran:USHABC-SAY002" << "";
        // Stored IDs count whatever category holds them; the highest, SAY007, makes the next
        // SAY008.
        QTest::newRow("the counter passes the stored items of every category")
            << "stored Sayur=USHABC-SAY004; stored Bumbu=USHABC-SAY007; add Sayuran=USHABC-SAY008"
            << "Sayuran:USHABC-SAY008" << "";
        // Another category's freed SAY005 is not reused for Sayuran, yet the counter still passes
        // it.
        QTest::newRow("the counter passes freed IDs of other categories")
            << "freed Sayur=USHABC-SAY005; add Sayuran=USHABC-SAY006" << "Sayuran:USHABC-SAY006"
            << "Sayur:USHABC-SAY005";
        // SAY001 is stored, so after the delete it waits in reused but the add skips it.
        QTest::newRow("a freed ID with stored rows is not handed out again")
            << "stored Sayur=USHABC-SAY001; row Sayur=USHABC-SAY001; del Sayur=USHABC-SAY001; "
               "add Sayur=USHABC-SAY002"
            << "Sayur:USHABC-SAY002" << "Sayur:USHABC-SAY001";
        // SAY001 is still held by a Sayuran row, so SAY002 is taken from reused and SAY001 stays
        // there.
        QTest::newRow("a freed ID a row still holds is skipped, the next free one taken")
            << "freed Sayur=USHABC-SAY001; freed Sayur=USHABC-SAY002; row Sayuran=USHABC-SAY001; "
               "add Sayur=USHABC-SAY002"
            << "Sayur:USHABC-SAY002" << "Sayur:USHABC-SAY001";
        // SAY001 is in Sayuran's used list, so it stays freed and the counter goes on to 002.
        QTest::newRow("a freed ID handed out elsewhere is skipped")
            << "freed Sayur=USHABC-SAY001; used Sayuran=USHABC-SAY001; add Sayur=USHABC-SAY002"
            << "Sayuran:USHABC-SAY001 | Sayur:USHABC-SAY002" << "Sayur:USHABC-SAY001";
        // A freed USHXYZ ID is not handed out under USHABC, which counts from 001 on its own; back
        // under USHXYZ the freed ID returns.
        QTest::newRow("a freed ID only under the same prefix")
            << "usaha USH-XYZ-DEF-001; add Es=USHXYZ-ESX001; del Es=USHXYZ-ESX001; usaha USH-ABC-DEF-001; "
               "add Es=USHABC-ESX001; usaha USH-XYZ-DEF-001; add Es=USHXYZ-ESX001"
            << "Es:USHABC-ESX001,USHXYZ-ESX001" << "Es:";
        // The Bumbu row was never handed out, so used has no Bumbu list, yet freeing its ID
        // creates reused[Bumbu].
        QTest::newRow("a category from the backend gets its lists when first needed")
            << "row Bumbu=USHABC-BUM001; del Bumbu=USHABC-BUM001; add Sayur=USHABC-SAY001"
            << "Sayur:USHABC-SAY001" << "Bumbu:USHABC-BUM001";
        QTest::newRow("a category starting with an emoji")
            << u"add \U0001F96C Sayur=USHABC-\U0001F96CSR001; add \U0001F96C Sayur=USHABC-\U0001F96CSR002"_s
            << u"\U0001F96C Sayur:USHABC-\U0001F96CSR001,USHABC-\U0001F96CSR002"_s << "";
        // The code A.B must not match AXB007 the way a pattern would, so the count starts at 001.
        QTest::newRow("a code with a regular-expression character is taken literally")
            << "row Axb=USHABC-AXB007; add A.B=USHABC-A.B001" << "A.B:USHABC-A.B001" << "";
        // The digits overflow when read, so that ID counts as 0 and the next is 001.
        QTest::newRow("a number too large to read counts 0")
            << "row Es=USHABC-ESX99999999999999999999; add Es=USHABC-ESX001" << "Es:USHABC-ESX001" << "";
        // ESX0004 reads as 4, above 3, giving 005 in three digits.
        QTest::newRow("the highest number counts, however padded")
            << "row Es=USHABC-ESX003; row Es=USHABC-ESX0004; add Es=USHABC-ESX005" << "Es:USHABC-ESX005" << "";
    }
    void generator()
    {
        QFETCH(QString, script);
        QFETCH(QString, used);
        QFETCH(QString, reused);
        Page page;
        for (const QString &step : script.split(u"; "_s)) {
            // The op is the text before the first blank and the argument is the rest. jenis is
            // split off at the last '=', so names with blanks or emoji parse whole. A usaha step
            // has no '=' and uses only arg.
            const qsizetype blank = step.indexOf(u' ');
            const QString op = step.left(blank);
            const QString arg = step.mid(blank + 1);
            const qsizetype eq = arg.lastIndexOf(u'=');
            const QString jenis = arg.left(eq);
            const QString id = arg.mid(eq + 1);
            // The row, stored, freed and used steps set state directly, without the generator.
            if (op == u"add")
                QCOMPARE(page.add(jenis), id);
            else if (op == u"del")
                QVERIFY2(page.remove(jenis, id), qPrintable(step));
            else if (op == u"row")
                page.rowsOf(jenis).append({id, {}, {}, {}, {}});
            else if (op == u"stored")
                page.stored.insert(id);
            else if (op == u"freed")
                page.reused[jenis].append(id);
            else if (op == u"used")
                page.used[jenis].append(id);
            else if (op == u"usaha")
                page.idUsaha = arg;
            else
                QFAIL(qPrintable(u"unknown step "_s + step));
        }
        QCOMPARE(describe(page.used), used);
        QCOMPARE(describe(page.reused), reused);
    }

    void thousandthItem()
    {
        Page page;
        // Fills SAY001 to SAY999 in one new category, which is why items.first() below is Sayuran.
        for (int i = 0; i < 999; ++i)
            page.add(u"Sayuran"_s);
        QCOMPARE(page.items.first().rows.last().id, u"USHABC-SAY999"_s);
        // The thousandth widens to four digits instead of wrapping.
        QCOMPARE(page.add(u"Sayuran"_s), u"USHABC-SAY1000"_s);
    }

    // Items added before the stored items arrived: one whose ID proves taken gets a new one.
    void renumber()
    {
        Page page;
        // Both IDs are made before page.stored is known; then SAY001 and SAY003 turn out stored.
        const QString early = page.add(u"Sayur"_s);
        const QString other = page.add(u"Sayur"_s);
        QCOMPARE(early, u"USHABC-SAY001"_s);
        page.stored = {u"USHABC-SAY001"_s, u"USHABC-SAY003"_s};

        // SAY002 is not stored, so nothing changes and no ID is returned.
        QCOMPARE(renumberIfTaken(u"Sayur"_s, other, page.idUsaha, page.used, page.reused, page.held()),
                 std::optional<QString>());
        const std::optional<QString> renamed =
            renumberIfTaken(u"Sayur"_s, early, page.idUsaha, page.used, page.reused, page.held());
        // SAY001 is taken; the new number passes stored SAY003 and held SAY002 to reach 004, used
        // swaps 001 for 004, and reused stays empty.
        QCOMPARE(renamed, std::optional<QString>(u"USHABC-SAY004"_s));
        QCOMPARE(describe(page.used), u"Sayur:USHABC-SAY002,USHABC-SAY004"_s);
        QCOMPARE(describe(page.reused), QString());
    }
};

QTEST_APPLESS_MAIN(BahanPokokIdTest)
#include "bahan_pokok_id.moc"
