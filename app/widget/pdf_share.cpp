/*
 * Hands a finished PDF to the printer, to a file chosen in a save dialog, or to the desktop's
 * viewer through a temporary copy. presentPdf runs the presenter held in a process-wide slot when
 * one is set, and otherwise presentPdfWithDialogs. That function shows a four-button offer and
 * passes its result code to printPdf, savePdf or openPdf. Every dialog is opened with open() and
 * awaited through awaitFinished, and DialogHolder schedules its deletion when the coroutine leaves
 * its scope. A failing outlet throws std::runtime_error, and cancelling at any step yields
 * Cancelled.
 */
#include "widget/pdf_share.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

namespace {

// An empty std::function in this function-local static means the built-in dialogs are used.
PdfPresenter &presenterSlot()
{
    static PdfPresenter presenter;
    return presenter;
}

// Cancel is 0, the value of QDialog::Rejected, so Esc or closing the window also cancels. The
// other choices start at 10 so that QDialog::Accepted (1) never matches one and falls to the
// default branch.
enum Choice { ChoiceCancel = 0, ChoicePrint = 10, ChoiceSave, ChoiceOpen };

// A dialog lives until its awaiter is done with it, and no longer than its parent.
template<typename D>
struct DialogHolder
{
    QPointer<D> dialog;
    ~DialogHolder()
    {
        if (dialog)
            dialog->deleteLater();
    }
};

QString fileNameOf(const QString &documentName)
{
    // Characters that are not allowed in file names become underscores, and .pdf is added unless
    // already present in any case. "Nota A/B" gives "Nota A_B.pdf", "x.PDF" stays as it is, and an
    // empty name gives "Dokumen.pdf".
    QString name = documentName.isEmpty() ? QStringLiteral("Dokumen") : documentName;
    name.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|])")), QStringLiteral("_"));
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QLatin1String(".pdf");
    return name;
}

QCoro::Task<int> awaitFinished(QDialog *dialog)
{
    // If the dialog is destroyed while awaited, for example together with its parent, the guard
    // reports a rejection instead of its result.
    QPointer<QDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    co_return guard ? result : int(QDialog::Rejected);
}

QCoro::Task<PdfShareOutcome> printPdf(QWidget *parent, QByteArray pdf, QString documentName)
{
    QPdfDocument doc;
    QBuffer source(&pdf);
    source.open(QIODevice::ReadOnly);
    doc.load(&source);
    if (doc.status() != QPdfDocument::Status::Ready || doc.pageCount() < 1)
        throw std::runtime_error("Dokumen PDF tidak dapat dibaca untuk dicetak");

    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(documentName.isEmpty() ? QStringLiteral("Dokumen") : documentName);
    printer->setPageSize(QPageSize(QPageSize::A4));
    const QSizeF first = doc.pagePointSize(0);
    // The whole job takes its orientation from the first page only: a page wider than tall means
    // landscape.
    printer->setPageOrientation(first.width() > first.height() ? QPageLayout::Landscape
                                                               : QPageLayout::Portrait);
    printer->setFullPage(true);

    DialogHolder<QPrintDialog> holder{new QPrintDialog(printer.get(), parent)};
    const int printAnswer = co_await awaitFinished(holder.dialog);
    if (printAnswer != QDialog::Accepted)
        co_return PdfShareOutcome::Cancelled;

    QPainter painter;
    if (!painter.begin(printer.get()))
        throw std::runtime_error("Printer tidak dapat dipakai");
    // Pages as pictures at up to 300 dpi: the document's own layout, whatever the paper.
    const qreal dpi = std::min(printer->resolution(), 300);
    for (int page = 0; page < doc.pageCount(); ++page) {
        if (page > 0 && !printer->newPage())
            throw std::runtime_error("Halaman berikutnya tidak dapat dicetak");
        const QSizeF pt = doc.pagePointSize(page);
        // The pixel size is points times dpi over 72. An A4 page of 595×842 pt at 300 dpi renders
        // at 2479×3508 pixels.
        const QImage image = doc.render(page, (pt * dpi / 72.0).toSize());
        const QRectF target = painter.viewport();
        // The image is drawn from the top-left and fitted with its aspect ratio kept, so a page
        // whose proportions differ from the sheet leaves space at the right or bottom.
        const QSizeF fitted = pt.scaled(target.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(target.topLeft(), fitted), image);
    }
    painter.end();
    co_return PdfShareOutcome::Printed;
}

