// The staff dashboard offscreen, signed out: its layouts on either side of 600 px (written as PNG
// files under the build folder's screenshots/ for review), and which state changes read again.
#include "app_screens.h"
#include "app_session.h"
#include "dashboard/dashboard_staff.h"
#include "dashboard/dashboard_staff_drawer.h"
#include "dashboard/dashboard_staff_filter.h"
#include "dashboard/dashboard_staff_income.h"
#include "model/staff_income.h"
#include "widget/date_pill.h"
#include "widget/drawer_parts.h"
#include "widget/helper_card.h"
#include "widget/preset_chip.h"
#include "widget/side_drawer.h"
#include "widget/theme.h"
#include "toast_log.h"
#include "ui_probe.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Gives w's rectangle in page coordinates, so widgets in different parents can be compared with
// each other and checked against the page's own rect.
QRect inPage(QWidget *w, QWidget *page)
{
    return QRect(w->mapTo(page, QPoint()), w->size());
}

} // namespace

class DashboardStaffScreensTest : public QObject
{
    Q_OBJECT
private:
    // Shared app shell: prepared once in initTestCase, then opened in init and closed in cleanup
    // around every test function.
    AppScreens _screens;

    // Resizes the window before pushing, so the page is first laid out at the requested size;
    // pushAndRemoveAll leaves the dashboard as the only page. With nobody signed in on the idle
    // backend, the income section settles in its Message state, and open waits up to 5 s for that
    // before handing the page back.
    DashboardStaff *open(QSize size)
    {
        _screens.app->window()->resize(size);
        auto *d = new DashboardStaff(app_session::idleBackend());
        _screens.app->nav().pushAndRemoveAll(d);
        // QTRY_COMPARE returns from its enclosing function on failure, which cannot compile in a
        // function returning a pointer; the immediately called lambda takes that return, so a
        // timeout is still recorded but open goes on and returns d.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(d->incomeSection()->state(), StaffIncomeSection::State::Message, 5000); }();
        return d;
    }

private slots:
    void initTestCase() { QVERIFY(_screens.prepare()); }
    void init() { QVERIFY(_screens.open()); }
    void cleanup() { _screens.close(); }

    // Signed out, every field shows its fallback text: the initials "NU" are the first letters of
    // the two words of the fallback name, the staff-name label is hidden, the header has neither
    // an edit nor a settings button, and only the logout row is drawn as dangerous.
    void signedOutShowsTheFallbacks()
    {
        DashboardStaff *d = open(QSize(1280, 800));
        QCOMPARE(d->incomeSection()->message(), u"Data pendapatan tidak ditemukan"_s);
        QCOMPARE(d->shownName(), u"NAMA USAHA"_s);
        QVERIFY(!d->staffNameLabel()->isVisible());
        StaffDrawer *drawer = d->openDrawer();
        QCOMPARE(drawer->header()->title(), u"NAMA USAHA"_s);
        QCOMPARE(drawer->header()->initials(), u"NU"_s);
        QCOMPARE(drawer->header()->subtitle(), u"Memuat email…"_s);
        QCOMPARE(drawer->header()->location(), u"[LOKASI]"_s);
        QCOMPARE(drawer->header()->accountText(), u"Akun aktif – akses Karyawan"_s);
        QVERIFY(!drawer->header()->editButton() && !drawer->header()->settingsButton());
        QVERIFY(drawer->logoutRow()->isDanger());
        QVERIFY(!drawer->feedbackRow()->isDanger());
    }

    // The app bar's name gets the width it asks for, up to 220 px (140 on a phone): at that width
    // it shows whole, not cut a letter short.
    void nameShowsWholeInItsWidth_data()
    {
        // Three names at two pixel sizes give six rows, each tagged like "Budi Santoso at 14".
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("px");
        for (const QString &name : {u"Budi Santoso"_s, u"Andi Pratama"_s, u"Sri Wahyuningsih"_s})
            for (int px : {14, 12}) {
                const QByteArray tag = (name + u" at "_s + QString::number(px)).toUtf8();
                QTest::newRow(tag.constData()) << name << px;
            }
    }
    void nameShowsWholeInItsWidth()
    {
        QFETCH(QString, name);
        QFETCH(int, px);
        // The label is resized to exactly its own size hint, so getting the whole name back from
        // shownLines proves the hint leaves room for every letter rather than eliding the last
        // one.
        ElidedLabel label(name, 1);
        label.setFont(theme::font(px));
        label.resize(label.sizeHint());
        QCOMPARE(label.shownLines(), QStringList{name});
    }

