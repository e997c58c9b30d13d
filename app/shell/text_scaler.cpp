#include "shell/text_scaler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What a widget holds is kept on the widget itself, so it goes with the widget.
constexpr char kSheet[] = "_lorentaDesignSheet";      // its own sheet as its page wrote it
constexpr char kSheetShown[] = "_lorentaShownSheet";  // that sheet scaled, as set
constexpr char kFont[] = "_lorentaDesignFont";        // its own font's size at scale 1
constexpr char kFontShown[] = "_lorentaShownFont";    // the size it had when last seen or set
constexpr char kThemed[] = "_lorentaThemedFont";      // the compact button font we gave it

// Pixel size when the font has one, else its point size (negative, to tell the two apart).
double sizeOf(const QFont &f)
{
    return f.pixelSize() > 0 ? f.pixelSize() : -f.pointSizeF();
}

QFont withSize(QFont f, double size)
{
    if (size > 0)
        f.setPixelSize(std::max(1, int(std::lround(size))));
    else
        f.setPointSizeF(std::max(1.0, std::round(-size * 10) / 10));
    return f;
}

bool sheetHasFont(const QWidget *w)
{
    return theme::sheetSetsFontSize(w->property(kSheet).toString());
}

bool isButtonLike(const QWidget *w)
{
    return qobject_cast<const QPushButton *>(w) || qobject_cast<const QToolButton *>(w);
}

} // namespace

TextScaler::TextScaler(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

TextScaler::~TextScaler()
{
    qApp->removeEventFilter(this);
}

void TextScaler::prepare(theme::TextScale from)
{
    for (QWidget *w : QApplication::allWidgets())
        _note(w, from.factor);
}

void TextScaler::apply(theme::TextScale to)
{
    for (QWidget *w : QApplication::allWidgets())
        _scale(w, to);
}

bool TextScaler::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!_busy && (type == QEvent::Polish || type == QEvent::StyleChange) && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        const theme::TextScale scale = theme::currentTextScale();
        if (type == QEvent::Polish) {
            // Built under the scale in force now, and shown for the first time.
            _note(w, scale.factor);
            _scale(w, scale);
        } else if (w->styleSheet() != w->property(kSheetShown).toString()) {
            _note(w, scale.factor);   // its page gave it a new sheet
            _scaleSheet(w, scale.factor);
        }
    }
    return QObject::eventFilter(watched, event);
}

void TextScaler::_note(QWidget *w, double factor)
{
    const QString sheet = w->styleSheet();
    if (sheet != w->property(kSheetShown).toString()) {
        w->setProperty(kSheet, sheet.isEmpty() ? QVariant() : QVariant(sheet));
        w->setProperty(kSheetShown, sheet.isEmpty() ? QVariant() : QVariant(sheet));
    }
    const double size = sizeOf(w->font());
    const QVariant themed = w->property(kThemed);
    if (themed.isValid() && themed.toDouble() != size)
        w->setProperty(kThemed, QVariant());   // its page gave it a font of its own since
    if (!w->testAttribute(Qt::WA_SetFont) || sheetHasFont(w) || w->property(kThemed).isValid()) {
        w->setProperty(kFont, QVariant());
        w->setProperty(kFontShown, QVariant());
        return;
    }
    if (w->property(kFontShown).toDouble() != size || !w->property(kFont).isValid()) {
        w->setProperty(kFont, size / factor);
        w->setProperty(kFontShown, size);
    }
}

void TextScaler::_scale(QWidget *w, theme::TextScale scale)
{
    _scaleSheet(w, scale.factor);
    _scaleFont(w, scale.factor);
    _themeButton(w, scale);
}

void TextScaler::_scaleSheet(QWidget *w, double factor)
{
    const QVariant design = w->property(kSheet);
    if (!design.isValid())
        return;
    const QString scaled = theme::scaledStyleSheet(design.toString(), factor);
    if (scaled == w->styleSheet())
        return;
    _busy = true;
    w->setProperty(kSheetShown, scaled);
    w->setStyleSheet(scaled);
    _busy = false;
}

void TextScaler::_scaleFont(QWidget *w, double factor)
{
    const QVariant design = w->property(kFont);
    if (!design.isValid())
        return;
    const double size = sizeOf(w->font());
    if (size != w->property(kFontShown).toDouble()) {
        // Set by its page during this change, under the new scale.
        w->setProperty(kFont, size / factor);
        w->setProperty(kFontShown, size);
        return;
    }
    const QFont scaled = withSize(w->font(), design.toDouble() * factor);
    w->setProperty(kFontShown, sizeOf(scaled));
    if (sizeOf(scaled) != size) {
        _busy = true;
        w->setFont(scaled);
        _busy = false;
    }
}

void TextScaler::_themeButton(QWidget *w, theme::TextScale scale)
{
    if (!isButtonLike(w) || sheetHasFont(w))
        return;
    const bool themed = w->property(kThemed).isValid();
    if (w->testAttribute(Qt::WA_SetFont) && !themed)
        return;   // a font of its page's own
    _busy = true;
    if (scale.compact) {
        // Flat buttons carry label text; raised ones the compact button text.
        const auto *push = qobject_cast<const QPushButton *>(w);
        const bool label = !push || push->isFlat();
        const QFont f = theme::font(label ? 13 : 10, QFont::DemiBold);
        w->setFont(f);
        w->setProperty(kThemed, sizeOf(f));
    } else if (themed) {
        // Back to the body text the window gives: a font reset would not reach it through the
        // window's style sheet.
        const QFont f = theme::font(14);
        w->setFont(f);
        w->setProperty(kThemed, sizeOf(f));
    }
    _busy = false;
}
