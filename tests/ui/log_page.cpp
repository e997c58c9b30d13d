// The activity-log page offscreen: the reading position when cards arrive, the card layout at
// both widths, the pull and F5 refreshes, and screenshots of both widths for review.
#include "log_page.h"
#include "log_page_list.h"
#include "app_session.h"
#include "widget/theme.h"

#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using log_tile::Tile;

// Drives the log list and its card delegate offscreen. The helpers build numbered tiles, the JSON
// rows that edits carry, a check that the cards stack by their measured heights, and wheel events.
// Most tests build their own LogListView, or take a page from shownPage whose load has already
// failed. Heights and text positions are checked against a QTextLayout built here with the
// delegate's font and wrap mode. Painting is checked by comparing images pixel for pixel against a
// reference drawn another way. The macro lets RowEdit, and so QList<RowEdit>, be used as a test
// data column.
Q_DECLARE_METATYPE(RowEdit)

namespace {

// The key is the id as text, and the time is a fixed moment minus id minutes run through
// formatWaktu. So id 3 is three minutes earlier and id -1 one minute later, which is why the
// negative ids used for new cards on top read as newer.
Tile card(int id, QString detail = u"Hapus 3 baris transaksi harian"_s)
{
    return Tile{QString::number(id), u"Hapus Data"_s, u"Laporan Transaksi"_s, std::move(detail),
                log_tile::formatWaktu(QDateTime(QDate(2025, 8, 3), QTime(10, 0)).addSecs(-60 * id).toString(Qt::ISODate))};
}

// The keys mirror Tile's fields, with the tile's key stored under "id", giving the payload a
// RowEdit carries for Insert and Replace.
QJsonObject rowOf(const Tile &t)
{
    return QJsonObject{{u"id"_s, t.key}, {u"aktivitas"_s, t.aktivitas}, {u"halaman"_s, t.halaman},
                       {u"detail"_s, t.detail}, {u"waktu"_s, t.waktu}};
}

// Ids run from `from` to from + count - 1, so cards(1, 60) gives ids 1 to 60.
QList<Tile> cards(int from, int count)
{
    QList<Tile> list;
    for (int i = from; i < from + count; ++i)
        list.append(card(i));
    return list;
}

// Every card sits right under the one above it, as tall as its geometry says at the view's
// width, and is the card found at its middle.
void verifyColumn(LogListView &view)
{
    LogTileDelegate *d = view.tileDelegate();
    const int width = view.viewport()->width();
    // The walk starts from row 0's own top, which is negative once the view is scrolled, so the
    // check holds at any scroll position.
    int top = view.visualRect(view.cards()->index(0)).top();
    int total = 0;
    for (int row = 0; row < view.cards()->rowCount(); ++row) {
        const QRect rect = view.visualRect(view.cards()->index(row));
        const int height = d->geometry(view.cards()->tile(row), width).rowHeight;
        QVERIFY2(rect.top() == top && rect.height() == height && rect.width() == width, qPrintable(QString::number(row)));
        // Only rows that reach into the viewport are hit-tested, because indexAt finds nothing
        // outside it.
        if (rect.bottom() >= 0 && rect.top() < view.viewport()->height())
            QCOMPARE(view.indexAt(rect.center()).row(), row);
        top += height;
        total += height;
    }
    // The scroll range must be the column's pixel height less the viewport's, never below 0, so
    // the bar scrolls by pixels over the measured heights.
    QCOMPARE(view.verticalScrollBar()->maximum(), std::max(0, total - view.viewport()->height()));
}

void wheel(QWidget *viewport, int dy)
{
    // The event lands 20 px below the viewport's top at its middle. A positive dy is a wheel turn
    // toward the top, and 120 is one notch.
    const QPointF at(viewport->width() / 2.0, 20);
    QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the caller can check the result straight after each call.
    QCoreApplication::sendEvent(viewport, &e);
}

} // namespace

