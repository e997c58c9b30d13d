#pragma once

#include <QPushButton>

// A white rounded chip with a thin black border; a click runs its preset. No selected state.
class PresetChip final : public QPushButton
{
    Q_OBJECT
public:
    explicit PresetChip(const QString &label, QWidget *parent = nullptr);
};
