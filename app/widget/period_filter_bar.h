#pragma once

#include "model/period.h"

#include <QFrame>
#include <QList>
#include <QString>

class DatePill;
class QHBoxLayout;
class QPushButton;

// The period filter of the reports: a title with "Rentang Tanggal" and "Clear", two date pills
// joined by "-", and a wrapping row of preset chips. The page owns the period; the bar only
// shows it and reports taps.
class PeriodFilterBar final : public QFrame
{
    Q_OBJECT
public:
    struct Preset
    {
        QString label;
        QString key;
    };
    PeriodFilterBar(const QString &title, const QList<Preset> &presets, QWidget *parent = nullptr);
    // One chip for each preset of a page's table, in its order.
    static QList<Preset> chipsOf(const period::Presets &presets);

    // Texts of the two pills ("—" for an unset date is the caller's choice).
    void setValues(const QString &start, const QString &end);
    DatePill *startPill() const { return _start; }
    DatePill *endPill() const { return _end; }
    QPushButton *rangeButton() const { return _range; }
    QPushButton *clearButton() const { return _clear; }
    QPushButton *presetButton(const QString &key) const;
    // A widget on a line of its own at the end of the bar, after any added before it: at the left,
    // or with Qt::AlignRight after the line's free space. A widget with a stretch takes the line's
    // free width (a row of its own parts, for example).
    void addTrailing(QWidget *widget, Qt::Alignment alignment = Qt::AlignLeft, int stretch = 0);

signals:
    void rangeRequested();   // the range button or either pill
    void clearRequested();
    void presetChosen(const QString &key);

private:
    DatePill *_start = nullptr;
    DatePill *_end = nullptr;
    QPushButton *_range = nullptr;
    QPushButton *_clear = nullptr;
    QHBoxLayout *_trailing = nullptr;
    int _trailingLeft = 0;   // widgets before the line's free space
};
