#pragma once
// The light theme: Poppins, a colour scheme from the seed 0xFFE74C3C, text and icons in black at
// 87 %, and the text-scale rule with its compact theme for windows narrower than 600 px.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

class QWidget;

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
// The dark pill of toasts and notices (black at 87 %).
QColor pill();

// Roles of the pages and widgets, named by what they colour. Style sheets read "rgba(…, 0.87)" as
// alpha 221, so the style-sheet roles keep the alpha the sheets had.
QColor text();               // body text set by style sheets (black at 87 %)
QColor mutedText();          // field labels and notes (black at 60 %)
QColor hint();               // the caption of a pill, and pill and chip outlines (black at 54 %)
QColor labelText();          // labels of the sign-in forms (black at 70 %)
QColor subtleInk();          // drawer subtitles and the sign-in eye (black, alpha 150)
QColor caption();            // grey captions of the sales input
QColor disabledText();       // text of disabled title buttons (black at 38 %)
QColor divider();            // hairlines between parts (black, alpha 30)
QColor hairline();           // light grey borders and chart grid lines
QColor hover();              // the veil under a hovered title button (black, alpha 20)
QColor hoverSoft();          // the veil under a hovered report button (black at 6 %)
QColor shadow();             // the shadow under drawer tiles (black, alpha 30)
QColor cardShadow();         // the shadow under the sign-in card (black, alpha 60)
QColor scrim();              // the veil behind an open drawer, at full strength (black, alpha 138)
QColor panel();              // the drawer's panel and the end of its header gradient (white)
QColor chipOutline();        // the outline of the drawer's location chip (black, alpha 40)
QColor faintOutline();       // the outline of the drawer's account box (black, alpha 25)
QColor frosted();            // translucent white bars and inactive tabs (white at 85 %)
QColor veiledWhite();        // the sign-in card (white, alpha 245)
QColor paleWhite();          // the account box of the drawer (white, alpha 200)
QColor tableGlass();         // the box behind the report table (white at 60 %)
QColor pdfHeader();          // the dark slate header row of the stock report's PDF
QColor pdfStripe();          // the light grey of its alternate rows
QColor pdfBoxOutline();      // the grey outline of its totals box
QColor accent();             // the maroon of report actions, focus and the current sort
QColor accentDisabled();     // the same, disabled (at 38 %)
QColor authAccent();         // the brown of the sign-in pages' buttons, links and focus
QColor authAccentDisabled(); // the same, disabled (at 45 %)
QColor authOutline();        // field and tab outlines of the sign-in pages
QColor authInactive();       // the text of an inactive sign-in tab
QColor dark();               // dark buttons and chips: save, role badge, avatar
QColor darkHover();          // the save button, hovered
QColor darkPressed();        // the save button pressed; text of list pop-ups
QColor darkDisabled();       // the save button, disabled
QColor onDarkDisabled();     // the save button's text, disabled
QColor snackBar();           // the box of a snack bar
QColor chipFill();           // the date pill, and a preset chip under the mouse
QColor selection();          // days in a picked range, ticked rows, a pressed preset chip
QColor drawerTint();         // the tint of the drawer's header and its selected item
QColor tileHover();          // a drawer tile under the mouse
QColor signOut();            // the red of the drawer's sign-out
QColor success();            // green: income groups and the verified shield
QColor danger();             // red: expense groups
QColor deleteIcon();         // the delete icon of an entry card
QColor fieldOutline();       // outlines of the entry card's fields
QColor fieldFocus();         // the outline of the focused entry-card field
QColor salesCard();          // the fill of a sales entry card
QColor salesCardOutline();
QColor costCard();           // the fill of an expense entry card
QColor costCardOutline();
QColor softButton();         // the light buttons of the sales input
QColor addButton();          // the add-entry button of the sales input
QColor recapFill();          // the recap box of the sales input
QColor recapDivider();       // the divider inside the recap
QColor warningFill();        // the note on the reset-password page
QColor warningOutline();
QColor sectionCard();        // the section card of the net-profit and income inputs (white at 55 %)
QColor sectionCardBorder();  // its outline (black at 5 %)
QColor sectionCardShadow();  // its shadow (black at 6 %)
QColor gainAccent();         // green of sales and net profit on the net-profit input
QColor lossAccent();         // red of operating expenses there
QColor costAccent();         // blue of the cost of goods there
QColor grossAccent();        // amber of the gross profit there
QColor gainFill();           // the highlighted net-profit card
QColor glassTile();          // the figure rows of the income input (white at 60 %)
QColor resultBar();          // its mint "INCOME PER MATO" bar
QColor badgeOkFill();        // a range badge of at least 30 days: fill, text and icon
QColor badgeOkText();
QColor badgeOkIcon();
QColor badgeShortFill();     // a range badge of fewer days
QColor badgeShortText();
QColor badgeShortIcon();
QColor chartLine();          // the line of a line chart
QColor chartDotRing();       // the ring of its dots
QColor chartCardBorder();    // the faint outline of a chart's white card (black at 6 %)
QColor chartCardShadow();    // the soft shadow under it
QColor showButton();         // the light green of the dashboard's "Tampilkan"
QColor onShowButton();       // its dark green text
QColor splashTop();          // the top of the splash screen's gradient
QColor splashMark();         // the mark at the middle of the splash screen
QColor backgroundGlow();     // the top of the app background's gradient
QColor failureToast();       // the red pill of a failed action's popup
QColor matchOutline();       // the teal border of an item that matches the search
QColor tabActive();          // the active tab button of the admin dashboard
QColor reportBadge();        // the teal disc of a report card
QColor matoPoints();         // the orange mato points of an employee card
QColor detailFill();         // the light green of an employee card's "Detail"
QColor settingsHeader();     // the red of the settings page's header and profile banner
QColor snackBarOk();         // the green box of a snack bar that reports a success
QColor avatarFill();         // the light green behind the settings card's avatar
QColor rolePill();           // the indigo text of the settings card's role pill
QColor rolePillFill();       // its light indigo fill
QColor signOutButton();      // the dark sign-out button of the settings page
QColor feedbackHeader();     // the red of the feedback page's header card
QColor feedbackGlow();       // the pink glow under it
QColor feedbackIcon();       // the pink feedback icon on its white tile
QColor starOn();             // a chosen rating star (amber)
QColor starOff();            // a star not chosen (grey outline)
QColor chipSelected();       // the selected category chip of the feedback form
QColor chipSelectedOutline();
QColor formFieldFocus();     // the outline of a focused feedback field

