/*
 * Builds the reports' period bar: a title row carrying the range and clear buttons, two equally
 * stretched date pills, and a flowing row of preset chips, all styled from theme colours. The bar
 * holds no period itself. Taps become signals, and setValues and addTrailing let the page fill in
 * the texts and add extra rows.
 */
#include "widget/period_filter_bar.h"
#include "widget/theme.h"

#include "widget/date_pill.h"
#include "widget/flow_layout.h"
#include "widget/preset_chip.h"
#include "widget/icons.h"
#include "widget/wrap_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PeriodFilterBar::PeriodFilterBar(const QString &title, const QList<Preset> &presets, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("periodFilterBar"));
    // The selectors match the object names set below, so renaming a button drops its style.
    setStyleSheet(QStringLiteral(
        "#periodFilterBar { background: ") + theme::css(theme::frosted()) + QStringLiteral("; border-radius: 16px; }"
        "QPushButton#rangeButton { background: ")
            + theme::css(theme::accent()) + QStringLiteral("; color: white; border-radius: 12px; padding: 5px 14px; }"
        "QPushButton#clearButton { background: transparent; border: 1px solid ")
            + theme::css(theme::accent()) + QStringLiteral("; color: ")
                + theme::css(theme::accent()) + QStringLiteral(";"
        " border-radius: 12px; padding: 5px 14px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto *caption = new QLabel(title);
    caption->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: ")
        + theme::css(theme::text()) + QStringLiteral(";"));
    auto *top = new WrapRow(caption, this);
    _range = new QPushButton(appIcon(AppIcon::DateRange, Qt::white), QStringLiteral("Rentang Tanggal"), this);
    _range->setObjectName(QStringLiteral("rangeButton"));
    _clear = new QPushButton(QStringLiteral("Clear"), this);
    _clear->setObjectName(QStringLiteral("clearButton"));
    top->addTrailing(_range);
    top->addTrailing(_clear);
    column->addWidget(top);

    auto *pills = new QHBoxLayout;
    _start = new DatePill(QStringLiteral("Tanggal Awal"), QStringLiteral("\u2014"), this);
    _end = new DatePill(QStringLiteral("Tanggal Akhir"), QStringLiteral("\u2014"), this);
    auto *dash = new QLabel(QStringLiteral("-"), this);
    dash->setStyleSheet(QStringLiteral("font-weight: bold;"));
    pills->addWidget(_start, 1);
    pills->addWidget(dash);
    pills->addWidget(_end, 1);
    column->addLayout(pills);

    auto *chipsHost = new QWidget(this);
    auto *chips = new FlowLayout(chipsHost, 8);
    for (const Preset &preset : presets) {
        auto *chip = new PresetChip(preset.label, chipsHost);
        chip->setProperty("presetKey", preset.key);
        chips->addWidget(chip);
        // Each chip carries its key twice: as the presetKey property that presetButton searches,
        // and by value in the lambda that emits presetChosen.
        connect(chip, &QPushButton::clicked, this, [this, key = preset.key] { emit presetChosen(key); });
    }
    column->addWidget(chipsHost);

    connect(_range, &QPushButton::clicked, this, &PeriodFilterBar::rangeRequested);
    connect(_clear, &QPushButton::clicked, this, &PeriodFilterBar::clearRequested);
    // Tapping either pill asks for the same range dialog as the button does.
    connect(_start, &DatePill::clicked, this, &PeriodFilterBar::rangeRequested);
    connect(_end, &DatePill::clicked, this, &PeriodFilterBar::rangeRequested);
}

void PeriodFilterBar::setValues(const QString &start, const QString &end)
{
    _start->setValue(start);
    _end->setValue(end);
}

void PeriodFilterBar::addTrailing(QWidget *widget, Qt::Alignment alignment, int stretch)
{
    // The trailing line is created on first use and appended after the chip row. It starts with a
    // stretch: left-aligned widgets are inserted before it and right-aligned ones after it. Adding
    // A left, B right, then C left gives A, C, space, B.
    if (!_trailing) {
        _trailing = new QHBoxLayout;
        _trailing->addStretch(1);
        _trailingLeft = 0;
        // The cast relies on the constructor's column being the bar's layout.
        static_cast<QVBoxLayout *>(layout())->addLayout(_trailing);
    }
    if (alignment & Qt::AlignRight)
        _trailing->addWidget(widget, stretch);
    else
        _trailing->insertWidget(_trailingLeft++, widget, stretch);
}

QPushButton *PeriodFilterBar::presetButton(const QString &key) const
{
    // Searches recursively and returns the first chip with the key, or nullptr when none matches.
    for (auto *chip : findChildren<PresetChip *>())
        if (chip->property("presetKey").toString() == key)
            return chip;
    return nullptr;
}

QList<PeriodFilterBar::Preset> PeriodFilterBar::chipsOf(const period::Presets &presets)
{
    QList<Preset> chips;
    for (const period::Preset &p : presets)
        chips.append({p.label, p.key});
    return chips;
}