    // The rows straddle the 600 px breakpoint: 600 wide still gets the wide layout and 599 already
    // gets the phone one, with a desktop size and a common phone size on either side.
    void layouts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("phone");
        QTest::newRow("desktop") << QSize(1280, 800) << false;
        QTest::newRow("at 600") << QSize(600, 900) << false;
        QTest::newRow("at 599") << QSize(599, 900) << true;
        QTest::newRow("phone") << QSize(390, 844) << true;
    }
    void layouts()
    {
        QFETCH(QSize, size);
        QFETCH(bool, phone);
        DashboardStaff *d = open(size);
        QCOMPARE(d->isPhone(), phone);
        // Figures are fed straight to the section so the screenshot shows filled tiles instead of
        // the signed-out message.
        d->incomeSection()->showFigures(staff_income::figuresFrom(QJsonDocument::fromJson(R"({"skor_mato": 10,
            "nilai_per_mata": 50000, "pendapatan": 500000, "pinjaman": 100000, "bon_makan": 20000, "pot_absen": 50000,
            "absen": 3, "uang_servis": 25000, "hasil": 230000, "total_hasil": 255000, "total_mingguan": 525000,
            "updated_at": "2024-06-01T08:00:00"})").object()));
        // Choosing a preset starts a new read, which on the idle backend ends back in the Message
        // state and so replaces the figures just shown.
        d->applyPreset(u"month"_s);
        // The section answers the preset's read; show the figures again for the picture.
        QTRY_COMPARE(d->incomeSection()->state(), StaffIncomeSection::State::Message);
        d->incomeSection()->showFigures(staff_income::figuresFrom(QJsonDocument::fromJson(R"({"skor_mato": 10,
            "nilai_per_mata": 50000, "pendapatan": 500000, "pinjaman": 100000, "bon_makan": 20000, "pot_absen": 50000,
            "absen": 3, "uang_servis": 25000, "hasil": 230000, "total_hasil": 255000, "total_mingguan": 525000,
            "updated_at": "2024-06-01T08:00:00"})").object()));
        // Gives relayout and repaint time to finish before the window is grabbed.
        QTest::qWait(200);
        // Spaces in the row tag become underscores in the file name, so the "at 600" row is saved
        // as dashboard_staff_at_600.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        _screens.save(u"dashboard_staff_"_s + tag);

        const QRect start = inPage(d->filter()->startPill(), d);
        const QRect end = inPage(d->filter()->endPill(), d);
        const QRect clear = inPage(d->filter()->clearButton(), d);
        const QRect exportButton = inPage(d->exportButton(), d);
        // The checks compare edges rather than exact pixels, so they hold for any spacing the
        // layout picks.
        if (phone) {
            // Each pill on a row of its own, then "Clear"; the export button across the page.
            QVERIFY(end.top() >= start.bottom());
            QVERIFY(clear.top() >= end.bottom());
            QCOMPARE(exportButton.width(), d->filter()->width());
        } else {
            QCOMPARE(end.center().y(), start.center().y());
            QVERIFY(end.left() > start.right());
            QVERIFY(clear.left() > end.right());
            QVERIFY(exportButton.width() < d->width() / 2);
        }
        // At all four widths, neither pill nor the export button may reach past the page's edge;
        // on failure the row tag is printed.
        for (QWidget *w : {static_cast<QWidget *>(d->filter()->startPill()), static_cast<QWidget *>(d->filter()->endPill()),
                           static_cast<QWidget *>(d->exportButton())})
            QVERIFY2(d->rect().contains(inPage(w, d)), qPrintable(tag));
        // The tile text depends only on the figures, so it is the same at every width.
        QCOMPARE(d->incomeSection()->tiles().value(u"Potongan"_s), u"Rp 270.000"_s);

        StaffDrawer *drawer = d->openDrawer();
        // Waits for the drawer to open before the second screenshot; its panel must then fit
        // within the window width and still show the logout row.
        QTest::qWait(400);
        _screens.save(u"dashboard_staff_drawer_"_s + tag);
        QVERIFY(SideDrawer::of(drawer)->panel()->width() <= size.width());
        QVERIFY(drawer->logoutRow()->isVisible());
    }

    // Opens at exactly 600 px, the narrowest wide width, and then drops one pixel, so the font
    // comparison pins the size step to the breakpoint itself.
    void karyawanSize()
    {
        DashboardStaff *d = open(QSize(600, 900));
        // "KARYAWAN" at 18 from 600 px on, 14 below.
        const int wide = QFontInfo(d->karyawanLabel()->font()).pixelSize();
        _screens.app->window()->resize(599, 900);
        // The resize is handled through events, so the test waits until the page reports the phone
        // layout before reading the font again.
        QTRY_VERIFY(d->isPhone());
        const int narrow = QFontInfo(d->karyawanLabel()->font()).pixelSize();
        QVERIFY2(narrow < wide, qPrintable(u"%1 %2"_s.arg(narrow).arg(wide)));
    }

    void readsFollowStateChangesNotResizes()
    {
        DashboardStaff *d = open(QSize(1280, 800));
        QTest::qWait(50);
        // incomeReads counts the reads the page starts; the short wait first lets anything still
        // pending from opening settle, so it is not counted against the changes below.
        const quint64 before = d->incomeReads();
        // Crossing the breakpoint in both directions must not add a read, because the layout
        // changes but the period does not.
        _screens.app->window()->resize(390, 844);
        QTRY_VERIFY(d->isPhone());
        _screens.app->window()->resize(1100, 800);
        QTRY_VERIFY(!d->isPhone());
        QTest::qWait(50);
        QCOMPARE(d->incomeReads(), before);

        // Each state change is one read; several in one turn of the event loop make one.
        QTest::mouseClick(d->filter()->chip(u"100"_s), Qt::LeftButton);
        QTRY_COMPARE(d->incomeReads(), before + 1);
        // Picking the "100" chip selects it, deselects "all" and fills the start pill with a date
        // instead of the dash shown for an open bound.
        QVERIFY(d->filter()->chip(u"100"_s)->isSelected());
        QVERIFY(!d->filter()->chip(u"all"_s)->isSelected());
        QVERIFY(d->filter()->startPill()->value() != u"\u2014"_s);
        // Two changes in a row without returning to the event loop may raise the count by one
        // only; clearing the dates last leaves the start pill on the dash and the "all" chip
        // selected.
        d->applyPreset(u"month"_s);
        d->clearDates();
        QTRY_COMPARE(d->incomeReads(), before + 2);
        QCOMPARE(d->filter()->startPill()->value(), u"\u2014"_s);
        QVERIFY(d->filter()->chip(u"all"_s)->isSelected());
        // The extra wait catches a late third read that QTRY_COMPARE would miss, since it stops as
        // soon as the count first matches.
        QTest::qWait(50);
        QCOMPARE(d->incomeReads(), before + 2);
    }

    void pillsPickTheirBound_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("picked") << false;
        QTest::newRow("cancelled") << true;
    }
    void pillsPickTheirBound()
    {
        QFETCH(bool, cancel);
        DashboardStaff *d = open(QSize(1280, 800));
        d->applyPreset(u"month"_s);
        // The month's period is kept so that the cancelled case can check that it comes back
        // unchanged in every field.
        const staff_period::State month = d->period();
        QTest::qWait(50);
        const quint64 reads = d->incomeReads();
        // A start after the month's end: the end follows it, and "Bulan Ini" stays marked.
        const QDate picked = month.end->date().addDays(3);
        QTest::mouseClick(d->filter()->startPill(), Qt::LeftButton);
        // The dialog is found by its object name, and its calendar must open on the current start
        // date.
        QDialog *dialog = waitForDialog(u"startDayDialog"_s);
        QVERIFY(dialog);
        auto *calendar = dialog->findChild<QCalendarWidget *>();
        QCOMPARE(calendar->selectedDate(), month.start->date());   // it opens on the current start
        calendar->setSelectedDate(picked);
        QTest::mouseClick(buttonLabelled(dialog, cancel ? u"Batal"_s : u"Pilih"_s), Qt::LeftButton);
        // Cancelling leaves both the period and the read count untouched; the 100 ms wait gives
        // any stray update time to show before the checks.
        if (cancel) {
            QTest::qWait(100);
            QCOMPARE(d->period(), month);
            QCOMPARE(d->incomeReads(), reads);
            return;
        }
        // Picking sets both bounds to the picked day at 00:00, keeps the "month" preset and its
        // chip, writes the new end into the end pill, and costs exactly one read.
        QTRY_COMPARE(d->period().start, std::optional(picked.startOfDay()));
        QCOMPARE(d->period().end, std::optional(picked.startOfDay()));
        QCOMPARE(d->period().preset, u"month"_s);
        QVERIFY(d->filter()->chip(u"month"_s)->isSelected());
        QCOMPARE(d->filter()->endPill()->value(), staff_period::pillText(picked.startOfDay()));
        QTRY_COMPARE(d->incomeReads(), reads + 1);
    }

    void feedbackBeforeTheBusinessIsKnown()
    {
        // ToastLog is created before the page so that it records every toast shown during the
        // test.
        ToastLog toasts;
        DashboardStaff *d = open(QSize(1280, 800));
        StaffDrawer *drawer = d->openDrawer();
        QPointer<SideDrawer> side = SideDrawer::of(drawer);
        emit drawer->feedbackRow()->tapped();
        // With no business id known yet, the feedback row shows only this one toast. The QPointer
        // becomes null if the drawer is already deleted, so either a closing drawer or a gone one
        // passes, and the dashboard must still be the current page.
        QVERIFY(toasts.waitFor(1));
        QCOMPARE(toasts.messages, QStringList{u"ID usaha belum tersedia"_s});
        QVERIFY(!side || side->isClosing());
        QCOMPARE(_screens.app->nav().current(), d);
    }
};

QTEST_MAIN(DashboardStaffScreensTest)
#include "dashboard_staff.moc"
