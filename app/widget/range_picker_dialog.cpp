#include "widget/range_picker_dialog.h"
#include "widget/theme.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

namespace {

QString shown(QDate d)
{
    static const QLocale id(QLocale::Indonesian, QLocale::Indonesia);
    return d.isValid() ? id.toString(d, QStringLiteral("d MMM yyyy")) : QStringLiteral("\u2014");
}

} // namespace

RangePickerDialog::RangePickerDialog(DateRange initial, QDate first, QDate last, QWidget *parent)
    : QDialog(parent), _range(initial)
{
    setObjectName(QStringLiteral("rangePickerDialog"));
    setWindowTitle(QStringLiteral("Pilih Rentang Tanggal"));
    auto *layout = new QVBoxLayout(this);
    _summary = new QLabel(this);
    _summary->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    layout->addWidget(_summary);
    _calendar = new QCalendarWidget(this);
    _calendar->setLocale(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    _calendar->setGridVisible(false);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    _calendar->setDateRange(first, last);
    if (_range.start.isValid())
        _calendar->setSelectedDate(_range.start);
    layout->addWidget(_calendar);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Batal"), QDialogButtonBox::RejectRole);
    _save = buttons->addButton(QStringLiteral("Simpan"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_calendar, &QCalendarWidget::clicked, this, &RangePickerDialog::clickDay);
    showRange();
}

void RangePickerDialog::clickDay(QDate day)
{
    if (!_choosingEnd || day < _range.start) {
        _range = {day, QDate()};
        _choosingEnd = true;
    } else {
        _range.end = day;
        _choosingEnd = false;
    }
    showRange();
}

void RangePickerDialog::showRange()
{
    _calendar->setDateTextFormat(QDate(), QTextCharFormat());   // clears every day's format
    if (_range.start.isValid() && _range.end.isValid()) {
        QTextCharFormat inRange;
        inRange.setBackground(theme::selection());
        for (QDate d = _range.start; d <= _range.end && d.isValid(); d = d.addDays(1))
            _calendar->setDateTextFormat(d, inRange);
    }
    _summary->setText(shown(_range.start) + QStringLiteral(" \u2014 ") + shown(_range.end));
    _save->setEnabled(_range.start.isValid() && _range.end.isValid());
}

QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget *parent, DateRange initial, QDate first, QDate last)
{
    QPointer<RangePickerDialog> dialog = new RangePickerDialog(initial, first, last, parent ? parent->window() : nullptr);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const DateRange chosen = dialog->range();
    dialog->deleteLater();
    if (result != QDialog::Accepted || !chosen.start.isValid() || !chosen.end.isValid())
        co_return std::nullopt;
    co_return chosen;
}
