/*
 * Reads what the UI showed by scanning the application's widgets: toasts by type, dialogs by
 * object name and visibility, and buttons by exact text. answerConfirmation combines waitForDialog
 * and buttonLabelled to click one answer of the confirmation box. NoticeLog records PopNotifier
 * notices through the noticeShown signal.
 */
#include "ui_probe.h"

#include "widget/pop_notifier.h"
#include "widget/top_toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

QString takeTopToast(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The do-while scans at least once, so a timeout of 0 still takes a toast that is already
    // open; the auth page test's cleanup drains toasts this way.
    do {
        for (QWidget *w : QApplication::allWidgets()) {
            auto *toast = qobject_cast<TopToast *>(w);
            // A toast already closing is skipped, so the same toast is never returned twice.
            if (toast && !toast->isClosing() && !toast->hasClosed()) {
                const QString message = toast->message();
                toast->close();
                return message;
            }
        }
        QTest::qWait(10);
    } while (!deadline.hasExpired());
    return {};
}

QStringList toastsOf(QWidget *page)
{
    QStringList out;
    // Unlike takeTopToast, this neither waits nor closes anything. It also lists closed toasts as
    // long as they still exist as children of the window.
    for (TopToast *t : page->window()->findChildren<TopToast *>())
        out.append(t->message());
    return out;
}

QDialog *shownDialog(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (dialog && dialog->isVisible() && dialog->objectName() == name)
            return dialog;
    }
    return nullptr;
}

QDialog *waitForDialog(const QString &name)
{
    QDialog *dialog = nullptr;
    // The lambda stores each lookup in dialog, so dialog holds the match when the wait succeeds;
    // on time-out it stays nullptr and a warning is logged.
    if (!QTest::qWaitFor([&] { return (dialog = shownDialog(name)) != nullptr; }, 5000))
        qWarning("no dialog %s came", qPrintable(name));
    return dialog;
}

QAbstractButton *buttonLabelled(QWidget *w, const QString &text)
{
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QString answerConfirmation(bool yes)
{
    auto *box = qobject_cast<QMessageBox *>(waitForDialog(QStringLiteral("confirmDialog")));
    if (!box)
        return QStringLiteral("(no confirmation)");
    const QString text = box->text();
    // Yes is found by its object name, no by its label "Batal".
    QAbstractButton *button = yes ? box->findChild<QPushButton *>(QStringLiteral("confirmYes"))
                                  : buttonLabelled(box, QStringLiteral("Batal"));
    QTest::mouseClick(button, Qt::LeftButton);
    return text;
}

NoticeLog::NoticeLog()
{
    connect(&PopNotifier::instance(), &PopNotifier::noticeShown, this, [this](NoticeWidget *notice) {
        notices.append(notice->title() + u'|' + notice->message());
        // Each notice is hidden right after it is recorded.
        notice->hide();
    });
}

bool NoticeLog::waitFor(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return notices.size() >= count; }, timeoutMs);
}
