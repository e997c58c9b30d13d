/*
 * Supplies the theme's fixed colours, its palette and root style sheet, font loading and the
 * text-scale rules. Font loading runs once and caches the chosen family in a function-local
 * static, which every font builder reads through fontFamily(). One process-wide TextScale, set by
 * setCurrentTextScale, is the fallback factor; a widget or any of its parents may override it
 * through a dynamic property that textFactor finds by walking up. Design fonts carry a mark in
 * their resolve mask so they can be told from shown copies, and style-sheet sizes are rewritten in
 * place by a hand-written scanner.
 */
#include "widget/theme.h"


#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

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

QColor text() { return QColor(0, 0, 0, 221); }
QColor mutedText() { return QColor(0, 0, 0, 153); }
QColor hint() { return QColor(0, 0, 0, 137); }
QColor labelText() { return QColor(0, 0, 0, 178); }
QColor subtleInk() { return QColor(0, 0, 0, 150); }
QColor caption() { return QColor(0xFF6B7280); }
QColor disabledText() { return QColor(0, 0, 0, 96); }
QColor divider() { return QColor(0, 0, 0, 30); }
QColor hairline() { return QColor(0xFFE5E7EB); }
QColor hover() { return QColor(0, 0, 0, 20); }
QColor hoverSoft() { return QColor(0, 0, 0, 15); }
QColor shadow() { return QColor(0, 0, 0, 30); }
QColor cardShadow() { return QColor(0, 0, 0, 60); }
QColor scrim() { return QColor(0, 0, 0, 138); }
QColor panel() { return QColor(0xFFFFFFFF); }
QColor chipOutline() { return QColor(0, 0, 0, 40); }
QColor faintOutline() { return QColor(0, 0, 0, 25); }
QColor frosted() { return QColor(255, 255, 255, 216); }
QColor veiledWhite() { return QColor(255, 255, 255, 245); }
QColor paleWhite() { return QColor(255, 255, 255, 200); }
QColor tableGlass() { return QColor(255, 255, 255, 153); }
QColor pdfHeader() { return QColor(0xFF37474F); }
QColor pdfStripe() { return QColor(0xFFF5F5F5); }
QColor pdfBoxOutline() { return QColor(0xFF9E9E9E); }
QColor accent() { return QColor(0xFF8E101A); }
QColor accentDisabled() { return QColor(0x8E, 0x10, 0x1A, 96); }
QColor authAccent() { return QColor(0xFF6B2B23); }
QColor authAccentDisabled() { return QColor(0x6B, 0x2B, 0x23, 114); }
QColor authOutline() { return QColor(0xFFD9D9D9); }
QColor authInactive() { return QColor(0xFF777777); }
QColor dark() { return QColor(0xFF1F2937); }
QColor darkHover() { return QColor(0xFF2B3747); }
QColor darkPressed() { return QColor(0xFF111827); }
QColor darkDisabled() { return QColor(0xFF4B5563); }
QColor onDarkDisabled() { return QColor(255, 255, 255, 160); }
QColor snackBar() { return QColor(0xFF322F35); }
QColor chipFill() { return QColor(0xFFFFF1F3); }
QColor selection() { return QColor(0xFFFFE4E9); }
QColor drawerTint() { return QColor(0xFFFFE4E1); }
QColor tileHover() { return QColor(0xFFFFF5F4); }
QColor signOut() { return QColor(0xFFD32F2F); }
QColor success() { return QColor(0xFF2E7D32); }
QColor danger() { return QColor(0xFFC62828); }
QColor deleteIcon() { return QColor(0xFFDC2626); }
QColor fieldOutline() { return QColor(0xFFD1D5DB); }
QColor fieldFocus() { return QColor(0xFF2563EB); }
QColor salesCard() { return QColor(0xFFECFDF5); }
QColor salesCardOutline() { return QColor(0xFF34D399); }
QColor costCard() { return QColor(0xFFFEF2F2); }
QColor costCardOutline() { return QColor(0xFFF87171); }
QColor softButton() { return QColor(0xFFFFE4E6); }
QColor addButton() { return QColor(0xFFFCE7F3); }
QColor recapFill() { return QColor(0xFFFFF5F6); }
QColor recapDivider() { return QColor(0xFFF3C4CB); }
QColor warningFill() { return QColor(255, 193, 7, 40); }
QColor warningOutline() { return QColor(255, 160, 0, 114); }
QColor sectionCard() { return QColor(255, 255, 255, 140); }
QColor sectionCardBorder() { return QColor(0, 0, 0, 13); }
QColor sectionCardShadow() { return QColor(0, 0, 0, 15); }
QColor gainAccent() { return QColor(0xFF16A34A); }
QColor lossAccent() { return QColor(0xFFDC2626); }
QColor costAccent() { return QColor(0xFF2563EB); }
QColor grossAccent() { return QColor(0xFFF59E0B); }
QColor gainFill() { return QColor(0xFFEFFBEF); }
QColor glassTile() { return QColor(255, 255, 255, 153); }
QColor resultBar() { return QColor(0xFFA0E7C2); }
QColor badgeOkFill() { return QColor(0xFFE8F5E9); }
QColor badgeOkText() { return QColor(0xFF1B5E20); }
QColor badgeOkIcon() { return QColor(0xFF2E7D32); }
QColor badgeShortFill() { return QColor(0xFFFFF3E0); }
QColor badgeShortText() { return QColor(0xFFE65100); }
QColor badgeShortIcon() { return QColor(0xFFFB8C00); }
QColor chartLine() { return QColor(0xFF14B8A6); }
QColor chartDotRing() { return QColor(0xFF0EA5A4); }
QColor chartCardBorder() { return QColor(0, 0, 0, 15); }
QColor chartCardShadow() { return QColor(0, 0, 0, 26); }
QColor showButton() { return QColor(0xFFDCFCE7); }
QColor onShowButton() { return QColor(0xFF166534); }
QColor splashTop() { return QColor(0xFFFFEEEE); }
QColor splashMark() { return QColor(0xFFC0392B); }
QColor backgroundGlow() { return QColor(0xFFFFD1D1); }
QColor failureToast() { return QColor(0xFFD32F2F); }
QColor matchOutline() { return QColor(0xFF009688); }
QColor tabActive() { return QColor(0xFFFFC1CC); }
QColor reportBadge() { return QColor(0xFF009688); }
QColor matoPoints() { return QColor(0xFFEF6C00); }
QColor detailFill() { return QColor(0xFFE8F5E9); }
QColor settingsHeader() { return QColor(0xFFEF5350); }
QColor snackBarOk() { return QColor(0xFF43A047); }
QColor avatarFill() { return QColor(0xFFE8F5E9); }
QColor rolePill() { return QColor(0xFF3949AB); }
QColor rolePillFill() { return QColor(0xFFE8EAF6); }
QColor signOutButton() { return QColor(0xFF1E2A39); }
QColor feedbackHeader() { return QColor(0xFFFF5252); }
QColor feedbackGlow() { return QColor(0xFF, 0x8F, 0xA3, 89); }
QColor feedbackIcon() { return QColor(0xFFFF9AA7); }
QColor starOn() { return QColor(0xFFFFA000); }
QColor starOff() { return QColor(0xFF9E9E9E); }
QColor chipSelected() { return QColor(0xFFECFEFF); }
QColor chipSelectedOutline() { return QColor(0xFFFFF1F3); }
QColor formFieldFocus() { return QColor(0xFFFFC5CC); }

