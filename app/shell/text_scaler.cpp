#include "shell/text_scaler.h"

#include "widget/theme.h"

#include <QApplication>
#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What a widget holds is kept on the widget itself, so it goes with the widget.
constexpr char kSheet[] = "_lorentaDesignSheet";      // its own sheet as its page wrote it
constexpr char kSheetShown[] = "_lorentaShownSheet";  // that sheet scaled, as set
constexpr char kSized[] = "_lorentaSizedFont";        // we set the size of its own font
constexpr char kOwn[] = "_lorentaOwnFont";            // its page gave it a font of its own
constexpr char kDesign[] = "_lorentaDesignFont";      // its design size; none: the body text
constexpr char kShown[] = "_lorentaShownFont";        // the size we last gave it
constexpr char kThemed[] = "_lorentaThemedFont";      // the compact button font is ours

constexpr double kBodyPx = 14;   // body text before scaling, as the toolkit's default body style

// Pixel size when the font has one, else its point size (negative, to tell the two apart).
double sizeOf(const QFont &f)
{
    return f.pixelSize() > 0 ? f.pixelSize() : -f.pointSizeF();
}

// The font as we show it: no design mark, so that copies of it are not taken for design fonts.
QFont withSize(QFont f, double size)
{
    if (size > 0)
        f.setPixelSize(std::max(1, int(std::lround(size))));
    else
        f.setPointSizeF(std::max(1.0, std::round(-size * 10) / 10));
    return theme::withoutDesignMark(f);
}

double shown(double design, double factor)
{
    return design > 0 ? theme::shownPx(design, factor) : -theme::shownPt(-design, factor);
}

bool sheetHasFont(const QWidget *w)
{
    return theme::sheetSetsFontSize(w->property(kSheet).toString());
}

bool isButtonLike(const QWidget *w)
{
    return qobject_cast<const QPushButton *>(w) || qobject_cast<const QToolButton *>(w);
}

// While we change a widget, the events that raises on it are ours, not its page's.
class Setting
{
public:
    Setting(const QWidget *&slot, const QWidget *w) : _slot(slot), _before(slot) { _slot = w; }
    ~Setting() { _slot = _before; }
    Q_DISABLE_COPY_MOVE(Setting)

private:
    const QWidget *&_slot;
    const QWidget *_before;
};

} // namespace

TextScaler::TextScaler(QObject *parent) : QObject(parent), _appFont(QApplication::font())
{
    qApp->installEventFilter(this);
}

TextScaler::~TextScaler()
{
    qApp->removeEventFilter(this);
    QApplication::setFont(_appFont);
}

void TextScaler::apply()
{
    // Widgets without a font of their own show the application's font: under a style sheet they
    // do not inherit their parent's (and every widget of the window is under its sheet). Each is
    // told, since the application tells only windows.
    QApplication::setFont(theme::unscaledFont(theme::shownPx(kBodyPx, theme::currentTextScale().factor)));
    QEvent changed(QEvent::ApplicationFontChange);
    for (QWidget *w : QApplication::allWidgets())
        if (!w->testAttribute(Qt::WA_SetFont))
            QCoreApplication::sendEvent(w, &changed);
    for (QWidget *w : QApplication::topLevelWidgets())
        _showTree(w);
}

bool TextScaler::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType() || watched == _setting)
        return QObject::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Polish:
        // Shown for the first time: what its page gave it before we saw it, at the scale in force.
        if (w->styleSheet() != w->property(kSheetShown).toString())
            _learnSheet(w);
        if (w->testAttribute(Qt::WA_SetFont) && !w->property(kSized).toBool())
            _learnFont(w);
        _show(w);
        break;
    case QEvent::FontChange:
        _learnFont(w);
        break;
    case QEvent::StyleChange:
        if (w->styleSheet() != w->property(kSheetShown).toString()) {
            _learnSheet(w);
            _show(w);
        }
        break;
    case QEvent::ParentChange:
        if (w->testAttribute(Qt::WA_WState_Polished))
            _showTree(w);   // another parent may mean another scale
        break;
    case QEvent::DynamicPropertyChange:
        if (static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == theme::kTextFactorProperty)
            _showTree(w);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TextScaler::_learnFont(QWidget *w)
{
    if (!w->testAttribute(Qt::WA_SetFont)) {
        // Its page took its font back: it shows the application's font again, unless its scale
        // differs.
        if (w->property(kSized).toBool()) {
            w->setProperty(kSized, QVariant());
            w->setProperty(kOwn, QVariant());
            w->setProperty(kDesign, QVariant());
            w->setProperty(kShown, QVariant());
            w->setProperty(kThemed, QVariant());
            _show(w);
        }
        return;
    }
    const QFont font = w->font();
    const double size = sizeOf(font);
    const bool design = theme::isDesignFont(font);
    if (!design && w->property(kSized).toBool() && size == w->property(kShown).toDouble())
        return;   // ours, merged with its sheet, or a copy of it with another weight
    // Its page's own font: a design font (theme::font), or a font of its own making. One of the
    // application font's size is a copy of what it showed with another weight (QFont f =
    // w->font(); f.setBold(true)): the body text still.
    const bool body = !design && size == sizeOf(QApplication::font());
    w->setProperty(kDesign, body ? QVariant() : QVariant(size));
    w->setProperty(kSized, true);
    w->setProperty(kOwn, true);
    w->setProperty(kShown, QVariant());
    w->setProperty(kThemed, QVariant());
    _show(w);
}