// Each private slot is one test. A slot named with _data fills the rows its namesake runs once per
// row.
class LogPageUiTest : public QObject
{
    Q_OBJECT
private:
    // A page whose load failed at once (nobody signed in), so it shows the list.
    std::unique_ptr<LogPage> shownPage(int width)
    {
        auto page = std::make_unique<LogPage>(app_session::idleBackend());
        page->resize(width, 800);
        page->show();
        // QVERIFY returns from the function on failure, which a function returning a pointer can't
        // do, so it runs inside a lambda. A failure is still recorded.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(page.get())); }();
        // This polls the event loop until the failed load has cleared the loading flag, or the
        // QTRY timeout passes.
        [&] { QTRY_VERIFY(!page->loading()); }();
        return page;
    }

private slots:
    // Runs once before any test, so idleBackend is first called here rather than inside one test.
    void initTestCase() { app_session::idleBackend(); }

    // A load that fails at once leaves the list shown with its empty text and no stream open.
    void nobodySignedInShowsTheEmptyList()
    {
        auto page = shownPage(600);
        QVERIFY(!page->streaming());
        QVERIFY(page->list()->isVisible());
        QVERIFY(page->list()->showsEmptyText());
    }

    void readingPositionStaysWhenCardsChange_data()
    {
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("scrolled down, a new list: the read card stays") << true << false;
        QTest::newRow("at the top, a new list: the new cards show") << false << false;
        QTest::newRow("scrolled down, changes in place: the read card stays") << true << true;
        QTest::newRow("at the top, changes in place: the new cards show") << false << true;
    }
    // After cards change, a reader scrolled down keeps the same card at the same pixel, and a
    // reader at the top sees the new cards first. Both hold for a whole new list and for edits in
    // place.
    void readingPositionStaysWhenCardsChange()
    {
        QFETCH(bool, scrolled);
        QFETCH(bool, inPlace);
        LogListView view;
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Sixty cards give the view far more height than its 400 px, so it has room to scroll.
        view.setTiles(cards(1, 60));
        if (scrolled)
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        // The read card is the one under the viewport's top-left pixel. Its top may be negative
        // when it is partly scrolled off.
        const QModelIndex before = view.indexAt(QPoint(1, 1));
        const QString readKey = view.cards()->tiles().at(before.row()).key;
        const int readTop = view.visualRect(before).top();
        // The read card has to be past row 5, so that the card removed at index 5 lies above it.
        QVERIFY(!scrolled || before.row() > 5);

        // Two new cards on top (one with a long detail), one gone above the read card, one new
        // far below it, and the read card itself changed to a longer detail.
        QList<Tile> next{card(-1, QString(400, u'x')), card(0)};
        next += cards(1, 60);
        // Index 5 of [-1, 0, 1, 2, 3, 4, ...] is card 4, so card 4 is the one removed.
        next.removeAt(5);
        next.insert(50, card(100));
        const int readAt = int(std::find_if(next.cbegin(), next.cend(), [&](const Tile &t) { return t.key == readKey; })
                               - next.cbegin());
        // The read card grows too, so its place must hold even though its own height changes.
        next[readAt].detail = QString(300, u'y');
        QSignalSpy resets(view.cards(), &QAbstractItemModel::modelReset);
        if (inPlace) {
            // The edits apply in order, each index counting the list as the earlier edits left it.
            // After the two inserts, row 5 holds card 4, the card next dropped. The Insert at 50
            // and the Replace at readAt then use next's own indexes.
            view.applyEdits({{RowEdit::Kind::Insert, 0, rowOf(next.at(0))},
                             {RowEdit::Kind::Insert, 1, rowOf(next.at(1))},
                             {RowEdit::Kind::Remove, 5, {}},
                             {RowEdit::Kind::Insert, 50, rowOf(next.at(50))},
                             {RowEdit::Kind::Replace, readAt, rowOf(next.at(readAt))}});
            // Edits in place must not reset the model; a reset would lose the per-row bookkeeping
            // the view keeps.
            QCOMPARE(resets.size(), 0);
        } else {
            view.setTiles(next);
        }
        QCoreApplication::processEvents();
        QCOMPARE(view.cards()->tiles(), next);

        if (scrolled) {
            const int row = view.cards()->rowOf(readKey);
            // The read card's top pixel is unchanged, even though rows above it came and went and
            // it grew.
            QCOMPARE(view.visualRect(view.cards()->index(row)).top(), readTop);
        } else {
            QCOMPARE(view.verticalScrollBar()->value(), 0);
            QCOMPARE(view.indexAt(QPoint(1, 1)).row(), 0);
        }
    }

