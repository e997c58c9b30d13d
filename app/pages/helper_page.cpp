/*
 * Lays out a page of help cards inside a page frame whose back button pops the navigator, with the
 * cards placed by hand in a grid in a scroll area. helper::gridFor turns the scroll area's width
 * into columns, margins, card height and a compact flag. Each viewport resize reaches eventFilter,
 * which calls _layoutCards again. That rebuilds the cards only when none exist or the compact flag
 * changes, and otherwise only moves them. A card's open request shows a toast for an empty link
 * and otherwise goes to _openUrl.
 */
#include "pages/helper_page.h"

#include "widget/helper_card.h"
#include "widget/navigator.h"
#include "widget/page_frame.h"
#include "widget/title_bar.h"
#include "widget/top_toast.h"

#include <QDesktopServices>
#include <QEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HelperPage::HelperPage(QList<HelperItem> items, QString title, QWidget *parent)
    : QWidget(parent), _items(std::move(items)), _title(std::move(title)), _scroll(new QScrollArea),
      _grid(new QWidget)
{
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    _grid->setObjectName(u"helperGrid"_s);
    // With a resizable widget the grid takes the viewport's width, and the minimum height set in
    // _layoutCards is what makes the page scroll.
    _scroll->setWidget(_grid);
    // This filter is the only path by which a resize lays the cards out again.
    _scroll->viewport()->installEventFilter(this);

    auto *frame = new PageFrame(_title, _scroll, this, true, 0.22);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    TitleBar *bar = frame->titleBar();
    bar->setBackVisible(true);
    // The button is found by object name; if the title bar has none, nothing changes.
    if (auto *back = bar->findChild<QToolButton *>(u"backButton"_s))
        back->setToolTip({});
    // With no navigator, or nothing under this page, a back click does nothing.
    connect(bar, &TitleBar::backRequested, this, [this] {
        if (Navigator *nav = Navigator::of(this); nav && nav->canPop())
            nav->pop();
    });
    // The first layout may run at zero width; inner and share are clamped at 0, so no width goes
    // negative.
    _layoutCards();
}

void HelperPage::_openUrl(const QString &url)
{
    const QUrl uri(url);
    if (url.isEmpty() || !uri.isValid())
        return;
    // A link the desktop cannot open is left as it is: the user is told nothing.
    QDesktopServices::openUrl(uri);
}

bool HelperPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only the viewport's resize is acted on, and the event is still passed on, not consumed.
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        _layoutCards();
    return QWidget::eventFilter(watched, event);
}

void HelperPage::_layoutCards()
{
    // The columns follow the body's width; the cards are placed by hand in rows of equal height.
    const int body = _scroll->width();
    const helper::Grid g = helper::gridFor(body);
    // Rebuilding on a change of the compact flag is needed because a card takes that flag only
    // when it is constructed.
    if (_cards.isEmpty() || g.compact != _compact) {
        qDeleteAll(_cards);
        _cards.clear();
        _compact = g.compact;
        for (const HelperItem &item : _items) {
            auto *card = new HelperCard(item, _compact, _grid);
            connect(card, &HelperCard::openRequested, this, [this](const QString &url) {
                // A build without the guide's link: say so rather than a button that does nothing.
                if (url.trimmed().isEmpty())
                    showTopToast(this, u"Panduan belum tersedia: tautannya belum diatur."_s, AppIcon::Info);
                else
                    _openUrl(url);
            });
            // Cards created under an already visible grid stay hidden until shown.
            card->show();
            _cards.append(card);
        }
    }
    const int inner = std::max(0, _scroll->viewport()->width() - 2 * g.sideMargin);
    const int share = std::max(0, inner - (g.columns - 1) * helper::kGridGap);
    for (int i = 0; i < _cards.size(); ++i) {
        const int row = i / g.columns, col = i % g.columns;
        // Column edges from the whole share, so the odd pixels spread and both margins stay exact.
        const int left = g.sideMargin + col * share / g.columns + col * helper::kGridGap;
        const int right = g.sideMargin + (col + 1) * share / g.columns + col * helper::kGridGap;
        _cards[i]->setGeometry(left, helper::kGridTop + row * (g.cardHeight + helper::kGridGap), right - left,
                               g.cardHeight);
    }
    // This is a ceiling division: 7 cards in 3 columns make 3 rows, and no cards make 0.
    const int rows = int((_cards.size() + g.columns - 1) / g.columns);
    // Gaps lie only between rows, so 0 rows leave just the top and bottom padding.
    const int height = helper::kGridTop + rows * g.cardHeight + std::max(0, rows - 1) * helper::kGridGap
                       + helper::kGridBottom;
    _grid->setMinimumHeight(height);
}
