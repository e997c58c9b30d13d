/*
 * Fills a page with a PageFrame holding a centred note, and wires its title bar's back button to
 * the page's navigator. The drawer menu is shown only for a non-empty drawerKey.
 */
#include "widget/placeholder.h"

#include "widget/navigator.h"
#include "widget/page_frame.h"
#include "widget/title_bar.h"
#include "widget/usaha_drawer.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

void setUpPlaceholder(QWidget *page, const QString &title, const QString &drawerKey, const QString &idUsaha)
{
    auto *note = new QLabel(u"Halaman ini belum tersedia."_s);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    auto *frame = new PageFrame(title, note, page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    TitleBar *bar = frame->titleBar();
    if (!drawerKey.isEmpty()) {
        bar->setMenuVisible(true);
        // The QPointer lets the slot skip opening the drawer once the page is gone.
        QPointer<QWidget> p(page);
        QObject::connect(bar, &TitleBar::menuRequested, page, [p, idUsaha, drawerKey] {
            if (p)
                usahaDrawer::open(p, idUsaha, drawerKey, []() -> QCoro::Task<bool> { co_return true; });
        });
    }
    bar->setBackVisible(true);
    QObject::connect(bar, &TitleBar::backRequested, page, [page] {
        // When no navigator is found for the page, the back tap does nothing.
        if (Navigator *nav = Navigator::of(page))
            nav->maybePop();
    });
}
