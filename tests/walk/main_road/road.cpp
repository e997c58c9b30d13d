#include "road.h"

#include "app_clock.h"
#include "app_session.h"
#include "app_settings.h"
#include "backend/backend.h"
#include "fake_rest.h"
#include "pdf_readback.h"
#include "preferences.h"
#include "service/feedback.h"
#include "shell/lorenta_app.h"
#include "test_clock.h"
#include "ui_probe.h"
#include "widget/drawer_parts.h"
#include "widget/pdf_share.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCalendarWidget>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonObject>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdlib>

using namespace Qt::StringLiterals;
using walk::findShown;
using walk::screenShows;
using walk::screenTexts;

namespace {

QString stamp()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch(), 36);
}

// LORENTA_WALK_NOW, or the tests' own moment in the middle of a month; invalid when the variable
// is not a date and time.
QDateTime walkMoment()
{
    const QString given = qEnvironmentVariable("LORENTA_WALK_NOW");
    return given.isEmpty() ? test_clock::moment() : QDateTime::fromString(given, Qt::ISODate);
}

constexpr int kClockStepMs = 100;

} // namespace

WalkMainRoad::WalkMainRoad()
    : _stamp(stamp()),
      _nama(u"Admin Jalan "_s + _stamp),
      _email(u"jalan-"_s + _stamp + u"@example.com"_s),
      _password(u"Rahasia-"_s + _stamp),
      _namaUsaha(u"Warung Jalan "_s + _stamp.toUpper()),
      _lokasi(u"Bandung"_s),
      _namaStaff(u"Karyawan Jalan "_s + _stamp),
      _emailStaff(u"staf-"_s + _stamp + u"@example.com"_s),
      _passwordStaff(u"Staf-"_s + _stamp),
      _note(u"Catatan jalan "_s + _stamp),
      _start(walkMoment()),
      _today(_start.date()),
      _yesterday(_today.addDays(-1))
{
}

WalkMainRoad::~WalkMainRoad() = default;

// --- helpers -------------------------------------------------------------------------------------

QString WalkMainRoad::shotPath(const QString &suffix) const
{
    const QString name = QString::fromLatin1(QTest::currentTestFunction());
    return _shots.filePath(u"%1-%2%3.png"_s.arg(_step, 2, 10, QChar(u'0')).arg(name, suffix));
}

QString WalkMainRoad::failure(const QString &what) const
{
    const QString path = shotPath(u"-failed"_s);
    walk::saveShot(path);
    return u"step %1 \"%2\": %3\n  screen: %4\n  texts on screen: %5"_s
        .arg(_step)
        .arg(QString::fromLatin1(QTest::currentTestFunction()), what, path, screenTexts().join(u" | "_s));
}

void WalkMainRoad::shotNow()
{
    walk::saveShot(shotPath(u"-%1"_s.arg(++_extraShots)));
}

QWidget *WalkMainRoad::currentPage() const
{
    return _app ? _app->nav().current() : nullptr;
}

void WalkMainRoad::clickButton(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

void WalkMainRoad::chooseItem(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    WALK_CHECK(index >= 0, u"drop-down \"%1\" has no item \"%2\""_s.arg(box->objectName(), text));
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView *view = box->view();
    WALK_WAIT(view->isVisible(), u"the list of drop-down \"%1\" did not open"_s.arg(box->objectName()));
    const QRect item = view->visualRect(view->model()->index(index, box->modelColumn()));
    // A release this soon after the list opened would be taken for the end of the opening
    // press-drag-release, and ignored; a person is never that quick.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseMove(view->viewport(), item.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    WALK_WAIT(!view->isVisible() && box->currentText() == text,
              u"drop-down \"%1\" shows \"%2\", not \"%3\""_s.arg(box->objectName(), box->currentText(), text));
}

