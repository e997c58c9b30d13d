/*
 * Builds the help card and the multi-line eliding label it uses for its title and description.
 * ElidedLabel wraps its text with QTextLayout in _lines, and the same routine serves
 * heightForWidth for sizing, shownLines for painting and tests, and paintEvent. HelperCard stacks
 * title, description, kind label and a link button in a vertical layout, sizes text and padding by
 * the compact flag, paints its own white rounded background and emits openRequested with the
 * guide's url when the button is clicked.
 */
#include "widget/helper_card.h"

#include "widget/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// The card's own colours: the guide kind in orange, a light green button with dark green text.
const QColor kTypeColor = theme::helperType();
const QColor kButtonFill = theme::helperButtonFill();
const QColor kButtonText = theme::helperButtonText();
} // namespace

// maxLines is clamped to at least 1, so a zero or negative count still shows one line.
ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), _text(text), _maxLines(std::max(1, maxLines))
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets layouts give the label only as many lines as its width needs.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(text);
}

void ElidedLabel::setText(const QString &text)
{
    _text = text;
    setAccessibleName(text);
    // The new text can change the number of lines, so the layout must ask for the size again.
    updateGeometry();
    update();
}

QStringList ElidedLabel::_lines(int width, int maxLines) const
{
    QStringList out;
    // An empty text, a zero width or no lines give an empty list; heightForWidth still reserves
    // one line for that case.
    if (width <= 0 || maxLines <= 0 || _text.isEmpty())
        return out;
    QTextLayout layout(_text, font());
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Example with maxLines 2 and a text that would wrap into four lines: the first line is
        // kept as laid out, and the second line gets everything from the second line's start on,
        // with whitespace collapsed and elided to the width. With maxLines 1 this branch runs on
        // the first line at once.
        if (out.size() == maxLines - 1) {
            // The last line holds the rest of the text, cut to fit.
            const QString rest = _text.mid(line.textStart()).simplified();
            out.append(fontMetrics().elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Each word-wrapped line is trimmed so the spaces where it broke are not painted.
        out.append(_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

QStringList ElidedLabel::shownLines() const
{
    // The lines that fit the current height cap maxLines. Example: with height 30 and line spacing
    // 20 only one line is shown, even when maxLines is 2. At least one line is always allowed.
    const int fit = std::max(1, height() / std::max(1, fontMetrics().lineSpacing()));
    return _lines(width(), std::min(_maxLines, fit));
}

int ElidedLabel::heightForWidth(int width) const
{
    // Sized by maxLines, not by the current height, so the layout can grow the label to its full
    // line count.
    const int n = std::max<qsizetype>(1, _lines(width, _maxLines).size());
    return int(n) * fontMetrics().lineSpacing();
}

QSize ElidedLabel::sizeHint() const
{
    // The text's true width, rounded up: at a width rounded down the last letter gives way to "…".
    const int whole = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(_text))) + 1;
    // The height is measured at the current width, at least 1 so a widget that is not yet laid out
    // still gets an answer.
    return {whole, heightForWidth(std::max(width(), 1))};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A zero minimum width lets the layout squeeze the label; the text then wraps or elides
    // instead of pushing the card wider.
    return {0, fontMetrics().lineSpacing()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const int step = fontMetrics().lineSpacing();
    // The first baseline sits one ascent down, and each further line one line spacing below it,
    // the same step heightForWidth counts.
    int y = fontMetrics().ascent();
    for (const QString &line : shownLines()) {
        p.drawText(0, y, line);
        y += step;
    }
}

HelperCard::HelperCard(const HelperItem &item, bool compact, QWidget *parent)
    : QFrame(parent), _title(new ElidedLabel(item.title, 2, this)),
      _description(new ElidedLabel(item.description, 2, this)), _type(new QLabel(helper::typeLabel(item.type), this)),
      _open(new QPushButton(u"Klik di sini"_s, this)), _radius(compact ? 16 : 20)
{
    setObjectName(u"helperCard"_s);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(theme::helperCardShadow());
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);

    QPalette ink = palette();
    ink.setColor(QPalette::WindowText, theme::ink());
    // The kind label uses the same size and weight as the title; only its colour differs.
    _title->setFont(theme::font(compact ? 16 : 18, QFont::Bold));
    _title->setPalette(ink);
    _description->setFont(theme::font(compact ? 13 : 14));
    _description->setPalette(ink);
    _type->setFont(theme::font(compact ? 16 : 18, QFont::Bold));
    QPalette orange = _type->palette();
    orange.setColor(QPalette::WindowText, kTypeColor);
    _type->setPalette(orange);

    const int minHeight = compact ? 36 : 40;
    _open->setObjectName(u"openGuide"_s);
    _open->setCursor(Qt::PointingHandCursor);
    _open->setFont(theme::font(14, QFont::DemiBold));
    _open->setMinimumHeight(minHeight);
    // A border radius of half the minimum height (20 or 18) gives the button round ends at its
    // minimum height. The pressed state uses the fill made 10 % darker.
    _open->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                         " padding: %4px 16px; }"
                         "QPushButton:pressed { background: %5; }"_s.arg(kButtonFill.name(), kButtonText.name())
                             .arg(minHeight / 2)
                             .arg(compact ? 8 : 10)
                             .arg(kButtonFill.darker(110).name()));
    // The url is captured by value, so the lambda needs nothing from item after the constructor
    // returns.
    const QString url = item.url;
    connect(_open, &QPushButton::clicked, this, [this, url] { emit openRequested(url); });

    auto *col = new QVBoxLayout(this);
    const int pad = compact ? 14 : 16;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(0);
    col->addWidget(_title);
    col->addSpacing(6);
    col->addWidget(_description);
    col->addSpacing(compact ? 6 : 8);
    // In the full card a stretch before the kind pushes the kind and the button to the bottom; in
    // the compact card the stretch after them keeps everything at the top.
    if (!compact)
        col->addStretch(1);   // the kind and the button sit at the bottom of the card
    col->addWidget(_type);
    col->addSpacing(8);
    col->addWidget(_open);
    if (compact)
        col->addStretch(1);
}

QString HelperCard::typeLabel() const
{
    // Returns the text made by helper::typeLabel from the item's type when the card was built.
    return _type->text();
}

void HelperCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The white rounded rectangle is the card's only background; the frame itself draws no border,
    // and the drop shadow follows this painted shape.
    path.addRoundedRect(QRectF(rect()), _radius, _radius);
    p.fillPath(path, Qt::white);
}