void TextScaler::_learnSheet(QWidget *w)
{
    const QString sheet = w->styleSheet();
    w->setProperty(kSheet, sheet.isEmpty() ? QVariant() : QVariant(sheet));
    w->setProperty(kSheetShown, sheet.isEmpty() ? QVariant() : QVariant(sheet));
}

void TextScaler::_showTree(QWidget *root)
{
    _show(root);
    for (QObject *child : root->children())
        if (child->isWidgetType())
            _showTree(static_cast<QWidget *>(child));
}

void TextScaler::_show(QWidget *w)
{
    // A sheet its page set since ours is its new design: a font change that setting it sends
    // before its style change must not put the old one back.
    if (w->styleSheet() != w->property(kSheetShown).toString())
        _learnSheet(w);
    const double factor = theme::textFactor(w);
    _showSheet(w, factor);
    _markCompactButton(w);
    _themeButton(w);
    _showFont(w, factor);
}

void TextScaler::_showSheet(QWidget *w, double factor)
{
    const QVariant design = w->property(kSheet);
    if (!design.isValid())
        return;
    const QString scaled = theme::scaledStyleSheet(design.toString(), factor);
    if (scaled == w->styleSheet())
        return;
    const Setting setting(_setting, w);
    w->setProperty(kSheetShown, scaled);
    w->setStyleSheet(scaled);
}

void TextScaler::_markCompactButton(QWidget *w)
{
    if (!qobject_cast<QPushButton *>(w))
        return;
    const bool compact = theme::currentTextScale().compact && !w->property(kSheet).isValid();
    if (w->property(theme::kCompactButtonProperty).toBool() == compact)
        return;
    const Setting setting(_setting, w);
    w->setProperty(theme::kCompactButtonProperty, compact ? QVariant(true) : QVariant());
    if (w->testAttribute(Qt::WA_WState_Polished)) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

void TextScaler::_themeButton(QWidget *w)
{

    if (!isButtonLike(w) || sheetHasFont(w))
        return;
    const bool themed = w->property(kThemed).toBool();
    if (w->property(kOwn).toBool() && !themed)
        return;   // a font of its page's own
    QFont f = w->font();
    if (theme::currentTextScale().compact) {
        // Flat buttons carry label text; raised ones the compact button text.
        const auto *push = qobject_cast<const QPushButton *>(w);
        w->setProperty(kDesign, !push || push->isFlat() ? 13.0 : 10.0);
        f.setWeight(QFont::DemiBold);
    } else if (themed) {
        w->setProperty(kDesign, QVariant());   // the body text again
        f.setWeight(QFont::Normal);
    } else {
        return;
    }
    w->setProperty(kSized, true);
    w->setProperty(kThemed, true);
    if (f.weight() != w->font().weight()) {
        const Setting setting(_setting, w);
        w->setFont(f);
        w->setProperty(kShown, sizeOf(f));
    }
}

void TextScaler::_showFont(QWidget *w, double factor)
{
    if (sheetHasFont(w))
        return;   // its sheet sizes its text
    if (!w->property(kSized).toBool()) {
        // It shows the application's font, which is the window's body text; a window or a subtree
        // of a scale of its own is given the body text at its scale.
        if (!w->isWindow() && factor == theme::currentTextScale().factor)
            return;
        w->setProperty(kSized, true);
    }
    const QVariant design = w->property(kDesign);
    const double target = shown(design.isValid() ? design.toDouble() : kBodyPx, factor);
    if (w->testAttribute(Qt::WA_SetFont) && sizeOf(w->font()) == target && w->property(kShown).toDouble() == target)
        return;
    const Setting setting(_setting, w);
    w->setFont(withSize(w->font(), target));
    w->setProperty(kShown, target);
}
