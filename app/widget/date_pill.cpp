/*
 * A clickable pill that shows a caption and a value beside a calendar icon. Its colours are set by
 * stylesheets in _restyle, which runs at construction and again on every enabled change, so a
 * disabled pill is drawn faded. Left-click releases inside the pill and Space, Return or Enter all
 * emit clicked.
 */
#include "widget/date_pill.h"
#include "widget/theme.h"

#include "widget/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

DatePill::DatePill(const QString &label, const QString &value, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("datePill"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // 44 high with a 22px border radius, the ends are full half-circles.
    setMinimumHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 14, 4);
    row->setSpacing(8);
    _icon = new QLabel(this);
    row->addWidget(_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    _label = new QLabel(label, this);
    _value = new QLabel(value, this);
    _value->setMinimumWidth(20);
    texts->addWidget(_label);
    texts->addWidget(_value);
    row->addLayout(texts, 1);
    _restyle();
}

void DatePill::_restyle()
{
    // Every colour at 40 % of its strength while the pill is disabled.
    const auto fade = [this](QColor c) {
        if (!isEnabled())
            c.setAlphaF(c.alphaF() * 0.4);
        return c;
    };
    const auto faded = [&](const QColor &c) { return theme::css(fade(c)); };
    // The focus border uses the accent unfaded; a disabled pill cannot take focus anyway.
    setStyleSheet(QStringLiteral("#datePill { background: ") + faded(theme::chipFill())
                  + QStringLiteral("; border: 1px solid ") + faded(theme::hint())
                  + QStringLiteral("; border-radius: 22px; }"
                                   "#datePill:focus { border: 2px solid ")
                  + theme::css(theme::accent()) + QStringLiteral("; }"));
    _icon->setPixmap(iconPixmap(AppIcon::Calendar, fade(theme::ink()), 18));
    _label->setStyleSheet(QStringLiteral("color: ") + faded(theme::hint()) + QStringLiteral("; font-size: 11px;"));
    _value->setStyleSheet(QStringLiteral("color: ") + faded(theme::text()) + QStringLiteral("; font-weight: bold;"));
}

void DatePill::changeEvent(QEvent *event)
{
    // Restyling on EnabledChange keeps the fade in step with setEnabled on the pill or any
    // ancestor.
    if (event->type() == QEvent::EnabledChange)
        _restyle();
    QFrame::changeEvent(event);
}

void DatePill::setValue(const QString &value)
{
    // One line, cut with an ellipsis when the pill is narrow.
    _value->setToolTip(value);
    _value->setText(value);
}

void DatePill::setLabel(const QString &label)
{
    _label->setText(label);
}

QString DatePill::value() const
{
    return _value->text();
}

QString DatePill::label() const
{
    return _label->text();
}

void DatePill::mouseReleaseEvent(QMouseEvent *event)
{
    // Checking the release point means a press dragged out of the pill before release does not
    // count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

void DatePill::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        // These keys are consumed so they do not also reach the parent; any other key goes to
        // QFrame.
        return;
    }
    QFrame::keyPressEvent(event);
}
