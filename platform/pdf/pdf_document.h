#pragma once

// The page set-up every PDF of the app shares: an A4 document written into memory at 720 device
// units per inch (placement to a tenth of a point), with margins of its own on all four sides in
// place of the paper format's.

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRectF>

#include <memory>

class QPainter;

inline constexpr int kPdfResolution = 720;
inline constexpr qreal kPdfUnit = kPdfResolution / 72.0;   // device units per point

class PdfDocument final
{
    Q_DISABLE_COPY_MOVE(PdfDocument)
public:
    // Throws std::runtime_error when the document or its page layout cannot be set up.
    PdfDocument(QPageLayout::Orientation orientation, qreal marginPt);
    ~PdfDocument();

    QPdfWriter &writer() { return *_writer; }
    // The area inside the margins, in device units, from (0, 0).
    QRectF content() const { return _content; }
    // Begins painter on the document; throws std::runtime_error when it cannot.
    void begin(QPainter &painter);
    // The finished file; call once the painter has ended.
    QByteArray finish();

private:
    QByteArray _bytes;
    QBuffer _buffer;
    std::unique_ptr<QPdfWriter> _writer;
    QRectF _content;
};
