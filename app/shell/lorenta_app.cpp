/*
 * Builds and runs the single application object. The constructor registers the global instance,
 * loads fonts, and creates the text scaler, the process-wide wheel guard, the window with its page
 * stack, and the navigator with its routes and destinations; it then applies the first text scale.
 * start() ties the signed-in user to the backend's auth state and pushes the initial route. The
 * window's event filter re-derives the text scale on every resize and turns Escape and the mouse
 * back button into _back(). The destructor removes both filters, then resets the window, navigator
 * and scaler in that order and clears the global.
 */
#include "shell/lorenta_app.h"

#include "shell/routes.h"
#include "shell/text_scaler.h"
#include "backend/backend.h"
#include "widget/icons.h"
#include "widget/page_overlay.h"
#include "widget/side_drawer.h"
#include "widget/wheel_guard.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Set by the constructor and cleared by the destructor. instance() asserts on it, and exists()
// tests it.
LorentaApp *g_instance = nullptr;
} // namespace

LorentaApp::LorentaApp() : LorentaApp(Options{}) {}

LorentaApp::LorentaApp(Options options) : _options(std::move(options))
{
    // A second LorentaApp while one exists trips this assertion in debug builds.
    Q_ASSERT(!g_instance);
    g_instance = this;
    theme::loadFonts();
    _scaler = std::make_unique<TextScaler>();
    // The wheel over a control without focus scrolls the page: on every window, dialogs too.
    _wheelGuard = std::make_unique<WheelGuard>();
    qApp->installEventFilter(_wheelGuard.get());

    _window = std::make_unique<QWidget>();
    _window->setObjectName(u"lorentaWindow"_s);
    _window->setWindowTitle(u"Sistem Keuangan Lorenta"_s);
    _window->setPalette(theme::palette());
    _window->setAutoFillBackground(true);
    _window->resize(1280, 800);
    _window->setMinimumSize(320, 480);
    auto *layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(_window.get());
    layout->addWidget(_stack);

    _nav = std::make_unique<Navigator>(_stack);
    // A caller's accountIdUsaha wins. An empty function falls back to accountIdUsahaFromBackend.
    auto accountId = _options.accountIdUsaha ? _options.accountIdUsaha : accountIdUsahaFromBackend;
    _nav->setRoutes(lorentaRoutes(accountId));
    _nav->setDestinations(lorentaDestinations());

    // Escape and the mouse's back button do what a page's back arrow does, below the first page.
    _window->installEventFilter(this);
    // Applied here, before start() shows the window, so the first paint already uses the scale
    // derived from the initial width.
    _applyTextScale();
}

void LorentaApp::_back()
{
    // Only one visible drawer is closed per press. Without an open drawer the navigator pops if it
    // can, so on the first page nothing happens.
    for (SideDrawer *drawer : _window->findChildren<SideDrawer *>())
        if (drawer->isVisible()) {
            drawer->close();   // an open drawer closes first, as a tap beside it does
            return;
        }
    if (_nav->canPop())
        _nav->maybePop();
}

LorentaApp::~LorentaApp()
{
    // Both filters come off first, so no event raised during the resets below reaches this object
    // or the guard.
    _window->removeEventFilter(this);
    qApp->removeEventFilter(_wheelGuard.get());
    // Pages first, while the navigator they may call still exists.
    _window.reset();
    _nav.reset();
    _scaler.reset();
    // An empty TextScale replaces this app's scale in theme, which outlives the app.
    theme::setCurrentTextScale({});
    g_instance = nullptr;
}

LorentaApp &LorentaApp::instance()
{
    Q_ASSERT(g_instance);
    return *g_instance;
}

bool LorentaApp::exists()
{
    return g_instance != nullptr;
}

void LorentaApp::start(const QString &initialRoute)
{
    Auth &auth = Backend::instance().auth();
    // A missing session maps to an empty user ID, so a sign-out sets the signed-in user to empty.
    const auto userOf = [](const std::optional<Session> &session) { return session ? session->user.id : QString(); };
    setSignedInUser(userOf(auth.currentSession()));
    // The connection's context is this object, so it ends when the app is destroyed.
    connect(&auth, &Auth::authStateChanged, this,
            [userOf](AuthChangeEvent, const std::optional<Session> &session) { setSignedInUser(userOf(session)); });
    _nav->pushNamed(initialRoute);
    _window->show();
}

Navigator &LorentaApp::nav()
{
    return *_nav;
}

QWidget *LorentaApp::window() const
{
    return _window.get();
}

QWidget *LorentaApp::pageStack() const
{
    return _stack;
}

QWidget *LorentaApp::overlayHost() const
{
    return _window.get();
}

theme::TextScale LorentaApp::textScale() const
{
    return _scale;
}

void LorentaApp::setPlatformTextScale(double factor)
{
    _options.platformTextScale = factor;
    _applyTextScale();
}

bool LorentaApp::eventFilter(QObject *watched, QEvent *event)
{
    // Each resize re-derives the scale from the new width. The event is not consumed and goes on
    // to the checks and the base filter.
    if (watched == _window.get() && event->type() == QEvent::Resize)
        _applyTextScale();
    // A press no page took reaches the window. Escape that an open list, a drawer or a field used
    // never gets here, so it closes that alone.
    if (watched == _window.get() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton) {
        _back();
        return true;
    }
    if (watched == _window.get() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only a bare Escape counts; with Shift or any other modifier the key passes on.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            _back();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void LorentaApp::_applyTextScale()
{
    const theme::TextScale scale = theme::textScaleFor(_window->width(), _options.platformTextScale);
    // _scaleApplied makes the first call apply even when the result equals the initial {1.0,
    // false}. Later, an unchanged scale skips the style-sheet rebuild, the scaler and the signal.
    if (_scaleApplied && scale == _scale)
        return;
    _scale = scale;
    _scaleApplied = true;
    theme::setCurrentTextScale(scale);
    _window->setStyleSheet(theme::styleSheet(scale.compact, iconResource(AppIcon::ExpandMore)));
    _scaler->apply();
    // Emitted last, after the theme, the style sheet and the scaler already hold the new scale.
    emit textScaleChanged(scale);
}