    // Cards put in, taken out and changed are measured alone; a new width or type measures all.
    void cardsStackByTheirHeights()
    {
        LogListView view;
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QList<Tile> list;
        // The details cover a short one, an empty one, a word far wider than the card, an explicit
        // line break, and an emoji.
        const QStringList details{u"Login berhasil"_s, QString(), QString(30, u'w') + u" kata"_s.repeated(20),
                                  u"baris satu\nbaris dua"_s, u"❌ Gagal menambahkan log"_s};
        for (int i = 0; i < 40; ++i)
            list.append(card(i, details.at(i % details.size())));
        view.setTiles(list);
        QCoreApplication::processEvents();
        verifyColumn(view);

        // Scrolling to 300 first means the edits land while the view is away from the top.
        view.verticalScrollBar()->setValue(300);
        view.applyEdits({{RowEdit::Kind::Insert, 0, rowOf(card(-1, u"kata "_s.repeated(60)))},
                         {RowEdit::Kind::Remove, 7, {}},
                         {RowEdit::Kind::Insert, 20, rowOf(card(100, QString()))},
                         {RowEdit::Kind::Replace, 3, rowOf(card(3, u"kata "_s.repeated(40)))},
                         {RowEdit::Kind::Replace, 30, rowOf(card(30, QString()))}});
        QCoreApplication::processEvents();
        // 40 cards, plus two inserts, less one removal, leaves 41.
        QCOMPARE(view.cards()->rowCount(), 41);
        verifyColumn(view);

        view.resize(900, 400);   // fewer lines for the long details
        QCoreApplication::processEvents();
        verifyColumn(view);
        // Compact changes the metrics, so every card has to be measured again at the same width.
        view.tileDelegate()->setCompact(true);
        QCoreApplication::processEvents();
        verifyColumn(view);
    }

