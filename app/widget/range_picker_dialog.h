#pragma once

#include "model/period.h"

#include <QDate>
#include <QDialog>

#include <QCoro/QCoroTask>

#include <optional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The picker's period is the reports' one.
using DateRange = period::Period;

// Picks a period on one calendar: the first click sets the start, the second the end (a second
// click before the start begins again from that day). A switch offers typed dates instead
// ("dd/MM/yyyy" in two fields), checked against the same bounds.
class RangePickerDialog final : public QDialog
{
    Q_OBJECT
public:
    RangePickerDialog(DateRange initial, QDate first, QDate last, QWidget *parent = nullptr);

    DateRange range() const { return _range; }
    void clickDay(QDate day);   // what a click on the calendar does
    QCalendarWidget *calendar() const { return _calendar; }
    QPushButton *saveButton() const { return _save; }

    // The second entry mode: typed dates.
    bool typedEntry() const { return _typedEntry; }
    void setTypedEntry(bool typed);
    QPushButton *entryToggle() const { return _entryToggle; }
    QLineEdit *startField() const { return _startField; }
    QLineEdit *endField() const { return _endField; }
    QString typedError() const;

private:
    void showRange();
    void readTyped();

    DateRange _range;
    const QDate _first;
    const QDate _last;
    bool _choosingEnd = false;
    bool _typedEntry = false;
    QCalendarWidget *_calendar = nullptr;
    QLabel *_summary = nullptr;
    QPushButton *_save = nullptr;
    QPushButton *_entryToggle = nullptr;
    QStackedWidget *_pages = nullptr;
    QLineEdit *_startField = nullptr;
    QLineEdit *_endField = nullptr;
    QLabel *_typedErrorLabel = nullptr;
};

// Opens the picker window-modal and completes with the chosen period, or none when cancelled.
QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget *parent, DateRange initial, QDate first, QDate last);
