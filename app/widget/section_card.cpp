/*
 * Provides a rounded, outlined QFrame with a drop shadow. Its vertical layout holds the content
 * with 16 px margins, and resizeEvent emits the usable inner width whenever the card's width
 * changes.
 */
#include "widget/section_card.h"

#include "widget/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kPadding = 16;
}

SectionCard::SectionCard(QWidget *parent) : QFrame(parent), _body(new QVBoxLayout(this))
{
    // The object name scopes the stylesheet to this frame, so child widgets do not take its
    // background, border or radius.
    setObjectName(u"sectionCard"_s);
    setStyleSheet(u"QFrame#sectionCard { background: "_s + theme::css(theme::sectionCard()) + u"; border: 1px solid "_s
                  + theme::css(theme::sectionCardBorder()) + u"; border-radius: 22px; }"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _body->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    _body->setSpacing(12);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(theme::sectionCardShadow());
    shadow->setOffset(0, 8);
    shadow->setBlurRadius(18);
    setGraphicsEffect(shadow);
}

int SectionCard::innerWidth() const
{
    // Clamped at 0 for very narrow cards; example: a contents width of 300 gives 268.
    return std::max(0, contentsRect().width() - 2 * kPadding);   // inside the outline
}

void SectionCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Height-only resizes do not emit.
    if (event->size().width() != event->oldSize().width())
        emit innerWidthChanged(innerWidth());
}
