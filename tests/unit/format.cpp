/*
 * Tests the formatting helpers against Indonesian conventions: rupiah amounts with dots between
 * thousands and the minus before "Rp", and numbers with a decimal comma and at most three
 * decimals. It also covers digit grouping for typed input and its parse back to qint64, lenient
 * reading of JSON numbers, and ISO and Indonesian date text. A hand-written ISO day reader is held
 * to Qt's own parser. The remaining slots cover timestamps kept distinct from ones already taken,
 * and a Preferences file that must survive being reopened. Each data slot fills a table that its
 * paired slot compares one helper against.
 */
#include "format.h"
#include "preferences.h"

#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

class FormatTest : public QObject
{
    Q_OBJECT
private slots:
    void rupiah_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"Rp 0"_s;
        QTest::newRow("below a thousand") << qint64(999) << u"Rp 999"_s;
        QTest::newRow("thousands") << qint64(1234) << u"Rp 1.234"_s;
        QTest::newRow("millions") << qint64(1234567) << u"Rp 1.234.567"_s;
        // The sign goes before the currency symbol, not between the symbol and the digits.
        QTest::newRow("negative puts minus before symbol") << qint64(-1234) << u"-Rp 1.234"_s;
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << u"Rp 9.223.372.036.854.775.807"_s;
        // The magnitude of the qint64 minimum is one more than the maximum, so it cannot be
        // negated in 64 bits. The expected "…808" shows the digits come out without overflow.
        QTest::newRow("smallest does not overflow") << std::numeric_limits<qint64>::min()
                                                    << u"-Rp 9.223.372.036.854.775.808"_s;
    }
    void rupiah()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, text);
        QCOMPARE(formatRupiah(amount), text);
    }

    void rupiahReal_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // Halves round away from zero: 1234.5 becomes 1235, and -1234.5 becomes -1235 in the
        // negative row.
        QTest::newRow("rounds half away from zero") << 1234.5 << u"Rp 1.235"_s;
        QTest::newRow("rounds down") << 1234.49 << u"Rp 1.234"_s;
        QTest::newRow("negative fraction") << -1234.5 << u"-Rp 1.235"_s;
        // -0.2 rounds to 0, and zero is shown without a minus.
        QTest::newRow("tiny negative is zero") << -0.2 << u"Rp 0"_s;
        // NaN is shown as Rp 0 instead of failing.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u"Rp 0"_s;
    }
    void rupiahReal()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(formatRupiahReal(amount), text);
    }

    void number_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A whole value gets no ",0"; trailing zero decimals are dropped.
        QTest::newRow("integer") << 1234567.0 << u"1.234.567"_s;
        QTest::newRow("comma decimal") << 1234.5 << u"1.234,5"_s;
        // 0.12345 keeps three decimals, 0,123, with the comma as the decimal separator.
        QTest::newRow("three decimals at most") << 0.12345 << u"0,123"_s;
        // 999.9996 rounds to 1000.000. The carry reaches the integer part and adds a group, and
        // the zero decimals vanish, giving "1.000".
        QTest::newRow("rounding carries") << 999.9996 << u"1.000"_s;
        QTest::newRow("negative") << -2500.25 << u"-2.500,25"_s;
        // -0.0001 rounds to zero, and the result must not read "-0".
        QTest::newRow("negative rounding to zero drops the sign") << -0.0001 << u"0"_s;
    }
    void number()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatNumber(value), text);
    }

    void integerNumberMatchesGrouping()
    {
        // The integer overload groups exactly like the double one, sign included.
        QCOMPARE(formatNumber(qint64(-1234567)), u"-1.234.567"_s);
        QCOMPARE(formatNumber(1000), u"1.000"_s);
    }

    void groupedDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("parsed");
        QTest::addColumn<bool>("fits");
        // Empty input shows empty and parses as 0, not as a failure.
        QTest::newRow("empty is zero") << QString() << QString() << qint64(0) << true;
        QTest::newRow("regroups") << u"1234567"_s << u"1.234.567"_s << qint64(1234567) << true;
        // Dots already in the text are ignored, so regrouping grouped text gives the same text.
        QTest::newRow("already grouped") << u"12.345"_s << u"12.345"_s << qint64(12345) << true;
        // Leading zeros are dropped both in the display and in the value.
        QTest::newRow("leading zeros") << u"007"_s << u"7"_s << qint64(7) << true;
        // Twenty nines exceed the 19-digit qint64 maximum. groupDigits still groups the text, but
        // the parse returns nullopt, so the parsed column is unused here.
        QTest::newRow("too large for 64 bits") << u"99999999999999999999"_s << u"99.999.999.999.999.999.999"_s
                                               << qint64(0) << false;
    }
    void groupedDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(qint64, parsed);
        QFETCH(bool, fits);
        QCOMPARE(groupDigits(typed), shown);
        const auto v = parseGroupedDigits(typed);
        QCOMPARE(v.has_value(), fits);
        if (fits)
            QCOMPARE(*v, parsed);
    }

    void parseRefusesOtherCharacters()
    {
        // Any character other than digits and dots makes the parse fail, and a minus sign counts
        // as such a character.
        QVERIFY(!parseGroupedDigits(u"12a"_s));
        QVERIFY(!parseGroupedDigits(u"-5"_s));
    }

    void lenient_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("number");
        QTest::newRow("number") << QJsonValue(12.5) << 12.5;
        // Numbers sent as text are read too.
        QTest::newRow("integer text") << QJsonValue(u"42"_s) << 42.0;
        QTest::newRow("decimal text") << QJsonValue(u"3.25"_s) << 3.25;
        // A comma is accepted as the decimal separator.
        QTest::newRow("comma decimal text") << QJsonValue(u"3,5"_s) << 3.5;
        // Unreadable text, null and bool all fall back to 0.
        QTest::newRow("garbage text") << QJsonValue(u"abc"_s) << 0.0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0.0;
        QTest::newRow("bool") << QJsonValue(true) << 0.0;
    }
    void lenient()
    {
        QFETCH(QJsonValue, value);
        QFETCH(double, number);
        QCOMPARE(lenientNumber(value), number);
    }

    void dates()
    {
        QCOMPARE(isoDate(QDate(2024, 5, 3)), u"2024-05-03"_s);
        // Milliseconds are kept and no zone suffix is added.
        QCOMPARE(isoLocalDateTime(QDateTime(QDate(2024, 5, 31), QTime(14, 7, 9, 123))), u"2024-05-31T14:07:09.123"_s);
        // The default output is day, full Indonesian month name and year. The second call takes
        // its own pattern, and 17 August 2024, a Saturday, comes out as "Sabtu" and "Agu".
        QCOMPARE(formatTanggal(QDate(2024, 5, 31)), u"31 Mei 2024"_s);
        QCOMPARE(formatTanggal(QDate(2024, 8, 17), u"dddd, d MMM yyyy"_s), u"Sabtu, 17 Agu 2024"_s);
    }

    // Read by hand for speed, the day must be what Qt's format parser reads, invalid cases included.
    void dayOfIsoText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("day");
        QTest::newRow("plain") << u"2024-05-03"_s << QDate(2024, 5, 3);
        QTest::newRow("leap day") << u"2024-02-29"_s << QDate(2024, 2, 29);
        QTest::newRow("first year") << u"0001-01-01"_s << QDate(1, 1, 1);
        // 2023 is not a leap year, so 29 February gives an invalid date.
        QTest::newRow("no leap day") << u"2023-02-29"_s << QDate();
        QTest::newRow("month 13") << u"2024-13-01"_s << QDate();
        QTest::newRow("day 0") << u"2024-05-00"_s << QDate();
        // Year 0 does not exist for QDate, so it is invalid rather than read as year 1 or 1 BC.
        QTest::newRow("year 0") << u"0000-01-01"_s << QDate();
        QTest::newRow("slashes") << u"2024/05/03"_s << QDate();
        // For short parts, a sign and non-ASCII digits the expected value is whatever
        // QDate::fromString gives, so the hand reader must agree with Qt without the test stating
        // the result.
        QTest::newRow("short parts") << u"2024-5-3"_s << QDate::fromString(u"2024-5-3"_s, u"yyyy-MM-dd"_s);
        // Anything after the date, such as a time, makes the whole text invalid.
        QTest::newRow("time after") << u"2024-05-03T10:00:00"_s << QDate();
        QTest::newRow("sign") << u"+024-05-03"_s << QDate::fromString(u"+024-05-03"_s, u"yyyy-MM-dd"_s);
        QTest::newRow("other digits") << u"\u0662024-05-03"_s << QDate::fromString(u"\u0662024-05-03"_s, u"yyyy-MM-dd"_s);
        QTest::newRow("empty") << QString() << QDate();
        QTest::newRow("words") << u"kemarin"_s << QDate();
    }
    void dayOfIsoText()
    {
        QFETCH(QString, text);
        QFETCH(QDate, day);
        QCOMPARE(::dayOfIsoText(text), day);
        // Every row is also checked directly against Qt's parser with the same pattern.
        QCOMPARE(::dayOfIsoText(text), QDate::fromString(text, u"yyyy-MM-dd"_s));
    }

    void distinctStamps_data()
    {
        QTest::addColumn<QVariantList>("taken");
        QTest::addColumn<QString>("stamp");
        // With nothing taken, the stamp is the clock's time with milliseconds.
        QTest::newRow("none taken") << QVariantList{} << u"2027-03-17T10:30:00.000"_s;
        QTest::newRow("another moment") << QVariantList{u"2027-03-17T10:29:59.999"_s} << u"2027-03-17T10:30:00.000"_s;
        // When the clock's own moment is already taken, one millisecond is added.
        QTest::newRow("its own, held clock") << QVariantList{u"2027-03-17T10:30:00.000"_s} << u"2027-03-17T10:30:00.001"_s;
        // The taken list is unordered. With .000, .001 and .002 all taken, the first free moment
        // is .003.
        QTest::newRow("a run of its own")
            << QVariantList{u"2027-03-17T10:30:00.001"_s, u"2027-03-17T10:30:00.000"_s, u"2027-03-17T10:30:00.002"_s}
            << u"2027-03-17T10:30:00.003"_s;
        // A stored stamp without milliseconds counts as the same moment as ".000".
        QTest::newRow("as the server writes it") << QVariantList{u"2027-03-17T10:30:00"_s} << u"2027-03-17T10:30:00.001"_s;
        // A null read in the taken list is ignored.
        QTest::newRow("null read") << QVariantList{QVariant()} << u"2027-03-17T10:30:00.000"_s;
    }
    void distinctStamps()
    {
        QFETCH(QVariantList, taken);
        QFETCH(QString, stamp);
        // The clock is fixed at 10:30:00.000 on 17 March 2027 for every row.
        QCOMPARE(distinctStamp(taken, QDateTime(QDate(2027, 3, 17), QTime(10, 30))), stamp);
    }

    void preferencesRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.ini"_s);
        const QString json = u"{\"a\": [1, 2], \"b\": \"x, y\"}"_s;
        {
            // This Preferences is destroyed at the end of the inner block. The checks below read
            // through a second instance on the same file, so the values must be in the file by
            // then.
            Preferences p(path);
            // getString returns nullopt for a key that was never set.
            QVERIFY(!p.getString(u"transaksi_USH-ABC-DEF-001_2024-05-31"_s));
            p.setString(u"transaksi_USH-ABC-DEF-001_2024-05-31"_s, json);
            // A key containing "/" and a value with quotes, commas and brackets must come back
            // unchanged.
            p.setString(u"with/slash"_s, u"v"_s);
            p.setString(u"empty"_s, QString());
        }
        Preferences again(path);
        QCOMPARE(again.getString(u"transaksi_USH-ABC-DEF-001_2024-05-31"_s).value_or(u"?"_s), json);
        QCOMPARE(again.getString(u"with/slash"_s).value_or(u"?"_s), u"v"_s);
        QVERIFY(again.contains(u"empty"_s));
        // value_or("?") tells a missing key from an empty value. An empty string is stored and
        // read back as empty, not as absent.
        QCOMPARE(again.getString(u"empty"_s).value_or(u"?"_s), QString());
        QVERIFY(again.keys().contains(u"with/slash"_s));
        again.remove(u"with/slash"_s);
        QVERIFY(!again.contains(u"with/slash"_s));
    }
};

QTEST_GUILESS_MAIN(FormatTest)
#include "format.moc"
