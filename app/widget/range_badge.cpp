/*
 * A pill showing the income-per-mato range text with a check or warning icon. It is coloured by
 * whether income_mato judges the day count sufficient, and hidden while no count is set.
 */
#include "widget/range_badge.h"

#include "model/income_mato.h"
#include "widget/icons.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

RangeBadge::RangeBadge(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"rangeBadge"_s);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 14, 6);
    row->setSpacing(8);
    _icon = new QLabel(this);
    _text = new QLabel(this);
    _text->setTextFormat(Qt::PlainText);
    row->addWidget(_icon);
    row->addWidget(_text, 1);
    // Starting with no days keeps the badge hidden until a page sets a count.
    setDays(std::nullopt);
}

void RangeBadge::setDays(std::optional<qint64> days)
{
    _days = days;
    setVisible(days.has_value());
    // Clearing the days only hides the badge. The label keeps its old text, which text() masks by
    // returning an empty string.
    if (!days)
        return;
    const bool ok = isOk();
    const QColor fill = ok ? theme::badgeOkFill() : theme::badgeShortFill();
    const QColor text = ok ? theme::badgeOkText() : theme::badgeShortText();
    setStyleSheet(u"#rangeBadge { background: %1; border: 1px solid %2; border-radius: 14px; }"_s.arg(
        theme::css(fill), theme::css(theme::ink())));
    _icon->setPixmap(iconPixmap(ok ? AppIcon::CheckCircle : AppIcon::Warning,
                                ok ? theme::badgeOkIcon() : theme::badgeShortIcon(), 16));
    _text->setStyleSheet(u"color: %1; font-weight: bold;"_s.arg(theme::css(text)));
    _text->setText(income_mato::rangeBadgeText(*days));
}

QString RangeBadge::text() const
{
    return _days ? _text->text() : QString();
}

bool RangeBadge::isOk() const
{
    return _days && income_mato::rangeBadgeOk(*_days);
}
