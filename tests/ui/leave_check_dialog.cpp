/*
 * Drives the leave-check dialog from inside the event loop. Each test queues a zero-delay timer
 * that finds the visible top-level dialog by its object name and then inspects or answers it. The
 * test then blocks on the coroutine with QCoro::waitFor, and the queued timer runs while the
 * dialog is modal. The outcomes table crosses the isDirty and hasMeaningfulDraft callbacks with
 * each way of answering, checking whether leaving is allowed, whether save ran and whether
 * markClean ran. A second table covers the saveThenLeave callback, whose result decides whether
 * the page is left.
 */
#include "widget/leave_check_dialog.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Searches the top-level widgets instead of holding a pointer, because the dialog is created
// inside the function under test; a hidden leftover dialog is skipped by the visibility check.
QDialog *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(kLeaveCheckDialogName) && w->isVisible())
            return qobject_cast<QDialog *>(w);
    return nullptr;
}

// Answers the dialog once it shows: a button's text, "esc" or "close".
void answerWhenShown(const QString &how)
{
    // A zero-delay timer fires only when the event loop runs, which is inside the modal wait
    // started by waitFor, so the dialog exists by then; a button text that matches nothing clicks
    // nothing.
    QTimer::singleShot(0, qApp, [how] {
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        if (how == u"esc")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (how == u"close")
            dialog->close();
        else
            for (auto *b : dialog->findChildren<QPushButton *>())
                if (b->text() == how)
                    QTest::mouseClick(b, Qt::LeftButton);
    });
}

} // namespace

class LeaveCheckDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void dialogShowsItsTexts()
    {
        QWidget page;
        page.show();
        // Queued before the call below so it runs once the dialog is open; rejecting the dialog
        // ends the wait with Cancel.
        QTimer::singleShot(0, this, [] {
            QDialog *dialog = openDialog();
            QVERIFY(dialog);
            QVERIFY(dialog->isModal());
            // The expected lists are in child order, so the comparisons also fix the order of the
            // labels and of the buttons.
            QStringList labels, buttons;
            for (auto *l : dialog->findChildren<QLabel *>())
                labels << l->text();
            for (auto *b : dialog->findChildren<QPushButton *>())
                buttons << b->text();
            QCOMPARE(labels, (QStringList{u"Perubahan belum disimpan"_s,
                                          u"Kamu sudah mengubah data tapi belum menekan Simpan. Mau gimana?"_s}));
            QCOMPARE(buttons, (QStringList{u"Batal"_s, u"Tinggalkan"_s, u"Simpan sekarang"_s}));
            dialog->reject();
        });
        QCOMPARE(QCoro::waitFor(confirmDiscardDialog(&page)), DiscardAction::Cancel);
        // Processes pending deferred deletions so a dialog scheduled for deletion is destroyed
        // before the check that none is open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!openDialog());
    }

    void outcomes_data()
    {
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("meaningful");
        QTest::addColumn<QString>("answer");   // empty: no dialog expected
        QTest::addColumn<bool>("mayLeave");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("cleaned");
        // A clean page, or a dirty one with no meaningful draft, is left without asking; only the
        // latter calls markClean.
        QTest::newRow("clean page") << false << true << "" << true << false << false;
        QTest::newRow("dirty, nothing typed") << true << false << "" << true << false << true;
        QTest::newRow("Batal stays") << true << true << "Batal" << false << false << false;
        QTest::newRow("Esc stays") << true << true << "esc" << false << false << false;
        // Escape and closing the window count as staying, the same as the Batal button.
        QTest::newRow("closed without answer stays") << true << true << "close" << false << false << false;
        QTest::newRow("Tinggalkan leaves, still dirty") << true << true << "Tinggalkan" << true << false << false;
        QTest::newRow("Simpan sekarang saves, then leaves") << true << true << "Simpan sekarang" << true << true << false;
    }
    void outcomes()
    {
        QFETCH(bool, dirty);
        QFETCH(bool, meaningful);
        QFETCH(QString, answer);
        QFETCH(bool, mayLeave);
        QFETCH(bool, saved);
        QFETCH(bool, cleaned);

        QWidget page;
        page.show();
        // The callbacks capture these by reference, which holds because waitFor blocks until the
        // check has finished.
        bool didSave = false, didClean = false, asked = false;
        LeaveCheck check;
        check.isDirty = [&] { return dirty; };
        check.hasMeaningfulDraft = [&] { return meaningful; };
        check.markClean = [&] { didClean = true; };
        check.save = [&]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));   // a save that takes a while
            didSave = true;
        };
        // Queued before answerWhenShown's timer, and zero-delay timers fire in the order queued,
        // so it looks before the answer closes the dialog.
        QTimer::singleShot(0, this, [&] { asked = openDialog() != nullptr; });
        if (!answer.isEmpty())
            answerWhenShown(answer);
        QCOMPARE(QCoro::waitFor(confirmLeaveIfDirty(&page, check)), mayLeave);
        // An empty answer means no dialog is expected, so asked must stay false.
        QCOMPARE(asked, !answer.isEmpty());
        QCOMPARE(didSave, saved);
        QCOMPARE(didClean, cleaned);
    }

    // The option of pages whose "Simpan sekarang" leaves only after a save that succeeded.
    void saveThenLeave_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("saved: leaves") << true;
        QTest::newRow("save failed: stays") << false;
    }
    void saveThenLeave()
    {
        QFETCH(bool, succeeds);
        QWidget page;
        page.show();
        bool didSave = false;
        LeaveCheck check;
        check.isDirty = [] { return true; };
        check.markClean = [] {};
        // With saveThenLeave set, the result of confirmLeaveIfDirty follows the returned bool:
        // true leaves and false stays.
        check.saveThenLeave = [&]() -> QCoro::Task<bool> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            didSave = true;
            co_return succeeds;
        };
        answerWhenShown(u"Simpan sekarang"_s);
        QCOMPARE(QCoro::waitFor(confirmLeaveIfDirty(&page, check)), succeeds);
        QVERIFY(didSave);
    }
};

// Generates main, which creates the QApplication the dialogs need and runs each private slot in
// turn.
QTEST_MAIN(LeaveCheckDialogTest)
#include "leave_check_dialog.moc"
