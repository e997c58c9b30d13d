/*
 * Keeps a page stack as QPointers in _pages, mirrored onto a QStackedWidget. Every addition goes
 * through _add, and every removal goes through _remove, which flags the page as removed, stores
 * its result, emits pageRemoved and deletes the page later. A process-wide list of live navigators
 * lets of(), isMounted() and overlayHostFor() walk a widget's parents to the page holding it.
 * result() and maybePop() are coroutines that wait on pageRemoved and on a page's back guard.
 */
#include "widget/navigator.h"

#include <QCoreApplication>
#include <QStackedWidget>
#include <QWidget>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {
// Dynamic property names set on pages: route name and arguments by _build, the removed flag and
// the pop result by _remove.
constexpr const char *kRouteName = "lorentaRouteName";
constexpr const char *kRouteArgs = "lorentaRouteArgs";
constexpr const char *kRemoved = "lorentaRemoved";
constexpr const char *kResult = "lorentaRouteResult";

// Every navigator alive, the first made first.
QList<Navigator *> &navigators()
{
    static QList<Navigator *> all;
    return all;
}

constexpr const char *kGuardName = "lorentaBackGuard";

// The back guard of a page, kept as a child of the page so that it goes with it. Found by name:
// without a meta-object of its own, findChild<GuardHolder *> would take any child.
class GuardHolder final : public QObject
{
public:
    GuardHolder(Navigator::BackGuard g, QObject *page) : QObject(page), guard(std::move(g))
    {
        setObjectName(QString::fromLatin1(kGuardName));
    }
    Navigator::BackGuard guard;
};

GuardHolder *guardOf(const QWidget *page)
{
    if (!page)
        return nullptr;
    // Looks only at direct children with the guard's object name, then dynamic_cast checks the
    // type, so a foreign child with that name yields nullptr.
    return dynamic_cast<GuardHolder *>(
        page->findChild<QObject *>(QString::fromLatin1(kGuardName), Qt::FindDirectChildrenOnly));
}
} // namespace

RouteError::RouteError(const QString &r)
    : std::runtime_error((u"Rute tidak dikenal: \""_s + r + u"\""_s).toStdString()), route(r)
{
}

Navigator::Navigator(QStackedWidget *stack, QObject *parent) : QObject(parent), _stack(stack)
{
    navigators().append(this);
}

Navigator::~Navigator()
{
    navigators().removeOne(this);
}

Navigator *Navigator::of(const QWidget *widget)
{
    // Walks from widget up through its parents, and the first ancestor that is a page of a
    // navigator decides. The removed flag is checked first because a removed page still exists
    // until deleteLater runs.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kRemoved).toBool())
            return nullptr;
        for (Navigator *nav : navigators()) {
            if (nav->contains(w))
                return nav;
            if (w == nav->_stack)
                return nullptr;   // inside the stack but on no page of it
        }
    }
    return nullptr;
}

Navigator *Navigator::primary()
{
    return navigators().isEmpty() ? nullptr : navigators().first();
}

void Navigator::setDestinations(QHash<QString, Destination> destinations)
{
    _destinations = std::move(destinations);
}

bool Navigator::open(const QString &key, const QVariantMap &args)
{
    const auto it = _destinations.constFind(key);
    if (it == _destinations.constEnd())
        return false;
    const Destination go = *it;   // the table may change while it runs
    go(*this, args);
    return true;
}

void Navigator::setRoutes(QHash<QString, Builder> routes)
{
    _routes = std::move(routes);
}

bool Navigator::hasRoute(const QString &name) const
{
    return _routes.contains(name);
}

QWidget *Navigator::_build(const QString &name, const QVariantMap &args) const
{
    const auto it = _routes.constFind(name);
    // Throwing before the page is built or added leaves the stack unchanged.
    if (it == _routes.constEnd())
        throw RouteError(name);
    // Relies on the Builder never returning nullptr. The tags let routeName() and arguments() read
    // the route back later.
    QWidget *page = (*it)(args);
    page->setProperty(kRouteName, name);
    page->setProperty(kRouteArgs, args);
    return page;
}

void Navigator::_add(QWidget *page)
{
    _pages.append(page);
    _stack->addWidget(page);
    _stack->setCurrentWidget(page);
    // If a page is destroyed without _remove, its QPointer turns null and is swept from _pages
    // here.
    connect(page, &QObject::destroyed, this, [this] {
        _pages.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
    });
    emit currentChanged(page);
}

void Navigator::_remove(QWidget *page, const QVariant &result)
{
    if (!page)
        return;
    _pages.removeOne(page);
    // The guard goes first so maybePop no longer finds it. The removed flag makes of() and
    // isMounted() treat the page as gone before deletion, and the stored result lets result()
    // still answer afterwards.
    delete guardOf(page);
    page->setProperty(kRemoved, true);
    page->setProperty(kResult, result);
    _stack->removeWidget(page);
    page->hide();
    emit pageRemoved(page, result);
    // Later: the page may be the one whose code is running now (a drawer's sign-out, a splash timer).
    page->deleteLater();
}

