#include "widget/theme.h"


#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace theme {

QColor ink() { return QColor(0, 0, 0, 222); }
// Tones of the tonal palettes generated from the seed (primary 40/100/90/10, secondary 90,
// neutral 98, neutral-variant 90/50, error 40).
QColor primary() { return QColor(0xFFB32C22); }
QColor onPrimary() { return QColor(Qt::white); }
QColor primaryContainer() { return QColor(0xFFFFDAD5); }
QColor onPrimaryContainer() { return QColor(0xFF410001); }
QColor secondaryContainer() { return QColor(0xFFFFDAD5); }
QColor surface() { return QColor(0xFFFFF8F7); }
QColor surfaceVariant() { return QColor(0xFFF5DDDA); }
QColor outline() { return QColor(0xFF857371); }
QColor error() { return QColor(0xFFBA1A1A); }
QColor pill() { return QColor(0, 0, 0, 222); }
QColor saveButton() { return QColor(0xFF1F2937); }

TextScale textScaleFor(int logicalWidth, double platformFactor)
{
    if (logicalWidth < 600)
        return {std::clamp(platformFactor, 0.6, 0.7), true};
    return {std::clamp(platformFactor, 1.0, 1.15), false};
}

namespace {
QString &family()
{
    static QString f;
    return f;
}
} // namespace

QString loadFonts()
{
    if (!family().isEmpty())
        return family();
    bool poppins = false;
    QDirIterator it(u":/fonts"_s, {u"*.woff2"_s, u"*.woff"_s, u"*.ttf"_s}, QDir::Files);
    while (it.hasNext()) {
        const int id = QFontDatabase::addApplicationFont(it.next());
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(u"Poppins"_s))
            poppins = true;
    }
    if (poppins) {
        family() = u"Poppins"_s;
    } else {
        // Close to Poppins in width and weight, in this order of preference.
        const QStringList installed = QFontDatabase::families();
        family() = u"Sans Serif"_s;
        for (const QString &f : {u"Montserrat"_s, u"Inter"_s, u"Noto Sans"_s, u"DejaVu Sans"_s, u"Liberation Sans"_s})
            if (installed.contains(f)) {
                family() = f;
                break;
            }
    }
    return family();
}

QString fontFamily()
{
    return loadFonts();
}

QFont unscaledFont(double px, int weight)
{
    QFont f(fontFamily());
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

namespace {
TextScale g_scale;
} // namespace

TextScale currentTextScale()
{
    return g_scale;
}

void setCurrentTextScale(TextScale scale)
{
    g_scale = scale;
}

QFont font(double px, int weight)
{
    return unscaledFont(px * currentTextScale().factor, weight);
}

QPalette palette()
{
    QPalette p;
    p.setColor(QPalette::Window, surface());
    p.setColor(QPalette::WindowText, ink());
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xFFFFF0EE));
    p.setColor(QPalette::Text, ink());
    p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 110));
    p.setColor(QPalette::Button, surface());
    p.setColor(QPalette::ButtonText, ink());
    p.setColor(QPalette::Highlight, primary());
    p.setColor(QPalette::HighlightedText, onPrimary());
    p.setColor(QPalette::ToolTipBase, QColor(0xFF3B2E2D));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Link, primary());
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 0, 97));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 0, 97));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 0, 97));
    return p;
}

QString styleSheet(bool compact)
{
    // Only the shapes and spacing of the theme: colours come from the palette, sizes of text from
    // the window font, so that pages keep control of their own looks.
    QString css = u"QToolTip { color: white; background: #3B2E2D; border: none; padding: 4px 8px; }"_s;
    if (compact) {
        css += uR"(
QPushButton { padding: 8px 14px; min-height: 20px; border-radius: 18px; font-weight: 600; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QDateEdit, QSpinBox, QDoubleSpinBox { padding: 10px; }
)"_s;
    }
    return css;
}

} // namespace theme
