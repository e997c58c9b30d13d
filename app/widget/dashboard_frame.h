#pragma once

// The frame both dashboards stand in: an app bar (menu button, logo, title and refresh button; the
// page adds what stands at its right) over a body that scrolls under it, all on the page background.
// The page sizes the bar's icons and fonts itself (they follow the window) and lays out the body.

class ElidedLabel;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

struct DashboardFrame
{
    QWidget *appBar = nullptr;
    QHBoxLayout *bar = nullptr;   // menu, logo, title, refresh; the page appends its own
    QToolButton *menu = nullptr;
    QLabel *logo = nullptr;
    ElidedLabel *title = nullptr;
    QToolButton *refresh = nullptr;
    QWidget *body = nullptr;      // scrolls vertically under the app bar; without a layout yet
};

// Builds the frame as page's only content.
DashboardFrame buildDashboardFrame(QWidget *page);
