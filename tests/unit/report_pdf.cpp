// Report PDFs read back: page size, running header and footer on every page, the title row
// repeated on each page, and the print-or-share step driven through its dialogs.
#include "pdf_readback.h"
#include "widget/pdf_share.h"
#include "pdf/report_pdf.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// The default orientation is landscape. The labels are zero-padded and distinct, so each row can
// be found and counted in the read-back text.
ReportPdf sample(int rows)
{
    ReportPdf r;
    r.title = QStringLiteral("Rekap Mutasi Transaksi");
    r.headerRight = QStringLiteral("1 Jan 2025 \u2014 31 Jan 2025");
    r.table.header = {"Tanggal", "Penjualan", "Beban Usaha", "Laba Kotor", "Keterangan"};
    r.table.headerAlignment = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignCenter,
                               Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter};
    for (int i = 0; i < rows; ++i)
        r.table.rows.append({QStringLiteral("baris-%1").arg(i, 3, 10, QChar('0')), "Rp 1.000", "Rp 0",
                             "Rp 1.000", "\u2014"});
    return r;
}

template<typename T>
T runTask(QCoro::Task<T> task)
{
    // waitFor runs the event loop until the coroutine finishes, which lets a plain test slot await
    // it.
    return QCoro::waitFor(std::move(task));
}

QDialog *waitForDialog(const char *name)
{
    // Polls the top-level widgets for up to 5000 ms for a visible dialog with that objectName, or
    // any dialog when name is null. It returns nullptr on timeout.
    QDialog *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && (!name || d->objectName() == name))
                    found = d;
            return found != nullptr;
        },
        5000);
    return found;
}

} // namespace

class ReportPdfTest : public QObject
{
    Q_OBJECT

private slots:
    void singlePageReadsBack()
    {
        const PdfReadBack r = readPdf(renderReportPdf(sample(1)));
        QCOMPARE(r.pageSizes.size(), 1);
        // 842 × 595 points is landscape A4.
        QCOMPARE(r.pageSizes[0], QSize(842, 595));
        const QString text = r.pageTexts[0];
        for (const char *expected : {"Rekap Mutasi Transaksi", "1 Jan 2025 \u2014 31 Jan 2025", "Hal. 1/1",
                                     "Tanggal", "Beban Usaha", "Keterangan", "baris-000", "Rp 1.000"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + " in " + text));
    }

    void longTableRunsOverPages()
    {
        const int rows = 120;
        const PdfReadBack r = readPdf(renderReportPdf(sample(rows)));
        const int pages = int(r.pageTexts.size());
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        int seen = 0;
        for (int p = 0; p < pages; ++p) {
            const QString &text = r.pageTexts[p];
            QCOMPARE(r.pageSizes[p], QSize(842, 595));
            QVERIFY(text.contains(QStringLiteral("Rekap Mutasi Transaksi")));
            // The page counter must carry the final page count on every page.
            QVERIFY(text.contains(QStringLiteral("Hal. %1/%2").arg(p + 1).arg(pages)));
            QVERIFY2(text.contains(QStringLiteral("Beban Usaha")), "title row repeated on every page");
            // Counting the labels across all pages proves that no row is dropped or printed twice
            // at a break.
            seen += int(text.count(QStringLiteral("baris-")));
        }
        QCOMPARE(seen, rows);   // every row once, none lost at a page break
        QVERIFY(r.pageTexts.last().contains(QStringLiteral("baris-119")));
    }

    void portraitAndWrappedCells()
    {
        ReportPdf r = sample(2);
        r.orientation = QPageLayout::Portrait;
        // The note repeats its phrase 30 times; finding all 30 shows the cell wrapped instead of
        // being clipped.
        r.table.rows[0][4] = QString("catatan panjang ").repeated(30).trimmed();
        const PdfReadBack back = readPdf(renderReportPdf(r));
        QCOMPARE(back.pageSizes.size(), 1);
        QCOMPARE(back.pageSizes[0], QSize(595, 842));
        QVERIFY(back.pageTexts[0].contains(QStringLiteral("baris-001")));
        QCOMPARE(back.pageTexts[0].count(QStringLiteral("panjang")), 30);   // wrapped, not cut
    }

    void presenterReplacedForCallers()
    {
        QByteArray got;
        QString gotName;
        // setPdfPresenter hands back the previous presenter, which is restored below so later
        // tests reach the real dialogs.
        const PdfPresenter before = setPdfPresenter(
            [&](QWidget *, QByteArray pdf, QString name, QString) -> QCoro::Task<PdfShareOutcome> {
                got = pdf;
                gotName = name;
                co_return PdfShareOutcome::Printed;
            });
        // presentPdf passes the bytes and name to whichever presenter is installed.
        QCOMPARE(runTask(presentPdf(nullptr, "abc", "x")), PdfShareOutcome::Printed);
        QCOMPARE(got, QByteArray("abc"));
        QCOMPARE(gotName, QString("x"));
        setPdfPresenter(before);
    }

    void saveAsWritesTheDocument()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("laporan.pdf");
        const QByteArray pdf = renderReportPdf(sample(1));
        QWidget parent;
        parent.show();

        // Queued with a zero delay so it runs inside the event loop that runTask spins while the
        // offer dialog is up. The file dialog step is queued again after the click.
        QTimer::singleShot(0, [&] {
            QDialog *offer = waitForDialog(kPdfShareDialogName);
            QVERIFY(offer);
            offer->findChild<QPushButton *>("choice11")->click();   // "Simpan sebagai…"
            QTimer::singleShot(0, [&] {
                // A null name accepts any visible dialog, and the cast fails if it is not the file
                // dialog.
                auto *files = qobject_cast<QFileDialog *>(waitForDialog(nullptr));
                QVERIFY(files);
                // The report's own name is proposed, not the print job's.
                const QStringList proposed = files->selectedFiles();
                QVERIFY(!proposed.isEmpty());
                QCOMPARE(QFileInfo(proposed.first()).fileName(), u"laporan-transaksi_2025-12-01_2025-12-31.pdf"_s);
                files->selectFile(path);
                static_cast<QDialog *>(files)->accept();
            });
        });
        // pdfFileName builds the proposed name from a prefix and the two dates, which is what the
        // file dialog is checked for above.
        QCOMPARE(runTask(presentPdfWithDialogs(&parent, pdf, u"Document"_s,
                                               pdfFileName(u"laporan-transaksi"_s, QDate(2025, 12, 1), QDate(2025, 12, 31)))),
                 PdfShareOutcome::Saved);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved file must be byte-for-byte the rendered PDF.
        QCOMPARE(saved.readAll(), pdf);
    }

    void cancelledOfferHandsNothingOver()
    {
        QWidget parent;
        parent.show();
        QTimer::singleShot(0, [&] {
            QDialog *offer = waitForDialog(kPdfShareDialogName);
            QVERIFY(offer);
            offer->reject();   // Esc or the window's close button
        });
        // A rejected offer ends as Cancelled, with no file dialog opened.
        QCOMPARE(runTask(presentPdfWithDialogs(&parent, "x", {})), PdfShareOutcome::Cancelled);
    }
};

QTEST_MAIN(ReportPdfTest)
#include "report_pdf.moc"