void Navigator::push(QWidget *page)
{
    _add(page);
}

QWidget *Navigator::pushNamed(const QString &name, const QVariantMap &args)
{
    QWidget *page = _build(name, args);
    push(page);
    return page;
}

void Navigator::replace(QWidget *page)
{
    // The new page is shown before the old one leaves, so the stack is never empty. With no
    // current page, _remove(nullptr) does nothing.
    QWidget *old = current();
    _add(page);
    _remove(old, {});
}

QWidget *Navigator::replaceNamed(const QString &name, const QVariantMap &args)
{
    QWidget *page = _build(name, args);
    replace(page);
    return page;
}

void Navigator::pushAndRemoveAll(QWidget *page)
{
    // Copied because _remove edits _pages. The old pages leave from the top down, each with an
    // empty result.
    const QList<QPointer<QWidget>> old = _pages;
    _add(page);
    for (auto it = old.crbegin(); it != old.crend(); ++it)
        _remove(*it, {});
}

QWidget *Navigator::pushNamedAndRemoveAll(const QString &name, const QVariantMap &args)
{
    QWidget *page = _build(name, args);
    pushAndRemoveAll(page);
    return page;
}

bool Navigator::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    QWidget *top = current();
    _remove(top, result);
    // The page that is now topmost in _pages is made current explicitly and announced.
    if (QWidget *now = current()) {
        _stack->setCurrentWidget(now);
        emit currentChanged(now);
    }
    return true;
}

bool Navigator::canPop() const
{
    return _pages.size() > 1;
}

bool Navigator::contains(const QWidget *page) const
{
    if (!page)
        return false;
    for (const auto &p : _pages)
        if (p == page)
            return true;
    return false;
}

QWidget *Navigator::current() const
{
    // Scans from the top and skips null QPointers (destroyed, not yet swept), so this returns the
    // topmost live page.
    for (auto it = _pages.crbegin(); it != _pages.crend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

int Navigator::depth() const
{
    return int(_pages.size());
}

QList<QWidget *> Navigator::pages() const
{
    QList<QWidget *> out;
    for (const auto &p : _pages)
        if (p)
            out << p.data();
    return out;
}

QCoro::Task<QVariant> Navigator::result(QWidget *page)
{
    // QPointers detect the page or the navigator being destroyed while the coroutine is suspended.
    QPointer<QWidget> watched(page);
    QPointer<Navigator> self(this);
    while (self && watched && contains(watched)) {
        // Every pageRemoved resumes the loop, and removals of other pages keep it waiting. If the
        // page had already left, the loop never runs and the stored result property is returned.
        const auto [gone, value] = co_await qCoro(this, &Navigator::pageRemoved);
        if (gone == watched.data())
            co_return value;
    }
    co_return watched ? watched->property(kResult) : QVariant();
}

void Navigator::setBackGuard(QWidget *page, BackGuard guard)
{
    if (!page)
        return;
    // Any earlier guard is deleted first, so a page holds at most one.
    delete guardOf(page);
    if (guard)
        new GuardHolder(std::move(guard), page);
}

QCoro::Task<> Navigator::maybePop()
{
    QPointer<QWidget> top = current();
    QPointer<Navigator> self(this);
    if (!top)
        co_return;
    if (const GuardHolder *holder = guardOf(top)) {
        // Copied out because the holder can be deleted while the guard is awaited.
        const BackGuard guard = holder->guard;
        bool leave = false;
        try {
            leave = co_await guard();
        } catch (const std::exception &) {
            leave = false;
        }
        // After the await, nothing is popped if the navigator or page is gone, the guard refused,
        // or another navigation changed the top.
        if (!self || !top || !leave || current() != top)
            co_return;
    }
    // pop() fails only with a single page left, and then the back action quits the application.
    if (!pop())
        QCoreApplication::quit();
}

QString Navigator::routeName(const QWidget *page)
{
    return page ? page->property(kRouteName).toString() : QString();
}

QVariantMap Navigator::arguments(const QWidget *page)
{
    return page ? page->property(kRouteArgs).toMap() : QVariantMap();
}

bool isMounted(const QWidget *widget)
{
    if (!widget)
        return false;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kRemoved).toBool())
            return false;
        for (const Navigator *nav : navigators()) {
            if (nav->contains(w))
                return true;
            if (w == nav->_stack)
                return false;   // inside the page stack but on no page of it
        }
    }
    // An overlay, a dialog or a window of its own: shown while its window is open.
    return widget->window()->isVisible();
}

QWidget *overlayHostFor(QWidget *context)
{
    if (context)
        return context->window();
    const Navigator *main = Navigator::primary();
    // With no context, the host is the window of the first live navigator's stack, or nullptr if
    // there is none or its stack is gone.
    return main && main->_stack ? main->_stack->window() : nullptr;
}
