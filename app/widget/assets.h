#pragma once
// Paths of the bundled images, and an SVG-aware loader at any size.

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

namespace assets {

inline const QString kLogo = QStringLiteral(":/assets/VelkaroID_logo.svg");
inline const QString kSplash = QStringLiteral(":/assets/VelkaroID_splash.svg");
inline const QString kLogoMitra = QStringLiteral(":/assets/logo_mitra.svg");
inline const QString kLogoKementerian = QStringLiteral(":/assets/logo_kementerian.svg");
inline const QString kLogoBrivana = QStringLiteral(":/assets/BRIVANA.svg");
inline const QString kLogoLr = QStringLiteral(":/assets/LOGOLR1.svg");

// The four logos above the sign-in and password-reset cards, in their order.
inline QStringList logoStrip() { return {kLogoMitra, kLogoKementerian, kLogoBrivana, kLogoLr}; }

// The image at path drawn at the given height (width by its aspect ratio), sharp on the given
// device pixel ratio; a null pixmap when the file cannot be read.
QPixmap pixmapForHeight(const QString &path, int height, qreal devicePixelRatio = 2.0);
QPixmap pixmapForWidth(const QString &path, int width, qreal devicePixelRatio = 2.0);

} // namespace assets