QCoro::Task<PdfShareOutcome> savePdf(QWidget *parent, QByteArray pdf, QString fileName)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    DialogHolder<QFileDialog> holder{new QFileDialog(parent, QStringLiteral("Simpan PDF"),
                                                     QDir(dir).filePath(fileNameOf(fileName)),
                                                     QStringLiteral("Dokumen PDF (*.pdf)"))};
    holder.dialog->setAcceptMode(QFileDialog::AcceptSave);
    holder.dialog->setDefaultSuffix(QStringLiteral("pdf"));
    const int saveAnswer = co_await awaitFinished(holder.dialog);
    if (saveAnswer != QDialog::Accepted || !holder.dialog || holder.dialog->selectedFiles().isEmpty())
        co_return PdfShareOutcome::Cancelled;
    const QString path = holder.dialog->selectedFiles().constFirst();
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves an existing
    // file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        throw std::runtime_error(("Tidak dapat menyimpan " + path + ": " + file.errorString()).toStdString());
    co_return PdfShareOutcome::Saved;
}

PdfShareOutcome openPdf(const QByteArray &pdf, const QString &fileName)
{
    QString base = fileNameOf(fileName);
    // fileNameOf always ends the name with the four characters of .pdf. They are removed here so
    // the temporary name becomes the base, a dash, six replaced X characters, then .pdf.
    base.chop(4);
    QTemporaryFile file(QDir::temp().filePath(base + QStringLiteral("-XXXXXX.pdf")));
    file.setAutoRemove(false);   // the viewer reads it after we return
    if (!file.open() || file.write(pdf) != pdf.size())
        throw std::runtime_error("Berkas sementara untuk PDF tidak dapat ditulis");
    file.close();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file.fileName())))
        throw std::runtime_error("Tidak ada aplikasi untuk membuka PDF");
    return PdfShareOutcome::Opened;
}

} // namespace

QCoro::Task<PdfShareOutcome> presentPdfWithDialogs(QWidget *parent, QByteArray pdf, QString documentName,
                                                   QString fileName)
{
    if (fileName.isEmpty())
        fileName = documentName;
    // Dialogs hang off the top-level window. The QPointer hands the later print and save dialogs
    // nullptr if that window is gone by then.
    const QPointer<QWidget> owner = parent ? parent->window() : nullptr;
    DialogHolder<QDialog> holder{new QDialog(owner.data())};
    QDialog *dialog = holder.dialog;
    dialog->setObjectName(QLatin1String(kPdfShareDialogName));
    dialog->setWindowTitle(QStringLiteral("Cetak / Bagikan PDF"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("Dokumen siap. Cetak, simpan, atau buka di penampil PDF?"), dialog));
    auto *buttons = new QHBoxLayout;
    const auto addChoice = [&](const QString &label, int choice) {
        auto *b = new QPushButton(label, dialog);
        b->setObjectName(QStringLiteral("choice%1").arg(choice));
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog, choice] { dialog->done(choice); });
        buttons->addWidget(b);
        return b;
    };
    addChoice(QStringLiteral("Cetak\u2026"), ChoicePrint)->setDefault(true);
    addChoice(QStringLiteral("Simpan sebagai\u2026"), ChoiceSave);
    addChoice(QStringLiteral("Buka"), ChoiceOpen);
    addChoice(QStringLiteral("Batal"), ChoiceCancel);
    layout->addLayout(buttons);

    const int choice = co_await awaitFinished(dialog);
    switch (choice) {
    case ChoicePrint:
        co_return co_await printPdf(owner, pdf, documentName);
    case ChoiceSave:
        co_return co_await savePdf(owner, pdf, fileName);
    case ChoiceOpen:
        co_return openPdf(pdf, fileName);
    default:
        co_return PdfShareOutcome::Cancelled;
    }
}

QCoro::Task<PdfShareOutcome> presentPdf(QWidget *parent, QByteArray pdf, QString documentName, QString fileName)
{
    // The presenter is copied out of the slot, so a setPdfPresenter call during the await does not
    // destroy the callable that is running.
    if (const PdfPresenter presenter = presenterSlot())
        co_return co_await presenter(parent, std::move(pdf), std::move(documentName), std::move(fileName));
    co_return co_await presentPdfWithDialogs(parent, std::move(pdf), std::move(documentName), std::move(fileName));
}

QString pdfFileName(const QString &base, QDate start, QDate end)
{
    // The dates are added only when both are valid; with one missing, the result is the base plus
    // .pdf. The base itself is not sanitised here.
    QString name = base;
    if (start.isValid() && end.isValid())
        name += u'_' + start.toString(Qt::ISODate) + u'_' + end.toString(Qt::ISODate);
    return name + QStringLiteral(".pdf");
}

PdfPresenter setPdfPresenter(PdfPresenter presenter)
{
    return std::exchange(presenterSlot(), std::move(presenter));
}
