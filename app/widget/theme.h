#pragma once
// The light theme: Poppins, a colour scheme from the seed 0xFFE74C3C, text and icons in black at
// 87 %, and the text-scale rule with its compact theme for windows narrower than 600 px.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

namespace theme {

inline constexpr QRgb kSeed = 0xFFE74C3C;

// Black at 87 %: body text, icons and title bars.
QColor ink();
// Colour roles of the scheme generated from the seed (light).
QColor primary();
QColor onPrimary();
QColor primaryContainer();
QColor onPrimaryContainer();
QColor secondaryContainer();
QColor surface();
QColor surfaceVariant();
QColor outline();
QColor error();
// The dark pill of toasts and notices (black at 87 %) and the save button's colour.
QColor pill();
QColor saveButton();

struct TextScale
{
    double factor = 1.0;
    bool compact = false;
    bool operator==(const TextScale &) const = default;
};
// Below 600 logical pixels the platform factor is clamped to 0.6..0.7 and the compact theme
// applies; from 600 on it is clamped to 1.0..1.15.
TextScale textScaleFor(int logicalWidth, double platformFactor);
// The scale the main window applies now; the shell sets it as the window's width changes (1.0 and
// not compact while no window is up).
TextScale currentTextScale();
void setCurrentTextScale(TextScale scale);

// Registers the bundled Poppins files; returns the family that text uses ("Poppins", or a close
// sans-serif when the files are not bundled). Safe to call more than once.
QString loadFonts();
QString fontFamily();

// A font of px logical pixels before scaling, multiplied by the application's current text scale.
QFont font(double px, int weight = QFont::Normal);
// The same without the text scale (for rendering outside the window, e.g. PDF pages).
QFont unscaledFont(double px, int weight = QFont::Normal);

QPalette palette();
// The style sheet of the root window: the base look, and the compact rules when compact.
QString styleSheet(bool compact);

} // namespace theme
