/*
 * Sorts a window size into phone, tablet or desktop by width alone and into portrait or landscape,
 * then derives every scale and size the dashboard lays out with from those two answers. Each
 * function depends only on its arguments, and metrics gathers them all into one Metrics value that
 * can be compared with the previous one.
 */
#include "dashboard/ctx_x.h"

#include "widget/theme.h"

#include <algorithm>

namespace CtxX {

QSizeF sz(QSizeF window)
{
    return window;
}

Orientation ori(QSizeF window)
{
    return window.width() > window.height() ? Orientation::Landscape : Orientation::Portrait;
}

WindowClass windowClass(QSizeF window)
{
    // Only the width decides the class. A width of 599 gives Phone, 600 gives Tablet, and 1024
    // gives Desktop, whatever the height.
    if (window.width() < 600)
        return WindowClass::Phone;
    return window.width() < 1024 ? WindowClass::Tablet : WindowClass::Desktop;
}

bool isPhone(QSizeF window) { return windowClass(window) == WindowClass::Phone; }
bool isTablet(QSizeF window) { return windowClass(window) == WindowClass::Tablet; }
bool isDesktop(QSizeF window) { return windowClass(window) == WindowClass::Desktop; }
bool isPhonePortrait(QSizeF window) { return isPhone(window) && ori(window) == Orientation::Portrait; }
bool isPhoneLandscape(QSizeF window) { return isPhone(window) && ori(window) == Orientation::Landscape; }
bool isTabPortrait(QSizeF window) { return isTablet(window) && ori(window) == Orientation::Portrait; }

double uiScale(QSizeF window)
{
    // Only phones and portrait tablets shrink. A landscape tablet and every desktop keep 1.0.
    if (isPhonePortrait(window))
        return 0.86;
    if (isPhoneLandscape(window))
        return 0.80;
    return isTabPortrait(window) ? 0.95 : 1.0;
}

double textScale(QSizeF window, double platformFactor)
{
    const double incoming = theme::textScaleFor(int(window.width()), platformFactor).factor;
    // The theme's factor for this width is multiplied by uiScale and then clamped. An incoming 0.9
    // on a portrait phone gives 0.9 × 0.86 = 0.774, which is raised to 0.78; an incoming 1.0 on a
    // landscape phone gives 0.80.
    return std::clamp(incoming * uiScale(window), 0.78, 1.0);
}

Metrics metrics(QSizeF w, double platformFactor)
{
    Metrics m;
    m.windowClass = windowClass(w);
    m.orientation = ori(w);
    m.uiScale = uiScale(w);
    m.textScale = textScale(w, platformFactor);
    // pick takes its values in the order desktop, phone, tablet, not from narrowest to widest.
    m.toolbarHeight = pick(w, 92, 56, 72);
    m.toolbarTitle = pick(w, 22, 16, 18);
    m.buttonPadding = pick(w, QMargins(16, 12, 16, 12), QMargins(12, 8, 12, 8), QMargins(14, 10, 14, 10));
    m.buttonText = pick(w, 14, 12, 13);
    m.fieldInset = pick(w, QMargins(16, 14, 16, 14), QMargins(12, 10, 12, 10), QMargins(14, 12, 14, 12));
    m.chipLabel = pick(w, 13, 11, 12);
    // The app bar and card values have two steps only: a tablet takes the desktop's values.
    const bool phone = isPhone(w);
    m.appBarHeight = phone ? 64 : 100;
    m.menuIcon = phone ? 28 : 34;
    m.logoHeight = phone ? 52 : 85;
    m.titleText = phone ? 16 : 30;
    m.refreshIcon = phone ? 18 : 20;
    m.adminText = phone ? 14 : 22;
    // The tab button's width has four cases, because a landscape phone gets 180 where a portrait
    // phone gets 160.
    m.tabButton = QSize(pick(w, 220, isPhoneLandscape(w) ? 180 : 160, 200), pick(w, 48, 40, 44));
    m.tabIcon = pick(w, 22, 18, 20);
    m.tabLabel = pick(w, 16, 13, 14);
    m.tabGap = pick(w, 20, 10, 16);
    m.cardGap = phone ? 10 : 16;
    m.cardSide = phone ? 4 : 0;
    return m;
}

} // namespace CtxX
