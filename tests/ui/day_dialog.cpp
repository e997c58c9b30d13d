// The day dialog highlights the day it opens on, in every month's layout of the "id_ID" calendar
// (weeks from Sunday), and "Pilih" takes the day the arrow keys moved to.
#include "widget/dialogs.h"

#include "await_task.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class DayDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void highlightsTheDayItOpensOn_data()
    {
        QTest::addColumn<QDate>("day");
        // Months whose first day moves to another cell when the weeks start on Sunday.
        QTest::newRow("1 March 2027, a Monday") << QDate(2027, 3, 1);
        QTest::newRow("17 March 2027") << QDate(2027, 3, 17);
        QTest::newRow("1 February 2027") << QDate(2027, 2, 1);
        QTest::newRow("1 July 2025, a Tuesday") << QDate(2025, 7, 1);
        QTest::newRow("31 December 2024") << QDate(2024, 12, 31);
    }
    void highlightsTheDayItOpensOn()
    {
        QFETCH(QDate, day);
        QWidget parent;
        parent.show();
        QDate highlighted, taken;
        QTimer::singleShot(0, this, [&] {
            QDialog *dialog = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == u"dayDialog"_s && w->isVisible())
                    dialog = qobject_cast<QDialog *>(w);
            QVERIFY(dialog);
            auto *calendar = dialog->findChild<QCalendarWidget *>();
            auto *grid = calendar->findChild<QTableView *>();
            const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
            if (selected.size() == 1)
                highlighted = QDate(day.year(), day.month(), selected.first().data().toInt());
            // The keyboard moves from the highlighted day: one day back.
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Left);
            for (auto *b : dialog->findChildren<QPushButton *>())
                if (b->text() == u"Pilih"_s)
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        const std::optional<QDate> picked = awaitTask(askDay(&parent, day, QDate(2020, 1, 1), day));
        QVERIFY(picked);
        taken = *picked;
        QCOMPARE(highlighted, day);
        QCOMPARE(taken, day.addDays(-1));
    }
};

QTEST_MAIN(DayDialogTest)
#include "day_dialog.moc"
