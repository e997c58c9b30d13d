#include "shell/lorenta_app.h"

#include "shell/routes.h"
#include "shell/text_scaler.h"
#include "widget/side_drawer.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
LorentaApp *g_instance = nullptr;
} // namespace

LorentaApp::LorentaApp() : LorentaApp(Options{}) {}

LorentaApp::LorentaApp(Options options) : _options(std::move(options))
{
    Q_ASSERT(!g_instance);
    g_instance = this;
    theme::loadFonts();
    _scaler = std::make_unique<TextScaler>();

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
    auto accountId = _options.accountIdUsaha ? _options.accountIdUsaha : accountIdUsahaFromBackend;
    _nav->setRoutes(lorentaRoutes(accountId));
    _nav->setDestinations(lorentaDestinations());

    _window->installEventFilter(this);
    // Escape and the mouse's back button do what a page's back arrow does, below the first page.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), _window.get());
    connect(escape, &QShortcut::activated, this, [this] { _back(); });
    _applyTextScale();
}

void LorentaApp::_back()
{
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
    _window->removeEventFilter(this);
    // Pages first, while the navigator they may call still exists.
    _window.reset();
    _nav.reset();
    _scaler.reset();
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
    if (watched == _window.get() && event->type() == QEvent::Resize)
        _applyTextScale();
    // A press no page took reaches the window.
    if (watched == _window.get() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton) {
        _back();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LorentaApp::_applyTextScale()
{
    const theme::TextScale scale = theme::textScaleFor(_window->width(), _options.platformTextScale);
    if (_scaleApplied && scale == _scale)
        return;
    _scale = scale;
    _scaleApplied = true;
    theme::setCurrentTextScale(scale);
    _window->setStyleSheet(theme::styleSheet(scale.compact));
    _scaler->apply();
    emit textScaleChanged(scale);
}
