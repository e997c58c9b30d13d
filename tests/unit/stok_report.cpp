// The stock-usage report's presets, lines, category list, cell and PDF texts, totals, selection and the
// texts of its deletions.
#include "model/stok_report.h"
#include "pdf/pdf_font.h"
#include "pdf_readback.h"

#include <QJsonDocument>
#include <QTest>

using namespace stok_report;
using namespace Qt::StringLiterals;

// Registering std::optional<QString> and std::optional<QDate> lets QTest::addColumn and QFETCH
// carry optional values, which the keptCategory and exportRefusal data rows need.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QDate>)

namespace {

// QJsonDocument::array() returns an empty array when the text does not parse to an array, so a
// broken literal here shows up as zero lines, not as a parse error.
QJsonArray json(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// One month shared as the period by the export, PDF-box and deletion cases.
const QDate kJan1(2025, 1, 1), kJan31(2025, 1, 31);

} // namespace

// Each foo_data slot fills the rows that QTest hands, one at a time, to the slot foo of the same
// name.
class StokReportTest : public QObject
{
    Q_OBJECT

private slots:
    // Each chip on a given day; the day counts are calendar days, so a daylight-saving change inside
    // the span (Europe on 29 March 2026, North America on 1 November 2026) moves no day.
    void presets_data()
    {
        // The day is a column rather than the clock, so each range is fixed whatever day the test
        // runs.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");

        // "all" starts on a fixed earliest day whatever today is, and ends on today.
        QTest::newRow("Semua Data") << u"all"_s << QDate(2026, 5, 6) << QDate(2020, 1, 1) << QDate(2026, 5, 6);
        // "month" runs from the first to the last day of today's month, so a leap February ends on
        // its 29th, and on a month's last day the end is today itself.
        QTest::newRow("Bulan Ini, February of a leap year") << u"month"_s << QDate(2028, 2, 10) << QDate(2028, 2, 1)
                                                            << QDate(2028, 2, 29);
        QTest::newRow("Bulan Ini on the last day") << u"month"_s << QDate(2027, 12, 31) << QDate(2027, 12, 1)
                                                   << QDate(2027, 12, 31);
        // "7" counts today as one of its days, so the start is six days before today; "30" starts
        // 29 days before: 28 days of October from the 4th, plus 2 of November, make 30.
        QTest::newRow("7 Hari across the spring change") << u"7"_s << QDate(2026, 3, 31) << QDate(2026, 3, 25)
                                                         << QDate(2026, 3, 31);
        QTest::newRow("30 Hari across the autumn change") << u"30"_s << QDate(2026, 11, 2) << QDate(2026, 10, 4)
                                                          << QDate(2026, 11, 2);
        QTest::newRow("7 Hari over a year end") << u"7"_s << QDate(2027, 1, 3) << QDate(2026, 12, 28)
                                                << QDate(2027, 1, 3);
    }
    void presets()
    {
        QFETCH(QString, key);
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        // pick gives an optional, so the expected range is wrapped to compare both start and end
        // in one step.
        QCOMPARE(period::pick(stok_report::presets(), key, today), std::optional(period::Period{start, end}));
    }

    void presetChipsInOrder()
    {
        QStringList labels;
        for (const period::Preset &p : stok_report::presets())
            labels << p.label;
        // The chips follow the order presets() returns, which is also the order of the rows above.
        QCOMPARE(labels, (QStringList{u"Semua Data"_s, u"Bulan Ini"_s, u"7 Hari"_s, u"30 Hari"_s}));
    }

    void linesAndTheirCells()
    {
        // Three shapes of row: all fields as numbers, numbers given as texts or null, and every
        // text field null.
        const QList<Line> lines = parseLines(json(R"([
          {"id_bahan": "BWG", "nama_bahan": "Bawang", "satuan": "kg", "awal": 10, "beli": 2, "ambil": 8,
           "stok_akhir": 4, "total_harga": 1700},
          {"id_bahan": "", "nama_bahan": "Tanpa ID", "satuan": "", "awal": "12", "beli": "1,5", "ambil": null,
           "stok_akhir": 1234.5, "total_harga": 2000},
          {"id_bahan": null, "nama_bahan": null, "satuan": null}
        ])"));
        QCOMPARE(lines.size(), 3);
        // Cells run name, awal, beli, ambil, stok_akhir, total_harga, then satuan; id_bahan has no
        // cell, and numbers use "." for thousands, so 1700 shows as "1.700".
        QCOMPARE(cellTexts(lines[0]), (QStringList{"Bawang", "10", "2", "8", "4", "1.700", "kg"}));
        // The text "12" is read as 12, but "1,5" and null both read as 0, and 1234.5 shows with a
        // decimal comma as "1.234,5".
        QCOMPARE(cellTexts(lines[1]), (QStringList{"Tanpa ID", "12", "0", "0", "1.234,5", "2.000", ""}));
        QCOMPARE(cellTexts(lines[2]), (QStringList{"", "0", "0", "0", "0", "0", ""}));
        // A null id_bahan leaves the line with an empty id, which selection below treats as not
        // selectable.
        QCOMPARE(lines[2].id, QString());
        // Each header has exactly one base width, so the two lists stay the same length.
        QCOMPARE(headers().size(), baseWidths().size());

        const Totals t = totals(lines);
        // Totals add each column over all lines: awal 10+12+0 = 22, akhir 4+1234.5+0 = 1238.5
        // shown as "1.238,5"; total_harga is not part of the text, and the parts are three spaces
        // apart.
        QCOMPARE(totalsText(t), u"Awal: 22   Beli: 2   Ambil: 8   Akhir: 1.238,5"_s);
        // An empty list still gives every part, as zeros.
        QCOMPARE(totalsText(totals({})), u"Awal: 0   Beli: 0   Ambil: 0   Akhir: 0"_s);
    }

