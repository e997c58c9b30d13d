/*
 * Builds labels, tooltips and button sheets in the theme's fonts and colours, adds drop shadows,
 * moves a widget between two cells of a header grid, and reorders Tab focus. tabInOrder gathers
 * the tab-focusable widgets under each group in one walk of the window's focus chain, then links
 * first, those widgets group by group, and next with pairwise setTabOrder calls.
 */
#include "widget/style_helpers.h"

#include "widget/helper_card.h"
#include "widget/theme.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QTextDocument>

using namespace Qt::StringLiterals;

QLabel *styledLabel(const QString &text, double px, int weight, const QColor &color)
{
    auto *l = new QLabel(text);
    // Names, notes and places come from what users typed: shown as typed, never as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::font(px, weight));
    l->setStyleSheet(u"color:%1; background:transparent;"_s.arg(theme::css(color)));
    return l;
}

ElidedLabel *elidedLabel(double px, int weight, const QColor &color)
{
    auto *l = new ElidedLabel(QString(), 1);
    l->setFont(theme::font(px, weight));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

void tabInOrder(QWidget *first, const QList<QWidget *> &groups, QWidget *next)
{
    // Every group starts with an empty list, so a group with no focusable widgets adds nothing to
    // the chain.
    QHash<QWidget *, QList<QWidget *>> members;
    for (QWidget *g : groups)
        members.insert(g, {});
    // One pass over the window's chain: a group's widgets may be anywhere in it once moved.
    QWidget *window = next->window();
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;   // Qt keeps such widgets out of any new order
        // A widget joins the list of its nearest ancestor that is a group, so with nested groups
        // it counts only for the inner one; widgets under no group keep their place.
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (auto it = members.find(p); it != members.end()) {
                it->append(w);
                break;
            }
    }
    QList<QWidget *> chain;
    if (first)
        chain << first;
    for (QWidget *g : groups)
        chain << members.value(g);
    chain << next;
    // Each call puts chain[i] right after chain[i - 1]: with first, groups holding a and b, and
    // next, Tab runs first, a, b, next.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QWidget *tabNeighbour(QWidget *w, bool forward)
{
    QWidget *window = w->window();
    // Stopping at the window or on coming back to w means a chain with no other tab-focusable
    // widget gives null.
    for (QWidget *n = forward ? w->nextInFocusChain() : w->previousInFocusChain(); n != window && n != w;
         n = forward ? n->nextInFocusChain() : n->previousInFocusChain())
        if (n->focusPolicy() & Qt::TabFocus)
            return n;
    return nullptr;
}

QString plainToolTip(const QString &text)
{
    // An empty text gives a null string, so no tooltip shows; any other text is escaped and
    // wrapped as rich text.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void addShadow(QWidget *w, const QColor &color, qreal blur, qreal dy)
{
    auto *s = new QGraphicsDropShadowEffect(w);
    s->setColor(color);
    s->setBlurRadius(blur);
    s->setOffset(0, dy);
    w->setGraphicsEffect(s);
}

void placeBesideOrUnder(QGridLayout *grid, QWidget *w, bool under)
{
    // Removing first lets this run again as the width changes: w moves and is never left in both
    // cells.
    grid->removeWidget(w);
    if (under)
        grid->addWidget(w, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    else
        grid->addWidget(w, 0, 2, Qt::AlignVCenter);
}

QString outlinedButtonStyle()
{
    return u"QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 16px;"
           " min-height: 20px; padding: 6px 14px; font-weight: 600; }"
           " QPushButton:hover { background: %2; }"
           " QPushButton:disabled { color: %3; border-color: %3; }"_s
        .arg(theme::css(theme::text()), theme::css(theme::chipFill()), theme::css(theme::disabledText()));
}

QString filledButtonStyle()
{
    return u"QPushButton { background: %1; color: white; border: none; border-radius: 16px; min-height: 20px;"
           " padding: 6px 16px;"
           " font-weight: 600; }"
           " QPushButton:hover { background: %2; }"
           " QPushButton:disabled { background: %3; color: %4; }"_s
        .arg(theme::css(theme::dark()), theme::css(theme::darkHover()), theme::css(theme::darkDisabled()),
             theme::css(theme::onDarkDisabled()));
}
