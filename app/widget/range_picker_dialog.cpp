/*
 * Lets the user pick a date range between first and last, either by clicking two days on a
 * calendar or by typing both dates as dd/MM/yyyy. The two modes share _range and switch through
 * setTypedEntry. Calendar clicks go to clickDay and showRange, which highlight the days and enable
 * Simpan once both ends are set. Field edits go to readTyped, which validates and enables Simpan
 * only when there is no error. pickDateRange opens the dialog on the parent's window and awaits it
 * without a nested event loop.
 */
#include "widget/range_picker_dialog.h"
#include "widget/icons.h"
#include "widget/theme.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

namespace {

constexpr auto kTypedFormat = "dd/MM/yyyy";

QString shown(QDate d)
{
    // An invalid date is shown as an em dash, as happens for a range whose end is not yet clicked.
    static const QLocale id(QLocale::Indonesian, QLocale::Indonesia);
    return d.isValid() ? id.toString(d, QStringLiteral("d MMM yyyy")) : QStringLiteral("\u2014");
}

} // namespace

RangePickerDialog::RangePickerDialog(DateRange initial, QDate first, QDate last, QWidget *parent)
    : QDialog(parent), _range(initial), _first(first), _last(last)
{
    setObjectName(QStringLiteral("rangePickerDialog"));
    setWindowTitle(QStringLiteral("Pilih Rentang Tanggal"));
    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    _summary = new QLabel(this);
    _summary->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    head->addWidget(_summary, 1);
    _entryToggle = new QPushButton(this);
    _entryToggle->setObjectName(QStringLiteral("rangeEntryToggle"));
    _entryToggle->setFlat(true);
    _entryToggle->setCursor(Qt::PointingHandCursor);
    head->addWidget(_entryToggle);
    layout->addLayout(head);

    _pages = new QStackedWidget(this);
    _calendar = new QCalendarWidget(_pages);
    _calendar->setLocale(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    _calendar->setGridVisible(false);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Days outside first..last cannot be clicked, and the initial start, when valid, is selected.
    _calendar->setDateRange(first, last);
    if (_range.start.isValid())
        _calendar->setSelectedDate(_range.start);
    _pages->addWidget(_calendar);

    auto *typed = new QWidget(_pages);
    auto *form = new QFormLayout(typed);
    _startField = new QLineEdit(typed);
    _startField->setObjectName(QStringLiteral("rangeStartField"));
    _endField = new QLineEdit(typed);
    _endField->setObjectName(QStringLiteral("rangeEndField"));
    for (QLineEdit *field : {_startField, _endField}) {
        field->setPlaceholderText(QStringLiteral("HH/BB/TTTT"));
        // textEdited fires only for user edits, not for setText, so setTypedEntry calls readTyped
        // itself after filling the fields.
        connect(field, &QLineEdit::textEdited, this, &RangePickerDialog::readTyped);
    }
    form->addRow(QStringLiteral("Tanggal Awal"), _startField);
    form->addRow(QStringLiteral("Tanggal Akhir"), _endField);
    _typedErrorLabel = new QLabel(typed);
    _typedErrorLabel->setObjectName(QStringLiteral("rangeTypedError"));
    _typedErrorLabel->setWordWrap(true);
    _typedErrorLabel->setStyleSheet(QStringLiteral("color: ") + theme::css(theme::error()) + QStringLiteral(";"));
    form->addRow(_typedErrorLabel);
    _pages->addWidget(typed);
    layout->addWidget(_pages);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Batal"), QDialogButtonBox::RejectRole);
    _save = buttons->addButton(QStringLiteral("Simpan"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_calendar, &QCalendarWidget::clicked, this, &RangePickerDialog::clickDay);
    connect(_entryToggle, &QPushButton::clicked, this, [this] { setTypedEntry(!_typedEntry); });
    // Runs once to set the toggle's text and icon, the highlight and the Save state before the
    // dialog is shown.
    setTypedEntry(false);
}

void RangePickerDialog::setTypedEntry(bool typed)
{
    _typedEntry = typed;
    _entryToggle->setText(typed ? QStringLiteral("Kalender") : QStringLiteral("Ketik Tanggal"));
    _entryToggle->setIcon(appIcon(typed ? AppIcon::Calendar : AppIcon::Edit, theme::ink()));
    if (typed) {
        // The fields start from the period chosen so far.
        _startField->setText(_range.start.isValid() ? _range.start.toString(QString::fromLatin1(kTypedFormat)) : QString());
        _endField->setText(_range.end.isValid() ? _range.end.toString(QString::fromLatin1(kTypedFormat)) : QString());
        _pages->setCurrentIndex(1);
        readTyped();
        _startField->setFocus();
    } else {
        // Returning to the calendar restarts the two-click cycle, so the next click begins a new
        // start.
        _choosingEnd = false;
        if (_range.start.isValid())
            _calendar->setSelectedDate(_range.start);
        _pages->setCurrentIndex(0);
        showRange();
    }
}

QString RangePickerDialog::typedError() const
{
    return _typedEntry ? _typedErrorLabel->text() : QString();
}

void RangePickerDialog::readTyped()
{
    const auto read = [](const QLineEdit *field) {
        return QDate::fromString(field->text().trimmed(), QString::fromLatin1(kTypedFormat));
    };
    const QDate start = read(_startField);
    const QDate end = read(_endField);
    QString error;
    // The checks run in order: both dates parse, both lie within first..last, then start is not
    // after end. Only the first failure's message is shown.
    if (!start.isValid() || !end.isValid())
        error = QStringLiteral("Format tanggal tidak valid (HH/BB/TTTT).");
    else if (start < _first || end > _last || start > _last || end < _first)
        error = QStringLiteral("Tanggal di luar rentang ") + shown(_first) + QStringLiteral(" \u2014 ") + shown(_last) + u'.';
    else if (start > end)
        error = QStringLiteral("Tanggal awal setelah tanggal akhir.");
    _typedErrorLabel->setText(error);
    // Any error clears the range, so switching back to the calendar then shows no selection.
    _range = error.isEmpty() ? DateRange{start, end} : DateRange{};
    _summary->setText(shown(_range.start) + QStringLiteral(" \u2014 ") + shown(_range.end));
    _save->setEnabled(error.isEmpty());
}

void RangePickerDialog::clickDay(QDate day)
{
    // The first click, or a click before the current start, begins a new range with no end; the
    // next click on or after the start closes it. Clicking the 10th and then the 5th leaves the
    // start on the 5th, still awaiting an end.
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
    // A null date clears the formats of all days, so a previous range's highlight never lingers.
    _calendar->setDateTextFormat(QDate(), QTextCharFormat());   // clears every day's format
    if (_range.start.isValid() && _range.end.isValid()) {
        QTextCharFormat inRange;
        inRange.setBackground(theme::selection());
        // The validity check ends the loop if addDays leaves the supported date range.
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
    // finished carries accept or reject. The QPointer catches a dialog destroyed meanwhile, which
    // yields no range.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    // The range is read before deleteLater. A half-finished calendar range counts as no choice
    // even when accepted.
    const DateRange chosen = dialog->range();
    dialog->deleteLater();
    if (result != QDialog::Accepted || !chosen.start.isValid() || !chosen.end.isValid())
        co_return std::nullopt;
    co_return chosen;
}
