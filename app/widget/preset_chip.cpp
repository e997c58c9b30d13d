#include "widget/preset_chip.h"
#include "widget/theme.h"

PresetChip::PresetChip(const QString &label, QWidget *parent) : QPushButton(label, parent)
{
    setObjectName(QStringLiteral("presetChip"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "#presetChip { background: white; border: 1px solid ")
            + theme::css(theme::hint()) + QStringLiteral("; border-radius: 12px;"
        " padding: 5px 14px; font-weight: 600; color: ") + theme::css(theme::text()) + QStringLiteral("; }"
        "#presetChip:hover { background: ") + theme::css(theme::chipFill()) + QStringLiteral("; }"
        "#presetChip:pressed { background: ") + theme::css(theme::selection()) + QStringLiteral("; }"));
}
