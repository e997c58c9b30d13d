// Folding stored transaction rows per day, the sort rules, the period presets and the texts
// the transaction report writes.
#include "model/transaksi_report.h"

#include <QJsonDocument>
#include <QTest>

using namespace transaksi_report;

namespace {

// Builds one stored transaction row with all four keys foldDays reads; the note defaults to JSON
// null, so a row without a note still carries the key.
QJsonObject stored(const QString &day, const QString &kind, const QJsonValue &jumlah,
                   const QJsonValue &note = QJsonValue::Null)
{
    return QJsonObject{{"tanggal", day}, {"jenis_transaksi", kind}, {"jumlah", jumlah}, {"keterangan", note}};
}

DayRow day(const QString &d, double p, double b, const QString &note = kNoNote)
{
    // Profit is derived here as sales minus expenses, so each expected row already holds the
    // figure the fold must produce; day("2025-01-05", 1500000, 200000) expects 1300000.
    return DayRow{d, p, b, p - b, note, {}};
}

// Dates in row order, so a sorted table can be compared as a plain string list.
QStringList datesOf(const QList<DayRow> &rows)
{
    QStringList out;
    for (const DayRow &r : rows)
        out.append(r.tanggal);
    return out;
}

} // namespace

// QTest only accepts std::optional columns once they are declared as metatypes.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<bool>)

