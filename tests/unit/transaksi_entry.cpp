/*
 * Unit tests for the transaction-entry model. They cover dot-grouped amount input with caret
 * placement, amount parsing, totals that report overflow, row numbering and removal, draft
 * detection, the local JSON copy, grouping of rows into signed deltas and their JSON form, and
 * folding stored groups into a recap. Helpers in the anonymous namespace build rows with uid 0 and
 * render results as strings, so each expectation is a plain text or list comparison. Data-driven
 * tests pair a `_data` slot that declares the columns with a slot of the same name that fetches
 * them.
 */
#include "model/transaksi_entry.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Builds a sales row with uid 0 and category Cash unless given. The fields follow the aggregate
// order uid, key, amount text, category, sub-category, name.
EntryRow sales(const QString &key, const QString &amount, const QString &kategori = u"Cash"_s,
               std::optional<QString> sub = std::nullopt, std::optional<QString> nama = std::nullopt)
{
    return {0, key, amount, kategori, std::move(sub), std::move(nama)};
}

// Expense rows never carry a sub-category. Only the category and an optional name vary.
EntryRow expense(const QString &key, const QString &amount, const QString &kategori = u"Pajak Pengahsilan UMKM"_s,
                 std::optional<QString> nama = std::nullopt)
{
    return {0, key, amount, kategori, std::nullopt, std::move(nama)};
}

// Rows compared without their uid, which only lives in memory.
QList<EntryRow> withoutUid(QList<EntryRow> rows)
{
    for (auto &r : rows)
        r.uid = 0;
    return rows;
}

// Keys in list order, used to check the numbering after removal and reindexing.
QStringList keysOf(const QList<EntryRow> &rows)
{
    QStringList keys;
    for (const auto &r : rows)
        keys << r.key;
    return keys;
}

// JSON written with ' for ", to keep the fixtures readable.
QByteArray json(const char *text)
{
    // Every single quote becomes a double quote, so fixture values cannot contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

// One entry per group, shown as key()=jumlah with '-' for an absent sub or label, joined by "; ".
// An empty list gives an empty string, which the "nothing to save" row expects.
QString describe(const QList<GroupDelta> &groups)
{
    QStringList out;
    for (const auto &g : groups)
        out << g.key() + u'=' + QString::number(g.jumlah) + u" sub="_s + g.subKategori.value_or(u"-"_s) + u" label="_s
                   + g.customLabel.value_or(u"-"_s);
    return out.join(u"; "_s);
}

} // namespace