// Built from kSeed, so it matches the seed the header names.
QColor seed() { return QColor(kSeed); }
QColor logCardBorder() { return QColor(0, 0, 0, 15); }
QColor logCardShadow() { return QColor(0, 0, 0, 13); }
QColor logDetail() { return QColor(0, 0, 0, 204); }
QColor logTime() { return QColor(0, 0, 0, 140); }
QColor helperFillTop() { return QColor(0xFFFFD54F); }
QColor helperFillBottom() { return QColor(0xFFFFF59D); }
QColor helperRing() { return QColor(0xFF8E101A); }
QColor helperShadow() { return QColor(0, 0, 0, 46); }
QColor helperType() { return QColor(0xFFFF9800); }
QColor helperButtonFill() { return QColor(0xFFC8E6C9); }
QColor helperButtonText() { return QColor(0xFF2E7D32); }
QColor helperCardShadow() { return QColor(0, 0, 0, 31); }

// The colour is taken by value, so the caller's colour is left unchanged.
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

QString css(const QColor &color)
{
    // Only an opaque colour is written as a name, since name() drops alpha. Alpha 221 gives
    // rgba(0,0,0,221), alpha 0 gives a last field of 0, and alpha 1 gives 0.00392157.
    if (color.alpha() == 255)
        return color.name();
    // Sheets read an alpha of 0 or 1 as a fraction, so those two are written as one.
    const QString alpha = color.alpha() <= 1 ? QString::number(color.alphaF()) : QString::number(color.alpha());
    return u"rgba(%1,%2,%3,%4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// A width of exactly 600 already counts as wide. Width 500 with factor 1.0 gives {0.7, compact};
// width 800 with factor 1.25 gives {1.15, not compact}.
TextScale textScaleFor(int logicalWidth, double platformFactor)
{
    if (logicalWidth < 600)
        return {std::clamp(platformFactor, 0.6, 0.7), true};
    return {std::clamp(platformFactor, 1.0, 1.15), false};
}

namespace {
// A function-local static holding the chosen family; while it is empty, loadFonts has not chosen
// one yet.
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
    // The suffixes are checked here: name filters would compile a regular expression each.
    QDirIterator it(u":/fonts"_s, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.endsWith(u".woff2") && !file.endsWith(u".woff") && !file.endsWith(u".ttf"))
            continue;
        // Qt returns -1 for a file it cannot load, and that file is skipped; Poppins is chosen if
        // any one loaded file declares that family.
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(u"Poppins"_s))
            poppins = true;
    }
    if (poppins) {
        family() = u"Poppins"_s;
    } else {
        // Close to Poppins in width and weight, in this order of preference.
        const QStringList installed = QFontDatabase::families();
        // This is the fallback when none of the listed families is installed; the first of them
        // that is installed replaces it.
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
    // The first call of any font builder therefore registers the bundled files.
    return loadFonts();
}

