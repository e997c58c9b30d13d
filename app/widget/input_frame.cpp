/*
 * Builds the frame of an input page. `scrollingBody` wraps content in a frameless scroll area
 * whose viewport and content paint no background. `InputFrame` puts a `PageFrame` holding the body
 * into a margin-free layout and shows its title bar's menu button, whose `menuRequested` opens the
 * business drawer. When a leave check is given, it is registered with `Navigator` as the page's
 * back guard.
 */
#include "widget/input_frame.h"

#include "widget/navigator.h"
#include "widget/page_frame.h"
#include "widget/title_bar.h"

#include <QScrollArea>
#include <QVBoxLayout>

QScrollArea *scrollingBody(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);   // setWidget turned it on
    return scroll;
}

InputFrame::InputFrame(Options options, QWidget *body, QWidget *page, Backend &db)
    : QWidget(page), _options(std::move(options)), _page(page), _db(db),
      _frame(new PageFrame(_options.title, body, this, false, _options.veilOpacity))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    _frame->titleBar()->setMenuVisible(true);
    connect(_frame->titleBar(), &TitleBar::menuRequested, this, &InputFrame::openDrawer);
    if (_options.leaveCheck)
        Navigator::setBackGuard(page, _options.leaveCheck);
}

TitleBar *InputFrame::titleBar() const
{
    return _frame->titleBar();
}

void InputFrame::openDrawer()
{
    // The drawer receives the same leave check as the back action, so leaving through a drawer
    // entry asks the same question.
    usahaDrawer::open(_page, _options.idUsaha, _options.drawerKey, _options.leaveCheck, _db);
}
