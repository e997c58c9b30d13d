#include "widget/style_helpers.h"

#include "widget/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>

using namespace Qt::StringLiterals;

QLabel *styledLabel(const QString &text, double px, int weight, const QColor &color)
{
    auto *l = new QLabel(text);
    l->setFont(theme::font(px, weight));
    l->setStyleSheet(u"color:%1; background:transparent;"_s.arg(theme::css(color)));
    return l;
}

void addShadow(QWidget *w, const QColor &color, qreal blur, qreal dy)
{
    auto *s = new QGraphicsDropShadowEffect(w);
    s->setColor(color);
    s->setBlurRadius(blur);
    s->setOffset(0, dy);
    w->setGraphicsEffect(s);
}
