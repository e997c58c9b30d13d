/*
 * Sets up an A4 PDF written into memory. The writer writes into a QBuffer over _bytes, and finish
 * destroys the writer so that it completes the file before the bytes are returned.
 */
#include "pdf/pdf_document.h"

#include <QPainter>

#include <stdexcept>

// _buffer can point at _bytes here because _bytes is declared first and so is already constructed.
PdfDocument::PdfDocument(QPageLayout::Orientation orientation, qreal marginPt) : _buffer(&_bytes)
{
    if (!_buffer.open(QIODevice::WriteOnly))
        throw std::runtime_error("Dokumen PDF tidak dapat dibuat");
    _writer = std::make_unique<QPdfWriter>(&_buffer);
    _writer->setResolution(kPdfResolution);
    const QMarginsF margins(marginPt, marginPt, marginPt, marginPt);
    if (!_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, margins, QPageLayout::Point,
                                            QMarginsF())))
        throw std::runtime_error("Tata letak halaman PDF tidak berlaku");
    _content = QRectF(QPointF(0, 0), _writer->pageLayout().paintRectPixels(kPdfResolution).size());
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::begin(QPainter &painter)
{
    if (!painter.begin(_writer.get()))
        throw std::runtime_error("Dokumen PDF tidak dapat ditulis");
}

QByteArray PdfDocument::finish()
{
    _writer.reset();   // the writer lets go of the buffer before the bytes are read
    _buffer.close();
    return _bytes;
}
