#pragma once

// One-page documents holding a single picture: A4 portrait with margins of 2 cm, the picture
// centred in the inner area and scaled to fit it with its proportions kept.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>

inline constexpr qreal kPictureMarginPt = 56.69;   // 2 cm

// Where a picture of the given size lands inside area: as large as fits, proportions kept, centred.
QRectF fitPicture(QSizeF picture, const QRectF &area);

// The finished document. Throws std::runtime_error when the picture is empty or the document
// cannot be written.
QByteArray renderPicturePdf(const QImage &picture, const QString &title = {});
