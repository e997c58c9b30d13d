// The main road, walked as a person would: the whole application in a real window (an X display,
// not the offscreen platform) against the test server. Every step acts on widgets found by object
// name, waits for the screen to settle, checks what it shows and leaves a screenshot in
// $LORENTA_BUILD_DIR/walk/NN-step.png. The steps share one application and run in order; after a
// step fails or stops, the later ones skip.

#include "backend/backend.h"
#include "dashboard/dashboard_usaha.h"
#include "lorenta_app.h"
#include "pages/auth_page.h"
#include "pages/usaha_id.h"
#include "splash_screen.h"
#include "widget/pop_notifier.h"
#include "widget/top_toast.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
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

// A widget of that name anywhere in a window, shown or not.
template<typename T>
T *findChildNamed(const QString &objectName)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *t = top->findChild<T *>(objectName))
            return t;
    return nullptr;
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

// Stops the walk here while a page is still missing; everything before has been checked.
#define WALK_NOT_BUILT(what)                                                                       \
    do {                                                                                           \
        _stopped = u"%1 not built yet"_s.arg(what);                                                \
        saveShot(shotPath());                                                                      \
        QSKIP(qPrintable(_stopped));                                                               \
    } while (false)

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
        if (!findChildNamed<QLineEdit>(u"regName"_s))
            WALK_NOT_BUILT(u"the registration form"_s);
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

#include "walk_main_road.moc"
