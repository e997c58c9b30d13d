// The pay dialog offscreen: the value-per-mato lookup gates the save, the money fields' input
// rules, sums that do not fit, and the dialog's size by window.
#include "app_session.h"
#include "ui_probe.h"
#include "dashboard/employee_detail_dialog.h"
#include "shell/lorenta_app.h"
#include "widget/pop_notifier.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Fixture record that the worked example in saveWaitsForALateLookup is checked against. With V =
// 5000 the asserted totals are: gross 10 × 5000 = 50.000, loans 100.000 + 20.000 = 120.000,
// absence cuts 3 × 50.000 = 150.000, and net 50.000 + 25.000 − 120.000 − 150.000 = −195.000.
QJsonObject employee()
{
    return employeeData(QJsonObject{{u"id"_s, u"00000000-0000-4000-8000-000000000001"_s}, {u"nama"_s, u"Sari"_s},
                                    {u"jabatan"_s, u"Koki"_s}, {u"skor_mato"_s, 10}, {u"pinjaman"_s, 100000},
                                    {u"bon_makan"_s, 20000}, {u"absen"_s, 3}, {u"pot_absen"_s, 50000},
                                    {u"uang_servis"_s, 25000}});
}

// A lookup that answers after ms with value, or fails.
NilaiLookup answerAfter(int ms, qint64 value, bool fail = false)
{
    // The returned lookup ignores its Backend and suspends on a single-shot QTimer, so the event
    // loop keeps running until ms elapse; then it throws or yields value.
    return [=](Backend &) -> QCoro::Task<qint64> {
        QTimer t;
        t.setSingleShot(true);
        t.start(ms);
        co_await t;
        if (fail)
            throw std::runtime_error("koneksi putus");
        co_return value;
    };
}

} // namespace

class EmployeeDetailDialogTest : public QObject
{
    Q_OBJECT
private:
    // Rebuilt in init for every test, so each test function starts from a fresh window and
    // navigation stack.
    std::unique_ptr<LorentaApp> _app;
    QWidget *_page = nullptr;
    // Collects the notices raised during one test; cleanup resets it before _app.
    std::unique_ptr<NoticeLog> _log;

    // Opens a dialog whose compact flag is window width < 600, so the 599 row of sizeByWindow gets
    // true and the 800 row false. WA_DeleteOnClose deletes the dialog once it is closed.
    EmployeeDetailDialog *open(NilaiLookup lookup, QJsonObject data = employee())
    {
        auto *d = new EmployeeDetailDialog(app_session::idleBackend(), std::move(data), _app->window()->width() < 600,
                                           _page, std::move(lookup));
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        return d;
    }

private slots:
    void initTestCase() { app_session::idleBackend(); }
    void init()
    {
        _app = std::make_unique<LorentaApp>();
        _app->window()->resize(1100, 800);
        _app->window()->show();
        _page = new QWidget;
        _app->nav().push(_page);
        _log = std::make_unique<NoticeLog>();
    }
    void cleanup()
    {
        _log.reset();
        _app.reset();
    }

    void saveWaitsForALateLookup()
    {
        // A 400 ms lookup keeps the dialog Pending long enough to press the action button before V
        // is known. Until the lookup is Ready, the save stays disabled and derived figures read as
        // a dash.
        EmployeeDetailDialog *d = open(answerAfter(400, 5000));
        QCOMPARE(d->lookup(), EmployeeDetailDialog::Lookup::Pending);
        QTest::mouseClick(d->actionButton(), Qt::LeftButton);   // "PERBARUI DATA"
        QVERIFY(d->isEditing());
        QCOMPARE(d->actionButton()->text(), u"SIMPAN PERUBAHAN"_s);
        QVERIFY(!d->actionButton()->isEnabled());
        QCOMPARE(d->shown(u"Pendapatan Kotor"_s), u"—"_s);
        QTRY_COMPARE_WITH_TIMEOUT(d->lookup(), EmployeeDetailDialog::Lookup::Ready, 10000);
        QVERIFY(d->actionButton()->isEnabled());
        // The figures of the worked example, now with V known.
        QCOMPARE(d->shown(u"Nilai per mato"_s), u"Rp 5.000"_s);
        QCOMPARE(d->shown(u"Pendapatan Kotor"_s), u"Rp 50.000"_s);
        QCOMPARE(d->shown(u"Total Pinjaman"_s), u"Rp 120.000"_s);
        QCOMPARE(d->shown(u"Total Pot. Absen"_s), u"Rp 150.000"_s);
        QCOMPARE(d->shown(u"Total Hasil Bersih"_s), u"-Rp 195.000"_s);
        // Typing follows into the totals.
        QTest::keyClick(d->field(u"skor_mato"_s), Qt::Key_0);
        // The key appends a 0 to "10", so gross becomes 100 × 5000 = Rp 500.000.
        QCOMPARE(d->shown(u"Pendapatan Kotor"_s), u"Rp 500.000"_s);
    }

