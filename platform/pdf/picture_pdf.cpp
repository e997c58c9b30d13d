/*
 * Places one picture on one A4 page through PdfDocument, sized by fitPicture.
 */
#include "pdf/picture_pdf.h"

#include "pdf/pdf_document.h"

#include <QPainter>

#include <algorithm>
#include <stdexcept>

QRectF fitPicture(QSizeF picture, const QRectF &area)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    // The smaller ratio wins so both sides fit. A 400x200 picture in a 1000x1000 area scales by
    // 2.5 to 1000x500, starting 250 units down.
    const qreal scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF size = picture * scale;
    return {area.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

QByteArray renderPicturePdf(const QImage &picture, const QString &title)
{
    if (picture.isNull())
        throw std::runtime_error("Gambar kosong");
    PdfDocument pdf(QPageLayout::Portrait, kPictureMarginPt);
    {
        QPdfWriter &writer = pdf.writer();
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Sistem Keuangan Lorenta"));
        const QRectF inner = pdf.content();
        QPainter p;
        pdf.begin(p);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The logical size decides the proportions; the pixels go in as they are.
        p.drawImage(fitPicture(picture.deviceIndependentSize(), inner), picture);
        // The painter ends before finish, as PdfDocument::finish requires.
        p.end();
    }
    return pdf.finish();
}
