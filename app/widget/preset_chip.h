#pragma once

#include <QPushButton>

// A white rounded chip with a thin black border; a click runs its preset. Where a page marks the
// chip of its current preset, that chip is filled with the selection colour.
class PresetChip final : public QPushButton
{
    Q_OBJECT
public:
    explicit PresetChip(const QString &label, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

private:
    bool _selected = false;
};