    void categoryEntries_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("entries");

        // The "Semua Kategori" entry comes first, then names in code-unit order, so the capital
        // "Bawang" sorts before "apel".
        QTest::newRow("code-unit order") << QByteArray(R"(["cabai", "apel", "Bawang"])")
                                         << QStringList{"Semua Kategori", "Bawang", "apel", "cabai"};
        // Names are trimmed before duplicates merge, so "Sayur " and "Sayur" give one entry, while
        // a blank or a null adds none.
        QTest::newRow("trimmed, once each, blanks dropped") << QByteArray(R"(["Sayur ", "Sayur", " ", null, "Buah"])")
                                                            << QStringList{"Semua Kategori", "Buah", "Sayur"};
        QTest::newRow("none") << QByteArray("[]") << QStringList{"Semua Kategori"};
        // An object holding one field counts by that field's value, whatever its key.
        QTest::newRow("one-field objects") << QByteArray(R"([{"laporan_stok_kategori": "Sayur"}, {"k": "Buah"}])")
                                           << QStringList{"Semua Kategori", "Buah", "Sayur"};
    }
    void categoryEntries()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, entries);
        QCOMPARE(stok_report::categoryEntries(QJsonDocument::fromJson(answer).array()), entries);
    }

    void keptCategory_data()
    {
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<std::optional<QString>>("kept");

        // A selection is kept only while it is still among the entries; one that has gone becomes
        // none.
        QTest::newRow("still listed") << std::optional<QString>(u"Sayur"_s) << std::optional<QString>(u"Sayur"_s);
        QTest::newRow("no longer listed") << std::optional<QString>(u"Buah"_s) << std::optional<QString>();
        QTest::newRow("every category stays") << std::optional<QString>(kSemuaKategori)
                                              << std::optional<QString>(kSemuaKategori);
        QTest::newRow("none stays none") << std::optional<QString>() << std::optional<QString>();
    }
    void keptCategory()
    {
        QFETCH(std::optional<QString>, selected);
        QFETCH(std::optional<QString>, kept);
        // The entries include kSemuaKategori, so that selection always survives.
        QCOMPARE(stok_report::keptCategory({kSemuaKategori, u"Bumbu"_s, u"Sayur"_s}, selected), kept);
    }

    void categoryFilterOfEveryCategoryIsNone()
    {
        // Choosing every category filters nothing; any other name is the filter itself.
        QCOMPARE(kategoriFilter(kSemuaKategori), std::optional<QString>());
        QCOMPARE(kategoriFilter(u"Sayur"_s), std::optional<QString>(u"Sayur"_s));
    }

    void selection()
    {
        // Only the first Line field, the id, is set; the middle line has none.
        const QList<Line> lines{Line{u"A"_s, {}, {}, {}, {}, {}, {}, {}}, Line{QString(), {}, {}, {}, {}, {}, {}, {}},
                                Line{u"B"_s, {}, {}, {}, {}, {}, {}, {}}};
        // Lines without an id are skipped, and the others keep their order.
        QCOMPARE(selectableIds(lines), (QStringList{u"A"_s, u"B"_s}));
        // Every selectable id must be in the set for allSelected to hold.
        QVERIFY(!allSelected(lines, {u"A"_s}));
        QVERIFY(allSelected(lines, {u"A"_s, u"B"_s}));
        // With nothing selectable, allSelected is false, even for an empty set.
        QVERIFY(!allSelected({lines[1]}, {}));   // nothing that can be selected
        QVERIFY(!allSelected({}, {}));
    }

    void exportRefusal_data()
    {
        QTest::addColumn<std::optional<QString>>("kategori");
        QTest::addColumn<std::optional<QDate>>("start");
        QTest::addColumn<std::optional<QDate>>("end");
        QTest::addColumn<bool>("hasLines");
        QTest::addColumn<std::optional<QString>>("refusal");

        const auto none = std::optional<QDate>();
        // The checks run category first, then period, then lines, so a fully empty state reports
        // only the category.
        QTest::newRow("just opened: the category first") << std::optional<QString>() << none << none << false
                                                         << std::optional<QString>(u"Pilih kategori terlebih dahulu"_s);
        // An empty category text counts as no category.
        QTest::newRow("an empty category") << std::optional<QString>(QString()) << std::optional(kJan1)
                                           << std::optional(kJan31) << true
                                           << std::optional<QString>(u"Pilih kategori terlebih dahulu"_s);
        // A missing end alone is enough for the period refusal.
        QTest::newRow("no period end") << std::optional<QString>(u"Sayur"_s) << std::optional(kJan1) << none << true
                                       << std::optional<QString>(u"Pilih rentang tanggal terlebih dahulu"_s);
        QTest::newRow("no lines") << std::optional<QString>(u"Sayur"_s) << std::optional(kJan1)
                                  << std::optional(kJan31) << false
                                  << std::optional<QString>(u"Tidak ada data untuk diexport"_s);
        // With nothing missing the answer is none, meaning the export may go ahead.
        QTest::newRow("ready") << std::optional<QString>(kSemuaKategori) << std::optional(kJan1)
                               << std::optional(kJan31) << true << std::optional<QString>();
    }
    void exportRefusal()
    {
        QFETCH(std::optional<QString>, kategori);
        QFETCH(std::optional<QDate>, start);
        QFETCH(std::optional<QDate>, end);
        QFETCH(bool, hasLines);
        QFETCH(std::optional<QString>, refusal);
        QCOMPARE(stok_report::exportRefusal(kategori, start, end, hasLines), refusal);
    }

    void pdfTexts()
    {
        QCOMPARE(kodeUsahaText(u"USH-WRG-MLG-001"_s), u"Kode Usaha: USH-WRG-MLG-001"_s);
        QCOMPARE(kategoriText(kSemuaKategori), u"Kategori: Semua Kategori"_s);
        // Days are written without a leading zero, months abbreviated, and "s/d" joins start and
        // end.
        QCOMPARE(periodeText(QDate(2028, 2, 1), QDate(2028, 2, 29)), u"Periode: 1 Feb 2028 s/d 29 Feb 2028"_s);
        // The file name packs the moment as yyyyMMdd_HHmmss.
        QCOMPARE(pdfFileName(QDateTime(QDate(2025, 1, 31), QTime(14, 25, 1))), u"Laporan_ALPB_20250131_142501.pdf"_s);
    }

    // Sixty lines run over three pages: the lines before the table on the first page only, the
    // header row at the top of every page, the totals box after the last line, no footer. The
    // embedded typeface breaks the pages alike on every machine (ctest runs this once more where
    // the machine's Helvetica is another typeface): 20, 23 and 17 lines, and the box fits under
    // the last one.
    void pdfReadsBack()
    {
        // Without the embedded typeface the page breaks would change from machine to machine, so
        // the test stops here.
        QVERIFY2(pdfFontEmbedded(), "the PDFs' typeface is not in the build (scripts/deps.sh fetches it)");
        QList<Line> lines;
        for (int i = 0; i < 60; ++i)
            lines.append(Line{u"B%1"_s.arg(i, 2, 10, QChar(u'0')), u"Barang %1"_s.arg(i, 2, 10, QChar(u'0')),
                              i == 7 ? QString() : u"kg"_s, Decimal::fromWhole(1), Decimal::fromWhole(2),
                              Decimal::fromWhole(3), i == 0 ? Decimal::fromMilli(1234500) : Decimal::fromWhole(4),
                              Decimal::fromWhole(2000)});
        const PdfReadBack back = readPdf(renderReportPdf(pdfDocument(u"USH-WRG-MLG-001"_s, kSemuaKategori,
                                                                     QDate(2028, 2, 1), QDate(2028, 2, 29), lines)));
        // The page count is checked loosely first, so a short document fails with its count before
        // any page is indexed.
        QVERIFY2(back.pageTexts.size() >= 3, qPrintable(QString::number(back.pageTexts.size())));
        const QString first = back.pageTexts.first();
        QVERIFY2(first.startsWith(kPdfTitle), qPrintable(first.left(80)));
        QVERIFY(first.contains(u"Kode Usaha: USH-WRG-MLG-001"_s));
        // The first page shows Kategori, then Periode, then the header row, whose first cell is
        // "Nama".
        QVERIFY(first.indexOf(u"Kategori: Semua Kategori"_s) < first.indexOf(u"Periode: 1 Feb 2028 s/d 29 Feb 2028"_s));
        QVERIFY(first.indexOf(u"Periode: "_s) < first.indexOf(u"Nama"_s));
        QVERIFY(first.contains(u"1.234,5"_s));
        QVERIFY(first.contains(u"2.000"_s));

        QCOMPARE(back.pageTexts.size(), 3);
        int seen = 0;
        for (qsizetype p = 0; p < back.pageTexts.size(); ++p) {
            const QString &text = back.pageTexts[p];
            // 842 by 595 points is A4 in landscape, on every page.
            QCOMPARE(back.pageSizes[p], QSize(842, 595));
            QVERIFY2(!text.contains(u"Hal."_s), "no footer");
            if (p > 0) {
                QVERIFY2(text.startsWith(u"Nama"_s), qPrintable(text.left(60)));   // the header row first
                QVERIFY(!text.contains(u"Kode Usaha"_s));
            }
            QVERIFY(text.contains(u"Stok Akhir"_s));
            // Each line's name holds "Barang ", so counting it gives the lines on that page.
            QCOMPARE(int(text.count(u"Barang "_s)), (QList<int>{20, 23, 17}).at(p));
            seen += int(text.count(u"Barang "_s));
        }
        QCOMPARE(seen, 60);   // every line once, none lost at a page break
        const QString last = back.pageTexts.last();
        // lastIndexOf skips the header's "Total Harga", since the totals box comes after the last
        // line.
        const qsizetype total = last.lastIndexOf(u"Total"_s);   // not "Total Harga" of the header row
        QVERIFY2(total > last.indexOf(u"Barang 59"_s) && last.indexOf(u"Barang 59"_s) >= 0, qPrintable(last.right(200)));
        // Sixty lines give awal 60, beli 120, ambil 180, and akhir 59×4 + 1234.5 = 1470.5;
        // simplified() folds the three-space gaps to one.
        QVERIFY(last.mid(total).simplified().contains(u"Awal: 60 Beli: 120 Ambil: 180 Akhir: 1.470,5"_s));
    }

    // A box that no longer fits under the last line opens a page of its own: only then does a page
    // hold no line.
    void pdfBoxMovesToANewPage()
    {
        // The list grows one line per render, until the box is first pushed onto its own page.
        QList<Line> lines;
        for (int rows = 1; rows < 60; ++rows) {
            lines.append(Line{u"X"_s, u"Baris %1"_s.arg(rows), u"kg"_s, {}, {}, {}, {}, {}});
            const PdfReadBack back = readPdf(renderReportPdf(pdfDocument(u"U"_s, u"Sayur"_s, kJan1, kJan31, lines)));
            const QString last = back.pageTexts.last();
            // A last page without any "Baris" holds only the box: "Total", no header row, and the
            // newest line ends the page before it.
            if (!last.contains(u"Baris"_s)) {
                QVERIFY(last.contains(u"Total"_s));
                QVERIFY(!last.contains(u"Nama"_s));
                QVERIFY(back.pageTexts[back.pageTexts.size() - 2].contains(u"Baris %1"_s.arg(rows)));
                return;
            }
            // Until then the box shares the last page with lines.
            QVERIFY(last.contains(u"Total"_s));
        }
        // Reaching 59 lines without the box ever moving fails the test.
        QFAIL("the box never needed a page of its own");
    }

    void deletionTexts()
    {
        // Questions give the count, or the period with the category in brackets; log details join
        // their parts with " | ", and August is written "Agu".
        QCOMPARE(deleteSelectedQuestion(2), u"2 data akan dihapus permanen."_s);
        QCOMPARE(deleteAllQuestion(kJan1, kJan31, u"Sayur"_s),
                 u"Semua data pada periode 1 Jan 2025 s/d 31 Jan 2025 (Sayur) akan dihapus permanen."_s);
        QCOMPARE(deleteSelectedLogDetail(2, kJan1, kJan31, kSemuaKategori),
                 u"Delete Selected | Jumlah: 2 | Periode: 1 Jan 2025 s/d 31 Jan 2025 | Kategori: Semua Kategori"_s);
        QCOMPARE(deleteAllLogDetail(QDate(2025, 8, 1), QDate(2025, 8, 31), u"Sayur"_s),
                 u"Delete All | Periode: 1 Agu 2025 s/d 31 Agu 2025 | Kategori: Sayur"_s);
    }
};

// QTEST_MAIN builds a full application object for the run, unlike the application-less main of the
// save tests.
QTEST_MAIN(StokReportTest)
#include "stok_report.moc"
