// Letter codes, preview, next running number and typed-ID formatting of business IDs.

#include "model/usaha_id.h"

#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace usaha_id;

// Each _data slot feeds the slot of the same name that follows it.
class TestUsahaId : public QObject
{
    Q_OBJECT

private slots:
    void codes_data();
    void codes();
    void nextId_data();
    void nextId();
    void nextIdOverflows_data();
    void nextIdOverflows();
    void pattern_data();
    void pattern();
    void formatTyped_data();
    void formatTyped();
    void formatterInLineEdit();
};

void TestUsahaId::codes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("nameCode");
    QTest::addColumn<QString>("locCode");
    QTest::addColumn<QString>("preview");

    // Multi-word cases expect the first letters of the first words plus the last letter of the
    // last word: Kedai Kopi Senja gives K, K, A.
    QTest::newRow("several words") << u"Kedai Kopi Senja"_s << u"Kota Lama"_s << u"KKA"_s << u"KLA"_s
                                   << u"USH - KKA - KLA - XXX"_s;
    // For one word, the name and the location are expected to differ: "Bakmi" gives BAI, while
    // "Medan" gives MDN from its consonants.
    QTest::newRow("one word, consonants") << u"Bakmi"_s << u"Medan"_s << u"BAI"_s << u"MDN"_s
                                          << u"USH - BAI - MDN - XXX"_s;
    QTest::newRow("digits split words") << u"Toko 99"_s << u"Ciledug"_s << u"TOO"_s << u"CLG"_s
                                        << u"USH - TOO - CLG - XXX"_s;
    // "é" is treated as a word break, so "Café Mawar" is read as separate words.
    QTest::newRow("accent splits a word") << u"Café Mawar"_s << u"Ujung"_s << u"CMR"_s << u"UJG"_s
                                          << u"USH - CMR - UJG - XXX"_s;
    // The codes pad to three letters, but the preview shows the location as typed: "Bo" becomes
    // BOB in the code and BO in the preview.
    QTest::newRow("two letters") << u"Es"_s << u"Bo"_s << u"ESS"_s << u"BOB"_s << u"USH - ESS - BO - XXX"_s;
    QTest::newRow("one letter, only vowels") << u"A"_s << u"Aia"_s << u"AAA"_s << u"AIA"_s
                                             << u"USH - A - AIA - XXX"_s;
    QTest::newRow("signs and vowel location") << u"Sate & Grill"_s << u"IU"_s << u"SGL"_s << u"IUU"_s
                                              << u"USH - SGL - IU - XXX"_s;
    // With no letters at all, the codes fall back to XXX and the preview shows the placeholder
    // words.
    QTest::newRow("only digits") << u"99"_s << u"--"_s << u"XXX"_s << u"XXX"_s
                                 << u"USH - NAMA USAHA - LOKASI - XXX"_s;
    // Empty input yields kInitialPreview itself.
    QTest::newRow("empty") << QString() << QString() << u"XXX"_s << u"XXX"_s << kInitialPreview;
    QTest::newRow("one-letter location") << u"warung"_s << u"b"_s << u"WAG"_s << u"BBB"_s
                                         << u"USH - WAG - B - XXX"_s;
    // Tabs and repeated blanks count as a single separator, and leading and trailing blanks are
    // ignored.
    QTest::newRow("blanks and tabs around") << u"  mie\tayam  "_s << u" pasar  baru "_s << u"MAM"_s
                                            << u"PBU"_s << u"USH - MAM - PBU - XXX"_s;
}

void TestUsahaId::codes()
{
    QFETCH(QString, name);
    QFETCH(QString, location);
    QFETCH(QString, nameCode);
    QFETCH(QString, locCode);
    QFETCH(QString, preview);

    QCOMPARE(nameCode3(name), nameCode);
    QCOMPARE(locCode3(location), locCode);
    QCOMPARE(previewText(name, location), preview);
}

