// "Laporan Pendapatan Karyawan" read back through QtPdf: its lines in order, the optional e-mail
// line, the heading's fallbacks and one A4 portrait page.
#include "model/staff_income_pdf.h"
#include "pdf_readback.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed print time lets the "Dicetak" line be compared exactly.
const QDateTime kPrinted(QDate(2026, 12, 16), QTime(14, 5));

// The default figures: deductions are 100000 + 20000 + 0 + 3 x 50000 = 270000, and the totals are
// the stored ones.
staff_income::Figures absences()
{
    return staff_income::figuresFrom(QJsonDocument::fromJson(R"({"skor_mato": 10, "nilai_per_mata": 50000,
        "pendapatan": 500000, "pinjaman": 100000, "bon_makan": 20000, "bon_gudang": 0, "pot_absen": 50000,
        "absen": 3, "uang_servis": 25000, "hasil": 230000, "total_hasil": 255000, "total_mingguan": 525000,
        "updated_at": "2024-06-01T08:00:00"})").object());
}

// simplified() turns every run of whitespace, line breaks included, into one space. Because of
// that, a piece such as "Pendapatan Rp 500.000" matches however the page laid it out.
QString textOf(const staff_income_pdf::Heading &h, const staff_income::Figures &f = absences())
{
    const PdfReadBack back = readPdf(renderTextPdf(staff_income_pdf::document(f, h)));
    return back.pageTexts.join(u'\n').simplified();
}

// Where each piece is found after the one before it; -1 for the first piece missing.
int missingFrom(const QString &text, const QStringList &pieces)
{
    // Each search starts where the previous match ended, so the pieces must appear in order and
    // may not overlap. For example, pieces {"A", "B"} in "B A" find "A" at 2, then search for "B"
    // from 3, fail and return 1.
    qsizetype at = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        const qsizetype found = text.indexOf(pieces[i], at);
        if (found < 0)
            return i;
        at = found + pieces[i].size();
    }
    return -1;
}

} // namespace

class StaffIncomePdfTest : public QObject
{
    Q_OBJECT
private slots:
    void linesInOrder()
    {
        const QString text = textOf({u"Warung Sari"_s, u"Ancol"_s, u"sari@contoh.test"_s, kPrinted});
        // Potongan counts every absence (3 x 50,000); Potongan Absen is the amount per absence.
        const QStringList pieces{
            u"WARUNG SARI"_s, u"Laporan Pendapatan Karyawan"_s, u"usaha: Ancol"_s, u"Dicetak: 16 Des 2026 14:05"_s,
            u"Email Karyawan: sari@contoh.test"_s, u"Ringkasan"_s, u"Pendapatan Rp 500.000"_s,
            u"Potongan Rp 270.000"_s, u"Servis Rp 25.000"_s, u"Total Hasil Rp 255.000"_s, u"Rincian Pendapatan"_s,
            u"Skor Mato 10"_s, u"Nilai/Mata Rp 50.000"_s, u"Terakhir update 01 Jun 2024 08:00"_s,
            u"Pinjaman Rp 100.000"_s, u"Bon Makan Rp 20.000"_s, u"Bon Gudang Rp 0"_s, u"Potongan Absen Rp 50.000"_s,
            u"Uang Servis Rp 25.000"_s, u"Total Mingguan Rp 525.000"_s, u"Hasil Rp 230.000"_s,
            u"Total Hasil Rp 255.000"_s,
            u"Catatan: PDF ini hanya berisi bagian \"Pendapatan Saya\" (grafik tidak disertakan)."_s};
        const int missing = missingFrom(text, pieces);
        // value() rather than [] gives an empty string for -1, so the message can be built when
        // nothing is missing.
        QVERIFY2(missing < 0, qPrintable(u"missing or out of order: "_s + pieces.value(missing) + u"\n"_s + text));
    }