class TransaksiReportTest : public QObject
{
    Q_OBJECT

private slots:
    void foldPerDay_data()
    {
        QTest::addColumn<QJsonArray>("stored");
        QTest::addColumn<QList<DayRow>>("expected");

        // The expense is stored as -200000 and is expected as 200000, giving a profit of 1500000 -
        // 200000 = 1300000.
        QTest::newRow("expense stored negative counts by magnitude")
            << QJsonArray{stored("2025-01-05", "penjualan", 1500000), stored("2025-01-05", "beban_usaha", -200000)}
            << QList<DayRow>{day("2025-01-05", 1500000, 200000)};
        // "lainnya" adds no money but still opens 2025-01-06 with zeros, so any dated row makes a
        // day; "modal" adds nothing to 2025-01-05.
        QTest::newRow("kind in capitals counts as sales, unknown kind adds nothing")
            << QJsonArray{stored("2025-01-05", "Penjualan", 1000), stored("2025-01-05", "modal", 999),
                          stored("2025-01-06", "lainnya", 500)}
            << QList<DayRow>{day("2025-01-05", 1000, 0), day("2025-01-06", 0, 0)};
        // The whitespace-only note counts as none, the next note is trimmed from "  Hujan " to
        // "Hujan", and the later "Libur" is ignored; sales 1 + 2 = 3 and expense |-1| = 1.
        QTest::newRow("first non-empty note wins, blanks are none")
            << QJsonArray{stored("2025-01-05", "penjualan", 1, "   "), stored("2025-01-05", "penjualan", 2, "  Hujan "),
                          stored("2025-01-05", "beban_usaha", -1, "Libur")}
            << QList<DayRow>{day("2025-01-05", 3, 1, "Hujan")};
        // Both an empty tanggal and a missing tanggal key drop the row.
        QTest::newRow("rows without a date are skipped")
            << QJsonArray{stored("", "penjualan", 7), QJsonObject{{"jenis_transaksi", "penjualan"}, {"jumlah", 8}},
                          stored("2025-01-07", "penjualan", 9)}
            << QList<DayRow>{day("2025-01-07", 9, 0)};
        // Numeric text is parsed, "abc" adds 0, and "-5000.5" becomes an expense of 5000.5.
        QTest::newRow("amounts in text, and text that is no number")
            << QJsonArray{stored("2025-01-08", "penjualan", "120000"), stored("2025-01-08", "penjualan", "abc"),
                          stored("2025-01-08", "beban_usaha", "-5000.5")}
            << QList<DayRow>{day("2025-01-08", 120000, 5000.5)};
        // Days are not sorted by date: 2025-01-09 comes first and still collects the expense of 3
        // from a later row.
        QTest::newRow("days keep the order they first appear in, rows of a day may be apart")
            << QJsonArray{stored("2025-01-09", "penjualan", 1), stored("2025-01-03", "penjualan", 2),
                          stored("2025-01-09", "beban_usaha", -3)}
            << QList<DayRow>{day("2025-01-09", 1, 3), day("2025-01-03", 2, 0)};
        QTest::newRow("nothing stored") << QJsonArray{} << QList<DayRow>{};
    }
    void foldPerDay()
    {
        QFETCH(QJsonArray, stored);
        QFETCH(QList<DayRow>, expected);
        // Field-by-field comparison first, so a failure names the differing column.
        const QList<DayRow> got = foldDays(stored);
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].tanggal, expected[i].tanggal);
            QCOMPARE(got[i].penjualan, expected[i].penjualan);
            QCOMPARE(got[i].bebanUsaha, expected[i].bebanUsaha);
            QCOMPARE(got[i].labaKotor, expected[i].labaKotor);
            QCOMPARE(got[i].keterangan, expected[i].keterangan);
        }
        // Folded as pages arrive, split anywhere (a day's rows across two pages): the same days.
        for (qsizetype pageSize : {1, 2}) {
            // The same rows, fed in pages of one and two, must fold to the same days as one
            // foldDays call.
            DayFold fold;
            for (qsizetype at = 0; at < stored.size(); at += pageSize) {
                QJsonArray page;
                for (qsizetype i = at; i < std::min(stored.size(), at + pageSize); ++i)
                    page.append(stored[i]);
                fold.add(page);
            }
            // finish() hands over the folded days and empties the fold, so a second call returns
            // an empty list.
            QCOMPARE(fold.finish(), got);
            QCOMPARE(fold.finish(), QList<DayRow>{});
        }
    }

    // Each case starts from the same rows in date order with the given sort state, applies
    // one request and checks the resulting order and state.
    void sortRules_data()
    {
        // startColumn and startAscending give the state before the request, column and ascending
        // give the request (an empty ascending is a header tap), and endColumn, endAscending and
        // badge give the expected result.
        QTest::addColumn<std::optional<int>>("startColumn");
        QTest::addColumn<bool>("startAscending");
        QTest::addColumn<std::optional<int>>("column");
        QTest::addColumn<std::optional<bool>>("ascending");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<std::optional<int>>("endColumn");
        QTest::addColumn<bool>("endAscending");
        QTest::addColumn<QString>("badge");

        using OI = std::optional<int>;
        using OB = std::optional<bool>;
        // An empty column means no sort is active.
        const OI none;
        // With no column, the reload sort puts the newest-first rows back in date order and leaves
        // the badge empty.
        QTest::newRow("no column: oldest first")
            << none << true << none << OB{} << QStringList{"01", "02", "03", "04", "05"} << none << true << QString();
        // A tap on column 1 (Penjualan) sorts descending first: 900, 500, 500, 300, 100, with the
        // 01/05 tie kept in date order.
        QTest::newRow("first tap on a money column: highest first")
            << none << true << OI{1} << OB{} << QStringList{"03", "01", "05", "02", "04"} << OI{1} << false
            << QString("Urut: Penjualan \u2022 Tertinggi \u2192 Terendah");
        // The reload sort on {1, false} leaves 03, 05, 01, 02, 04, and the tap flips to ascending,
        // so the tie reads 05 before 01: ties keep the order of the arrangement before.
        QTest::newRow("second tap reverses")
            << OI{1} << false << OI{1} << OB{} << QStringList{"04", "02", "05", "01", "03"} << OI{1} << true
            << QString("Urut: Penjualan \u2022 Terendah \u2192 Tertinggi");
        // The date column starts ascending on its first tap, unlike a money column.
        QTest::newRow("first tap on the date column: oldest first")
            << OI{1} << false << OI{0} << OB{} << QStringList{"01", "02", "03", "04", "05"} << OI{0} << true
            << QString("Urut: Tanggal \u2022 Terendah \u2192 Tertinggi");
        // An explicit direction from the menu is applied as given, with no toggling, even on the
        // current column.
        QTest::newRow("menu descending on the current column")
            << OI{0} << true << OI{0} << OB{false} << QStringList{"05", "04", "03", "02", "01"} << OI{0} << false
            << QString("Urut: Tanggal \u2022 Tertinggi \u2192 Terendah");
        // Profits are 490, 295, 890, 100 and 490, so ascending gives 04, 02, 01, 05, 03.
        QTest::newRow("menu ascending on a new column")
            << none << true << OI{3} << OB{true} << QStringList{"04", "02", "01", "05", "03"} << OI{3} << true
            << QString("Urut: Laba Kotor \u2022 Terendah \u2192 Tertinggi");
        // "Angin" < "bayar" = "Bayar" ignoring case, and the kNoNote rows 03 and 04 come after
        // every lettered note; both ties keep date order.
        QTest::newRow("note ascending ignores case, the dash after letters, ties stay in place")
            << none << true << OI{4} << OB{true} << QStringList{"02", "01", "05", "03", "04"} << OI{4} << true
            << QString("Urut: Keterangan \u2022 Terendah \u2192 Tertinggi");
        // Descending does not reverse ties: 03 stays before 04 and 01 before 05.
        QTest::newRow("note descending keeps ties in place too")
            << none << true << OI{4} << OB{false} << QStringList{"03", "04", "01", "05", "02"} << OI{4} << false
            << QString("Urut: Keterangan \u2022 Tertinggi \u2192 Terendah");
        // Expenses of 10 on 01, 03 and 05 keep their order ahead of 5 (02) and 0 (04).
        QTest::newRow("equal money amounts keep their order")
            << none << true << OI{2} << OB{false} << QStringList{"01", "03", "05", "02", "04"} << OI{2} << false
            << QString("Urut: Beban Usaha \u2022 Tertinggi \u2192 Terendah");
    }
    void sortRules()
    {
        QFETCH(std::optional<int>, startColumn);
        QFETCH(bool, startAscending);
        QFETCH(std::optional<int>, column);
        QFETCH(std::optional<bool>, ascending);
        QFETCH(QStringList, order);
        QFETCH(std::optional<int>, endColumn);
        QFETCH(bool, endAscending);
        QFETCH(QString, badge);

        // Sales 3 > 1 = 5 > 2 > 4 (01 and 05 tie); expenses 01, 03, 05 tie at 10.
        QList<DayRow> rows{day("2025-01-01", 500, 10, "bayar"), day("2025-01-02", 300, 5, "Angin"),
                           day("2025-01-03", 900, 10), day("2025-01-04", 100, 0), day("2025-01-05", 500, 10, "Bayar")};
        std::reverse(rows.begin(), rows.end());   // the backend sends newest first
        SortState state{startColumn, startAscending};
        // The two-argument form only re-applies the state and is not checked for a result.
        applySort(rows, state);                   // as a reload leaves them
        // A request on a sortable column returns true.
        QVERIFY(applySort(rows, state, column, ascending));
        QStringList got;
        // The last two characters of an ISO date are the day of the month.
        for (const QString &d : datesOf(rows))
            got.append(d.right(2));
        QCOMPARE(got, order);
        QCOMPARE(state.column, endColumn);
        QCOMPARE(state.ascending, endAscending);
        QCOMPARE(sortBadgeText(state), badge);
    }

    void sortEdges()
    {
        // An empty table sets no sort column.
        QList<DayRow> empty;
        // A default SortState has no column.
        SortState state;
        // On an empty table the request is accepted but records no column, so the badge stays
        // empty.
        QVERIFY(applySort(empty, state, 1));
        QCOMPARE(state.column, std::nullopt);
        QVERIFY(sortBadgeText(state).isEmpty());

        // "Aksi" and beyond are not sortable: nothing changes.
        QList<DayRow> rows{day("2025-01-02", 1, 0), day("2025-01-01", 2, 0)};
        const QList<DayRow> before = rows;
        // kAksiColumn and negative indexes return false and leave both the rows and the state
        // untouched.
        QVERIFY(!applySort(rows, state, kAksiColumn));
        QVERIFY(!applySort(rows, state, -1));
        QCOMPARE(rows, before);
        QCOMPARE(state.column, std::nullopt);

        // A date that does not parse sorts as the epoch day, before real dates.
        QList<DayRow> odd{day("2025-01-02", 0, 0), day("bukan tanggal", 0, 0), day("1969-12-31", 0, 0)};
        SortState byDate;
        applySort(odd, byDate, 0);
        // The unparsed date sorts as 1970-01-01, so it lands after 1969-12-31.
        QCOMPARE(datesOf(odd), (QStringList{"1969-12-31", "bukan tanggal", "2025-01-02"}));

        // The sort survives new rows: a reload re-applies it.
        SortState bySales{1, false};
        QList<DayRow> reloaded{day("2025-02-01", 1, 0), day("2025-02-02", 3, 0), day("2025-02-03", 2, 0)};
        // Re-applying {1, false} to fresh rows sorts sales descending: 3, 2, 1.
        applySort(reloaded, bySales);
        QCOMPARE(datesOf(reloaded), (QStringList{"2025-02-02", "2025-02-03", "2025-02-01"}));
    }

    void presets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        // The "100" preset covers today and the 99 days before it: January 1 to April 10, 2025 is
        // 31 + 28 + 31 + 9 = 99 days apart.
        QTest::newRow("100 days on 10 April") << "100" << QDate(2025, 4, 10) << QDate(2025, 1, 1) << QDate(2025, 4, 10);
        // Europe changes clocks on 30 March 2025; calendar arithmetic does not notice.
        QTest::newRow("100 days across a clock change")
            << "100" << QDate(2025, 4, 1) << QDate(2024, 12, 23) << QDate(2025, 4, 1);
        // From 2023-12-02 to 2024-03-10 is 30 + 31 + 29 + 9 = 99 days, with 29 February counted.
        QTest::newRow("100 days across a leap day")
            << "100" << QDate(2024, 3, 10) << QDate(2023, 12, 2) << QDate(2024, 3, 10);
        // "all" starts on the fixed day 2020-01-01 and ends today.
        QTest::newRow("all data") << "all" << QDate(2025, 4, 10) << QDate(2020, 1, 1) << QDate(2025, 4, 10);
        // "month" covers the first to the last day of today's month, which is the 29th in February
        // 2024.
        QTest::newRow("month in a leap February")
            << "month" << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("month in December") << "month" << QDate(2025, 12, 31) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        // An unknown key gives no period; the invalid QDate signals that case to presets().
        QTest::newRow("unknown key") << "7" << QDate(2025, 4, 10) << QDate() << QDate();
    }
    void presets()
    {
        QFETCH(QString, key);
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        const auto p = presetPeriod(key, today);
        // An invalid expected start stands for "no period expected".
        if (!start.isValid()) {
            QVERIFY(!p);
            return;
        }
        QVERIFY(p);
        QCOMPARE(p->start, start);
        QCOMPARE(p->end, end);
        // For "100" the period must hold exactly 100 days, counting both ends.
        if (key == u"100")
            QCOMPARE(p->start.daysTo(p->end) + 1, 100);
    }

    void labelsAndLogTexts()
    {
        // Month names are Indonesian abbreviations ("Agu"). A string that is not an ISO date is
        // returned unchanged.
        QCOMPARE(dateLabel(QDate(2025, 1, 5)), QString("5 Jan 2025"));
        QCOMPARE(dateLabel(QString("2025-08-17")), QString("17 Agu 2025"));
        QCOMPARE(dateLabel(QString("kemarin")), QString("kemarin"));
        QCOMPARE(periodLabel({QDate(2025, 1, 1), QDate(2025, 1, 31)}), QString("1 Jan 2025 \u2014 31 Jan 2025"));
        // For 1 June 2025 the picker's last date is expected to be 31 December of the following
        // year.
        QCOMPARE(pickerLastDate(QDate(2025, 6, 1)), QDate(2026, 12, 31));

        QCOMPARE(noteLogDetail("2025-01-05", "Hujan"), QString("Ubah keterangan 2025-01-05 menjadi: \"Hujan\""));
        // An empty note is written as "(kosong)" inside the quotes.
        QCOMPARE(noteLogDetail("2025-01-05", ""), QString("Ubah keterangan 2025-01-05 menjadi: \"(kosong)\""));
        // sortedDays orders the ISO strings ascending before the log text counts and lists them.
        const QStringList days = sortedDays({"2025-01-10", "2024-12-31", "2025-01-02"});
        QCOMPARE(selectedDeleteLogDetail(days), QString("Hapus 3 tanggal: 2024-12-31, 2025-01-02, 2025-01-10"));
        QCOMPARE(periodDeleteLogDetail({QDate(2025, 1, 1), QDate(2025, 1, 31)}),
                 QString("Hapus semua transaksi periode 1 Jan 2025 \u2014 31 Jan 2025"));
    }

    void detailLabels_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("label");
        // A null sub_kategori falls back to kategori.
        QTest::newRow("cash") << QJsonObject{{"kategori", "Cash"}, {"sub_kategori", QJsonValue::Null}} << "Cash";
        QTest::newRow("e-wallet channel") << QJsonObject{{"kategori", "E-Wallet"}, {"sub_kategori", "Gopay"}} << "Gopay";
        // A trimmed custom_label outranks sub_kategori, and sub_kategori outranks kategori.
        QTest::newRow("named other wins over its channel")
            << QJsonObject{{"kategori", "Pesanan Online"}, {"sub_kategori", "Lainnya"}, {"custom_label", " Maxim "}}
            << "Maxim";
        QTest::newRow("blank name falls back") << QJsonObject{{"kategori", "Lainnya"}, {"custom_label", "  "}} << "Lainnya";
        // keterangan is used when no category field exists, and an em dash is used when nothing is
        // present.
        QTest::newRow("only a note") << QJsonObject{{"keterangan", "catatan"}} << "catatan";
        QTest::newRow("nothing") << QJsonObject{} << QString("\u2014");
    }
    void detailLabels()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QString, label);
        QCOMPARE(resolveLabel(row), label);
    }

    void dayDetailGroups()
    {
        const QJsonArray rows{
            QJsonObject{{"jenis_transaksi", "penjualan"}, {"kategori", "Cash"}, {"jumlah", 200000}},
            QJsonObject{{"jenis_transaksi", "beban_usaha"}, {"kategori", "Lainnya"}, {"custom_label", "Parkir"},
                        {"jumlah", -5000}},
        };
        // Rows are split by kind; the expense stored as -5000 is expected as a positive 5000, and
        // its label comes from custom_label.
        const DayDetail d = buildDayDetail(rows);
        QCOMPARE(d.penjualan.size(), 1);
        QCOMPARE(d.penjualan[0].label, QString("Cash"));
        QCOMPARE(d.penjualan[0].jumlah, 200000.0);
        QCOMPARE(d.beban.size(), 1);
        QCOMPARE(d.beban[0].label, QString("Parkir"));
        QCOMPARE(d.beban[0].jumlah, 5000.0);
        QCOMPARE(d.totalPenjualan, 200000.0);
        QCOMPARE(d.totalBeban, 5000.0);

        // A day with sales only gives an empty expense list and a zero expense total.
        const DayDetail salesOnly = buildDayDetail(QJsonArray{rows[0]});
        QVERIFY(salesOnly.beban.isEmpty());
        QCOMPARE(salesOnly.totalBeban, 0.0);
    }

    void totalsAndSelection()
    {
        // The undated row still counts toward the totals (151 = 100 + 50 + 1), but listedDays
        // leaves it out.
        const QList<DayRow> rows{day("2025-01-01", 100, 30), day("2025-01-02", 50, 80), day("", 1, 0)};
        const Totals t = sumTotals(rows);
        QCOMPARE(t.penjualan, 151.0);
        QCOMPARE(t.bebanUsaha, 110.0);
        // Profit 41 = 151 - 110.
        QCOMPARE(t.labaKotor, 41.0);

        QCOMPARE(listedDays(rows), (QStringList{"2025-01-01", "2025-01-02"}));
        QVERIFY(!allListedSelected(rows, {"2025-01-01"}));
        QVERIFY(allListedSelected(rows, {"2025-01-01", "2025-01-02"}));
        // An empty table never counts as fully selected, even with an empty selection.
        QVERIFY(!allListedSelected({}, {}));
    }
};

// The report functions need no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TransaksiReportTest)
#include "transaksi_report.moc"