void TestUsahaId::nextId_data()
{
    QTest::addColumn<QString>("nameCode");
    QTest::addColumn<QString>("locCode");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("expected");

    // Stored IDs of any codes count, in any case: "ush-xyz-qqq-012" gives the highest number, 12,
    // so the next is 013. A two-letter code, a two-digit number, a leading letter and "null" are
    // ignored.
    QTest::newRow("lower case counts, other shapes do not")
        << u"KKA"_s << u"KLA"_s
        << QStringList{u"USH-AAA-BBB-007"_s, u"ush-xyz-qqq-012"_s, u"USH-AB-CDE-900"_s, u"USH-ABC-DEF-95"_s,
                       u"null"_s, u"XUSH-ABC-DEF-500"_s}
        << u"USH-KKA-KLA-013"_s;
    QTest::newRow("empty table") << u"BAI"_s << u"MDN"_s << QStringList{} << u"USH-BAI-MDN-001"_s;
    QTest::newRow("four digits") << u"BAI"_s << u"MDN"_s << QStringList{u"USH-BAI-MDN-1000"_s}
                                 << u"USH-BAI-MDN-1001"_s;
    // Numbers are not capped at three digits.
    QTest::newRow("999 is followed by 1000") << u"ABC"_s << u"DEF"_s << QStringList{u"USH-XYZ-QQQ-999"_s}
                                             << u"USH-ABC-DEF-1000"_s;
    // The trailing newline keeps 800 from counting, so the highest is 4.
    QTest::newRow("trailing newline is not an ID")
        << u"ABC"_s << u"DEF"_s << QStringList{u"USH-AAA-BBB-004"_s, u"USH-AAA-BBB-800\n"_s}
        << u"USH-ABC-DEF-005"_s;
    // A number too large to read counts as 0, leaving 2 as the highest.
    QTest::newRow("too large a number counts as 0")
        << u"ABC"_s << u"DEF"_s << QStringList{u"USH-AAA-BBB-99999999999999999999"_s, u"USH-AAA-BBB-002"_s}
        << u"USH-ABC-DEF-003"_s;
    QTest::newRow("taken candidate is skipped")
        << u"ABC"_s << u"DEF"_s
        << QStringList{u"USH-AAA-BBB-99999999999999999999"_s, u"USH-ABC-DEF-001"_s, u"ush-abc-def-002"_s}
        << u"USH-ABC-DEF-003"_s;
    // The stored leading zeros are dropped (41), and the next number is padded back to three
    // digits.
    QTest::newRow("leading zeros of a long number")
        << u"ABC"_s << u"DEF"_s << QStringList{u"USH-AAA-BBB-000041"_s} << u"USH-ABC-DEF-042"_s;
}

void TestUsahaId::nextId()
{
    QFETCH(QString, nameCode);
    QFETCH(QString, locCode);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);

    QCOMPARE(usaha_id::nextId(nameCode, locCode, stored), expected);
    // Every generated ID must also satisfy the ID pattern.
    QVERIFY(usaha_id::pattern().match(expected).hasMatch());
}

void TestUsahaId::nextIdOverflows_data()
{
    QTest::addColumn<QStringList>("stored");
    // 9223372036854775807 is the largest qint64, so there is no next number and nextId must throw
    // NumberExhausted.
    QTest::newRow("maximum stored") << QStringList{u"USH-AAA-BBB-9223372036854775807"_s};
    QTest::newRow("maximum reached by skipping")
        << QStringList{u"USH-AAA-BBB-9223372036854775806"_s, u"USH-ABC-DEF-9223372036854775807"_s};
}

void TestUsahaId::nextIdOverflows()
{
    QFETCH(QStringList, stored);
    QVERIFY_THROWS_EXCEPTION(NumberExhausted, usaha_id::nextId(u"ABC"_s, u"DEF"_s, stored));
}