class TransaksiEntryTest : public QObject
{
    Q_OBJECT

private slots:
    void formatter_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("newCaret");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        // Seven digits gain two separators, so a caret after the 7th digit moves to position 9.
        QTest::newRow("groups in threes") << "" << "1234567" << 7 << "1.234.567" << 9;
        QTest::newRow("every digit removed") << "1.234" << "" << 0 << "" << 0;
        // Text with no digits left collapses to empty with the caret at 0.
        QTest::newRow("only separators left") << "1" << "." << 1 << "" << 0;
        QTest::newRow("leading zeros vanish") << "" << "0012" << 4 << "12" << 2;
        QTest::newRow("zero stays") << "" << "0" << 1 << "0" << 1;
        // Old "1.234" edited to "1.2534" regroups to "12.534". The caret goes to the end (6), not
        // to the position just after the typed digit.
        QTest::newRow("typed in the middle, caret to the end") << "1.234" << "1.2534" << 3 << "12.534" << 6;
        QTest::newRow("letters dropped") << "" << "12a3" << 4 << "123" << 3;
        // The 19-digit qint64 maximum is accepted. Six separators give 25 characters, and the
        // caret at the end is 25.
        QTest::newRow("largest 64-bit value") << "922.337.203.685.477.580" << "9223372036854775807" << 19
                                              << "9.223.372.036.854.775.807" << 25;
        // A value one past qint64 max is refused: the old text comes back with the old caret 3
        // passed in below.
        QTest::newRow("one past the 64-bit range refused")
            << "922.337.203.685.477.580" << "922.337.203.685.477.5808" << 24 << "922.337.203.685.477.580" << 3;
        QTest::newRow("far too long refused") << "1" << "123456789012345678901234567890" << 30 << "1" << 3;
    }
    void formatter()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(int, newCaret);
        QFETCH(QString, text);
        QFETCH(int, caret);
        // The formatter is const and used through one call, so each row is independent of the
        // others.
        const ThousandSeparatorInputFormatter f;
        // The old edit always carries caret 3, which is only visible in the rows where the edit is
        // refused.
        const FieldEdit out = f.formatEditUpdate({oldText, 3}, {newText, newCaret});
        QCOMPARE(out.text, text);
        QCOMPARE(out.caret, caret);
        // Cross-checks that amountValue of the output equals the digits with the dots stripped,
        // and that empty text counts as 0.
        QCOMPARE(amountValue(out.text), text.isEmpty() ? 0 : QString(text).remove(u'.').toLongLong());
    }

    void amountValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("grouped") << "1.500.000" << qint64(1500000);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("letters") << "abc" << qint64(0);
        // One past qint64 max parses to 0 rather than wrapping.
        QTest::newRow("past the range") << "9.223.372.036.854.775.808" << qint64(0);
    }
    void amountValues()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(amountValue(text), value);
    }

    // An empty amount counts as 0, so the totals are 10000 and 25000, and labaKotor is 10000 -
    // 25000 = -15000.
    void totalsFollowRowsAndCatchOverflow()
    {
        EntryRows rows;
        rows.penjualan = {sales(u"Penjualan #1"_s, u"10.000"_s), sales(u"Penjualan #2"_s, u""_s)};
        rows.beban = {expense(u"Beban Usaha #1"_s, u"25.000"_s)};
        TypedTotals t = typedTotals(rows);
        QCOMPARE(t.penjualan, std::optional<qint64>(10000));
        QCOMPARE(t.beban, std::optional<qint64>(25000));
        QCOMPARE(t.labaKotor, std::optional<qint64>(-15000));

        // Max plus 1 cannot fit, so the sales total and labaKotor become empty, while the expense
        // total is still computed on its own.
        const QString max = QString::number(std::numeric_limits<qint64>::max());
        rows.penjualan = {sales(u"Penjualan #1"_s, max), sales(u"Penjualan #2"_s, u"1"_s)};
        t = typedTotals(rows);
        QVERIFY(!t.penjualan);
        QVERIFY(!t.labaKotor);
        QCOMPARE(t.beban, std::optional<qint64>(25000));
        // Grouping the same overflowing rows throws instead of returning a partial result.
        QVERIFY_THROWS_EXCEPTION(AmountOverflow, buildGroupedDelta(rows));
    }

    void extractIndexReadsOnlyItsOwnKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<qint64>("index");
        // Only "<prefix> #<digits>" yields its number. Every other shape gives 9999, which sorts
        // after real indices in reindexRows.
        QTest::newRow("sales") << "Penjualan #12" << "Penjualan" << qint64(12);
        QTest::newRow("expense") << "Beban Usaha #3" << "Beban Usaha" << qint64(3);
        QTest::newRow("other prefix") << "Beban Usaha #3" << "Penjualan" << qint64(9999);
        QTest::newRow("trailing text") << "Penjualan #3a" << "Penjualan" << qint64(9999);
        QTest::newRow("no number") << "x" << "Penjualan" << qint64(9999);
        // Twenty digits overflow qint64 and fall back to 9999 like any other foreign key.
        QTest::newRow("number too long") << "Penjualan #99999999999999999999" << "Penjualan" << qint64(9999);
    }
    void extractIndexReadsOnlyItsOwnKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, prefix);
        QFETCH(qint64, index);
        QCOMPARE(extractIndex(key, prefix), index);
    }

    // appendRow numbers a new row count+1 and returns a reference to it, which is filled in
    // through that reference.
    void deletingRenumbersAndCarriesTheRow()
    {
        EntryRows rows;
        quint64 uid = 0;
        appendRow(rows, RowKind::Penjualan, ++uid).amountText = u"1"_s;
        appendRow(rows, RowKind::Penjualan, ++uid).amountText = u"2"_s;
        EntryRow &third = appendRow(rows, RowKind::Penjualan, ++uid);
        third.amountText = u"3"_s;
        third.kategori = u"E-Wallet"_s;
        third.subkategori = u"Lainnya"_s;
        third.nama = u"QRIS"_s;
        // One expense row, to show that removing a sales row leaves the expense numbering alone.
        appendRow(rows, RowKind::Beban, ++uid);

        // Removing #2 shifts the third row up and renames it #2, keeping its uid 3 and all of its
        // fields.
        QVERIFY(removeRow(rows, RowKind::Penjualan, u"Penjualan #2"_s));
        QCOMPARE(keysOf(rows.penjualan), (QStringList{u"Penjualan #1"_s, u"Penjualan #2"_s}));
        QCOMPARE(rows.penjualan[1], (EntryRow{3, u"Penjualan #2"_s, u"3"_s, u"E-Wallet"_s, u"Lainnya"_s, u"QRIS"_s}));
        QCOMPARE(keysOf(rows.beban), QStringList{u"Beban Usaha #1"_s});
        // The next append takes #3 from the new count, not from the highest key ever used.
        QCOMPARE(appendRow(rows, RowKind::Penjualan, ++uid).key, u"Penjualan #3"_s);
        // A key that is not present returns false.
        QVERIFY(!removeRow(rows, RowKind::Beban, u"Beban Usaha #7"_s));
    }

    // Sort keys: x=9999, #10=10, y=9999, #3=3. The stable sort gives #3, #10, x, y, which are
    // amounts 4, 2, 1, 3 renamed #1 to #4.
    void reindexOrdersByNumberAndKeepsTies()
    {
        QList<EntryRow> rows{sales(u"x"_s, u"1"_s), sales(u"Penjualan #10"_s, u"2"_s), sales(u"y"_s, u"3"_s),
                             sales(u"Penjualan #3"_s, u"4"_s)};
        reindexRows(rows, u"Penjualan"_s);
        QStringList amounts;
        for (const auto &r : rows)
            amounts << r.amountText;
        QCOMPARE(amounts, (QStringList{u"4"_s, u"2"_s, u"1"_s, u"3"_s}));
        QCOMPARE(keysOf(rows), (QStringList{u"Penjualan #1"_s, u"Penjualan #2"_s, u"Penjualan #3"_s, u"Penjualan #4"_s}));
    }

    void meaningfulDraft_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("nama");
        QTest::addColumn<bool>("meaningful");
        // A draft counts only if some row has a nonzero amount or a name that is not blank after
        // trimming. The empty sales row never counts.
        QTest::newRow("empty rows") << "" << "" << false;
        QTest::newRow("zero amount") << "0" << "" << false;
        QTest::newRow("blank name") << "" << "   " << false;
        QTest::newRow("an amount") << "1" << "" << true;
        QTest::newRow("only a name") << "" << "QRIS" << true;
    }
    void meaningfulDraft()
    {
        QFETCH(QString, amount);
        QFETCH(QString, nama);
        QFETCH(bool, meaningful);
        EntryRows rows;
        rows.beban = {expense(u"Beban Usaha #1"_s, amount, u"Makan Siang Karyawan"_s,
                              nama.isEmpty() ? std::nullopt : std::optional<QString>(nama))};
        rows.penjualan = {sales(u"Penjualan #1"_s, u""_s)};
        QCOMPARE(hasMeaningfulDraft(rows), meaningful);
    }

    void localCopyKeepsKeyOrder()
    {
        // The key is "transaksi_" + id + "_" + a zero-padded ISO date.
        QCOMPARE(prefsKey(u"USH-ABC-DEF-001"_s, QDate(2025, 1, 5)), u"transaksi_USH-ABC-DEF-001_2025-01-05"_s);

        EntryRows rows;
        rows.penjualan = {sales(u"Penjualan #1"_s, u"50.000"_s),
                          sales(u"Penjualan #2"_s, u""_s, u"E-Wallet"_s, u"Lainnya"_s, u"QRIS"_s)};
        rows.beban = {expense(u"Beban Usaha #1"_s, u"20.000"_s, u"Lainnya"_s, u"Parkir"_s)};
        // Byte-exact check of the section order. The name maps hold only rows that have a name.
        // subkat_penjualan lists every sales row, with null when there is no sub. There is no
        // sub-category map for expenses.
        QCOMPARE(encodeLocalCopy(rows),
                 json("{'penjualan':{'Penjualan #1':'50.000','Penjualan #2':''},"
                            "'beban':{'Beban Usaha #1':'20.000'},"
                            "'kat_beban':{'Beban Usaha #1':'Lainnya'},"
                            "'manual_beban':{'Beban Usaha #1':'Parkir'},"
                            "'kat_penjualan':{'Penjualan #1':'Cash','Penjualan #2':'E-Wallet'},"
                            "'subkat_penjualan':{'Penjualan #1':null,'Penjualan #2':'Lainnya'},"
                            "'manual_penjualan':{'Penjualan #2':'QRIS'}}"));
        // Empty rows still write all seven sections as empty objects.
        QCOMPARE(encodeLocalCopy(EntryRows{}),
                 json("{'penjualan':{},'beban':{},'kat_beban':{},'manual_beban':{},"
                            "'kat_penjualan':{},'subkat_penjualan':{},'manual_penjualan':{}}"));
    }

    void localCopyRoundTrip()
    {
        EntryRows rows;
        for (int i = 1; i <= 11; ++i)   // past 9, where text order and number order part ways
            rows.penjualan.append(sales(u"Penjualan #"_s + QString::number(i), QString::number(i) + u".000"_s,
                                        i % 2 ? u"Pesanan Online"_s : u"Kredit"_s,
                                        i % 2 ? std::optional<QString>(u"GoFood"_s) : std::nullopt));
        // The padded name " Parkir " must survive the round trip untrimmed.
        rows.beban = {expense(u"Beban Usaha #1"_s, u"7.500"_s, u"Lainnya"_s, u" Parkir "_s),
                      expense(u"Beban Usaha #2"_s, u""_s, u"Makan Siang Karyawan"_s)};
        quint64 seed = 0;
        // Decoding hands out a uid to each row from seed. Eleven sales rows plus two expense rows
        // leave seed at 13.
        const EntryRows back = decodeLocalCopy(encodeLocalCopy(rows), seed);
        // Decoded rows get fresh uids, so those are zeroed before comparing against rows built
        // with uid 0.
        QCOMPARE(withoutUid(back.penjualan), rows.penjualan);
        QCOMPARE(withoutUid(back.beban), rows.beban);
        QCOMPARE(seed, quint64(13));
    }

    void localCopyReading_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("salesRows");     // key=amount/category/sub/name
        QTest::addColumn<QStringList>("expenseRows");
        // Input that is not an object decodes to no rows at all.
        QTest::newRow("not JSON") << json("{penjualan") << QStringList{} << QStringList{};
        QTest::newRow("a JSON array") << json("[{'penjualan':{}}]") << QStringList{} << QStringList{};
        // A top-level object without sections is read as sales rows with the default category
        // Cash.
        QTest::newRow("earlier flat layout")
            << json("{'Penjualan #1':'50.000'}") << QStringList{u"Penjualan #1=50.000/Cash/-/-"_s}
            << QStringList{};
        // Categories attach by stored key before renumbering: #10's Debit follows it to #2. The
        // empty category for x falls back to Cash, and the empty sub for #3 becomes none.
        QTest::newRow("keys renumbered in stored order")
            << json("{'penjualan':{'Penjualan #3':'3','Penjualan #10':'10','x':'x'},"
                          "'kat_penjualan':{'Penjualan #10':'Debit','x':''},'subkat_penjualan':{'Penjualan #3':''}}")
            << QStringList{u"Penjualan #1=3/Cash/-/-"_s, u"Penjualan #2=10/Debit/-/-"_s, u"Penjualan #3=x/Cash/-/-"_s}
            << QStringList{};
        // Both keys score 9999, so they keep their text order zz, aa. A null amount becomes empty
        // text.
        QTest::newRow("text order, not alphabetical, for equal numbers")
            << json("{'beban':{'zz':'1','aa':null}}") << QStringList{}
            << QStringList{u"Beban Usaha #1=1/Pajak Pengahsilan UMKM/-/-"_s,
                           u"Beban Usaha #2=/Pajak Pengahsilan UMKM/-/-"_s};
        // An empty expense name is read as no name.
        QTest::newRow("names and sub-channels restored")
            << json("{'penjualan':{'Penjualan #1':'5'},'beban':{'Beban Usaha #1':'2'},"
                          "'kat_penjualan':{'Penjualan #1':'E-Wallet'},'subkat_penjualan':{'Penjualan #1':'Lainnya'},"
                          "'manual_penjualan':{'Penjualan #1':'QRIS'},'kat_beban':{'Beban Usaha #1':'Lainnya'},"
                          "'manual_beban':{'Beban Usaha #1':''}}")
            << QStringList{u"Penjualan #1=5/E-Wallet/Lainnya/QRIS"_s} << QStringList{u"Beban Usaha #1=2/Lainnya/-/-"_s};
        // A sales section of the wrong type discards the whole copy, including the valid expenses.
        QTest::newRow("sales section of the wrong type")
            << json("{'penjualan':5,'beban':{'Beban Usaha #1':'2'}}") << QStringList{} << QStringList{};
        // An expense section of the wrong type drops only the expenses.
        QTest::newRow("expense section of the wrong type keeps the sales")
            << json("{'penjualan':{'Penjualan #1':'5'},'beban':['2']}")
            << QStringList{u"Penjualan #1=5/Cash/-/-"_s} << QStringList{};
        // A side map of the wrong type also discards everything.
        QTest::newRow("side map of the wrong type")
            << json("{'penjualan':{'Penjualan #1':'5'},'kat_penjualan':'Cash','beban':{'Beban Usaha #1':'2'}}")
            << QStringList{} << QStringList{};
        QTest::newRow("missing sections") << json("{'beban':null}") << QStringList{} << QStringList{};
    }
    void localCopyReading()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, salesRows);
        QFETCH(QStringList, expenseRows);
        quint64 seed = 0;
        const EntryRows rows = decodeLocalCopy(text, seed);
        // Renders a row as key=amount/category/sub/name, using '-' for an absent sub or name.
        const auto show = [](const QList<EntryRow> &list) {
            QStringList out;
            for (const auto &r : list)
                out << r.key + u'=' + r.amountText + u'/' + r.kategori + u'/' + r.subkategori.value_or(u"-"_s) + u'/'
                           + r.nama.value_or(u"-"_s);
            return out;
        };
        QCOMPARE(show(rows.penjualan), salesRows);
        QCOMPARE(show(rows.beban), expenseRows);
    }

    void grouping_data()
    {
        QTest::addColumn<QList<EntryRow>>("salesRows");
        QTest::addColumn<QList<EntryRow>>("expenseRows");
        QTest::addColumn<QString>("groups");
        // Group keys read type|category|sub|label. Rows sharing all four are summed: 10000 + 5000
        // = 15000.
        QTest::newRow("one channel summed")
            << QList<EntryRow>{sales(u"Penjualan #1"_s, u"10.000"_s, u"E-Wallet"_s, u"Gopay"_s),
                               sales(u"Penjualan #2"_s, u"5.000"_s, u"E-Wallet"_s, u"Gopay"_s)}
            << QList<EntryRow>{} << u"penjualan|E-Wallet|Gopay|=15000 sub=Gopay label=-"_s;
        // Under sub "Lainnya" the sub is dropped and the trimmed name becomes the label.
        QTest::newRow("other channel by its trimmed name")
            << QList<EntryRow>{sales(u"Penjualan #1"_s, u"1.000"_s, u"E-Wallet"_s, u"Lainnya"_s, u"  QRIS "_s)}
            << QList<EntryRow>{} << u"penjualan|E-Wallet||QRIS=1000 sub=- label=QRIS"_s;
        // With any other sub the sales name is ignored.
        QTest::newRow("sales name ignored off the other channel")
            << QList<EntryRow>{sales(u"Penjualan #1"_s, u"1.000"_s, u"E-Wallet"_s, u"OVO"_s, u"QRIS"_s)}
            << QList<EntryRow>{} << u"penjualan|E-Wallet|OVO|=1000 sub=OVO label=-"_s;
        // Expenses group under beban_usaha with a negated amount.
        QTest::newRow("unnamed other expense")
            << QList<EntryRow>{} << QList<EntryRow>{expense(u"Beban Usaha #1"_s, u"2.000"_s, u"Lainnya"_s)}
            << u"beban_usaha|Lainnya||=-2000 sub=- label=-"_s;
        // An expense name left from a category other than Lainnya does not become a label.
        QTest::newRow("expense keeps no name of an earlier choice")
            << QList<EntryRow>{}
            << QList<EntryRow>{expense(u"Beban Usaha #1"_s, u"2.000"_s, u"Makan Siang Karyawan"_s, u"Parkir"_s)}
            << u"beban_usaha|Makan Siang Karyawan||=-2000 sub=- label=-"_s;
        // Empty and zero rows are skipped. Groups appear in first-seen order, sales before
        // expenses.
        QTest::newRow("empty and zero rows skipped, sales first, first-seen order")
            << QList<EntryRow>{sales(u"Penjualan #1"_s, u""_s), sales(u"Penjualan #2"_s, u"0"_s, u"Debit"_s),
                               sales(u"Penjualan #3"_s, u"3"_s, u"Kredit"_s), sales(u"Penjualan #4"_s, u"4"_s)}
            << QList<EntryRow>{expense(u"Beban Usaha #1"_s, u"1"_s)}
            << u"penjualan|Kredit||=3 sub=- label=-; penjualan|Cash||=4 sub=- label=-; "
               u"beban_usaha|Pajak Pengahsilan UMKM||=-1 sub=- label=-"_s;
        // An empty category is reported as "Tidak diketahui".
        QTest::newRow("row without a category")
            << QList<EntryRow>{sales(u"Penjualan #1"_s, u"9"_s, u""_s)} << QList<EntryRow>{}
            << u"penjualan|Tidak diketahui||=9 sub=- label=-"_s;
        // When every row is empty or zero, the list of groups is empty.
        QTest::newRow("nothing to save") << QList<EntryRow>{sales(u"Penjualan #1"_s, u"0"_s)}
                                         << QList<EntryRow>{expense(u"Beban Usaha #1"_s, u""_s)} << QString();
    }
    void grouping()
    {
        QFETCH(QList<EntryRow>, salesRows);
        QFETCH(QList<EntryRow>, expenseRows);
        QFETCH(QString, groups);
        QCOMPARE(describe(buildGroupedDelta(EntryRows{salesRows, expenseRows})), groups);
    }

    // An empty name under Lainnya yields no label, and the dropped sub also goes out as null.
    // Compact output lists the object keys alphabetically.
    void groupsGoOutWithNulls()
    {
        EntryRows rows;
        rows.penjualan = {sales(u"Penjualan #1"_s, u"1.000"_s, u"E-Wallet"_s, u"Lainnya"_s, u""_s)};
        const QJsonArray out = groupsToJson(buildGroupedDelta(rows));
        QCOMPARE(QJsonDocument(out).toJson(QJsonDocument::Compact),
                 json("[{'custom_label':null,'jenis_transaksi':'penjualan','jumlah':1000,"
                            "'kategori':'E-Wallet','sub_kategori':null}]"));
    }

    // The two Cash rows merge, since a null and an empty sub or label fold together: 100000 +
    // 50000 = 150000. The row with a null jumlah adds nothing, and the label " QRIS" is trimmed.
    void recapFoldsStoredRows()
    {
        const QJsonArray stored = QJsonDocument::fromJson(json("["
            "{'jenis_transaksi':'beban_usaha','kategori':'Pajak Pengahsilan UMKM','sub_kategori':null,'custom_label':null,'jumlah':-20000},"
            "{'jenis_transaksi':'penjualan','kategori':'Cash','sub_kategori':null,'custom_label':null,'jumlah':100000},"
            "{'jenis_transaksi':'penjualan','kategori':'E-Wallet','sub_kategori':'OVO','custom_label':null,'jumlah':7},"
            "{'jenis_transaksi':'penjualan','kategori':'E-Wallet','sub_kategori':null,'custom_label':' QRIS','jumlah':3},"
            "{'jenis_transaksi':'penjualan','kategori':'Cash','sub_kategori':'','custom_label':'','jumlah':50000},"
            "{'jenis_transaksi':'penjualan','kategori':'Cash','jumlah':null}"
            "]")).array();
        const SavedRecap recap = foldSavedRecap(stored);
        QStringList lines;
        for (const auto &g : recap.groups)
            lines << savedGroupLabel(g) + u'=' + QString::number(g.jumlah);
        // The QRIS group is listed before OVO even though OVO is stored first, and the expense
        // comes last.
        QCOMPARE(lines, (QStringList{u"Penjualan • Cash=150000"_s, u"Penjualan • E-Wallet / Lainnya: QRIS=3"_s,
                                     u"Penjualan • E-Wallet / OVO=7"_s, u"Beban • Pajak Pengahsilan UMKM=-20000"_s}));
        // The sales total is 150000 + 7 + 3 = 150010. The stored -20000 expense is reported as a
        // positive 20000.
        QCOMPARE(recap.penjualan, qint64(150010));
        QCOMPARE(recap.beban, qint64(20000));
    }

    void recapRefusesBadAmounts_data()
    {
        QTest::addColumn<QByteArray>("rows");
        // A fractional jumlah, a jumlah stored as text, and a sum past qint64 each make the fold
        // throw rather than round, parse or wrap.
        QTest::newRow("fraction") << json("[{'jenis_transaksi':'penjualan','kategori':'Cash','jumlah':1.5}]");
        QTest::newRow("text") << json("[{'jenis_transaksi':'penjualan','kategori':'Cash','jumlah':'12'}]");
        QTest::newRow("sum out of range")
            << json("[{'jenis_transaksi':'penjualan','kategori':'Cash','jumlah':9223372036854775807},"
                          "{'jenis_transaksi':'penjualan','kategori':'Debit','jumlah':1}]");
    }
    void recapRefusesBadAmounts()
    {
        QFETCH(QByteArray, rows);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, foldSavedRecap(QJsonDocument::fromJson(rows).array()));
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TransaksiEntryTest)
#include "transaksi_entry.moc"
