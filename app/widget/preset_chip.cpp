#include "widget/preset_chip.h"

PresetChip::PresetChip(const QString &label, QWidget *parent) : QPushButton(label, parent)
{
    setObjectName(QStringLiteral("presetChip"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "#presetChip { background: white; border: 1px solid rgba(0,0,0,0.54); border-radius: 12px;"
        " padding: 5px 14px; font-weight: 600; color: rgba(0,0,0,0.87); }"
        "#presetChip:hover { background: #FFF1F3; }"
        "#presetChip:pressed { background: #FFE4E9; }"));
}
