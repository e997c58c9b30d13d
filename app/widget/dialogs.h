#pragma once
// The small dialogs pages ask a question with, each awaited as a coroutine (no nested event loop):
// a confirmation, a line of text, a day. The period is asked with pickDateRange
// (widget/range_picker_dialog.h). Each is window-modal over parent's window and completes with
// nothing (false / nullopt) when dismissed or when its window goes.

#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// A question with "Batal" and yes (default "Hapus"); true only for yes. Object names
// "confirmDialog" and "confirmYes".
QCoro::Task<bool> askConfirm(QWidget *parent, QString title, QString text, QString yes = QStringLiteral("Hapus"));

// A short text, up to three lines in view; completes with the trimmed text ("Simpan") or nothing
// ("Batal").
struct TextQuestion
{
    QString title;
    QString initial;
    QString placeholder;
    QString dialogName = QStringLiteral("textDialog");
    QString fieldName = QStringLiteral("textField");
};
QCoro::Task<std::optional<QString>> askText(QWidget *parent, TextQuestion question);

// One day on a calendar from first to last (initial is kept inside them); "Pilih", a double click
// or Enter takes the day, "Batal" nothing.
QCoro::Task<std::optional<QDate>> askDay(QWidget *parent, QDate initial, QDate first, QDate last,
                                         QString dialogName = QStringLiteral("dayDialog"));