QFont unscaledFont(double px, int weight)
{
    QFont f(fontFamily());
    // Pixel sizes are whole and at least 1: 13.5 becomes 14, and 0.4 becomes 1.
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

namespace {
// It holds factor 1.0 and not compact, the struct's defaults, until the shell calls
// setCurrentTextScale.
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

int shownPx(double designPx, double factor)
{
    // For example, 14 at 0.7 gives 9.8, which rounds to 10; 12 at 0.7 gives 8.4, which rounds to 8
    // and is raised to the floor of 10.
    return std::max(kMinTextPx, int(std::lround(designPx * factor)));
}

double shownPt(double designPt, double factor)
{
    // The floor is 7.5 pt, the 10 px floor at three quarters, and sizes round to one decimal: 10
    // pt at 1.15 gives 11.5, while 9 pt at 0.7 gives 6.3, which is raised to 7.5.
    return std::max(kMinTextPx * 0.75, std::round(designPt * factor * 10) / 10);
}

void setTextFactor(QWidget *subtree, std::optional<double> factor)
{
    // No factor stores an invalid QVariant, which removes the dynamic property. The property is
    // written only when it differs, because each write sends the widget a DynamicPropertyChange
    // event, which the shell watches.
    const QVariant value = factor ? QVariant(*factor) : QVariant();
    if (subtree->property(kTextFactorProperty) != value)
        subtree->setProperty(kTextFactorProperty, value);
}

double textFactor(const QWidget *w)
{
    // The nearest widget that has the property wins, so a factor set on a page overrides the
    // window's factor for everything beneath it.
    for (; w; w = w->parentWidget())
        if (const QVariant f = w->property(kTextFactorProperty); f.isValid())
            return f.toDouble();
    return currentTextScale().factor;
}

QFont font(double px, int weight)
{
    // Kerning is on by default; setting it again changes nothing drawn and marks the font as a
    // design font, which the shell then tells from copies of a shown font.
    QFont f = unscaledFont(px, weight);
    f.setKerning(true);
    return f;
}

bool isDesignFont(const QFont &f)
{
    // Only the kerning bit of the resolve mask is read; font() sets that bit by setting kerning.
    return (f.resolveMask() & QFont::KerningResolved) != 0;
}

QFont withoutDesignMark(QFont f)
{
    // Only that bit is cleared; kerning itself stays on, so the text draws the same.
    f.setResolveMask(f.resolveMask() & ~uint(QFont::KerningResolved));
    return f;
}

QFont shownFont(double px, int weight, const QWidget *within)
{
    // A null within skips the walk up the parents and uses the window's scale directly.
    return unscaledFont(shownPx(px, within ? textFactor(within) : currentTextScale().factor), weight);
}

namespace {
// A size in a sheet's font-size or font property ("font-size: 11px", "font: bold 14px"): the
// first number with a px or pt unit in the property's value. Scanned by hand: a regular
// expression would load and compile PCRE at start for this alone (some 0.4 MiB resident).
struct SheetSize
{
    qsizetype start, end, unitEnd;   // the number is [start, end), its unit [end, unitEnd)
};

// Past the end, mid gives an empty view, so a number at the very end of the sheet has no unit; the
// match is case-sensitive.
bool isUnitAt(QStringView sheet, qsizetype i)
{
    const QStringView rest = sheet.mid(i);
    return rest.startsWith(u"px") || rest.startsWith(u"pt");
}

qsizetype digitsEnd(QStringView sheet, qsizetype i)
{
    // Returns the index of the first non-digit, or the sheet's size when the digits run to the
    // end.
    while (i < sheet.size() && sheet[i].isDigit())
        ++i;
    return i;
}

std::optional<SheetSize> nextSheetSize(QStringView sheet, qsizetype from)
{
    // Each occurrence of font is tried in turn. It counts only when a colon follows it, after an
    // optional -size and spaces, so font-weight and font-family are passed over.
    for (qsizetype at = sheet.indexOf(u"font", from); at >= 0; at = sheet.indexOf(u"font", at + 1)) {
        qsizetype i = at + 4;
        if (sheet.mid(i).startsWith(u"-size"))
            i += 5;
        while (i < sheet.size() && sheet[i].isSpace())
            ++i;
        if (i >= sheet.size() || sheet[i] != u':')
            continue;
        // The value ends at the first ;, { or }. Within it, the first run of digits followed by px
        // or pt is taken, so in font: 600 14px the 600 is passed over and 14px is found.
        for (++i; i < sheet.size() && !QStringView(u";{}").contains(sheet[i]); ++i) {
            if (!sheet[i].isDigit())
                continue;
            const qsizetype whole = digitsEnd(sheet, i);
            // A decimal such as 10.5px runs from its first digit to the end of the fraction; 1.5em
            // is skipped, since no unit follows either part.
            if (whole + 1 < sheet.size() && sheet[whole] == u'.' && sheet[whole + 1].isDigit()) {
                const qsizetype fraction = digitsEnd(sheet, whole + 1);
                if (isUnitAt(sheet, fraction))
                    return SheetSize{i, fraction, fraction + 2};
            }
            if (isUnitAt(sheet, whole))
                return SheetSize{i, whole, whole + 2};
        }
    }
    return std::nullopt;
}
} // namespace

bool sheetSetsFontSize(const QString &sheet)
{
    return nextSheetSize(sheet, 0).has_value();
}

QString scaledStyleSheet(const QString &sheet, double factor)
{
    std::optional<SheetSize> m = nextSheetSize(sheet, 0);
    // A sheet with no size is returned as it came.
    if (!m)
        return sheet;
    QString out;
    qsizetype from = 0;
    // Each search resumes after the previous unit; the text between matches is copied unchanged,
    // and each number is replaced by its shown size.
    for (; m; m = nextSheetSize(sheet, m->unitEnd)) {
        // The number is read from the original sheet, so an earlier replacement cannot shift later
        // matches.
        const double size = QStringView(sheet).sliced(m->start, m->end - m->start).toDouble();
        const QStringView unit = QStringView(sheet).sliced(m->end, 2);
        out += QStringView(sheet).mid(from, m->start - from);
        // For example, font-size: 11px at 0.7 gives 7.7, which rounds to 8 and is raised to 10, so
        // the sheet reads font-size: 10px; 20px at 1.15 reads 23px.
        out += unit == u"px" ? QString::number(shownPx(size, factor)) : QString::number(shownPt(size, factor));
        out += unit;
        from = m->unitEnd;
    }
    out += QStringView(sheet).mid(from);
    return out;
}

QPalette palette()
{
    // Roles set without a group apply to every group. The disabled text colours come after them,
    // since an all-group call made later would overwrite them.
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

QString styleSheet(bool compact, const QString &comboArrow)
{
    // Only the shapes and spacing of the theme: colours come from the palette, sizes of text from
    // the window font, so that pages keep control of their own looks. The compact buttons are
    // only those without a sheet of their own (the shell marks them): a page's own button look
    // holds at every width, and no minimum height of the theme's replaces the page's.
    QString css = u"QToolTip { color: white; background: #3B2E2D; border: none; padding: 4px 8px; }"_s;
    // One drop-down arrow for every combo box: the style's own sits in a dark sunken frame.
    css += u" QComboBox::drop-down { border: none; width: 26px; }"
           " QComboBox::down-arrow { image: url(%1); width: 18px; height: 18px; }"_s.arg(comboArrow);
    // The compact button rule matches only buttons whose dynamic property of that name reads true.
    if (compact) {
        css += uR"(
QPushButton[%1="true"] { padding: 8px 14px; border-radius: 18px; font-weight: 600; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QDateEdit, QSpinBox, QDoubleSpinBox { padding: 10px; }
)"_s.arg(QLatin1StringView(kCompactButtonProperty));
    }
    return css;
}

} // namespace theme