void TestUsahaId::pattern_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("matches");
    QTest::newRow("three digits") << u"USH-ABC-DEF-001"_s << true;
    QTest::newRow("many digits") << u"USH-ABC-DEF-123456"_s << true;
    QTest::newRow("two digits") << u"USH-ABC-DEF-01"_s << false;
    QTest::newRow("lower case") << u"ush-abc-def-001"_s << false;
    QTest::newRow("trailing newline") << u"USH-ABC-DEF-001\n"_s << false;
    QTest::newRow("leading text") << u"xUSH-ABC-DEF-001"_s << false;
    QTest::newRow("non-ASCII digits") << u"USH-ABC-DEF-\u0661\u0662\u0663"_s << false;
}

void TestUsahaId::pattern()
{
    QFETCH(QString, id);
    QFETCH(bool, matches);
    QCOMPARE(usaha_id::pattern().match(id).hasMatch(), matches);
    // runningNumber agrees with the pattern, except that it also reads the lower-case form.
    QCOMPARE(runningNumber(id).has_value(), matches || id == u"ush-abc-def-001"_s);
}

void TestUsahaId::formatTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Letters are upper-cased, blanks are dropped and dashes are placed after each group of three.
    QTest::newRow("blanks and lower case") << u"ush abc def 001"_s << u"USH-ABC-DEF-001"_s;
    QTest::newRow("partial") << u"ushab"_s << u"USH-AB"_s;
    QTest::newRow("exactly three") << u"ush"_s << u"USH"_s;
    QTest::newRow("deleted dash comes back") << u"USHABC-DEF-001"_s << u"USH-ABC-DEF-001"_s;
    QTest::newRow("four-digit number") << u"USH-ABC-DEF-1001"_s << u"USH-ABC-DEF-1001"_s;
    // Nineteen digits is the length of the largest qint64.
    QTest::newRow("nineteen digits kept, twentieth dropped")
        << u"USHABCDEF12345678901234567890"_s << u"USH-ABC-DEF-1234567890123456789"_s;
    // Signs, "é" and the non-ASCII digit are removed; only ASCII letters and digits remain.
    QTest::newRow("signs and non-ASCII dropped") << u"u$s h-é-ABC_DEF/\u0661001"_s << u"USH-ABC-DEF-001"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestUsahaId::formatTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(usaha_id::formatTyped(typed), shown);
    // The old value and the caret positions do not affect the result; the caret is expected at the
    // end of the rewritten text.
    const UsahaIdFormatter::EditValue result =
        UsahaIdFormatter::formatEditUpdate({u"USH-ABC"_s, 7}, {typed, 2});
    QCOMPARE(result, (UsahaIdFormatter::EditValue{shown, int(shown.size())}));
}

// The formatter rewrites real edits in the field, wherever the caret was.
void TestUsahaId::formatterInLineEdit()
{
    QLineEdit field;
    UsahaIdFormatter formatter;
    // Used as the field's validator, the formatter sees each keystroke's edit.
    field.setValidator(&formatter);

    QTest::keyClicks(&field, u"ush abc def 0012"_s);
    QCOMPARE(field.text(), u"USH-ABC-DEF-0012"_s);

    field.setCursorPosition(5);
    QTest::keyClick(&field, Qt::Key_Z);
    // Inserting Z at caret 5 shifts every later character, so the groups re-form from
    // "USHAZBCDEF0012".
    QCOMPARE(field.text(), u"USH-AZB-CDE-F0012"_s);
    QCOMPARE(field.cursorPosition(), field.text().size());

    field.setCursorPosition(4);
    // Deleting the dash at position 4 leaves the same characters, so the formatter puts the dash
    // back.
    QTest::keyClick(&field, Qt::Key_Backspace);   // the dash
    QCOMPARE(field.text(), u"USH-AZB-CDE-F0012"_s);
}

QTEST_MAIN(TestUsahaId)
#include "usaha_id.moc"
