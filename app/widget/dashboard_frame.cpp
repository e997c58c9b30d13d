/*
 * Builds the shared dashboard frame: a column holding an app bar and a vertically scrolling body,
 * wrapped in an AppBackground with a light veil at 0.22. All widgets belong to the page's widget
 * tree; the returned struct only holds pointers so the page can fill the bar and lay out the body.
 */
#include "widget/dashboard_frame.h"

#include "widget/app_background.h"
#include "widget/helper_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QToolButton *barButton(const QString &tip, QWidget *bar)
{
    auto *b = new QToolButton(bar);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tip);
    return b;
}

} // namespace

DashboardFrame buildDashboardFrame(QWidget *page)
{
    DashboardFrame f;
    auto *frame = new QWidget;
    auto *frameCol = new QVBoxLayout(frame);
    frameCol->setContentsMargins(0, 0, 0, 0);
    frameCol->setSpacing(0);

    f.appBar = new QWidget(frame);
    // The bar's layout is kept in the struct so the page can append its own widgets after refresh.
    f.bar = new QHBoxLayout(f.appBar);
    f.bar->setContentsMargins(12, 4, 16, 4);
    f.bar->setSpacing(10);
    f.menu = barButton(u"Menu"_s, f.appBar);
    f.menu->setObjectName(u"menuButton"_s);
    f.logo = new QLabel(f.appBar);
    f.title = new ElidedLabel(QString(), 1, f.appBar);
    // Expanding with stretch 1, the title takes all spare width and pushes refresh to the right
    // edge.
    f.title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    f.refresh = barButton(u"Refresh"_s, f.appBar);
    f.bar->addWidget(f.menu);
    f.bar->addWidget(f.logo);
    f.bar->addWidget(f.title, 1, Qt::AlignVCenter);
    f.bar->addWidget(f.refresh);
    frameCol->addWidget(f.appBar);

    auto *scroll = new QScrollArea(frame);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and the widget inside its viewport are made transparent so the wallpaper and
    // veil show through the body.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    f.body = new QWidget;
    scroll->setWidget(f.body);
    frameCol->addWidget(scroll, 1);

    // page must not have a layout yet; Qt only installs a layout on a widget that has none.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppBackground(frame, true, 0.22, page));
    return f;
}
