#include "widget/date_pill.h"
#include "widget/theme.h"

#include "widget/icons.h"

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
    setStyleSheet(QStringLiteral(
        "#datePill { background: ") + theme::css(theme::chipFill()) + QStringLiteral("; border: 1px solid ")
            + theme::css(theme::hint()) + QStringLiteral("; border-radius: 22px; }"
        "#datePill:focus { border: 2px solid ") + theme::css(theme::accent()) + QStringLiteral("; }"));
    setMinimumHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 14, 4);
    row->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(appIcon(AppIcon::Calendar).pixmap(18, 18));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    _label = new QLabel(label, this);
    _label->setStyleSheet(QStringLiteral("color: ") + theme::css(theme::hint()) + QStringLiteral("; font-size: 11px;"));
    _value = new QLabel(value, this);
    _value->setStyleSheet(QStringLiteral("color: ")
        + theme::css(theme::text()) + QStringLiteral("; font-weight: bold;"));
    _value->setMinimumWidth(20);
    texts->addWidget(_label);
    texts->addWidget(_value);
    row->addLayout(texts, 1);
}

void DatePill::setValue(const QString &value)
{
    // One line, cut with an ellipsis when the pill is narrow.
    _value->setToolTip(value);
    _value->setText(value);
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

void DatePill::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}
