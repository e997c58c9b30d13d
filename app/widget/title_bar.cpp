/*
 * Builds a page's title bar on a grid. The grid holds an optional menu button and back button,
 * then the title label in the only stretching column, then a box of action buttons. That box sits
 * either in a fourth column or on a second row spanning the first three. Every change that can
 * alter widths ends in _wrapActions: new title text, button visibility, added actions, a resize or
 * a font change. _wrapActions measures the full title against the bar's width, moves the box
 * through _placeActions only when its place flips, and fixes the bar height.
 */
#include "widget/title_bar.h"

#include "widget/theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// On a narrow window the title gives way, elided, so that the actions beside it stay whole.
class TitleLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    // Reports a minimum width of two M's plus an ellipsis, so the grid can squeeze the title to
    // almost nothing rather than widen the bar; the height is QLabel's own.
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(u"MM\u2026"_s), QLabel::minimumSizeHint().height()};
    }

protected:
    // Draws the text itself instead of calling QLabel's painting, so what appears is the elided
    // string in the rectangle worked out here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        QRect r = contentsRect();
        // elidedText returns the text unchanged when it fits, so shown equals text() exactly when
        // nothing was cut.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        if (alignment() & Qt::AlignHCenter) {
            // Centred on the whole bar, not on what the buttons leave, as far as the room allows.
            const int textWidth = fontMetrics().horizontalAdvance(shown) + 1;
            // The bar's midpoint is mapped into the label's own coordinates; with no parent the
            // label's own centre is used.
            const int centre = parentWidget() ? mapFromParent(QPoint(parentWidget()->width() / 2, 0)).x() : r.center().x();
            // The text may start no further left than the contents rect and end no further right;
            // the inner max keeps the upper bound at or above the lower one when the text is wider
            // than the room. Example: r from 0 to 199, text 80 wide, bar centre at 30: 30 − 40 =
            // −10, clamped up to 0 (upper bound 200 − 80 = 120).
            const int left = std::clamp(centre - textWidth / 2, r.left(), std::max(r.left(), r.right() + 1 - textWidth));
            // Capped at r.width() so a text wider than the room still draws inside the label.
            r = QRect(left, r.top(), std::min(textWidth, r.width()), r.height());
        }
        p.drawText(r, int(alignment()), shown);
        // The whole title stays one hover away while it is cut.
        if (const QString tip = shown == text() ? QString() : text(); toolTip() != tip)
            setToolTip(tip);
    }
};

} // namespace

// Each call creates a new button owned by parent; the tooltip also becomes the accessible name,
// giving the icon-only button a readable name.
QToolButton *makeIconButton(AppIcon icon, const QString &tooltip, QWidget *parent, int iconSize)
{
    auto *b = new QToolButton(parent);
    b->setIcon(appIcon(icon, theme::ink(), iconSize));
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // The hover colour is written into the sheet when the button is made, not looked up again
    // later.
    b->setStyleSheet(u"QToolButton { border: none; border-radius: 20px; padding: 8px; background: transparent; }"
                     "QToolButton:hover { background: "_s + theme::css(theme::hover()) + u"; }"_s);
    return b;
}

// Members are initialised in declaration order, which creates _actionsBox before the _actions
// layout built on it.
TitleBar::TitleBar(const QString &title, QWidget *parent)
    : QWidget(parent), _title(new TitleLabel(title, this)), _menu(makeIconButton(AppIcon::Menu, u"Menu"_s, this)),
      _back(makeIconButton(AppIcon::Back, u"Kembali"_s, this)), _actionsBox(new QWidget(this)),
      _actions(new QHBoxLayout(_actionsBox)), _grid(new QGridLayout(this))
{
    _title->setTextFormat(Qt::PlainText);   // a business's name may stand here
    _actions->setContentsMargins(0, 0, 0, 0);
    _actions->setSpacing(4);
    _grid->setContentsMargins(8, 4, 8, 4);
    _grid->setHorizontalSpacing(4);
    _grid->setVerticalSpacing(0);
    _grid->addWidget(_menu, 0, 0);
    _grid->addWidget(_back, 0, 1);
    _grid->addWidget(_title, 0, 2);
    // Only the title column stretches, so the buttons keep their hinted widths and the title takes
    // the rest.
    _grid->setColumnStretch(2, 1);
    // Needed because _actionsUnder already starts false: _wrapActions adds the box only when the
    // placement flips, so without this the box would never enter the grid.
    _placeActions(false);
    _title->setTextInteractionFlags(Qt::NoTextInteraction);
    _menu->setObjectName(u"menuButton"_s);
    _back->setObjectName(u"backButton"_s);
    // Both buttons start hidden; setMenuVisible and setBackVisible reveal them.
    _menu->hide();
    _back->hide();
    connect(_menu, &QToolButton::clicked, this, &TitleBar::menuRequested);
    connect(_back, &QToolButton::clicked, this, &TitleBar::backRequested);
    _applyMetrics();
}

