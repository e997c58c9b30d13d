// The net-profit input's logic: the rows a save stores, the other costs' names, the day key of a
// recap row, the reload of a stored day, the period preview and the money field's edit rule.
#include "model/laba_bersih.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace laba_bersih;

// Declaring these as metatypes lets QTest hold them in data-table columns that QFETCH reads back.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QList<laba_bersih::BiayaItem>>)

namespace {

// The three helpers build omzet, hpp and beban recap rows: the day goes under tanggal and the
// amount under a field name of each recap's own.
QJsonObject omzet(const QString &day, const QJsonValue &v)
{
    return {{u"tanggal"_s, day}, {u"total_omzet"_s, v}};
}
QJsonObject hpp(const QString &day, const QJsonValue &v)
{
    return {{u"tanggal"_s, day}, {u"total"_s, v}};
}
QJsonObject beban(const QString &day, const QJsonValue &v)
{
    return {{u"tanggal"_s, day}, {u"total_beban_usaha"_s, v}};
}

// Every test date falls in January 2025, so day(3) is 2025-01-03.
QDate day(int d)
{
    return QDate(2025, 1, d);
}

// Rent and office-service items carry an empty name; only the other-cost helper takes one.
BiayaItem sewa(qint64 n)
{
    return {JenisBiaya::sewa, {}, n};
}
BiayaItem servis(qint64 n)
{
    return {JenisBiaya::servis, {}, n};
}
BiayaItem lain(const QString &nama, qint64 n)
{
    return {JenisBiaya::lainnya, nama, n};
}

// "day sales cost gross expenses | sewa servis lain 'names' | net"
QStringList summary(const QList<DayRow> &rows)
{
    QStringList out;
    // The first arg call fills %1 to %5 with strings. Each later call replaces the lowest
    // placeholder still left, so the numbers must follow in format order. labaKotor() and
    // totalLabaBersih() are computed, so the expected strings check derived amounts too.
    for (const DayRow &r : rows)
        out << u"%1 %2 %3 %4 %5 | %6 %7 %8 '%9' | %10"_s.arg(r.tanggal.toString(Qt::ISODate), r.penjualan.toPlain(),
                                                             r.bebanPokok.toPlain(), r.labaKotor().toPlain(),
                                                             r.bebanUsaha.toPlain())
                   .arg(r.sewa)
                   .arg(r.servis)
                   .arg(r.nilaiLain)
                   .arg(r.biayaLain, r.totalLabaBersih().toPlain());
    return out;
}

} // namespace

class LabaBersihTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsOfASave_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<QJsonArray>("omzetRows");
        QTest::addColumn<QJsonArray>("hppRows");
        QTest::addColumn<QJsonArray>("bebanRows");
        QTest::addColumn<QList<BiayaItem>>("items");
        QTest::addColumn<QStringList>("rows");

        // Gross is 1,000,000 - 400,000 = 600,000. The recap's -150,000 expense is stored as
        // 150,000, and net is 600,000 - 150,000 - 100,000 rent = 350,000.
        QTest::newRow("one day")
            << Range{day(10), day(10)} << QJsonArray{omzet(u"2025-01-10"_s, 1000000)}
            << QJsonArray{hpp(u"2025-01-10"_s, 400000)} << QJsonArray{beban(u"2025-01-10"_s, -150000)}
            << QList<BiayaItem>{sewa(100000)}
            << QStringList{u"2025-01-10 1000000 400000 600000 150000 | 100000 0 0 '' | 350000"_s};
        // Every day of the range gets a row, but rent, service and the other cost land on January
        // 3 only: 0 - 300,000 - 30,000 - 60,000 = -390,000.
        QTest::newRow("a period books the fixed costs on its last day")
            << Range{day(1), day(3)} << QJsonArray{omzet(u"2025-01-02"_s, 500000)}
            << QJsonArray{hpp(u"2025-01-02"_s, 200000)} << QJsonArray{beban(u"2025-01-02"_s, -50000)}
            << QList<BiayaItem>{sewa(300000), servis(30000), lain(u"Air"_s, 60000)}
            << QStringList{u"2025-01-01 0 0 0 0 | 0 0 0 '' | 0"_s,
                           u"2025-01-02 500000 200000 300000 50000 | 0 0 0 '' | 250000"_s,
                           u"2025-01-03 0 0 0 0 | 300000 30000 60000 'Air' | -390000"_s};
        // The recap row for January 4 lies outside the range and adds nothing.
        QTest::newRow("a day without recap rows is zeros")
            << Range{day(5), day(5)} << QJsonArray{omzet(u"2025-01-04"_s, 9)} << QJsonArray{} << QJsonArray{}
            << QList<BiayaItem>{} << QStringList{u"2025-01-05 0 0 0 0 | 0 0 0 '' | 0"_s};
        // With no sales, both gross and net become -400,000.
        QTest::newRow("a negative cost of goods is stored by its magnitude")
            << Range{day(6), day(6)} << QJsonArray{} << QJsonArray{hpp(u"2025-01-06"_s, -400000)} << QJsonArray{}
            << QList<BiayaItem>{} << QStringList{u"2025-01-06 0 400000 -400000 0 | 0 0 0 '' | -400000"_s};
        // Decimal arithmetic keeps 1,000,000 - 13,750.123 = 986,249.877 to the last digit.
        QTest::newRow("fractions stay exact")
            << Range{day(7), day(7)} << QJsonArray{omzet(u"2025-01-07"_s, 1000000)}
            << QJsonArray{hpp(u"2025-01-07"_s, 13750.123)} << QJsonArray{}
            << QList<BiayaItem>{} << QStringList{u"2025-01-07 1000000 13750.123 986249.877 0 | 0 0 0 '' | 986249.877"_s};
        // Both January 8 rows key the same day, the time-stamped one by its date part. The later
        // value 2 replaces 1 instead of adding to it.
        QTest::newRow("a time stamp keys its day, the row read last counts, a null counts 0")
            << Range{day(8), day(9)}
            << QJsonArray{omzet(u"2025-01-08T00:00:00"_s, 1), omzet(u"2025-01-08"_s, 2),
                          omzet(u"2025-01-09"_s, QJsonValue::Null)}
            << QJsonArray{} << QJsonArray{}
            << QList<BiayaItem>{} << QStringList{u"2025-01-08 2 0 2 0 | 0 0 0 '' | 2"_s,
                                                 u"2025-01-09 0 0 0 0 | 0 0 0 '' | 0"_s};
    }
    void rowsOfASave()
    {
        QFETCH(Range, range);
        QFETCH(QJsonArray, omzetRows);
        QFETCH(QJsonArray, hppRows);
        QFETCH(QJsonArray, bebanRows);
        QFETCH(QList<BiayaItem>, items);
        QFETCH(QStringList, rows);
        // fixedCosts first turns the items into per-kind sums, and buildRows takes those with the
        // recap arrays in omzet, hpp, beban order.
        QCOMPARE(summary(buildRows(range, Recaps{omzetRows, hppRows, bebanRows}, fixedCosts(items))), rows);
    }

    // A numeric text in a recap throws std::runtime_error, whereas a null only counts 0.
    void aRecapValueThatIsNoNumberFailsTheSave()
    {
        const Recaps recaps{QJsonArray{omzet(u"2025-01-01"_s, u"1000"_s)}, {}, {}};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, buildRows(Range{day(1), day(1)}, recaps, {}));
    }

    // The compact JSON lists keys alphabetically because QJsonObject keeps them sorted. Whole
    // amounts print without a fraction. The name " Air " is trimmed and booked on the last day
    // (986,249.877 - 5 = 986,244.877). Every row gets the same updated_at, with milliseconds.
    void argumentsOfTheOneCall()
    {
        const Recaps recaps{QJsonArray{omzet(u"2025-01-02"_s, 1000000)}, QJsonArray{hpp(u"2025-01-02"_s, 13750.123)}, {}};
        const Range range{day(1), day(2)};
        const auto rows = buildRows(range, recaps, fixedCosts({lain(u" Air "_s, 5)}));
        const QJsonObject args = simpanArgs(u"USH-AAA-AAA-001"_s, range, rows, QDateTime(day(3), QTime(21, 5, 9, 42)));
        QCOMPARE(QJsonDocument(args).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"p_id_usaha":"USH-AAA-AAA-001","p_rows":[)"
                            R"({"beban_pokok_penjualan":0,"beban_usaha":0,"biaya_lain":"","laba_kotor":0,)"
                            R"("nilai_biaya_lain":0,"penjualan":0,"servis_kantor":0,"sewa_penyusutan":0,)"
                            R"("tanggal":"2025-01-01","total_laba_bersih":0,"updated_at":"2025-01-03T21:05:09.042"},)"
                            R"({"beban_pokok_penjualan":13750.123,"beban_usaha":0,"biaya_lain":"Air",)"
                            R"("laba_kotor":986249.877,"nilai_biaya_lain":5,"penjualan":1000000,"servis_kantor":0,)"
                            R"("sewa_penyusutan":0,"tanggal":"2025-01-02","total_laba_bersih":986244.877,)"
                            R"("updated_at":"2025-01-03T21:05:09.042"}],)"
                            R"("p_tanggal_akhir":"2025-01-02","p_tanggal_awal":"2025-01-01"})"));
    }

    void otherCostNames_data()
    {
        QTest::addColumn<QList<BiayaItem>>("items");
        QTest::addColumn<FixedCosts>("costs");
        QTest::addColumn<bool>("meaningful");
        // Other-cost amounts add up to 50,000 + 20,000 = 70,000. The unnamed row with an amount is
        // listed as Lainnya, the blank row without an amount adds no name, and names are joined
        // with " | ".
        QTest::newRow("named, unnamed with an amount, blanks without one")
            << QList<BiayaItem>{lain(u"Air"_s, 50000), lain({}, 20000), lain(u"   "_s, 0)}
            << FixedCosts{0, 0, 70000, u"Air | Lainnya"_s} << true;
        // Rent sums 100 + 200 = 300 and its name Gedung is ignored; the other-cost name is trimmed
        // to Parkir.
        QTest::newRow("each kind sums apart; a name on a rent row is not an other cost")
            << QList<BiayaItem>{sewa(100), BiayaItem{JenisBiaya::sewa, u"Gedung"_s, 200}, servis(5), lain(u" Parkir "_s, 1)}
            << FixedCosts{300, 5, 1, u"Parkir"_s} << true;
        // A name alone is enough both for the names text and for the draft to count as meaningful.
        QTest::newRow("a named other cost without an amount counts")
            << QList<BiayaItem>{lain(u"Sampah"_s, 0)} << FixedCosts{0, 0, 0, u"Sampah"_s} << true;
        // A rent row with no amount is not meaningful even with a name, and it gives all-zero
        // costs.
        QTest::newRow("an empty rent row and a name on it") << QList<BiayaItem>{BiayaItem{JenisBiaya::sewa, u"x"_s, 0}}
                                                           << FixedCosts{} << false;
        QTest::newRow("no rows") << QList<BiayaItem>{} << FixedCosts{} << false;
    }
    void otherCostNames()
    {
        QFETCH(QList<BiayaItem>, items);
        QFETCH(FixedCosts, costs);
        QFETCH(bool, meaningful);
        QCOMPARE(fixedCosts(items), costs);
        QCOMPARE(hasMeaningfulDraft(items), meaningful);
    }

    void keyOfADay_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("none") << QVariant() << QString();
        QTest::newRow("a date text stays") << QVariant(u"2025-01-31"_s) << u"2025-01-31"_s;
        QTest::newRow("a time stamp gives its date") << QVariant(u"2025-01-31T00:00:00"_s) << u"2025-01-31"_s;
        QTest::newRow("a shorter text stays") << QVariant(u"2025-1-3"_s) << u"2025-1-3"_s;
        // Built at 23:59 local time and then converted to UTC, the value can fall on February 1 in
        // UTC in zones behind UTC. The expected key shows that the local date is taken.
        QTest::newRow("a date-time gives its local date")
            << QVariant(QDateTime(QDate(2025, 1, 31), QTime(23, 59)).toUTC()) << u"2025-01-31"_s;
        QTest::newRow("a number gives its text") << QVariant(20250131) << u"20250131"_s;
    }
    void keyOfADay()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, key);
        QCOMPARE(keyDate(value), key);
        // The QJsonValue overload is checked as well, only for texts and the empty value, and it
        // must give the same key.
        if (value.typeId() == QMetaType::QString || !value.isValid())
            QCOMPARE(keyDate(QJsonValue::fromVariant(value)), key);
    }

    void reloadOfAStoredDay_data()
    {
        QTest::addColumn<std::optional<QJsonObject>>("stored");
        QTest::addColumn<std::optional<QList<BiayaItem>>>("items");
        // Builds a stored day holding just the four fixed-cost fields, wrapped as present.
        const auto row = [](const QJsonValue &s, const QJsonValue &v, const QJsonValue &n, const QJsonValue &names) {
            return std::optional<QJsonObject>(QJsonObject{{u"sewa_penyusutan"_s, s}, {u"servis_kantor"_s, v},
                                                          {u"nilai_biaya_lain"_s, n}, {u"biaya_lain"_s, names}});
        };
        using Items = std::optional<QList<BiayaItem>>;
        // Zero amounts bring back no rent item, yet the other-cost item returns with its name even
        // at 0.
        QTest::newRow("office service and a named other cost without an amount")
            << row(0, 25000, 0, u"Parkir"_s) << Items(QList<BiayaItem>{servis(25000), lain(u"Parkir"_s, 0)});
        // Joined names are not split: a single other-cost item carries the whole text and the
        // summed 70,000.
        QTest::newRow("several other costs come back as one row")
            << row(100, 0, 70000, u"Air | Lainnya"_s) << Items(QList<BiayaItem>{sewa(100), lain(u"Air | Lainnya"_s, 70000)});
        QTest::newRow("blank names still make a row") << row(0, 0, 0, u" "_s) << Items(QList<BiayaItem>{lain(u" "_s, 0)});
        // Without a stored row, or with null in rent and names, the result is defaultItems().
        QTest::newRow("no stored row") << std::optional<QJsonObject>() << Items(defaultItems());
        QTest::newRow("nothing stored in the row")
            << row(QJsonValue::Null, 0, 0, QJsonValue::Null) << Items(defaultItems());
        // A fractional other-cost amount, or an amount stored as text, makes reloadItems give
        // nullopt instead of a list.
        QTest::newRow("a fraction stored as an other cost") << row(0, 0, 1.5, u"Air"_s) << Items();
        QTest::newRow("an amount stored as text") << row(u"100"_s, 0, 0, u""_s) << Items();
    }
    void reloadOfAStoredDay()
    {
        QFETCH(std::optional<QJsonObject>, stored);
        QFETCH(std::optional<QList<BiayaItem>>, items);
        QCOMPARE(reloadItems(stored), items);
    }

    void periodPreview_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<Preview>("preview");
        QTest::addColumn<QString>("text");
        // The costs of 300,000 rent, 30,000 service and 60,000 other are spread over the inclusive
        // day count, so 3 days give 100,000, 10,000 and 20,000 a day.
        QTest::newRow("1 to 3 January")
            << day(1) << day(3) << Preview{3, 100000, 10000, 20000}
            << u"Rentang: 1 Jan 2025 — 3 Jan 2025 • 3 hari • Estimasi per-hari: Sewa Rp 100.000, Servis Rp 10.000, "
               u"Lain Rp 20.000"_s;
        // A reversed range counts 0 days, and every estimate is 0 rather than the result of a
        // division.
        QTest::newRow("start a day after the end")
            << day(2) << day(1) << Preview{0, 0, 0, 0}
            << u"Rentang: 2 Jan 2025 — 1 Jan 2025 • 0 hari • Estimasi per-hari: Sewa Rp 0, Servis Rp 0, Lain Rp 0"_s;
        // 300,000 / 31 = 9,677.4, 30,000 / 31 = 967.7 and 60,000 / 31 = 1,935.5 are cut to 9,677,
        // 967 and 1,935. The empty text skips the text check.
        QTest::newRow("quotients are truncated; March counts 31 days")
            << QDate(2025, 3, 1) << QDate(2025, 3, 31) << Preview{31, 9677, 967, 1935} << QString();
    }
    void periodPreview()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(Preview, preview);
        QFETCH(QString, text);
        const FixedCosts costs = fixedCosts({sewa(300000), servis(30000), lain(u"Air"_s, 60000)});
        // The namespace is spelled out because the QFETCH above declares a local named preview
        // that hides the function.
        QCOMPARE(laba_bersih::preview(start, end, costs), preview);
        if (!text.isEmpty())
            QCOMPARE(previewText(start, end, costs), text);
    }

    void ranges()
    {
        // Daily mode uses the first date for both ends and ignores the second. Period mode orders
        // reversed dates for display, yet saveRange refuses them with nullopt.
        QCOMPARE(displayRange(InputMode::harian, day(5), day(1)), (Range{day(5), day(5)}));
        QCOMPARE(displayRange(InputMode::periode, day(5), day(1)), (Range{day(1), day(5)}));
        QCOMPARE(saveRange(InputMode::harian, day(5), day(1)), std::optional<Range>(Range{day(5), day(5)}));
        QCOMPARE(saveRange(InputMode::periode, day(5), day(1)), std::optional<Range>());
        QCOMPARE(saveRange(InputMode::periode, day(1), day(5)), std::optional<Range>(Range{day(1), day(5)}));
    }

    void displayedTotals_data()
    {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<std::optional<qint64>>("sum");
        // Each row is cut toward zero, 1.9 to 1 and -1.9 to -1, so the sum is 1 - 1 + 10 = 10.
        QTest::newRow("each row truncated toward zero")
            << QJsonArray{hpp(u"2025-01-01"_s, 1.9), hpp(u"2025-01-02"_s, -1.9), hpp(u"2025-01-03"_s, 10)}
            << std::optional<qint64>(10);
        // buildRows stores a negative hpp by its magnitude, but the displayed sum keeps the sign.
        QTest::newRow("a negative cost of goods shows as it is")
            << QJsonArray{hpp(u"2025-01-01"_s, -400000)} << std::optional<qint64>(-400000);
        // A null value and a row without the field both count 0.
        QTest::newRow("a missing value counts 0")
            << QJsonArray{hpp(u"2025-01-01"_s, QJsonValue::Null), QJsonObject{{u"tanggal"_s, u"2025-01-02"_s}}}
            << std::optional<qint64>(0);
        // A single text value makes the whole sum nullopt, even though the other row holds a
        // number.
        QTest::newRow("a value that is no number fails the load")
            << QJsonArray{hpp(u"2025-01-01"_s, 5), hpp(u"2025-01-02"_s, u"5"_s)} << std::optional<qint64>();
    }
    void displayedTotals()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(std::optional<qint64>, sum);
        QCOMPARE(displaySum(rows, u"total"_s), sum);
    }

    void moneyFieldEdit_data()
    {
        QTest::addColumn<FieldValue>("before");
        QTest::addColumn<FieldValue>("edited");
        QTest::addColumn<FieldValue>("after");
        // Non-digits are dropped, the digits 1234 are regrouped with dots, and both positions move
        // to the end of 1.234.
        QTest::newRow("letters among digits") << FieldValue{} << FieldValue{u"1a2b3c4"_s, 7, 7}
                                              << FieldValue{u"1.234"_s, 5, 5};
        // Letters added to an unchanged number bring back the previous value exactly.
        QTest::newRow("letters appended") << FieldValue{u"1.234"_s, 5, 5} << FieldValue{u"1.234ab"_s, 7, 7}
                                          << FieldValue{u"1.234"_s, 5, 5};
        // A text without any digit empties the field but keeps the edited positions 3 and 3.
        QTest::newRow("replaced by text without digits")
            << FieldValue{u"1.234"_s, 0, 5} << FieldValue{u"abc"_s, 3, 3} << FieldValue{QString(), 3, 3};
        QTest::newRow("emptied") << FieldValue{u"1.234"_s, 0, 5} << FieldValue{QString(), 0, 0}
                                 << FieldValue{QString(), 0, 0};
        QTest::newRow("leading zeros vanish") << FieldValue{} << FieldValue{u"007"_s, 3, 3} << FieldValue{u"7"_s, 1, 1};
        // Typing 0 after 150 gives the digits 1500000, regrouped as 1.500.000 with both positions
        // at its end, 9.
        QTest::newRow("a digit typed in the middle regroups, caret at the end")
            << FieldValue{u"150.000"_s, 3, 3} << FieldValue{u"1500.000"_s, 4, 4} << FieldValue{u"1.500.000"_s, 9, 9};
        // Fifteen digits are allowed, which makes 19 characters once grouped; a sixteenth brings
        // back the previous value.
        QTest::newRow("the fifteenth digit") << FieldValue{u"99.999.999.999.999"_s, 18, 18}
                                             << FieldValue{u"99.999.999.999.9999"_s, 19, 19}
                                             << FieldValue{u"999.999.999.999.999"_s, 19, 19};
        QTest::newRow("a sixteenth digit is refused")
            << FieldValue{u"999.999.999.999.999"_s, 19, 19} << FieldValue{u"999.999.999.999.9991"_s, 20, 20}
            << FieldValue{u"999.999.999.999.999"_s, 19, 19};
        // Leading zeros are dropped before counting, so four zeros followed by fifteen nines still
        // pass.
        QTest::newRow("leading zeros do not count as digits")
            << FieldValue{} << FieldValue{u"0000999999999999999"_s, 19, 19} << FieldValue{u"999.999.999.999.999"_s, 19, 19};
        // The 20-digit paste is refused and the field keeps 12.
        QTest::newRow("a pasted amount past 64 bits is refused")
            << FieldValue{u"12"_s, 2, 2} << FieldValue{u"12345678901234567890"_s, 20, 20} << FieldValue{u"12"_s, 2, 2};
    }
    void moneyFieldEdit()
    {
        QFETCH(FieldValue, before);
        QFETCH(FieldValue, edited);
        QFETCH(FieldValue, after);
        QCOMPARE(formatNominalEdit(before, edited), after);
    }

    void deleteQuestionNamesTheRow_data()
    {
        QTest::addColumn<BiayaItem>("item");
        QTest::addColumn<QString>("title");
        // Titles quote a trimmed other-cost name and fall back to Biaya Lainnya when the name is
        // blank. Rent and service use their own labels whatever name the row carries.
        QTest::newRow("a named other cost") << lain(u" Air "_s, 0) << u"Hapus Biaya \"Air\"?"_s;
        QTest::newRow("an unnamed other cost") << lain(u"  "_s, 5) << u"Hapus Biaya Lainnya?"_s;
        QTest::newRow("rent, a name on it unused") << BiayaItem{JenisBiaya::sewa, u"Gedung"_s, 0}
                                                 << u"Hapus Sewa & Penyusutan?"_s;
        QTest::newRow("office service") << servis(1) << u"Hapus Servis Kantor?"_s;
    }
    void deleteQuestionNamesTheRow()
    {
        QFETCH(BiayaItem, item);
        QFETCH(QString, title);
        QCOMPARE(deleteTitle(item), title);
    }

    void amountTextOfARow()
    {
        // A zero amount gives an empty text rather than 0. Parsing removes the dot groups and
        // reads an empty text as 0.
        QCOMPARE(nominalText(1500000), u"1.500.000"_s);
        QCOMPARE(nominalText(0), QString());
        QCOMPARE(parseNominal(u"999.999.999.999.999"_s), qint64(999999999999999));
        QCOMPARE(parseNominal(QString()), qint64(0));
    }
};

// A QCoreApplication is created without a GUI, and the moc include serves the Q_OBJECT class
// declared in this .cpp.
QTEST_GUILESS_MAIN(LabaBersihTest)
#include "laba_bersih.moc"
