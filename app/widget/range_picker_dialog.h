#pragma once

#include "model/period.h"

#include <QDate>
#include <QDialog>

#include <QCoro/QCoroTask>

#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

// The picker's period is the reports' one.
using DateRange = period::Period;

// Picks a period on one calendar: the first click sets the start, the second the end (a second
// click before the start begins again from that day).
class RangePickerDialog final : public QDialog
{
    Q_OBJECT
public:
    RangePickerDialog(DateRange initial, QDate first, QDate last, QWidget *parent = nullptr);

    DateRange range() const { return _range; }
    void clickDay(QDate day);   // what a click on the calendar does
    QCalendarWidget *calendar() const { return _calendar; }
    QPushButton *saveButton() const { return _save; }

private:
    void showRange();

    DateRange _range;
    bool _choosingEnd = false;
    QCalendarWidget *_calendar = nullptr;
    QLabel *_summary = nullptr;
    QPushButton *_save = nullptr;
};

// Opens the picker window-modal and completes with the chosen period, or none when cancelled.
QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget *parent, DateRange initial, QDate first, QDate last);
