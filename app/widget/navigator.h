#pragma once
// The page stack: push, named routes with arguments, replace, remove-all, pop with a result, and
// the destinations a drawer opens by key. A page finds its navigator with Navigator::of(this).

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

class QStackedWidget;
class QWidget;

// Opening a route name that the table does not hold.
class RouteError : public std::runtime_error
{
public:
    explicit RouteError(const QString &route);
    QString route;
};

class Navigator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Navigator)
public:
    // Builds the page of a named route from its arguments; never returns nullptr.
    using Builder = std::function<QWidget *(const QVariantMap &args)>;
    // Opens what a drawer entry names (push a page, or reset the stack to one) with its arguments.
    using Destination = std::function<void(Navigator &nav, const QVariantMap &args)>;
    // The back action's guard of one page: true lets the page go.
    using BackGuard = std::function<QCoro::Task<bool>()>;

    explicit Navigator(QStackedWidget *stack, QObject *parent = nullptr);
    ~Navigator() override;

    void setRoutes(QHash<QString, Builder> routes);
    bool hasRoute(const QString &name) const;
    // The drawers' table, filled by the application shell; open() is false (nothing done) for a
    // key the table does not hold.
    void setDestinations(QHash<QString, Destination> destinations);
    bool open(const QString &key, const QVariantMap &args = {});

    // The navigator whose stack holds the page that widget is or sits in (a dialog inside its parent
    // page); nullptr for nullptr, once that page has left the stack, and off every stack.
    static Navigator *of(const QWidget *widget);
    // The first navigator still alive: the main window's.
    static Navigator *primary();

    // Each takes ownership of the page. The *Named forms throw RouteError for an unknown name,
    // leaving the stack as it was, and return the page they built.
    void push(QWidget *page);
    QWidget *pushNamed(const QString &name, const QVariantMap &args = {});
    void replace(QWidget *page);                       // the current page leaves, page takes its place
    QWidget *replaceNamed(const QString &name, const QVariantMap &args = {});
    void pushAndRemoveAll(QWidget *page);              // page becomes the only one
    QWidget *pushNamedAndRemoveAll(const QString &name, const QVariantMap &args = {});
    // Removes the current page, handing result to whoever awaits it; false (nothing done) when it is
    // the only page.
    bool pop(const QVariant &result = {});
    bool canPop() const;

    bool contains(const QWidget *page) const;
    QWidget *current() const;
    int depth() const;
    QList<QWidget *> pages() const;                    // bottom first

    // Completes when page has left the stack, with the value given to pop() (empty otherwise).
    QCoro::Task<QVariant> result(QWidget *page);

    // The back action: asks the current page's guard, pops when allowed; with no page below it
    // asks the application to quit. The guard stays with the page (set it before the push, too);
    // an empty guard removes it.
    static void setBackGuard(QWidget *page, BackGuard guard);
    QCoro::Task<> maybePop();

    // The route a page was built from, and its arguments (empty for pages pushed directly).
    static QString routeName(const QWidget *page);
    static QVariantMap arguments(const QWidget *page);

signals:
    void currentChanged(QWidget *page);
    void pageRemoved(QWidget *page, const QVariant &result);

private:
    QWidget *_build(const QString &name, const QVariantMap &args) const;
    void _add(QWidget *page);
    void _remove(QWidget *page, const QVariant &result);

    friend bool isMounted(const QWidget *widget);
    friend QWidget *overlayHostFor(QWidget *context);

    QPointer<QStackedWidget> _stack;
    QHash<QString, Builder> _routes;
    QHash<QString, Destination> _destinations;
    QList<QPointer<QWidget>> _pages;
};

// Whether a page (or a widget inside one) is still shown: on a page stack, or inside a window of
// its own that is open (a dialog). False for nullptr and for pages that have left the stack.
bool isMounted(const QWidget *widget);

// The widget over which overlays for context are laid: context's window; the main window for none.
QWidget *overlayHostFor(QWidget *context);