// Only alignment changes and the fit check ignores it, so a repaint is enough and no rewrap is
// needed.
void TitleBar::setTitleCentered(bool centered)
{
    _title->setAlignment((centered ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    _title->update();
}

void TitleBar::setTitle(const QString &title)
{
    _title->setText(title);
    _wrapActions();
}

QString TitleBar::title() const
{
    return _title->text();
}

void TitleBar::setMenuVisible(bool visible)
{
    _menu->setVisible(visible);
    _wrapActions();
}

void TitleBar::setBackVisible(bool visible)
{
    _back->setVisible(visible);
    _wrapActions();
}

QToolButton *TitleBar::addAction(AppIcon icon, const QString &tooltip)
{
    QToolButton *b = makeIconButton(icon, tooltip, this);
    addWidget(b);
    return b;
}

void TitleBar::addWidget(QWidget *widget)
{
    _actions->addWidget(widget);
    _wrapActions();
}

void TitleBar::changeEvent(QEvent *event)
{
    // A font change can change the title's measured width, so metrics are reapplied, which also
    // reruns the fit check.
    if (event->type() == QEvent::FontChange)
        _applyMetrics();
    QWidget::changeEvent(event);
}

void TitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The fit depends on width(), so every resize rechecks it.
    _wrapActions();
}

void TitleBar::_applyMetrics()
{
    const bool compact = theme::currentTextScale().compact;
    // Title 18 bold (16 and a 52-high bar in the compact theme).
    QFont f = theme::font(compact ? 16 : 18, QFont::Bold);
    _title->setFont(f);
    QPalette p = _title->palette();
    p.setColor(QPalette::WindowText, theme::ink());
    _title->setPalette(p);
    // The new font changes the title's measured width, so placement is checked again.
    _wrapActions();
}

void TitleBar::_wrapActions()
{
    // The actions go under the title when the two do not fit side by side: a title is read whole
    // and the actions stay whole.
    int lead = 0;
    // Counts only buttons not explicitly hidden; isHidden, unlike isVisible, is false for a shown
    // button even while the bar itself is not yet on screen.
    for (const QWidget *b : {static_cast<QWidget *>(_menu), static_cast<QWidget *>(_back)})
        if (!b->isHidden())
            lead += b->sizeHint().width() + _grid->horizontalSpacing();
    const QMargins m = _grid->contentsMargins();
    // Uses the whole unelided title plus 2 pixels, so the actions drop under as soon as the title
    // would have to be cut.
    const int titleWidth = _title->fontMetrics().horizontalAdvance(_title->text()) + 2;
    const bool hasActions = _actions->count() > 0;
    const int actionsWidth = hasActions ? _actionsBox->sizeHint().width() + _grid->horizontalSpacing() : 0;
    // Example: margins 8 and 8, no lead buttons, title 200, actions box 100 plus 4 spacing: 320 is
    // needed, so a 300-wide bar puts the actions under and a 320-wide one keeps them beside.
    const bool under = hasActions && m.left() + lead + titleWidth + actionsWidth + m.right() > width();
    // An empty actions box is hidden so it takes up no room in the grid.
    _actionsBox->setVisible(hasActions);
    // Moving the box only when the placement flips avoids re-adding it to the grid on every
    // resize.
    if (under != _actionsUnder)
        _placeActions(under);
    const int barHeight = theme::currentTextScale().compact ? 52 : 56;
    // With the actions under, the height is the bar height plus the box height plus a 4-pixel gap,
    // e.g. 56 + 40 + 4 = 100 for a 40-high box.
    setFixedHeight(under ? barHeight + _actionsBox->sizeHint().height() + 4 : barHeight);
}

void TitleBar::_placeActions(bool under)
{
    _actionsUnder = under;
    // The box is removed first so it never occupies two cells; on the second row it spans columns
    // 0 to 2 and is right-aligned.
    _grid->removeWidget(_actionsBox);
    if (under)
        _grid->addWidget(_actionsBox, 1, 0, 1, 3, Qt::AlignRight | Qt::AlignVCenter);
    else
        _grid->addWidget(_actionsBox, 0, 3, Qt::AlignVCenter);
}
