// The main road, walked as a person would: the whole application in a real window (an X display,
// not the offscreen platform) against the test server. Every step acts on widgets found by object
// name, waits for the screen to settle, checks what it shows and leaves a screenshot in
// $LORENTA_BUILD_DIR/walk/NN-step.png. The steps share one application and run in order; after a
// step fails or stops, the later ones skip.

#include "backend/backend.h"
#include "dashboard/dashboard_usaha.h"
#include "format.h"
#include "input_transaksi_page.h"
#include "shell/lorenta_app.h"
#include "pages/auth_page.h"
#include "pages/laporan_transaksi_page.h"
#include "model/transaksi_report.h"
#include "model/usaha_id.h"
#include "widget/pdf_share.h"
#include "pdf_readback.h"
#include "splash_screen.h"
#include "transaksi_entry_card.h"
#include "widget/drawer_parts.h"
#include "widget/pop_notifier.h"
#include "widget/save_button.h"
#include "widget/top_toast.h"
#include "widget/usaha_drawer.h"
#include "widget/wide_table.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QPointer>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 20000;   // generous: a loaded CI machine, never a pass/fail threshold

// Every visible widget of every window, dialogs and overlays included.
QList<QWidget *> visibleWidgets()
{
    QList<QWidget *> out;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        out << top;
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->isVisible())
                out << w;
    }
    return out;
}

// What a widget shows as text, for the checks that ask "is this on screen".
QString shownText(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *t = qobject_cast<const TopToast *>(w))
        return t->message();
    if (auto *n = qobject_cast<const NoticeWidget *>(w))
        return n->title() + u'\n' + n->message();
    return {};
}

QStringList screenTexts()
{
    QStringList out;
    for (QWidget *w : visibleWidgets())
        if (const QString t = shownText(w); !t.isEmpty())
            out << t;
    return out;
}

bool screenShows(const QString &text)
{
    const QStringList texts = screenTexts();
    return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(text); });
}

template<typename T>
T *findShown(const QString &objectName)
{
    for (QWidget *w : visibleWidgets())
        if (w->objectName() == objectName)
            if (auto *t = qobject_cast<T *>(w))
                return t;
    return nullptr;
}

} // namespace

// Checks inside a step: on failure the message names the step, what did not hold and the
// screenshot taken at that moment.
#define WALK_WAIT(cond, what)                                                                      \
    do {                                                                                           \
        if (!QTest::qWaitFor([&] { return bool(cond); }, kWaitMs))                                 \
            QFAIL(qPrintable(failure(what)));                                                      \
    } while (false)

#define WALK_CHECK(cond, what)                                                                     \
    do {                                                                                           \
        if (!(cond))                                                                               \
            QFAIL(qPrintable(failure(what)));                                                      \
    } while (false)

