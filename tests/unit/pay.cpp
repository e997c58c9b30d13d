/*
 * Tests the pay model and its formatters. breakdown turns a PayInput into optional totals, and a
 * total is empty when its own arithmetic overflows qint64. complete() is false once any of them is
 * empty. asInt and asStr coerce JSON values. rupiahEdit keeps a money field digit-only and refuses
 * edits past 64 bits. searchAndSort filters rows by name and orders them by score. cardGrid,
 * dialogSize and dialogTwoColumns size the layout from the window width. The helpers build JSON
 * rows and read the resulting names back.
 */
#include "model/pay.h"

#include "format.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using namespace pay;

using Amount = std::optional<qint64>;
// Lets the optional amount and PayInput be data columns and QFETCH targets.
Q_DECLARE_METATYPE(Amount)
Q_DECLARE_METATYPE(pay::PayInput)

namespace {

// Used to push a single step of breakdown just past the qint64 range.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// The bracket wrapping is needed because QJsonDocument only parses an array or object at the top
// level.
QJsonValue parsed(const char *json)
{
    // Values as the backend's JSON delivers them (integers stay exact).
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// An Undefined argument leaves the key out, which differs from storing null: a missing skor_mato
// counts as 0 in the sort.
QJsonObject employee(const QJsonValue &nama, const QJsonValue &skor)
{
    QJsonObject o;
    if (!nama.isUndefined())
        o.insert(u"nama"_s, nama);
    if (!skor.isUndefined())
        o.insert(u"skor_mato"_s, skor);
    return o;
}

QStringList names(const QList<QJsonObject> &rows)
{
    QStringList out;
    for (const QJsonObject &o : rows)
        out.append(o.value(u"nama"_s).toString(u"<none>"_s));
    return out;
}

} // namespace

class PayTest : public QObject
{
    Q_OBJECT
private slots:
    void breakdownTable_data()
    {
        QTest::addColumn<PayInput>("in");
        QTest::addColumn<Amount>("pendapatan");
        QTest::addColumn<Amount>("hasil");
        QTest::addColumn<Amount>("totalHasil");
        QTest::addColumn<Amount>("totalMingguan");
        QTest::addColumn<bool>("complete");
        // The expected values fit as follows: 10 × 5000 = 50000; 50000 − 120000 − 150000 =
        // −220000; −220000 + 25000 = −195000; 50000 + 25000 = 75000. Negative results are kept,
        // not clamped.
        QTest::newRow("loans exceed the gross pay")
            << PayInput{10, 5000, 100000, 20000, 0, 3, 50000, 25000} << Amount(50000) << Amount(-220000)
            << Amount(-195000) << Amount(75000) << true;
        QTest::newRow("all fields empty") << PayInput{} << Amount(0) << Amount(0) << Amount(0) << Amount(0) << true;
        // (kMax / 2) × 3 overflows, so the first total and every total built on it is empty.
        QTest::newRow("M x V overflows")
            << PayInput{kMax / 2, 3, 0, 0, 0, 0, 0, 0} << Amount() << Amount() << Amount() << Amount() << false;
        // Only the totals that add kMax to 1 overflow; pendapatan and hasil stay at 1.
        QTest::newRow("service money tips the take-home over")
            << PayInput{1, 1, 0, 0, 0, 0, 0, kMax} << Amount(1) << Amount(1) << Amount() << Amount() << false;
        // The two kMax deductions overflow hasil and what follows it, while totalMingguan does not
        // go through them and stays 0.
        QTest::newRow("deductions below the smallest value")
            << PayInput{0, 0, kMax, kMax, 0, 0, 0, 0} << Amount(0) << Amount() << Amount() << Amount(0) << false;
    }
    void breakdownTable()
    {
        QFETCH(PayInput, in);
        QFETCH(Amount, pendapatan);
        QFETCH(Amount, hasil);
        QFETCH(Amount, totalHasil);
        QFETCH(Amount, totalMingguan);
        QFETCH(bool, complete);
        const PayBreakdown b = breakdown(in);
        QCOMPARE(b.pendapatan, pendapatan);
        QCOMPARE(b.hasil, hasil);
        QCOMPARE(b.totalHasil, totalHasil);
        QCOMPARE(b.totalMingguan, totalMingguan);
        QCOMPARE(b.complete(), complete);
    }

    void negativeTakeHomeOnCardAndDialog()
    {
        // Same input as the first table row; the loan and absence totals are set here, so
        // dereferencing them is fine.
        const PayBreakdown b = breakdown({10, 5000, 100000, 20000, 0, 3, 50000, 25000});
        QCOMPARE(*b.totalPinjaman, 120000);
        QCOMPARE(*b.totalPotAbsen, 150000);
        // The two formatters place the sign differently: fmtRupiah after "Rp ", formatRupiah
        // before it.
        QCOMPARE(fmtRupiah(double(*b.totalHasil)), u"Rp -195.000"_s);
        QCOMPARE(formatRupiah(*b.totalHasil), u"-Rp 195.000"_s);
    }

