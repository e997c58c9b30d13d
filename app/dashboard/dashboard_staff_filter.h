#pragma once
// The staff dashboard's period filter: "Filter Tanggal", the pills "Tanggal Awal" and "Tanggal
// Akhir" with "Clear" (stacked on phones, in one row otherwise) and the preset chips. The page
// owns the period; the filter shows it and reports taps.

#include "model/staff_period.h"

#include <QHash>
#include <QString>
#include <QWidget>

class DatePill;
class PresetChip;
class QLabel;
class QPushButton;

class StaffFilter final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffFilter)
public:
    explicit StaffFilter(QWidget *parent = nullptr);

    void setPeriod(const staff_period::State &period);
    void setPhone(bool phone);

    DatePill *startPill() const { return _start; }
    DatePill *endPill() const { return _end; }
    QPushButton *clearButton() const { return _clear; }
    PresetChip *chip(const QString &key) const { return _chips.value(key); }

signals:
    void startRequested();
    void endRequested();
    void clearRequested();
    void presetChosen(const QString &key);

private:
    void _arrange();

    QLabel *_title;
    QWidget *_pills;
    DatePill *_start;
    QLabel *_between;
    DatePill *_end;
    QPushButton *_clear;
    QHash<QString, PresetChip *> _chips;
    bool _phone = false;
    bool _arranged = false;
};