    void headingFallbacks_data()
    {
        QTest::addColumn<staff_income_pdf::Heading>("heading");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // With nothing loaded, the heading falls back to "NAMA USAHA", the location to "-" and the
        // e-mail line is left out.
        QTest::newRow("nothing loaded yet")
            << staff_income_pdf::Heading{std::nullopt, std::nullopt, std::nullopt, kPrinted}
            << QStringList{u"NAMA USAHA"_s, u"usaha: - Dicetak:"_s} << QStringList{u"Email Karyawan"_s};
        // The business name is printed in capitals while the location keeps its stored case.
        QTest::newRow("location as stored, e-mail shown")
            << staff_income_pdf::Heading{u"kedai"_s, u"jakarta selatan"_s, u"a@b.test"_s, kPrinted}
            << QStringList{u"KEDAI"_s, u"usaha: jakarta selatan"_s, u"Email Karyawan: a@b.test"_s}
            << QStringList{u"NAMA USAHA"_s};
    }
    void headingFallbacks()
    {
        QFETCH(staff_income_pdf::Heading, heading);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QString text = textOf(heading);
        for (const QString &p : present)
            QVERIFY2(text.contains(p), qPrintable(p + u"\n"_s + text));
        for (const QString &a : absent)
            QVERIFY2(!text.contains(a), qPrintable(a + u"\n"_s + text));
    }

    void pointsAndValueOnly()
    {
        // Gross pay falls back on S x N in the document, and every total follows from it.
        const auto f = staff_income::figuresFrom(QJsonDocument::fromJson(R"({"skor_mato": 10, "nilai_per_mata": 5000,
            "updated_at": "bukan tanggal"})").object());
        // The heading has only a business name. The figures come from a profile with points and a
        // value per point, plus an unreadable date.
        const QString text = textOf({u"W"_s, std::nullopt, std::nullopt, kPrinted}, f);
        // "Total Hasil" is listed twice, once in the summary and once at the end of the breakdown.
        // missingFrom makes the second one count only after "Hasil".
        const QStringList pieces{u"Pendapatan Rp 50.000"_s, u"Potongan Rp 0"_s, u"Total Hasil Rp 50.000"_s,
                                 u"Terakhir update \u2014"_s, u"Total Mingguan Rp 50.000"_s, u"Hasil Rp 50.000"_s,
                                 u"Total Hasil Rp 50.000"_s};
        const int missing = missingFrom(text, pieces);
        QVERIFY2(missing < 0, qPrintable(pieces.value(missing) + u"\n"_s + text));
    }

    void oneA4PortraitPage()
    {
        const PdfReadBack back = readPdf(renderTextPdf(staff_income_pdf::document(absences(), {u"W"_s, u"L"_s, u"e"_s, kPrinted})));
        // 595 x 842 points is A4 portrait, and a list of exactly one size means one page.
        QCOMPARE(back.pageSizes, QList<QSize>{QSize(595, 842)});
    }

    void longContentFlowsOntoMorePages()
    {
        // The document is built directly to test page flow apart from the report's content.
        TextPdf doc;
        for (int i = 0; i < 120; ++i)
            doc.pair(u"Baris %1"_s.arg(i), u"Rp %1"_s.arg(i));
        // The page break forces the last line onto a page of its own, which is why the last page's
        // text is only that line.
        doc.pageBreak();
        doc.line(u"Halaman sendiri"_s, 14, true);
        const PdfReadBack back = readPdf(renderTextPdf(doc));
        // At least three pages: the 120 rows need two or more, plus the page after the break.
        QVERIFY2(back.pageSizes.size() >= 3, qPrintable(QString::number(back.pageSizes.size())));
        QVERIFY(back.pageTexts.first().contains(u"Baris 0"_s));
        // The last row is not on the first page, so the rows did flow onto a later page.
        QVERIFY(!back.pageTexts.first().contains(u"Baris 119"_s));
        QCOMPARE(back.pageTexts.last().simplified(), u"Halaman sendiri"_s);
        for (const QSize &s : back.pageSizes)
            QCOMPARE(s, QSize(595, 842));
    }
};

QTEST_MAIN(StaffIncomePdfTest)
#include "staff_income_pdf.moc"