void WalkMainRoad::typeInto(QLineEdit *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void WalkMainRoad::chooseInDrawer(const QString &label, bool drawerStays)
{
    WALK_FIND(menu, QToolButton, u"menuButton"_s);
    clickButton(menu);
    // Its items do nothing before the drawer knows the business.
    WALK_FIND(header, DrawerHeader, u"drawerHeader"_s);
    WALK_WAIT(header->title() == _namaUsaha.toUpper(),
              u"the drawer shows \"%1\", not the business \"%2\""_s.arg(header->title(), _namaUsaha));
    DrawerItem *item = nullptr;
    WALK_WAIT((item = shownDrawerItem(label)) != nullptr, u"the drawer has no item \"%1\""_s.arg(label));
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    if (!drawerStays)
        WALK_WAIT(!findShown<DrawerHeader>(u"drawerHeader"_s), u"the drawer stayed open after \"%1\""_s.arg(label));
}

DrawerItem *WalkMainRoad::shownDrawerItem(const QString &label)
{
    for (QWidget *w : walk::visibleWidgets())
        if (auto *item = qobject_cast<DrawerItem *>(w); item && item->label() == label)
            return item;
    return nullptr;
}

void WalkMainRoad::pickDay(const QString &dialogName, int days)
{
    QDialog *dialog = nullptr;
    WALK_WAIT((dialog = walk::shownTopLevel<QDialog>(dialogName)) != nullptr,
              u"the day dialog \"%1\" did not open"_s.arg(dialogName));
    auto *calendar = dialog->findChild<QCalendarWidget *>();
    WALK_CHECK(calendar, u"the day dialog has no calendar"_s);
    const QDate wanted = calendar->selectedDate().addDays(days);
    // The arrow keys of the calendar's grid, as a keyboard user moves from day to day.
    auto *grid = calendar->findChild<QTableView *>();
    WALK_CHECK(grid, u"the calendar has no day grid"_s);
    // A tap on the highlighted day puts the grid's cursor there; the arrows move it from there.
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    WALK_CHECK(!selected.isEmpty(), u"the calendar highlights no day"_s);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(selected.first()).center());
    for (int i = 0; i < std::abs(days) + 6 && calendar->selectedDate() != wanted; ++i)
        QTest::keyClick(grid, calendar->selectedDate() > wanted ? Qt::Key_Left : Qt::Key_Right);
    WALK_WAIT(calendar->selectedDate() == wanted,
              u"the calendar selects %1, not %2"_s.arg(calendar->selectedDate().toString(Qt::ISODate),
                                                       wanted.toString(Qt::ISODate)));
    shotNow();
    QAbstractButton *pilih = buttonLabelled(dialog, u"Pilih"_s);
    WALK_CHECK(pilih, u"the day dialog has no \"Pilih\""_s);
    clickButton(pilih);
    WALK_WAIT(!walk::shownTopLevel<QDialog>(dialogName), u"the day dialog stayed open after \"Pilih\""_s);
}

void WalkMainRoad::closeNotice()
{
    QAbstractButton *ok = nullptr;
    // The notice opens once the page has shown; give it that moment.
    for (int i = 0; i < 20 && !ok; ++i) {
        for (QWidget *w : walk::visibleWidgets())
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->text() == u"Oke, mengerti"_s)
                ok = b;
        if (!ok)
            QTest::qWait(100);
    }
    if (!ok)
        return;
    shotNow();
    QPointer<QAbstractButton> button(ok);
    clickButton(ok);
    WALK_WAIT(!button || !button->isVisible(), u"the notice stayed open after \"Oke, mengerti\""_s);
}

void WalkMainRoad::goBack()
{
    QWidget *before = currentPage();
    WALK_FIND(back, QToolButton, u"backButton"_s);
    clickButton(back);
    WALK_WAIT(currentPage() != before && currentPage() && currentPage()->isVisible(),
              u"the back arrow did not lead to the page below"_s);
}