    // The card's back copied from pieces is the card drawn whole (on a layer of its own, laid over
    // the page as the pieces are), at any size: no seam between the pieces shows.
    void cardBackIsTheWholeShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("phone card") << QSize(358, 96) << 1.0;
        QTest::newRow("tall card") << QSize(358, 420) << 1.0;
        QTest::newRow("wide card") << QSize(1248, 121) << 1.0;
        QTest::newRow("too low for pieces") << QSize(600, 40) << 1.0;
        QTest::newRow("narrow") << QSize(70, 200) << 1.0;
        QTest::newRow("twice the pixels") << QSize(500, 150) << 2.0;
    }
    void cardBackIsTheWholeShape()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, dpr);
        LogTileDelegate delegate;
        // The card sits 20 px in from the left and 12 px down, inside a canvas 40 px larger each
        // way, so its antialiased edge stays on the image.
        const QRect card(QPoint(20, 12), size);
        const auto image = [&](const QColor &fill) {
            // The buffer is sized in device pixels and tagged with the ratio, so painters work in
            // logical units. At dpr 2.0 a 500×150 card gets a 1080×380 image.
            QImage img((size + QSize(40, 40)) * dpr, QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(fill);
            return img;
        };
        // pieces starts as a copy of the page fill and detaches from whole when painted.
        QImage layer = image(Qt::transparent), whole = image(QColor(250, 232, 228)), pieces = whole;
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            LogTileDelegate::drawCardShape(p, card, delegate.metrics().radius);
        }
        // The reference shape is first drawn on a transparent layer and then laid over the page,
        // as the pieces are, so the two images blend their edges the same way.
        QPainter(&whole).drawImage(0, 0, layer);
        {
            QPainter p(&pieces);
            p.setRenderHint(QPainter::Antialiasing);
            delegate.drawCardBack(&p, card);
        }
        // Under 60 px the delegate draws the shape straight onto the page, for example in the 40
        // px row. The reference is then redrawn without a layer to match that blending.
        if (size.height() < 60) {
            // Too low for pieces: drawn whole, straight on the page.
            whole = image(QColor(250, 232, 228));
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            LogTileDelegate::drawCardShape(p, card, delegate.metrics().radius);
        }
        // The comparison is exact, pixel for pixel, so a one-pixel seam or a rounding difference
        // between the pieces fails it.
        QCOMPARE(pieces, whole);
    }

    // A card is as tall as its detail's lines, laid out at the card's width, whatever the text.
    void detailHeightFollowsItsLines_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("390") << 390;
        QTest::newRow("1280") << 1280;
    }
    void detailHeightFollowsItsLines()
    {
        QFETCH(int, width);
        auto page = shownPage(width);
        LogTileDelegate *d = page->list()->tileDelegate();
        const int w = page->list()->viewport()->width();
        // A one-character detail gives the height of a single line, which is the unit every detail
        // height is checked against.
        const int oneLine = d->geometry(card(1, u"x"_s), w).detail.height();
        QStringList details{u"Login berhasil"_s, u"Hapus élève café"_s, u"❌ Gagal menambahkan log"_s,
                            u"baris satu\nbaris dua"_s, u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"_s};
        for (int n = 1; n <= 240; n += 3)   // across the width, past it, and a few lines long
            details << QString(u"kata "_s).repeated(n / 5 + 1).left(n);
        for (const QString &detail : std::as_const(details)) {
            const LogCardGeometry g = d->geometry(card(1, detail), w);
            // This independent layout uses the delegate's detail font, its wrap mode and the
            // detail rect's width, so the line counts must agree.
            QTextLayout layout(detail, d->detailFont());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            int lines = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(g.detail.width());
                ++lines;
            }
            layout.endLayout();
            // The height must be whole lines of equal height: three wrapped lines are exactly 3 ×
            // oneLine.
            QVERIFY2(g.detail.height() == lines * oneLine, qPrintable(detail));
        }
    }

    void layoutAtEachWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("titlePx");
        QTest::addColumn<int>("gap");
        // 600 is the breakpoint: 599 gives the compact metrics and 600 the regular ones.
        QTest::newRow("599 is compact") << 599 << 12 << 15 << 6;
        QTest::newRow("600 is not") << 600 << 14 << 16 << 8;
    }
    void layoutAtEachWidth()
    {
        QFETCH(int, width);
        QFETCH(int, padding);
        QFETCH(int, titlePx);
        QFETCH(int, gap);
        auto page = shownPage(width);
        LogTileDelegate *d = page->list()->tileDelegate();
        QCOMPARE(d->compact(), width < 600);
        QCOMPARE(d->metrics().padding, padding);
        QCOMPARE(d->metrics().titlePx, titlePx);

        const int w = page->list()->viewport()->width();
        const LogCardGeometry withDetail = d->geometry(card(1), w);
        QCOMPARE(withDetail.title.top(), padding);
        QCOMPARE(withDetail.dot.left(), padding);
        // QRect::bottom() is top + height - 1, hence the + 1. With padding 14 and a title 20 px
        // tall, the title ends at 33 and the detail starts at 34 + 8 = 42.
        QCOMPARE(withDetail.detail.top(), withDetail.title.bottom() + 1 + gap);
        QCOMPARE(withDetail.time.top(), withDetail.detail.bottom() + 1 + gap);
        QCOMPARE(withDetail.card.height(), withDetail.time.bottom() + 1 + padding);
        // Each row is 10 px taller than its card, leaving the space between cards.
        QCOMPARE(withDetail.rowHeight, withDetail.card.height() + 10);

        // Without a detail the two gaps stand together.
        const LogCardGeometry bare = d->geometry(card(1, QString()), w);
        QVERIFY(bare.detail.isNull());
        QCOMPARE(bare.time.top(), bare.title.bottom() + 1 + 2 * gap);

        // A long title stays on one line, cut with an ellipsis.
        Tile longTitle = card(2);
        longTitle.aktivitas = QString(40, u'W') + u" Hapus Semua Data Laporan"_s;
        const QString shown = d->shownTitle(longTitle, w);
        // The cut title ends in U+2026, the single ellipsis character.
        QVERIFY(shown.endsWith(u'\u2026'));
        // The cut title must fit the title rect, which is one title-font line high.
        QVERIFY(QFontMetrics(d->titleFont()).horizontalAdvance(shown) <= d->geometry(longTitle, w).title.width());
        QCOMPARE(d->geometry(longTitle, w).title.height(), QFontMetrics(d->titleFont()).height());
    }

    void pullAndF5Refresh()
    {
        auto page = shownPage(600);
        // Forty cards give room to scroll away from the top.
        page->list()->setTiles(cards(1, 40));
        QSignalSpy pulls(page->list(), &LogListView::refreshRequested);
        QWidget *viewport = page->list()->viewport();

        // Scrolling back up to the top is no pull; three notches past it are.
        page->list()->verticalScrollBar()->setValue(0);
        // Positive wheel turns at the top: the first two are absorbed, and the third emits one
        // refresh.
        wheel(viewport, 120);
        wheel(viewport, 120);
        QCOMPARE(pulls.size(), 0);
        wheel(viewport, 120);
        QCOMPARE(pulls.size(), 1);
        page->list()->verticalScrollBar()->setValue(200);
        for (int i = 0; i < 3; ++i)
            wheel(viewport, 120);
        // Wheel turns that start away from the top add no pull, so the count stays at 1.
        QCOMPARE(pulls.size(), 1);

        // A drag down from the top pulls too.
        page->list()->verticalScrollBar()->setValue(0);
        // The count is taken first, since the earlier pulls already sit in the spy.
        const int before = int(pulls.size());
        // A press at y 40 dragged 100 px down, starting at the top, counts as one pull.
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 40));
        QTest::mouseMove(viewport, QPoint(50, 140));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(50, 140));
        QCOMPARE(pulls.size(), before + 1);

        // F5 and the refresh button load again: with nobody signed in each load writes its line.
        const char *failed = "\u274C Gagal mengambil log: User belum login";
        // Each ignoreMessage expects the failure line exactly once, so it hides that line from the
        // output and fails the test if the load does not write it. One is set for F5 and one for
        // the button.
        QTest::ignoreMessage(QtDebugMsg, failed);
        page->setFocus();
        QTest::keyClick(page.get(), Qt::Key_F5);
        QTest::ignoreMessage(QtDebugMsg, failed);
        page->refreshButton()->click();
        // Without a session the load fails at once, so loading is already false right after the
        // click.
        QVERIFY(!page->loading());
    }

    // Cards put in, taken out and changed while the list shows: what the window then shows is
    // what a whole repaint draws, whatever else changed in the same turn.
    void liveEditsShowAsAWholeRepaint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scrolled");
        // This column relies on the RowEdit metatype declared at the top of the file.
        QTest::addColumn<QList<RowEdit>>("edits");
        const QString longer(260, u'z');
        QTest::newRow("one card on top") << 1280 << false << QList<RowEdit>{{RowEdit::Kind::Insert, 0, rowOf(card(-1))}};
        QTest::newRow("one card on top, compact") << 390 << false
                                                  << QList<RowEdit>{{RowEdit::Kind::Insert, 0, rowOf(card(-1, longer))}};
        QTest::newRow("three cards on top") << 1280 << false
                                            << QList<RowEdit>{{RowEdit::Kind::Insert, 0, rowOf(card(-1))},
                                                              {RowEdit::Kind::Insert, 0, rowOf(card(-2, longer))},
                                                              {RowEdit::Kind::Insert, 1, rowOf(card(-3, QString()))}};
        QTest::newRow("a card below the first two") << 1280 << false
                                                    << QList<RowEdit>{{RowEdit::Kind::Insert, 2, rowOf(card(-1))}};
        QTest::newRow("cards apart") << 1280 << false
                                     << QList<RowEdit>{{RowEdit::Kind::Insert, 0, rowOf(card(-1))},
                                                       {RowEdit::Kind::Insert, 4, rowOf(card(-2))}};
        QTest::newRow("a card on top, one gone") << 1280 << false
                                                 << QList<RowEdit>{{RowEdit::Kind::Insert, 0, rowOf(card(-1))},
                                                                   {RowEdit::Kind::Remove, 3, {}}};
        QTest::newRow("a card on top, one changed") << 1280 << false
                                                    << QList<RowEdit>{{RowEdit::Kind::Insert, 0, rowOf(card(-1))},
                                                                      {RowEdit::Kind::Replace, 2, rowOf(card(2, longer))}};
        QTest::newRow("one card taller") << 1280 << false
                                         << QList<RowEdit>{{RowEdit::Kind::Replace, 1, rowOf(card(2, longer))}};
        QTest::newRow("a card on top, scrolled down") << 1280 << true
                                                      << QList<RowEdit>{{RowEdit::Kind::Insert, 0, rowOf(card(-1))}};
    }
    void liveEditsShowAsAWholeRepaint()
    {
        QFETCH(int, width);
        QFETCH(bool, scrolled);
        QFETCH(QList<RowEdit>, edits);
        auto page = shownPage(width);
        LogListView *list = page->list();
        list->setTiles(cards(1, 40));
        if (scrolled)
            list->verticalScrollBar()->setValue(300);
        // A synchronous full paint puts the old frame in the window before the edits, so only the
        // repaints the edits schedule can change it.
        page->repaint();
        list->applyEdits(edits);
        // Waiting 50 ms lets the queued partial updates run.
        QTest::qWait(50);
        // grabWindow reads what the window actually shows, while grab() below renders the whole
        // page afresh. The formats are matched before the pixel comparison.
        const QImage shown = page->screen()->grabWindow(page->winId()).toImage();
        QCOMPARE(shown, page->grab().toImage().convertToFormat(shown.format()));
    }

    // A card changed in place, the same key and height, shows its new texts: the shaped texts of
    // its old row are not drawn again.
    void aChangedCardShowsItsNewTexts()
    {
        // Each call builds a fresh view, so one image can't carry cached text from another.
        const auto shown = [](const QList<Tile> &tiles, const QList<RowEdit> &edits) {
            auto view = std::make_unique<LogListView>();
            view->resize(500, 400);
            view->show();
            view->setTiles(tiles);
            view->grab();   // its cards shaped once, as on screen
            view->applyEdits(edits);
            QCoreApplication::processEvents();
            return view->grab().toImage();
        };
        QList<Tile> next = cards(1, 4);
        // Changing "3" to "4" keeps the same length, so the card keeps its height and only its
        // text differs.
        next[1].detail = u"Hapus 4 baris transaksi harian"_s;
        next[2].aktivitas = u"Ubah Data"_s;
        const QImage edited = shown(cards(1, 4), {{RowEdit::Kind::Replace, 1, rowOf(next.at(1))},
                                                  {RowEdit::Kind::Replace, 2, rowOf(next.at(2))}});
        // The edited view must match a view built directly from next.
        QCOMPARE(edited, shown(next, {}));
        // The images must also differ from the unedited list; otherwise an edit that drew nothing
        // new would pass.
        QVERIFY(edited != shown(cards(1, 4), {}));
    }

    // A card's detail and dot show as drawn in place on its face would: the detail laid out on
    // one line, on wrapped lines, and with text outside Latin-1; the dot at both types.
    void detailAndDotShowAsDrawnInPlace_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("one line") << u"Hapus 3 baris transaksi harian"_s << 500 << false;
        QTest::newRow("wrapped, compact")
            << u"Menghapus 31 baris transaksi harian dari 01 Agu 2025 sampai 31 Agu 2025 karena salah input"_s << 390 << true;
        QTest::newRow("one long word") << QString(90, u'w') << 390 << false;
        QTest::newRow("beyond Latin-1") << u"Ubah harga \u2192 Rp 12.500 \u2713 sel\u00e9sai"_s << 500 << false;
    }
    void detailAndDotShowAsDrawnInPlace()
    {
        QFETCH(QString, detail);
        QFETCH(int, width);
        QFETCH(bool, compact);
        LogListView view;
        // The type is set before the first layout, so the card is measured with it.
        view.tileDelegate()->setCompact(compact);
        view.resize(width, 400);
        view.show();
        view.setTiles({card(1, detail)});
        QCoreApplication::processEvents();
        const QImage shown = view.viewport()->grab().toImage();

        LogTileDelegate *d = view.tileDelegate();
        // The detail rect is relative to the card, so it is shifted by the row's top-left into
        // viewport coordinates.
        const QRect place = d->geometry(view.cards()->tile(0), view.viewport()->width()).detail
                                .translated(view.visualRect(view.cards()->index(0)).topLeft());
        QTextLayout layout(detail, d->detailFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(place.width());
        layout.endLayout();
        // Each line takes an equal share of the rect's height. With a 40 px rect and two lines the
        // step is 20.
        const int step = place.height() / layout.lineCount();
        // The font's height is centred in each step. A 16 px font in a 20 px step gives a lead of
        // 2.
        const int lead = (step - QFontMetrics(d->detailFont()).height()) / 2;
        for (int i = 0; i < layout.lineCount(); ++i)
            layout.lineAt(i).setPosition(QPointF(0, i * step + lead));
        const QRect dot = d->geometry(view.cards()->tile(0), view.viewport()->width()).dot
                              .translated(view.visualRect(view.cards()->index(0)).topLeft());
        // The expected image is the shown one with the detail and dot areas painted white and
        // redrawn here. That only equals the shown image if the delegate drew them the same way,
        // over a white face.
        QImage expected = shown;
        QPainter p(&expected);
        p.fillRect(place, Qt::white);
        p.fillRect(dot, Qt::white);
        p.setPen(theme::logDetail());
        layout.draw(&p, place.topLeft());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::error());
        p.drawEllipse(dot);
        p.end();
        QCOMPARE(shown, expected);
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("390") << 390;
        QTest::newRow("1280") << 1280;
    }
    void screenshots()
    {
        QFETCH(int, width);
        auto page = shownPage(width);
        // The times cover an ISO stamp, a space-separated stamp with fractional seconds, and a raw
        // "kemarin" that is not passed through formatWaktu.
        QList<Tile> list{
            {u"1"_s, u"Login"_s, u"Auth"_s, u"User Sari (admin_usaha) melakukan login"_s, log_tile::formatWaktu(u"2025-08-03T10:00:00"_s)},
            {u"2"_s, u"Tambah Item"_s, u"Input Bahan Pokok"_s, QString(), log_tile::formatWaktu(u"2025-08-03 09:41:12.123456"_s)},
            {u"3"_s, u"Hapus Semua Data Laporan Transaksi Harian Periode Bulan Ini"_s, u"Laporan Transaksi"_s,
             u"Menghapus 31 baris transaksi harian dari 01 Agu 2025 sampai 31 Agu 2025 karena salah input pada awal bulan"_s,
             log_tile::formatWaktu(u"2025-08-02T18:20:00"_s)},
            {u"4"_s, u"Logout"_s, u"Dashboard"_s, u"User Sari (admin_usaha) melakukan logout"_s, u"kemarin"_s},
        };
        page->list()->setTiles(list);
        QCoreApplication::processEvents();
        // The folder comes from LORENTA_BUILD_DIR when it is set, and falls back to the current
        // directory.
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(dir));
        const QImage img = page->grab().toImage();
        // Each row saves its own file, for example log_page_390.png.
        QVERIFY(img.save(dir + u"/log_page_"_s + QString::number(width) + u".png"_s));
        // The first card is white, over the lighter page background.
        const QRect first = page->list()->visualRect(page->list()->cards()->index(0));
        // The sample point is 30 px in from the card's right edge and 20 px down, mapped from the
        // viewport to page coordinates. That keeps it clear of the rounded corner and the text.
        const QPoint inCard = page->list()->viewport()->mapTo(page.get(), first.topLeft() + QPoint(first.width() - 30, 20));
        // The grabbed image is in device pixels, so the point is scaled by its ratio before
        // sampling.
        QCOMPARE(img.pixelColor(inCard * img.devicePixelRatio()), QColor(Qt::white));
    }
};

// This creates the application and runs every private slot of LogPageUiTest in order.
QTEST_MAIN(LogPageUiTest)
#include "log_page.moc"
