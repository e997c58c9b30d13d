#pragma once
// The application object: the main window, its theme and text-scale rule, the page stack, the
// named-route table and the drawers' destinations. One per process, built by main(); pages never
// include it: they reach their navigator through Navigator::of(this).

#include "widget/navigator.h"
#include "widget/theme.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QStackedWidget;
class QWidget;
class TextScaler;
class WheelGuard;

class LorentaApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LorentaApp)
public:
    struct Options
    {
        // The business ID under "id_usaha" in the signed-in account's metadata (the "/input-omzet"
        // fallback). Empty: read it from the backend client.
        std::function<QString()> accountIdUsaha;
        // The platform's text-scale factor before the clamp.
        double platformTextScale = 1.0;
    };

    LorentaApp();
    explicit LorentaApp(Options options);
    ~LorentaApp() override;

    static LorentaApp &instance();
    static bool exists();

    // Shows the window with the initial route ("/": the splash page). From here on the overlays of
    // a page close when another user signs in on the process's backend client.
    void start(const QString &initialRoute = QStringLiteral("/"));

    Navigator &nav();
    QWidget *window() const;             // the top-level window
    QWidget *overlayHost() const;        // where toasts, notices and drawers are laid over the pages
    QWidget *pageStack() const;

    theme::TextScale textScale() const;
    void setPlatformTextScale(double factor);

signals:
    // The text scale or the compact theme changed with the window width.
    void textScaleChanged(theme::TextScale scale);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _applyTextScale();
    void _back();

    Options _options;
    std::unique_ptr<TextScaler> _scaler;   // outlives the window, whose widgets it watches
    std::unique_ptr<WheelGuard> _wheelGuard;
    std::unique_ptr<QWidget> _window;
    QStackedWidget *_stack = nullptr;
    std::unique_ptr<Navigator> _nav;
    theme::TextScale _scale{1.0, false};
    bool _scaleApplied = false;
};