void WalkMainRoad::exportPdf(QAbstractButton *exportButton, const QString &fileName, PdfReadBack &pdf,
                             const QString &readyMessage)
{
    const QString path = QDir(_shots.absolutePath()).filePath(fileName);
    QFile::remove(path);
    clickButton(exportButton);
    QDialog *offer = nullptr;
    WALK_WAIT((offer = walk::shownTopLevel<QDialog>(QString::fromLatin1(kPdfShareDialogName))) != nullptr,
              u"the print-or-share dialog did not open"_s);
    shotNow();
    auto *saveAs = offer->findChild<QPushButton *>(u"choice11"_s);
    WALK_CHECK(saveAs && saveAs->text().startsWith(u"Simpan sebagai"_s), u"the dialog offers no \"Simpan sebagai\""_s);
    clickButton(saveAs);
    QFileDialog *files = nullptr;
    WALK_WAIT((files = walk::shownFileDialog()) != nullptr, u"no file dialog after \"Simpan sebagai\""_s);
    auto *name = files->findChild<QLineEdit *>(u"fileNameEdit"_s);
    WALK_CHECK(name, u"the file dialog has no file name field"_s);
    typeInto(name, path);
    shotNow();
    QPointer<QLineEdit> field(name);
    QTest::keyClick(name, Qt::Key_Return);
    // The completer that a typed path opens may take a Return, as it would a user's: they press it
    // again. On a loaded machine its list can open seconds later and take a later Return too, so
    // keep pressing while the dialog stays, as long as any other wait of the walk.
    const QDeadlineTimer pressing(kWaitMs);
    for (int i = 1; field && walk::shownFileDialog() && !pressing.hasExpired(); ++i) {
        QTest::qWait(100);
        if (i % 5 == 0 && field && walk::shownFileDialog())
            QTest::keyClick(field, Qt::Key_Return);
    }
    if (readyMessage.isEmpty())
        WALK_WAIT(!walk::shownFileDialog() && QFileInfo(path).size() > 0, u"the PDF was not written to %1"_s.arg(path));
    else
        WALK_WAIT(screenShows(readyMessage), u"no message \"%1\""_s.arg(readyMessage));
    QFile file(path);
    WALK_CHECK(file.open(QIODevice::ReadOnly), u"the PDF was not written to %1"_s.arg(path));
    pdf = readPdf(file.readAll());
    WALK_CHECK(!pdf.pageSizes.isEmpty(), u"the PDF at %1 has no page"_s.arg(path));
}

void WalkMainRoad::typeIntoCell(QTableView *view, int row, int column, const QString &keys)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QLineEdit *editor = nullptr;
    WALK_WAIT((editor = view->findChild<QLineEdit *>(u"stokCellEditor"_s)) && editor->isVisible()
                  && editor->hasSelectedText(),
              u"the cell %1/%2 opened no editor"_s.arg(row).arg(column));
    QTest::keyClicks(editor, keys);
    QTest::keyClick(editor, Qt::Key_Return);
}

void WalkMainRoad::expectLog(const QString &aktivitas)
{
    _logged << aktivitas;
    // A person is slower than a log write the page does not wait for: the next action starts once
    // the row is stored, so the log's order is the order of the actions.
    const auto stored = [this] {
        const QJsonArray n = app_session::query(u"select count(*) as n from public.log_aktivitas where id_usaha = $1"_s, {_idUsaha});
        return n.isEmpty() ? 0 : n.first().toObject().value(u"n"_s).toInteger();
    };
    WALK_WAIT(stored() >= _logged.size(), u"the log row \"%1\" was not stored"_s.arg(aktivitas));
    tickClock();
}

void WalkMainRoad::tickClock()
{
    app_clock::fix(app_clock::now().addMSecs(kClockStepMs));
}

// --- the walk's frame ----------------------------------------------------------------------------

