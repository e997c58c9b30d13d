// The mouse wheel never changes a value by accident: over a drop-down, spin box or slider without
// the focus it scrolls the page; once a click or Tab gave the control the focus, it changes it.
// Over a report's table in a short window it scrolls the table first, then the page.
#include "app_session.h"
#include "input_transaksi_page.h"
#include "pages/laporanLB.h"
#include "shell/lorenta_app.h"
#include "transaksi_entry_card.h"
#include "widget/report_frame.h"
#include "widget/wide_table.h"

#include "preferences.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One notch of the wheel down over the middle of target (or at a point of it), as a mouse sends it.
void wheelDown(QWidget *target, QPoint at = {})
{
    const QPointF pos = at.isNull() ? QPointF(target->rect().center()) : QPointF(at);
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
}

// The same as the platform delivers it: what target leaves goes on to its parents.
void wheelDownFromTheMouse(QWidget *target)
{
    const QPointF pos(target->rect().center());
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(target, &e);   // sendEvent would take it for the application's own
}

// The control's value as text, whatever its kind.
QString valueOf(QWidget *w)
{
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return d->date().toString(Qt::ISODate);
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        return s->text();
    if (auto *s = qobject_cast<QAbstractSlider *>(w))
        return QString::number(s->value());
    return {};
}

} // namespace

class WheelGuardTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir _dir;
    std::unique_ptr<LorentaApp> _app;

    // A tall page that scrolls, with the control halfway down it.
    QScrollArea *pageWith(QWidget *control)
    {
        auto *scroll = new QScrollArea;
        auto *body = new QWidget;
        auto *col = new QVBoxLayout(body);
        col->addSpacing(600);
        col->addWidget(control);
        col->addSpacing(1600);
        scroll->setWidget(body);
        scroll->setWidgetResizable(true);
        _app->nav().push(scroll);
        scroll->verticalScrollBar()->setValue(300);
        QCoreApplication::processEvents();
        return scroll;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        Preferences::setDefaultPath(_dir.filePath(u"prefs.ini"_s));
        app_session::idleBackend();
    }
    void init()
    {
        _app = std::make_unique<LorentaApp>();
        _app->window()->resize(900, 700);
        _app->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(_app->window()));
    }
    void cleanup()
    {
        _app.reset();
        QTest::qWait(1);   // pages left for later deletion go now
    }

    void wheelOverAControl_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("overChild");   // over the control's own line edit
        for (const QString &kind : {u"combo"_s, u"editable combo"_s, u"spin box"_s, u"date"_s, u"slider"_s}) {
            QTest::newRow(qPrintable(kind + u", without focus: the page scrolls"_s)) << kind << false << false;
            QTest::newRow(qPrintable(kind + u", with focus: the value changes"_s)) << kind << true << false;
        }
        QTest::newRow("spin box, over its text, without focus") << u"spin box"_s << false << true;
        QTest::newRow("editable combo, over its text, without focus") << u"editable combo"_s << false << true;
    }
    void wheelOverAControl()
    {
        QFETCH(QString, kind);
        QFETCH(bool, focused);
        QFETCH(bool, overChild);
        QWidget *control = nullptr;
        if (kind.endsWith(u"combo"_s)) {
            auto *c = new QComboBox;
            c->addItems({u"Cash"_s, u"Debit"_s, u"Kredit"_s});
            c->setEditable(kind.startsWith(u"editable"_s));
            control = c;
        } else if (kind == u"spin box") {
            auto *s = new QSpinBox;
            s->setRange(0, 100);
            s->setValue(50);
            control = s;
        } else if (kind == u"date") {
            control = new QDateEdit(QDate(2025, 5, 15));
        } else {
            auto *s = new QSlider(Qt::Horizontal);
            s->setRange(0, 100);
            s->setValue(50);
            control = s;
        }
        QScrollArea *page = pageWith(control);
        if (focused) {
            control->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(control->hasFocus());
        }
        const QString before = valueOf(control);
        const int scrolled = page->verticalScrollBar()->value();
        QWidget *target = control;
        if (overChild)
            target = control->findChild<QLineEdit *>();
        QVERIFY(target);
        wheelDown(target);
        if (focused) {
            QVERIFY2(valueOf(control) != before, qPrintable(valueOf(control)));
            QCOMPARE(page->verticalScrollBar()->value(), scrolled);
        } else {
            QCOMPARE(valueOf(control), before);
            QVERIFY(page->verticalScrollBar()->value() > scrolled);
            QVERIFY(!control->hasFocus());   // the wheel gives no focus either
        }
    }

    // The fault as it was met: scrolling the sales page with the pointer passing over a row's
    // drop-down changed its channel, and the page did not move.
    void salesPageScrollsOverItsDropDowns()
    {
        // Nobody is signed in: the page's loads find nothing.
        auto *page = new InputTransaksiPage(u"USH-TST-UIX-001"_s, app_session::idleBackend());
        _app->nav().push(page);
        for (int i = 0; i < 8; ++i)
            page->addRow(RowKind::Penjualan);
        QTest::qWait(1);   // the new cards show
        EntryCard *card = nullptr;
        for (EntryCard *c : page->findChildren<EntryCard *>())
            if (c->row().key == u"Penjualan #1"_s)
                card = c;
        QVERIFY(card);
        QComboBox *kategori = card->kategoriBox();
        QTRY_VERIFY(kategori->isVisible());
        auto *scroll = kategori->parentWidget();
        while (scroll && !qobject_cast<QScrollArea *>(scroll))
            scroll = scroll->parentWidget();
        QVERIFY(scroll);
        QScrollBar *bar = static_cast<QScrollArea *>(scroll)->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        const QString before = kategori->currentText();
        const int top = bar->value();
        wheelDown(kategori);
        QCOMPARE(kategori->currentText(), before);
        QVERIFY(bar->value() > top);
        QVERIFY(!page->isDirty());
        _app->nav().pop();
    }

    // A report in a short window scrolls as a whole; the wheel over its table moves the table
    // until its last row, and only then the page.
    void reportTableScrollsBeforeItsPage()
    {
        _app->window()->resize(390, 600);
        auto *page = new LaporanLBPage(u"USH-TST-UIX-001"_s, app_session::idleBackend());
        _app->nav().push(page);
        ReportFrame *frame = page->frame();
        QTRY_VERIFY_WITH_TIMEOUT(!frame->loading(), 5000);   // nobody is signed in: nothing comes
        QList<QStringList> cells;
        QStringList keys;
        for (int i = 0; i < 12; ++i) {
            cells.append(QStringList(frame->model()->columnCount() - 1, QString::number(i)));
            keys.append(QString::number(i));
        }
        frame->setRows(cells, keys);
        frame->toggleSelectMode();   // its bar at the foot
        auto *scroll = page->findChild<QScrollArea *>(u"reportScroll"_s);
        QVERIFY(scroll);
        QScrollBar *pageBar = scroll->verticalScrollBar();
        QScrollBar *tableBar = frame->table()->view()->verticalScrollBar();
        QTRY_VERIFY(pageBar->maximum() > 0);
        QTRY_VERIFY(tableBar->maximum() > 0);
        QWidget *rows = frame->table()->view()->viewport();
        QCOMPARE(pageBar->value(), 0);

        wheelDownFromTheMouse(rows);
        QVERIFY(tableBar->value() > 0);
        QCOMPARE(pageBar->value(), 0);
        tableBar->setValue(tableBar->maximum());
        wheelDownFromTheMouse(rows);
        QVERIFY(pageBar->value() > 0);
        QCOMPARE(tableBar->value(), tableBar->maximum());
    }

    // In a dialog (a window of its own) the rule is the same.
    void dialogsFollowTheRule()
    {
        QDialog dialog(_app->window());
        auto *layout = new QVBoxLayout(&dialog);
        auto *box = new QComboBox(&dialog);
        box->addItems({u"Cash"_s, u"Debit"_s});
        auto *other = new QLineEdit(&dialog);
        layout->addWidget(other);
        layout->addWidget(box);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        other->setFocus();
        wheelDown(box);
        QCOMPARE(box->currentText(), u"Cash"_s);
        QCOMPARE(box->focusPolicy(), Qt::StrongFocus);
    }
};

QTEST_MAIN(WheelGuardTest)
#include "wheel_guard.moc"
