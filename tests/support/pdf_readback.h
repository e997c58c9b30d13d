#pragma once
// A PDF read back through QtPdf: each page's size in points and its text.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QStringList>

struct PdfReadBack
{
    QList<QSize> pageSizes;
    QStringList pageTexts;
};

PdfReadBack readPdf(QByteArray bytes);

// Page `page` drawn at the given pixel size on white.
QImage renderPdfPage(QByteArray bytes, int page, QSize size);

// One row of `pdfimages -list` (poppler-utils).
struct PdfImage
{
    int page = 0;
    QString type;   // "image", "smask", …
    int width = 0;
    int height = 0;
};
// The document's images as pdfimages lists them; throws std::runtime_error when it cannot run.
QList<PdfImage> listPdfImages(const QByteArray &bytes);