    void failedLookupIsShownAndRefusesTheSave()
    {
        EmployeeDetailDialog *d = open(answerAfter(0, 0, true));
        QTRY_COMPARE(d->lookup(), EmployeeDetailDialog::Lookup::Failed);
        QCOMPARE(d->shown(u"Nilai per mato"_s), u"Gagal memuat"_s);
        QTRY_COMPARE(_log->notices, QStringList{u"Nilai per mato tidak termuat|Gagal memuat data: koneksi putus"_s});
        d->startEditing();
        QVERIFY(!d->actionButton()->isEnabled());
        // save() is called directly, past the disabled button, so the dialog must refuse it on its
        // own: a second notice titled "Gagal update" appears and the dialog stays open and
        // editing.
        d->save();
        QTRY_COMPARE(_log->notices.size(), 2);
        QVERIFY2(_log->notices.last().startsWith(u"Gagal update|"_s), qPrintable(_log->notices.last()));
        QVERIFY(d->isVisible() && d->isEditing() && !d->isSaving());
    }

    void moneyFieldsInput_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Typed text is appended at the cursor, so "12ab3" after Rp 100.000 keeps the digits
        // 100000123. A value past 64 bits leaves the field as it was.
        QTest::newRow("letters vanish") << u"pinjaman"_s << u"12ab3"_s << u"Rp 100.000.123"_s;
        QTest::newRow("count: letters vanish") << u"absen"_s << u"x4"_s << u"34"_s;
        QTest::newRow("20 digits are refused") << u"uang_servis"_s << u"99999999999999999999"_s << u"Rp 25.000"_s;
        QTest::newRow("count past 64 bits refused") << u"skor_mato"_s << u"99999999999999999999"_s << u"10"_s;
    }
    void moneyFieldsInput()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        EmployeeDetailDialog *d = open(answerAfter(0, 0));
        d->startEditing();
        QLineEdit *f = d->field(column);
        f->setFocus();
        f->setCursorPosition(int(f->text().size()));
        // Inputs over 10 characters go in as one paste. insert() replaces the selection but, being
        // programmatic, does not emit textEdited, so the signal is sent by hand.
        if (typed.size() > 10) {
            // A paste: one edit.
            f->selectAll();
            f->insert(typed);
            emit f->textEdited(f->text());
        } else {
            QTest::keyClicks(f, typed);
        }
        QCOMPARE(f->text(), shown);
    }

    void sumsThatDoNotFitAreRefused()
    {
        QJsonObject data = employee();
        // max/2 times V = 3 exceeds the qint64 range, so gross and net show a dash and the save is
        // refused with the "jumlah terlalu besar" notice.
        data[u"skor_mato"_s] = std::numeric_limits<qint64>::max() / 2;
        EmployeeDetailDialog *d = open(answerAfter(0, 3), data);
        QTRY_COMPARE(d->lookup(), EmployeeDetailDialog::Lookup::Ready);
        QCOMPARE(d->shown(u"Pendapatan Kotor"_s), u"—"_s);
        QCOMPARE(d->shown(u"Total Hasil Bersih"_s), u"—"_s);
        d->startEditing();
        d->save();
        QTRY_COMPARE(_log->notices, QStringList{u"Gagal update|Tidak dapat menyimpan: jumlah terlalu besar"_s});
        QVERIFY(d->isVisible() && !d->isSaving());
    }

    void sizeByWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<bool>("twoColumns");
        // Each row gives the window size, the upper bound on the dialog's width (the lower bound
        // is 40 less), and whether the fields sit in two columns.
        QTest::newRow("599") << QSize(599, 800) << 360 << false;
        QTest::newRow("800") << QSize(800, 800) << 720 << false;
        QTest::newRow("1024") << QSize(1024, 800) << 920 << true;
    }
    void sizeByWindow()
    {
        QFETCH(QSize, window);
        QFETCH(int, maxWidth);
        QFETCH(bool, twoColumns);
        // The window is resized before open() because the compact flag is read from its width when
        // the dialog is built.
        _app->window()->resize(window);
        EmployeeDetailDialog *d = open(answerAfter(0, 0));
        QVERIFY(d->width() <= maxWidth);
        QVERIFY(d->width() >= maxWidth - 40);
        QCOMPARE(d->twoColumns(), twoColumns);
        QTest::mouseClick(d->closeButton(), Qt::LeftButton);   // "TUTUP"
        QVERIFY(!d->isVisible());
    }
};

QTEST_MAIN(EmployeeDetailDialogTest)
#include "employee_detail_dialog.moc"