    void asIntTable_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("null") << parsed("null") << qint64(0);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("integer") << parsed("42") << qint64(42);
        // This is 2^53 + 1, which a double would turn into 9007199254740992; the value must stay
        // on the integer path to be exact.
        QTest::newRow("integer beyond a double's precision") << parsed("9007199254740993") << qint64(9007199254740993);
        // Fractional numbers round half away from zero in both directions.
        QTest::newRow("half rounds up") << parsed("2.5") << qint64(3);
        QTest::newRow("negative half rounds away from zero") << parsed("-2.5") << qint64(-3);
        QTest::newRow("integer text") << parsed("\"12\"") << qint64(12);
        // Text counts only when it is a whole integer; anything else, like bools, objects and
        // values past 64 bits, gives 0.
        QTest::newRow("decimal text") << parsed("\"12.5\"") << qint64(0);
        QTest::newRow("bool") << parsed("true") << qint64(0);
        QTest::newRow("beyond 64 bits") << parsed("1e30") << qint64(0);
        QTest::newRow("object") << parsed("{\"a\":1}") << qint64(0);
    }
    void asIntTable()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QCOMPARE(asInt(value), expected);
    }

    void asStrTable_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        // Null gives a null string, and text is returned untrimmed. Numbers and bools are written
        // out as text.
        QTest::newRow("null") << parsed("null") << QString();
        QTest::newRow("text") << parsed("\" Kasir \"") << u" Kasir "_s;
        QTest::newRow("integer") << parsed("12") << u"12"_s;
        QTest::newRow("fraction") << parsed("2.5") << u"2.5"_s;
        QTest::newRow("bool") << parsed("false") << u"false"_s;
    }
    void asStrTable()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QCOMPARE(asStr(value), expected);
    }

    void fieldInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        // toInt keeps only the digits, so "-5" gives 5 and "Rp 1.234.567" gives 1234567. Twenty
        // digits overflow and give 0.
        QTest::newRow("minus sign dropped") << u"-5"_s << qint64(5);
        QTest::newRow("money text") << u"Rp 1.234.567"_s << qint64(1234567);
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("letters only") << u"abc"_s << qint64(0);
        QTest::newRow("too many digits") << u"99999999999999999999"_s << qint64(0);
    }
    void fieldInteger()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        QCOMPARE(toInt(text), expected);
    }

    void cardMoney_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Thousands are grouped with dots.
        QTest::newRow("millions") << 1234567.0 << u"Rp 1.234.567"_s;
        QTest::newRow("negative: minus before the digits") << -123456.0 << u"Rp -123.456"_s;
        QTest::newRow("rounds half away from zero") << -2.5 << u"Rp -3"_s;
        // −0.4 rounds to zero and prints with no minus sign.
        QTest::newRow("small loss rounds to zero") << -0.4 << u"Rp 0"_s;
    }
    void cardMoney()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(fmtRupiah(value), text);
    }

    void formatter_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        // A stray letter is dropped, but the edit is not refused, so the caret still moves to the
        // end.
        QTest::newRow("a letter vanishes") << u"Rp 1.234"_s << u"Rp 1.23x4"_s << u"Rp 1.234"_s << false;
        QTest::newRow("letters into an empty field") << QString() << u"abc"_s << QString() << false;
        QTest::newRow("clearing leaves it empty") << u"Rp 1.234"_s << QString() << QString() << false;
        QTest::newRow("deleting the last digit empties it") << u"Rp 5"_s << u"Rp "_s << QString() << false;
        QTest::newRow("a digit regroups") << u"Rp 1.234"_s << u"Rp 1.2345"_s << u"Rp 12.345"_s << false;
        QTest::newRow("backspace regroups") << u"Rp 12.345"_s << u"Rp 12.34"_s << u"Rp 1.234"_s << false;
        // The digits are reread, so leading zeros and a minus sign disappear.
        QTest::newRow("leading zeros go") << QString() << u"0007"_s << u"Rp 7"_s << false;
        QTest::newRow("a minus sign vanishes") << QString() << u"-500"_s << u"Rp 500"_s << false;
        QTest::newRow("largest 64-bit amount") << QString() << u"9223372036854775807"_s
                                               << u"Rp 9.223.372.036.854.775.807"_s << false;
        // 9223372036854775808 is qint64 max + 1, so the edit is refused and the old text stays.
        QTest::newRow("one past 64 bits is refused") << u"Rp 922.337.203.685.477.580"_s
                                                     << u"Rp 922.337.203.685.477.5808"_s
                                                     << u"Rp 922.337.203.685.477.580"_s << true;
        QTest::newRow("a 20-digit paste is refused") << u"Rp 1.000"_s << u"12345678901234567890"_s << u"Rp 1.000"_s
                                                     << true;
    }
    void formatter()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        // The caret starts at 3 so that a refused edit, which returns it unchanged, can be told
        // apart from an accepted one, whose caret lands at the end.
        const FieldValue before{oldText, 3};
        const FieldValue out = rupiahEdit(before, {newText, int(newText.size())});
        QCOMPARE(out.text, shown);
        // Refused: text and caret as they were; otherwise the caret ends the text.
        QCOMPARE(out.caret, refused ? before.caret : int(shown.size()));
    }

    void moneyTextOfAField()
    {
        // moneyText reformats whatever is there: digits only, empty when there are none, and the
        // sign is dropped.
        QCOMPARE(moneyText(u"1234"_s), u"Rp 1.234"_s);
        QCOMPARE(moneyText(u"Rp "_s), QString());
        QCOMPARE(moneyText(u"-Rp 5"_s), u"Rp 5"_s);
    }

    void searchAndSortTable_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("highest");
        QTest::addColumn<QStringList>("expected");
        // Highest first is the nameless row (9), then the two 5s in input order, then budiman with
        // no score (0).
        QTest::newRow("empty search keeps all, highest first")
            << QString() << true << QStringList{u"<none>"_s, u"Budi Santoso"_s, u"Ani"_s, u"budiman"_s};
        QTest::newRow("lowest first, absent points count 0")
            << QString() << false << QStringList{u"budiman"_s, u"Budi Santoso"_s, u"Ani"_s, u"<none>"_s};
        // Search matches any part of a name regardless of case, so "BUDI" finds both Budi rows.
        // The nameless row drops out once a search is given.
        QTest::newRow("another letter case") << u"BUDI"_s << true << QStringList{u"Budi Santoso"_s, u"budiman"_s};
        QTest::newRow("part of a name anywhere") << u"santo"_s << true << QStringList{u"Budi Santoso"_s};
        QTest::newRow("no match") << u"zz"_s << true << QStringList{};
    }
    void searchAndSortTable()
    {
        QFETCH(QString, search);
        QFETCH(bool, highest);
        QFETCH(QStringList, expected);
        // As read: names descending. Budi and Ani tie at 5 and keep that order both ways.
        const QJsonArray rows{employee(u"budiman"_s, QJsonValue::Undefined), employee(u"Budi Santoso"_s, 5),
                              employee(u"Ani"_s, 5), employee(QJsonValue::Undefined, 9)};
        // The sort must be stable, or the tied Budi/Ani pair could swap.
        QCOMPARE(names(searchAndSort(rows, search, highest)), expected);
    }

    void grid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardHeight");
        // The card height changes at 600, from 168 to 204, while the column count only rises at
        // wider widths (4 at 1000).
        QTest::newRow("599: two narrow columns") << 599 << 2 << 168;
        QTest::newRow("600: wide cards") << 600 << 2 << 204;
        QTest::newRow("1000") << 1000 << 4 << 204;
    }
    void grid()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cardHeight);
        QCOMPARE(cardGrid(width).columns, columns);
        QCOMPARE(cardGrid(width).cardHeight, cardHeight);
    }

    void dialog_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<double>("heightShare");
        QTest::addColumn<bool>("twoColumns");
        // Below 600 the dialog is 360 wide with 0.80 of the height; from 800 up the share is 0.88.
        QTest::newRow("599") << QSize(599, 800) << 360 << 0.80 << false;
        QTest::newRow("800") << QSize(800, 800) << 720 << 0.88 << false;
        // Only the widest case gets two columns: 920 − 32 = 888 passes, 720 − 32 = 688 does not.
        QTest::newRow("1024") << QSize(1024, 800) << 920 << 0.88 << true;
    }
    void dialog()
    {
        QFETCH(QSize, window);
        QFETCH(int, maxWidth);
        QFETCH(double, heightShare);
        QFETCH(bool, twoColumns);
        const DialogSize d = dialogSize(window);
        QCOMPARE(d.maxWidth, maxWidth);
        QCOMPARE(d.maxHeightShare, heightShare);
        // The body is the dialog less its 16 px paddings.
        QCOMPARE(dialogTwoColumns(d.maxWidth - 32, d.phone), twoColumns);
        // The phone flag forces one column whatever the width.
        QVERIFY(!dialogTwoColumns(2000, true));
    }
};

QTEST_APPLESS_MAIN(PayTest)
#include "pay.moc"
