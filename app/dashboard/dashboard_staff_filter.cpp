/*
 * Builds the date filter: a title, two date pills with Clear, and a flow of preset chips from
 * period::dashboardChips. It emits only requests (a preset key, start, end, clear) and shows
 * whatever setPeriod is given. setPhone switches the pills between a column and a row by replacing
 * _pills' layout, while the widgets themselves stay the same.
 */
#include "dashboard/dashboard_staff_filter.h"

#include "model/period.h"
#include "widget/date_pill.h"
#include "widget/flow_layout.h"
#include "widget/preset_chip.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The pills, "-" and Clear take _pills as their parent, which requires _pills to be declared, and
// so constructed, before them.
StaffFilter::StaffFilter(QWidget *parent)
    : QWidget(parent), _title(new QLabel(u"Filter Tanggal"_s, this)), _pills(new QWidget(this)),
      _start(new DatePill(u"Tanggal Awal"_s, u"\u2014"_s, _pills)), _between(new QLabel(u"-"_s, _pills)),
      _end(new DatePill(u"Tanggal Akhir"_s, u"\u2014"_s, _pills)), _clear(new QPushButton(u"Clear"_s, _pills))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(_title);
    col->addWidget(_pills);
    _between->setFont(theme::font(16, QFont::Bold));
    _clear->setObjectName(u"clearButton"_s);
    _clear->setCursor(Qt::PointingHandCursor);
    _clear->setStyleSheet(u"#clearButton { background: white; border: 1px solid "_s + theme::css(theme::text())
                          + u"; border-radius: 14px; padding: 6px 18px; font-weight: 600; }"
                            "#clearButton:hover { background: "_s + theme::css(theme::chipFill()) + u"; }"_s);

    auto *chipBox = new QWidget(this);
    auto *flow = new FlowLayout(chipBox, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const period::Chip &c : period::dashboardChips()) {
        auto *chip = new PresetChip(c.label, chipBox);
        flow->addWidget(chip);
        _chips.insert(c.key, chip);
        // Each chip captures its own key by value, so a click reports the preset it was made for.
        connect(chip, &QPushButton::clicked, this, [this, key = c.key] { emit presetChosen(key); });
    }
    col->addWidget(chipBox);

    connect(_start, &DatePill::clicked, this, &StaffFilter::startRequested);
    connect(_end, &DatePill::clicked, this, &StaffFilter::endRequested);
    connect(_clear, &QPushButton::clicked, this, &StaffFilter::clearRequested);
    // Builds the first layout for the default _phone, then shows an empty period.
    _arrange();
    setPeriod({});
}

void StaffFilter::setPeriod(const staff_period::State &period)
{
    _start->setValue(staff_period::pillText(period.start));
    _end->setValue(staff_period::pillText(period.end));
    for (auto it = _chips.cbegin(); it != _chips.cend(); ++it)
        it.value()->setSelected(it.key() == period.preset);
}

void StaffFilter::setPhone(bool phone)
{
    // _arrange already ran in the constructor, so this only relays out when the phone flag
    // actually changes.
    if (_arranged && _phone == phone)
        return;
    _phone = phone;
    _arrange();
}

void StaffFilter::_arrange()
{
    _arranged = true;
    _title->setFont(theme::font(_phone ? 18 : 20, QFont::Bold));
    // The pills stay children of _pills; only their layout changes.
    delete _pills->layout();
    if (_phone) {
        auto *col = new QVBoxLayout(_pills);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        col->addWidget(_start);
        col->addWidget(_end);
        col->addWidget(_clear, 0, Qt::AlignLeft);
        // The "-" between the dates only makes sense in a row.
        _between->hide();
        // Lifts the 280-pixel cap that the row arrangement sets.
        _start->setMaximumWidth(QWIDGETSIZE_MAX);
        _end->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        auto *row = new QHBoxLayout(_pills);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(_start, 1);
        row->addWidget(_between);
        row->addWidget(_end, 1);
        row->addWidget(_clear);
        _between->show();
        _start->setMaximumWidth(280);
        _end->setMaximumWidth(280);
        // The stretch takes the spare width, so the capped pills and Clear stay packed at the
        // left.
        row->addStretch();
    }
}