void WalkMainRoad::initTestCase()
{
    const QString url = qEnvironmentVariable("LORENTA_TEST_URL");
    const QString anonKey = qEnvironmentVariable("LORENTA_TEST_ANON_KEY");
    if (url.isEmpty() || anonKey.isEmpty() || qEnvironmentVariableIsEmpty("LORENTA_TEST_PG"))
        QSKIP("LORENTA_TEST_URL / LORENTA_TEST_ANON_KEY / LORENTA_TEST_PG not set (run through scripts/test.sh)");
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QVERIFY2(_start.isValid(), qPrintable(u"LORENTA_WALK_NOW is not a date and time: "_s + qEnvironmentVariable("LORENTA_WALK_NOW")));
    app_clock::fix(_start);
    qInfo().noquote() << u"The walk's clock stands at"_s << _start.toString(Qt::ISODate);

    const QString build = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath());
    _shots.setPath(QDir(build).filePath(qEnvironmentVariable("LORENTA_WALK_SHOTS", u"walk"_s)));
    QVERIFY(_shots.removeRecursively() || !_shots.exists());
    QVERIFY(_shots.mkpath(u"."_s));

    // No session bus: the run keeps away from any credential store on this machine, and the
    // sign-in state stays in memory, as on a desktop without one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");

    // The local copies and settings of the run stay out of the user's own folders, and out of
    // earlier runs': a copy is kept per day, so another run's day would open filled.
    QStandardPaths::setTestModeEnabled(true);
    static QTemporaryDir prefs;
    QVERIFY(prefs.isValid());
    Preferences::setDefaultPath(prefs.filePath(u"preferences.ini"_s));

    // The feedback web hook is a local receiver, reached through the setting start-up reads.
    _hook = std::make_unique<FakeRest>();
    _hook->setHandler([](const FakeRestRequest &) {
        FakeRestReply r;
        r.body = "ok";
        return r;
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LORENTA_FEEDBACK_HOOK_URL"_s, _hook->url() + u"/exec"_s);

    // Start-up as the entry point does it, given the test server as scripts/run.sh gives its own.
    QApplication::setOrganizationName(u"Lorenta"_s);
    QApplication::setApplicationName(u"lorenta"_s);
    QApplication::setApplicationDisplayName(u"Sistem Keuangan Lorenta"_s);
    const app_settings::Startup startup = app_settings::fromStartup(
        {u"lorenta"_s, u"--url"_s, url, u"--anon-key"_s, anonKey, u"--web-site"_s, url}, environment);
    QVERIFY2(startup.action == app_settings::Startup::Action::Run, qPrintable(startup.message));
    app_settings::set(startup.settings);
    BackendOptions options;
    options.url = startup.settings.url;
    options.anonKey = startup.settings.anonKey;
    options.persistSession = true;
    options.autoRefresh = true;
    Backend::initialize(options);
    feedbackHook().url = QUrl(startup.settings.feedbackHookUrl);

    _app = std::make_unique<LorentaApp>();
    _app->start(u"/"_s);
    QVERIFY(QTest::qWaitForWindowExposed(_app->window()));
}

void WalkMainRoad::init()
{
    ++_step;
    _extraShots = 0;
    if (!_stopped.isEmpty())
        QSKIP(qPrintable(u"the walk stopped earlier: "_s + _stopped));
}

void WalkMainRoad::cleanup()
{
    if (QTest::currentTestFailed()) {
        if (_stopped.isEmpty())
            _stopped = u"step %1 failed"_s.arg(_step);
        return;
    }
    if (_stopped.isEmpty())
        QVERIFY2(walk::saveShot(shotPath()), qPrintable(u"screenshot not written: "_s + shotPath()));
}

void WalkMainRoad::cleanupTestCase()
{
    // Left to the process's end: a request still in flight (a stopped step) would resume into
    // pages torn down under it.
    (void)_app.release();
    (void)_hook.release();
    (void)_secondDb.release();
}
