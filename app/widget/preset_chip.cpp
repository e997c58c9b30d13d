/*
 * A QPushButton styled as a rounded chip from theme colours. Its fill follows hover, press and a
 * dynamic selected property.
 */
#include "widget/preset_chip.h"
#include "widget/theme.h"

#include <QStyle>

PresetChip::PresetChip(const QString &label, QWidget *parent) : QPushButton(label, parent)
{
    setObjectName(QStringLiteral("presetChip"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "#presetChip { background: white; border: 1px solid ")
            + theme::css(theme::hint()) + QStringLiteral("; border-radius: 12px;"
        " padding: 5px 14px; font-weight: 600; color: ") + theme::css(theme::text()) + QStringLiteral("; }"
        "#presetChip:hover { background: ") + theme::css(theme::chipFill()) + QStringLiteral("; }"
        "#presetChip:pressed, #presetChip[selected=\"true\"] { background: ") + theme::css(theme::selection())
            + QStringLiteral("; }"));
}

void PresetChip::setSelected(bool selected)
{
    // Skipping an unchanged state avoids a needless re-polish. The property drives the
    // [selected="true"] rule.
    if (_selected == selected)
        return;
    _selected = selected;
    setProperty("selected", selected);
    // A dynamic property reaches the style sheet only once the style is applied again.
    style()->unpolish(this);
    style()->polish(this);
}
