#include "pdf/picture_pdf.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kResolution = 720;   // device units per inch: placement to a tenth of a point

} // namespace

QRectF fitPicture(QSizeF picture, const QRectF &area)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    const qreal scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF size = picture * scale;
    return {area.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

QByteArray renderPicturePdf(const QImage &picture, const QString &title)
{
    if (picture.isNull())
        throw std::runtime_error("Gambar kosong");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        throw std::runtime_error("Dokumen PDF tidak dapat dibuat");
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Sistem Keuangan Lorenta"));
        const QMarginsF margins(kPictureMarginPt, kPictureMarginPt, kPictureMarginPt, kPictureMarginPt);
        if (!writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                                              QPageLayout::Point, QMarginsF())))
            throw std::runtime_error("Tata letak halaman PDF tidak berlaku");
        const QRectF inner(QPointF(0, 0), writer.pageLayout().paintRectPixels(kResolution).size());
        QPainter p;
        if (!p.begin(&writer))
            throw std::runtime_error("Dokumen PDF tidak dapat ditulis");
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The logical size decides the proportions; the pixels go in as they are.
        p.drawImage(fitPicture(picture.deviceIndependentSize(), inner), picture);
        p.end();
    }
    return bytes;
}
