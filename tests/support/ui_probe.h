#pragma once

// What a page showed the user: its top toasts, PopNotifier notices and dialogs, read in tests.

#include <QObject>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QDialog;
class QWidget;

// Waits up to timeoutMs for an open top toast, closes it and returns its message; empty when none came.
QString takeTopToast(int timeoutMs = 8000);

// The messages of the top toasts open or opened over page's window.
QStringList toastsOf(QWidget *page);

// The shown top-level dialog with this object name, or nullptr; waitForDialog waits up to 5 s.
QDialog *shownDialog(const QString &name);
QDialog *waitForDialog(const QString &name);
// The first button inside w with exactly this text, or nullptr.
QAbstractButton *buttonLabelled(QWidget *w, const QString &text);
// Answers the open confirmation (widget/dialogs.h askConfirm) with yes or "Batal"; returns its text.
QString answerConfirmation(bool yes);

// Records every notice as "title|message" from the moment it is made.
class NoticeLog final : public QObject
{
    Q_OBJECT
public:
    NoticeLog();
    QStringList notices;
    // Waits up to timeoutMs until `count` notices have shown; false on time-out.
    bool waitFor(int count, int timeoutMs = 8000);
};
