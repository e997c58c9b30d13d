#pragma once
// The small dialogs pages ask a question with, each awaited as a coroutine (no nested event loop):
// a confirmation, a line of text, a day. The period is asked with pickDateRange
// (widget/range_picker_dialog.h). Each is window-modal over parent's window and completes with
// nothing (false / nullopt) when dismissed or when its window goes.

#include <QDate>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class QDialog;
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

// A notice that the page does not wait for: an info icon and the title (two lines at most), the
// paragraphs (the first bold) in a scrolling column at most 440 wide (32 narrower than a window
// under 480), and "Oke, mengerti". A click outside closes it too. Object name `name`.
QDialog *showNotice(QWidget *parent, const QString &title, const QStringList &paragraphs,
                    const QString &name = QStringLiteral("noticeDialog"));

// The notice of a page that shows it once per run: after the next frame, if page is still shown
// and `shown` is still false, sets `shown` and opens the notice. Call it from the page's show event.
void showNoticeOnce(QWidget *page, bool &shown, const QString &title, const QStringList &paragraphs,
                    const QString &name);
