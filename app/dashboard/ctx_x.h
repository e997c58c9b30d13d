#pragma once
// The business admin's dashboard sorts its window into phone, tablet and desktop by logical size,
// and takes every size it lays out with from that class. Pure functions: a resize recomputes them
// and nothing else.

#include <QMargins>
#include <QSize>
#include <QSizeF>

namespace CtxX {

enum class WindowClass { Phone, Tablet, Desktop };
enum class Orientation { Portrait, Landscape };

QSizeF sz(QSizeF window);
Orientation ori(QSizeF window);            // a square window is portrait
WindowClass windowClass(QSizeF window);
bool isPhone(QSizeF window);               // narrower than 600
bool isTablet(QSizeF window);              // 600 up to 1023
bool isDesktop(QSizeF window);             // 1024 and wider
bool isPhonePortrait(QSizeF window);
bool isPhoneLandscape(QSizeF window);
bool isTabPortrait(QSizeF window);
double uiScale(QSizeF window);

template<typename T>
T pick(QSizeF window, T desktop, T phone, T tablet)
{
    if (isDesktop(window))
        return desktop;
    return isTablet(window) ? tablet : phone;
}

// The page's text scale: the application's own (from the platform factor, clamped by width)
// times uiScale, clamped to 0.78..1.0.
double textScale(QSizeF window, double platformFactor);

// Everything the dashboard lays out with in one window.
struct Metrics
{
    WindowClass windowClass = WindowClass::Desktop;
    Orientation orientation = Orientation::Landscape;
    double uiScale = 1.0;
    double textScale = 1.0;
    // The compact theme's table.
    int toolbarHeight = 92;
    int toolbarTitle = 22;
    QMargins buttonPadding{16, 12, 16, 12};
    int buttonText = 14;
    QMargins fieldInset{16, 14, 16, 14};
    int chipLabel = 13;
    // The page's own app bar.
    int appBarHeight = 100;
    int menuIcon = 34;
    int logoHeight = 85;
    int titleText = 30;
    int refreshIcon = 20;
    int adminText = 22;
    // Tab buttons.
    QSize tabButton{220, 48};
    int tabIcon = 22;
    int tabLabel = 16;
    int tabGap = 20;
    // Reports hub.
    int cardGap = 16;
    int cardSide = 0;

    bool operator==(const Metrics &) const = default;
};

Metrics metrics(QSizeF window, double platformFactor);

} // namespace CtxX