QColor seed();               // the seed colour itself: the splash screen's glow and ring
QColor logCardBorder(); // the hairline round an activity-log card (black at 6 %)
QColor logCardShadow(); // the soft shadow under it (black at 5 %)
QColor logDetail(); // a log card's detail line (black at 80 %)
QColor logTime(); // a log card's time (black at 55 %)
QColor helperFillTop(); // the help button's gradient, top left (amber)
QColor helperFillBottom(); // and bottom right (pale yellow)
QColor helperRing(); // the help button's dark red ring
QColor helperShadow(); // the shadow under the help button
QColor helperType(); // the orange type label of a help card
QColor helperButtonFill(); // the light green button of a help card
QColor helperButtonText(); // its dark green text
QColor helperCardShadow(); // the shadow under a help card
QColor withAlpha(QColor color, int alpha);

// The colour as a style-sheet value ("#rrggbb", or "rgba(r,g,b,a)" with a in 0..255).
QString css(const QColor &color);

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

// No text is shown smaller than this, whatever the scale.
inline constexpr int kMinTextPx = 10;
// The pixel size a text of designPx at scale 1 is shown at under factor: rounded, at least
// kMinTextPx. Points the same way (the floor in points at 96 dpi).
int shownPx(double designPx, double factor);
double shownPt(double designPt, double factor);

// A page may give its subtree a text scale of its own (the admin dashboard's compact wrapper);
// none gives the window's back. The shell rescales the subtree when it changes.
void setTextFactor(QWidget *subtree, std::optional<double> factor);
// The factor the texts of w are shown at: the nearest one set on w or its parents, else the
// window's (currentTextScale()).
double textFactor(const QWidget *w);
// The name of the dynamic property setTextFactor uses (the shell watches it).
inline constexpr char kTextFactorProperty[] = "_lorentaTextFactor";

// Registers the bundled Poppins files; returns the family that text uses ("Poppins", or a close
// sans-serif when the files are not bundled). Safe to call more than once.
QString loadFonts();
QString fontFamily();

// A font of px logical pixels at scale 1, the design size. Set on a widget (or written in its
// style sheet) it is shown at the window's text scale: the shell scales every widget's text, also
// when the scale changes later, so pages always give design sizes.
QFont font(double px, int weight = QFont::Normal);
// Whether f is (set from) such a design font, and f without that mark (as the shell shows it).
bool isDesignFont(const QFont &f);
QFont withoutDesignMark(QFont f);
// The font as shown now (shownPx), for text a widget paints, measures or hands to a model itself:
// at the scale of `within` when given, else the window's.
QFont shownFont(double px, int weight = QFont::Normal, const QWidget *within = nullptr);
// Exactly px, never scaled (PDF pages, marks drawn inside fixed shapes).
QFont unscaledFont(double px, int weight = QFont::Normal);

// Whether a style sheet sets a font size ("font-size: 11px", "font: bold 14px"; px or pt).
bool sheetSetsFontSize(const QString &sheet);
// The sheet with every such size shown at factor (shownPx, shownPt); the rest as is.
QString scaledStyleSheet(const QString &sheet, double factor);

QPalette palette();
// The style sheet of the root window: the base look, and the compact rules when compact;
// comboArrow is the image of every drop-down arrow (the shell names the icon, theme knows none).
QString styleSheet(bool compact, const QString &comboArrow);
// The property that marks a push button without a sheet of its own for the compact button look.
inline constexpr char kCompactButtonProperty[] = "lorentaCompactButton";

} // namespace theme