// Waits for a visible widget of the type and object name, into var.
#define WALK_FIND(var, Type, name)                                                                 \
    Type *var = nullptr;                                                                           \
    WALK_WAIT((var = findShown<Type>(name)) != nullptr,                                            \
              u"no visible " #Type " named \"%1\""_s.arg(name))

class WalkMainRoad final : public QObject
{
    Q_OBJECT

private:
    // The step under way: its number, its name (the test function) and where its picture goes.
    int _step = 0;
    int _extraShots = 0;
    QString _stopped;
    QDir _shots;

    std::unique_ptr<LorentaApp> _app;

    // One new business and its admin per run.
    const QString _stamp = QString::number(QDateTime::currentMSecsSinceEpoch(), 36);
    const QString _nama = u"Admin Jalan "_s + _stamp;
    const QString _email = u"jalan-"_s + _stamp + u"@example.com"_s;
    const QString _password = u"Rahasia-"_s + _stamp;
    const QString _namaUsaha = u"Warung Jalan "_s + _stamp.toUpper();
    const QString _lokasi = u"Bandung"_s;
    QString _idUsaha;   // generated at registration
    const QString _note = u"Catatan jalan "_s + _stamp;
    QString _pdfPath;

    QString shotPath(const QString &suffix = {}) const
    {
        const QString name = QString::fromLatin1(QTest::currentTestFunction());
        return _shots.filePath(u"%1-%2%3.png"_s.arg(_step, 2, 10, QChar(u'0')).arg(name, suffix));
    }

    // The whole screen, so that dialogs and overlays are in the picture too. Pending paints go
    // out first: the X server shows only what has been flushed to it.
    static bool saveShot(const QString &path)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                top->repaint();
        QApplication::processEvents();
        QTest::qWait(50);
        QScreen *screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(path, "PNG");
    }

    QString failure(const QString &what) const
    {
        const QString path = shotPath(u"-failed"_s);
        saveShot(path);
        return u"step %1 \"%2\": %3\n  screen: %4\n  texts on screen: %5"_s
            .arg(_step)
            .arg(QString::fromLatin1(QTest::currentTestFunction()), what, path,
                 screenTexts().join(u" | "_s));
    }

    QWidget *currentPage() const { return _app ? _app->nav().current() : nullptr; }

    // Saves an extra picture of the step as it is now (a toast that will soon be gone).
    void _shotNow()
    {
        saveShot(shotPath(u"-%1"_s.arg(++_extraShots)));
    }

    template<typename Page>
    Page *shownPage() const
    {
        QWidget *page = currentPage();
        return page && page->isVisible() ? qobject_cast<Page *>(page) : nullptr;
    }

    // Clicks a visible, enabled button as a mouse would.
    void clickButton(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Opens the list of a drop-down and clicks the item with that text.
    void chooseItem(QComboBox *box, const QString &text)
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

    // Types into a field after clicking into it and clearing what it held.
    static void typeInto(QLineEdit *field, const QString &text)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // Opens the drawer through the shown page's menu button and taps the item with that label,
    // once the drawer knows the business (its items do nothing before).
    void chooseInDrawer(const QString &label)
    {
        WALK_FIND(menu, QToolButton, u"menuButton"_s);
        clickButton(menu);
        WALK_FIND(header, DrawerHeader, u"drawerHeader"_s);
        WALK_WAIT(header->title() == _namaUsaha.toUpper(),
                  u"the drawer shows \"%1\", not the business \"%2\""_s.arg(header->title(), _namaUsaha));
        DrawerItem *item = nullptr;
        WALK_WAIT((item = shownDrawerItem(label)) != nullptr, u"the drawer has no item \"%1\""_s.arg(label));
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    }

    static DrawerItem *shownDrawerItem(const QString &label)
    {
        for (QWidget *w : visibleWidgets())
            if (auto *item = qobject_cast<DrawerItem *>(w); item && item->label() == label)
                return item;
        return nullptr;
    }

    // The entry cards of the sales input, sales first, each section in its order on screen.
    static QList<EntryCard *> entryCards(InputTransaksiPage *page, bool sales)
    {
        QList<EntryCard *> out;
        for (EntryCard *card : page->findChildren<EntryCard *>())
            if ((card->subkategoriBox() != nullptr) == sales)
                out << card;
        std::sort(out.begin(), out.end(), [](EntryCard *a, EntryCard *b) {
            return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
        });
        return out;
    }

    // The cell text the report's table shows.
    static QString cellText(LaporanTransaksiPage *page, int row, int column)
    {
        return page->table()->view()->model()->index(row, column).data().toString();
    }

    // A top-level dialog of that name once it is shown.
    template<typename T>
    static T *shownDialog(const QString &name)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == name)
                if (auto *t = qobject_cast<T *>(top))
                    return t;
        return nullptr;
    }

    static QFileDialog *shownFileDialog()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(top); d && d->isVisible())
                return d;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        const QString url = qEnvironmentVariable("LORENTA_TEST_URL");
        const QString anonKey = qEnvironmentVariable("LORENTA_TEST_ANON_KEY");
        if (url.isEmpty() || anonKey.isEmpty())
            QSKIP("LORENTA_TEST_URL / LORENTA_TEST_ANON_KEY not set (run through scripts/test.sh)");
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);

        const QString build = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath());
        _shots.setPath(QDir(build).filePath(u"walk"_s));
        QVERIFY(_shots.removeRecursively() || !_shots.exists());
        QVERIFY(_shots.mkpath(u"."_s));

        // No session bus: the run keeps away from any credential store on this machine, and the
        // sign-in state stays in memory, as on a desktop without one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");

        // The local copies and settings of the run stay out of the user's own folders.
        QStandardPaths::setTestModeEnabled(true);

        // Start-up as the entry point does it, against the test server.
        QApplication::setOrganizationName(u"Lorenta"_s);
        QApplication::setApplicationName(u"lorenta"_s);
        QApplication::setApplicationDisplayName(u"Sistem Keuangan Lorenta"_s);
        BackendOptions options;
        options.url = url;
        options.anonKey = anonKey;
        options.persistSession = true;
        options.autoRefresh = true;
        Backend::initialize(options);

        _app = std::make_unique<LorentaApp>();
        _app->start(u"/"_s);
        QVERIFY(QTest::qWaitForWindowExposed(_app->window()));
    }

    void init()
    {
        ++_step;
        _extraShots = 0;
        if (!_stopped.isEmpty())
            QSKIP(qPrintable(u"the walk stopped earlier: "_s + _stopped));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            if (_stopped.isEmpty())
                _stopped = u"step %1 failed"_s.arg(_step);
            return;
        }
        if (_stopped.isEmpty())
            QVERIFY2(saveShot(shotPath()), qPrintable(u"screenshot not written: "_s + shotPath()));
    }

    void cleanupTestCase()
    {
        // Left to the process's end: a request still in flight (a stopped step) would resume
        // into pages torn down under it.
        (void)_app.release();
    }

    // The splash page first, then the sign-in page in its place.
    void startUp()
    {
        WALK_CHECK(shownPage<SplashScreen>() || shownPage<AuthPage>(), u"neither the splash nor the sign-in page is shown"_s);
        WALK_WAIT(shownPage<AuthPage>(), u"the sign-in page did not replace the splash page"_s);
        WALK_CHECK(_app->nav().depth() == 1, u"the splash page stayed below the sign-in page"_s);
        WALK_CHECK(_app->window()->windowTitle() == u"Sistem Keuangan Lorenta"_s, u"window title"_s);
    }

    // A business admin registers a new business; its ID is generated on the form.
    void registerAdmin()
    {
        WALK_FIND(registerTab, QAbstractButton, u"registerTab"_s);
        clickButton(registerTab);
        WALK_FIND(name, QLineEdit, u"regName"_s);
        typeInto(name, _nama);
        WALK_FIND(email, QLineEdit, u"regEmail"_s);
        typeInto(email, _email);
        WALK_FIND(password, QLineEdit, u"regPassword"_s);
        typeInto(password, _password);
        WALK_FIND(confirm, QLineEdit, u"regConfirm"_s);
        typeInto(confirm, _password);
        WALK_FIND(role, QComboBox, u"roleBox"_s);
        chooseItem(role, u"Admin Usaha"_s);
        if (QTest::currentTestFailed())
            return;
        WALK_FIND(namaUsaha, QLineEdit, u"namaUsaha"_s);
        typeInto(namaUsaha, _namaUsaha);
        WALK_FIND(lokasi, QLineEdit, u"lokasi"_s);
        typeInto(lokasi, _lokasi);

        WALK_FIND(generated, QLineEdit, u"idUsaha"_s);
        WALK_WAIT(usaha_id::pattern().match(generated->text()).hasMatch(),
                  u"no business ID was generated (the field holds \"%1\")"_s.arg(generated->text()));
        _idUsaha = generated->text();

        WALK_FIND(signUp, QAbstractButton, u"signUpButton"_s);
        clickButton(signUp);
        WALK_WAIT(screenShows(u"Berhasil mendaftar"_s), u"no success message after signing up"_s);
        _shotNow();
        // Back on the sign-in card, the form emptied.
        WALK_FIND(loginEmail, QLineEdit, u"loginEmail"_s);
        WALK_WAIT(!findShown<QLineEdit>(u"regEmail"_s), u"the registration form stayed open"_s);
        WALK_CHECK(shownPage<AuthPage>(), u"registration left the sign-in page"_s);
    }

    // The new admin signs in and lands on the business's dashboard.
    void signIn()
    {
        WALK_FIND(email, QLineEdit, u"loginEmail"_s);
        typeInto(email, _email);
        WALK_FIND(password, QLineEdit, u"loginPassword"_s);
        typeInto(password, _password);
        WALK_FIND(login, QAbstractButton, u"loginButton"_s);
        clickButton(login);
        WALK_WAIT(shownPage<Dashboardusaha>(), u"the dashboard did not open after signing in"_s);
        auto *dashboard = shownPage<Dashboardusaha>();
        WALK_CHECK(dashboard->idUsaha() == _idUsaha,
                   u"dashboard of business \"%1\", registered \"%2\""_s.arg(dashboard->idUsaha(), _idUsaha));
        WALK_CHECK(dashboard->namausaha() == _namaUsaha,
                   u"dashboard named \"%1\", registered \"%2\""_s.arg(dashboard->namausaha(), _namaUsaha));
        WALK_CHECK(_app->nav().depth() == 1, u"the sign-in page stayed below the dashboard"_s);
        WALK_CHECK(Backend::instance().auth().currentUser().has_value(), u"no signed-in user after signing in"_s);
    }
    // The drawer of the dashboard leads to the sales input.
    void openSalesInput()
    {
        chooseInDrawer(u"Input Penjualan & Beban Usaha"_s);
        if (QTest::currentTestFailed())
            return;
        WALK_WAIT(shownPage<InputTransaksiPage>(), u"the sales input did not open from the drawer"_s);
        WALK_FIND(datePill, QPushButton, u"datePill"_s);
        WALK_CHECK(datePill->text().contains(QString::number(QDate::currentDate().year())),
                   u"the date pill shows \"%1\", not today"_s.arg(datePill->text()));
    }

    // Two sales on different channels and one expense, typed into new rows.
    void enterDay()
    {
        auto *page = shownPage<InputTransaksiPage>();
        WALK_CHECK(page, u"the sales input is not shown"_s);
        WALK_FIND(addSale, QPushButton, u"tambahPenjualan"_s);
        clickButton(addSale);
        clickButton(addSale);
        WALK_FIND(addExpense, QPushButton, u"tambahBeban"_s);
        clickButton(addExpense);
        WALK_WAIT(entryCards(page, true).size() == 2 && entryCards(page, false).size() == 1,
                  u"the rows did not appear: %1 sales, %2 expenses"_s.arg(entryCards(page, true).size())
                      .arg(entryCards(page, false).size()));

        const QList<EntryCard *> sales = entryCards(page, true);
        WALK_CHECK(sales[0]->kategoriBox()->currentText() == u"Cash"_s,
                   u"a new sales row starts on \"%1\""_s.arg(sales[0]->kategoriBox()->currentText()));
        typeInto(sales[0]->amountField(), u"150000"_s);
        WALK_CHECK(sales[0]->amountField()->text() == u"150.000"_s,
                   u"the amount shows \"%1\" after typing 150000"_s.arg(sales[0]->amountField()->text()));

        chooseItem(sales[1]->kategoriBox(), u"E-Wallet"_s);
        if (QTest::currentTestFailed())
            return;
        WALK_WAIT(sales[1]->subkategoriBox()->isVisible(), u"E-Wallet asks for no sub-channel"_s);
        chooseItem(sales[1]->subkategoriBox(), u"Gopay"_s);
        if (QTest::currentTestFailed())
            return;
        typeInto(sales[1]->amountField(), u"75000"_s);

        EntryCard *expense = entryCards(page, false).first();
        chooseItem(expense->kategoriBox(), u"Makan Siang Karyawan"_s);
        if (QTest::currentTestFailed())
            return;
        typeInto(expense->amountField(), u"40000"_s);

        WALK_FIND(subSales, QLabel, u"subtotalPenjualan"_s);
        WALK_WAIT(subSales->text().contains(u"Rp 225.000"_s), u"sales subtotal \"%1\""_s.arg(subSales->text()));
        WALK_FIND(subExpense, QLabel, u"subtotalBeban"_s);
        WALK_WAIT(subExpense->text().contains(u"Rp 40.000"_s), u"expense subtotal \"%1\""_s.arg(subExpense->text()));
        WALK_CHECK(screenShows(u"Rp 185.000"_s), u"the gross profit Rp 185.000 is not shown"_s);
    }

    // Saving adds the day's rows to the backend; the recap then shows what is stored.
    void saveDay()
    {
        auto *page = shownPage<InputTransaksiPage>();
        WALK_CHECK(page, u"the sales input is not shown"_s);
        WALK_FIND(save, SaveButton, u"simpanButton"_s);
        clickButton(save->button());
        WALK_WAIT(screenShows(u"Data berhasil disimpan"_s), u"no message that the day was saved"_s);
        _shotNow();
        // The saved rows leave the form; the recap lists what the backend holds for the day.
        WALK_WAIT(entryCards(page, true).isEmpty() && entryCards(page, false).isEmpty(),
                  u"the saved rows stayed in the form"_s);
        WALK_WAIT(screenShows(u"Laba Kotor (tersimpan)"_s) && screenShows(u"Rp 185.000"_s)
                      && screenShows(u"Rp 225.000"_s) && screenShows(u"Rp 40.000"_s),
                  u"the recap does not show the stored day (225.000 / 40.000 / 185.000)"_s);
        WALK_CHECK(!page->isDirty(), u"the page still counts as changed after saving everything"_s);
    }

    // "Lihat Laporan" lists the saved day with its totals.
    void openReport()
    {
        WALK_FIND(button, QPushButton, u"lihatLaporan"_s);
        clickButton(button);
        WALK_WAIT(shownPage<LaporanTransaksiPage>(), u"the transaction report did not open"_s);
        auto *report = shownPage<LaporanTransaksiPage>();
        WALK_WAIT(!report->loading() && report->rows().size() == 1,
                  u"the report holds %1 days, not the one saved"_s.arg(report->rows().size()));
        const QString today = transaksi_report::dateLabel(QDate::currentDate());
        WALK_CHECK(cellText(report, 0, 1) == today, u"the day shown is \"%1\", not today \"%2\""_s.arg(cellText(report, 0, 1), today));
        WALK_CHECK(cellText(report, 0, 2) == u"Rp 225.000"_s, u"sales shown \"%1\""_s.arg(cellText(report, 0, 2)));
        WALK_CHECK(cellText(report, 0, 3) == u"Rp 40.000"_s, u"expenses shown \"%1\""_s.arg(cellText(report, 0, 3)));
        WALK_CHECK(cellText(report, 0, 4) == u"Rp 185.000"_s, u"gross profit shown \"%1\""_s.arg(cellText(report, 0, 4)));
    }

    // The day's note, edited through its pencil button.
    void editNote()
    {
        auto *report = shownPage<LaporanTransaksiPage>();
        WALK_CHECK(report, u"the report is not shown"_s);
        const QRect pencil = report->table()->actionRect(0, 5, u"edit"_s);
        WALK_CHECK(!pencil.isEmpty(), u"the day's row has no note button"_s);
        QTest::mouseClick(report->table()->view()->viewport(), Qt::LeftButton, {}, pencil.center());
        QDialog *dialog = nullptr;
        WALK_WAIT((dialog = shownDialog<QDialog>(u"noteDialog"_s)) != nullptr, u"the note dialog did not open"_s);
        auto *field = dialog->findChild<QPlainTextEdit *>(u"noteField"_s);
        WALK_CHECK(field, u"the note dialog has no text field"_s);
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, _note);
        _shotNow();
        QPushButton *simpan = nullptr;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == u"Simpan"_s)
                simpan = b;
        WALK_CHECK(simpan, u"the note dialog has no \"Simpan\" button"_s);
        clickButton(simpan);
        WALK_WAIT(screenShows(u"Keterangan diperbarui"_s), u"no message that the note was saved"_s);
        WALK_WAIT(!report->loading() && report->rows().size() == 1 && cellText(report, 0, 5) == _note,
                  u"the row shows the note \"%1\", not \"%2\""_s.arg(cellText(report, 0, 5), _note));
    }

    // The PDF goes through the print-or-share step to "save as" and is read back from the file.
    void exportPdf()
    {
        auto *report = shownPage<LaporanTransaksiPage>();
        WALK_CHECK(report, u"the report is not shown"_s);
        _pdfPath = QDir(_shots.absolutePath()).filePath(u"laporan-transaksi.pdf"_s);
        QFile::remove(_pdfPath);
        clickButton(report->exportButton());
        QDialog *offer = nullptr;
        WALK_WAIT((offer = shownDialog<QDialog>(QString::fromLatin1(kPdfShareDialogName))) != nullptr,
                  u"the print-or-share dialog did not open"_s);
        _shotNow();
        auto *saveAs = offer->findChild<QPushButton *>(u"choice11"_s);
        WALK_CHECK(saveAs && saveAs->text().startsWith(u"Simpan sebagai"_s), u"the dialog offers no \"Simpan sebagai\""_s);
        clickButton(saveAs);
        QFileDialog *files = nullptr;
        WALK_WAIT((files = shownFileDialog()) != nullptr, u"no file dialog after \"Simpan sebagai\""_s);
        auto *name = files->findChild<QLineEdit *>(u"fileNameEdit"_s);
        WALK_CHECK(name, u"the file dialog has no file name field"_s);
        typeInto(name, _pdfPath);
        _shotNow();
        QPointer<QLineEdit> field(name);
        QTest::keyClick(name, Qt::Key_Return);
        // The completer that a typed path opens may take the first Return, as it would a user's: they
        // press it again.
        for (int i = 1; i <= 20 && field && shownFileDialog(); ++i) {
            QTest::qWait(100);
            if (i % 5 == 0 && field && shownFileDialog())
                QTest::keyClick(field, Qt::Key_Return);
        }
        WALK_WAIT(screenShows(u"PDF siap dicetak / dibagikan"_s), u"no message that the PDF is ready"_s);
        QFile file(_pdfPath);
        WALK_CHECK(file.open(QIODevice::ReadOnly), u"the PDF was not written to %1"_s.arg(_pdfPath));
        const PdfReadBack pdf = readPdf(file.readAll());
        WALK_CHECK(pdf.pageSizes.size() == 1, u"the PDF has %1 pages, not 1"_s.arg(pdf.pageSizes.size()));
        WALK_CHECK(pdf.pageSizes.first() == QSize(842, 595), u"the PDF page is not A4 landscape"_s);
        const QString text = pdf.pageTexts.first();
        for (const QString &wanted : {u"Rekap Mutasi Transaksi"_s, u"Rp 225.000"_s, u"Rp 40.000"_s, u"Rp 185.000"_s, u"Hal. 1/1"_s})
            WALK_CHECK(text.contains(wanted), u"the PDF lacks \"%1\"; it reads: %2"_s.arg(wanted, text.simplified()));
    }

    // Back to the sales input, then "Keluar" in its drawer: signed out, on the sign-in page.
    void signOut()
    {
        WALK_FIND(back, QToolButton, u"backButton"_s);
        clickButton(back);
        WALK_WAIT(shownPage<InputTransaksiPage>(), u"back from the report did not return to the sales input"_s);
        chooseInDrawer(u"Keluar"_s);
        if (QTest::currentTestFailed())
            return;
        WALK_WAIT(shownPage<AuthPage>(), u"signing out did not lead to the sign-in page"_s);
        WALK_CHECK(_app->nav().depth() == 1, u"pages stayed below the sign-in page"_s);
        WALK_CHECK(!Backend::instance().auth().currentUser().has_value(), u"still signed in after signing out"_s);
        WALK_FIND(email, QLineEdit, u"loginEmail"_s);
    }
};

// A stopped step may leave requests in flight, with pages and the backend client waiting on them:
// the walk ends the process once its results are out instead of tearing those down under them.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    WalkMainRoad walk;
    const int result = QTest::qExec(&walk, argc, argv);
    std::fflush(nullptr);
    std::_Exit(result);
}

#include "main_road.moc"
