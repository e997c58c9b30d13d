/*
 * Reads PDF bytes back for tests. QtPdf loads them from an in-memory buffer to give page sizes,
 * page text and rendered pages, and the pdfimages tool lists the embedded images from a temporary
 * file.
 */
#include "pdf_readback.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryFile>

#include <stdexcept>

PdfReadBack readPdf(QByteArray bytes)
{
    QPdfDocument doc;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    doc.load(&buffer);
    PdfReadBack r;
    for (int i = 0; i < doc.pageCount(); ++i) {
        // Point sizes are rounded to whole points by toSize().
        r.pageSizes.append(doc.pagePointSize(i).toSize());
        r.pageTexts.append(doc.getAllText(i).text());
    }
    return r;
}

QImage renderPdfPage(QByteArray bytes, int page, QSize size)
{
    QPdfDocument doc;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    doc.load(&buffer);
    const QImage drawn = doc.render(page, size);
    // The rendering is drawn onto white so its transparent areas compare as white.
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter(&out).drawImage(0, 0, drawn);
    return out;
}

QList<PdfImage> listPdfImages(const QByteArray &bytes)
{
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the PDF for pdfimages");
    // Flushed so the external process reads every byte just written.
    file.flush();
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file.fileName()});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("pdfimages -list failed: " + p.readAllStandardError().toStdString());
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    QList<PdfImage> images;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    // The first two lines are the column header and its rule. Short lines, such as the empty one
    // after the last newline, are skipped below.
    for (const QString &line : lines.mid(2)) {
        const QStringList f = line.simplified().split(u' ');
        if (f.size() < 5)
            continue;
        // Columns 0, 2, 3 and 4 are page, type, width and height.
        images.append({f[0].toInt(), f[2], f[3].toInt(), f[4].toInt()});
    }
    return images;
}
