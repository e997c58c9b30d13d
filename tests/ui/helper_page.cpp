// The help page's grid of guide cards by body width, the cards' texts, the link each button hands
// to the desktop, and the floating button that opens the page from the business admin's dashboard.
#include "dashboard/dashboard_usaha.h"
#include "pages/helper_page.h"
#include "shell/lorenta_app.h"
#include "widget/floating_helper_button.h"
#include "widget/helper_card.h"
#include "widget/side_drawer.h"
#include "widget/top_toast.h"
#include "widget/title_bar.h"
#include "app_session.h"
#include "app_settings.h"
#include "ui_probe.h"
#include "url_recorder.h"

#include <QDesktopServices>
#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Three guides of mixed kinds. The second link carries a query with &, so the link test can check
// that it reaches the handler unchanged.
QList<HelperItem> threeGuides()
{
    return {{u"Panduan Teks"_s, u"Cara mencatat penjualan."_s, u"https://example.com/teks"_s, HelperType::text},
            {u"Panduan Video"_s, u"Cara membaca laporan."_s, u"https://example.com/video?v=1&t=30"_s, HelperType::video},
            {u"Panduan Stok"_s, u"Cara mengisi stok."_s, u"https://example.com/stok"_s, HelperType::text}};
}

// A page on its own, shown at width x 900.
std::unique_ptr<HelperPage> shownPage(QList<HelperItem> items, int width)
{
    auto page = std::make_unique<HelperPage>(std::move(items), u"Bantuan"_s);
    page->resize(width, 900);
    page->show();
    // QVERIFY ends in a plain return, which a function returning a pointer cannot hold, so it runs
    // inside a void lambda. A failure is still recorded, but the page is returned.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(page.get())); }();
    // Pending events run so the grid's layout is done before the tests read geometry.
    QCoreApplication::processEvents();
    return page;
}

} // namespace

class HelperPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { app_session::idleBackend(); }

    void gridFollowsTheBodyWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardHeight");
        QTest::addColumn<int>("sideMargin");
        // Rows sit at the breakpoints. Below 800: one column of 170 px cards with 16 px sides.
        // From 800 to 1199: two columns of 200 px cards with 40 px sides. From 1200: three columns
        // with 64 px sides.
        QTest::newRow("799") << 799 << 1 << 170 << 16;
        QTest::newRow("800") << 800 << 2 << 200 << 40;
        QTest::newRow("1199") << 1199 << 2 << 200 << 40;
        QTest::newRow("1200") << 1200 << 3 << 200 << 64;
    }
    void gridFollowsTheBodyWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cardHeight);
        QFETCH(int, sideMargin);
        auto page = shownPage(threeGuides(), width);
        const QList<HelperCard *> cards = page->cards();
        QCOMPARE(cards.size(), 3);
        QSet<int> lefts;
        int right = 0;
        for (HelperCard *c : cards) {
            QCOMPARE(c->height(), cardHeight);
            // The number of distinct left edges is the column count.
            lefts.insert(c->x());
            // QRect::right() is inclusive, so +1 gives the first pixel past the card; the margin
            // left over on the right must equal the left one.
            right = std::max(right, c->geometry().right() + 1);
        }
        QCOMPARE(int(lefts.size()), columns);
        const QWidget *grid = cards.first()->parentWidget();
        QCOMPARE(cards.first()->x(), sideMargin);
        QCOMPARE(grid->width() - right, sideMargin);
        QCOMPARE(cards.first()->y(), 28);
        // In list order, 16 px apart both ways.
        if (columns > 1)
            QCOMPARE(cards[1]->x(), cards[0]->geometry().right() + 1 + 16);
        // With fewer than three columns, the card at index columns opens the second row: at 800 px
        // that is cards[2] at y = 28 + 200 + 16 = 244. With three columns every card sits on the
        // first row and the y check is skipped.
        const HelperCard *nextRow = cards[columns < 3 ? columns : 0];
        if (columns < 3)
            QCOMPARE(nextRow->y(), 28 + cardHeight + 16);
    }

    // The label follows the kind only; the title never changes it.
    void typeLabelFollowsTheKind_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("label");
        QTest::newRow("video") << u"Panduan Teks"_s << true << u"Panduan Video"_s;
        QTest::newRow("text titled video") << u"Panduan Video"_s << false << u"Panduan Teks"_s;
        QTest::newRow("text") << u"Mulai"_s << false << u"Panduan Teks"_s;
    }
    void typeLabelFollowsTheKind()
    {
        QFETCH(QString, title);
        QFETCH(bool, video);
        QFETCH(QString, label);
        const HelperType type = video ? HelperType::video : HelperType::text;
        auto page = shownPage({{title, u"Isi"_s, u"https://example.com"_s, type}}, 1280);
        QCOMPARE(page->cards().first()->typeLabel(), label);
        // The short title comes back as one whole line, uncut.
        QCOMPARE(page->cards().first()->titleLabel()->shownLines(), QStringList{title});
    }

    void longTextsAreCutAfterTwoLines_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cardHeight");
        QTest::newRow("compact") << 390 << 170;
        QTest::newRow("one column") << 799 << 170;
        QTest::newRow("three columns") << 1280 << 200;
    }
    void longTextsAreCutAfterTwoLines()
    {
        QFETCH(int, width);
        QFETCH(int, cardHeight);
        const QString longText = u"Penggunaan aplikasi untuk mencatat penjualan harian, pembelian bahan pokok, stok, "
                                 "laba bersih dan pembagian mato karyawan dari awal sampai akhir bulan berjalan."_s;
        // The same long text serves as title and description, so both get cut at every width.
        auto page = shownPage({{longText, longText, u"https://example.com"_s, HelperType::video}}, width);
        HelperCard *card = page->cards().first();
        QCOMPARE(card->height(), cardHeight);
        for (ElidedLabel *label : {card->titleLabel(), card->descriptionLabel()}) {
            const QStringList lines = label->shownLines();
            // Each label shows one or two lines, the last ending in an ellipsis, and must end
            // above the open button.
            QVERIFY2(lines.size() >= 1 && lines.size() <= 2, qPrintable(lines.join(u'|')));
            QVERIFY2(lines.last().endsWith(u'…'), qPrintable(lines.last()));
            QVERIFY(label->geometry().bottom() < card->openButton()->y());
        }
        // The kind and the button stay whole inside the card.
        QVERIFY(card->openButton()->geometry().bottom() < card->height());
        QCOMPARE(card->openButton()->width(), card->titleLabel()->width());
    }

    void buttonHandsExactlyTheEntrysLink_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("second entry") << 1 << QStringList{u"https://example.com/video?v=1&t=30"_s};
        QTest::newRow("third entry") << 2 << QStringList{u"https://example.com/stok"_s};
    }
    void buttonHandsExactlyTheEntrysLink()
    {
        QFETCH(int, entry);
        QFETCH(QStringList, opened);
        auto page = shownPage(threeGuides(), 1280);
        UrlRecorder recorder;
        // https and file URLs go to the recorder's open slot instead of the desktop, so nothing is
        // launched.
        QDesktopServices::setUrlHandler(u"https"_s, &recorder, "open");
        QDesktopServices::setUrlHandler(u"file"_s, &recorder, "open");
        QTest::mouseClick(page->cards().at(entry)->openButton(), Qt::LeftButton);
        // Handlers are removed before the comparison, because a failing QCOMPARE returns at once
        // and would leave them installed for later tests.
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"file"_s);
        QStringList got;
        for (const QUrl &u : recorder.urls)
            got.append(u.toString());
        QCOMPARE(got, opened);
    }

    // A guide whose link this build does not set: its button says so and opens nothing.
    void emptyLinkSaysTheGuideIsNotSetUp()
    {
        LorentaApp app;
        // Starting at /login puts the pushed page second on the navigation stack.
        app.start(u"/login"_s);
        QList<HelperItem> items = threeGuides();
        // A fourth entry with an empty link; its button, at index 3, is the one pressed.
        items.append({u"Panduan Baru"_s, u"Belum ada tautan."_s, QString(), HelperType::text});
        auto *page = new HelperPage(items, u"Bantuan"_s);
        app.nav().push(page);
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(u"https"_s, &recorder, "open");
        QDesktopServices::setUrlHandler(u"file"_s, &recorder, "open");
        QTest::mouseClick(page->cards().at(3)->openButton(), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"file"_s);
        QCOMPARE(takeTopToast(), u"Panduan belum tersedia: tautannya belum diatur."_s);
        QCOMPARE(recorder.urls, QList<QUrl>{});
        // The page is still current, so pressing the button navigated nowhere.
        QCOMPARE(app.nav().current(), page);
    }

    // Nothing can open the link here: the page stays as it was and nothing is shown.
    void unopenableLinkShowsNothing()
    {
        LorentaApp app;
        app.start(u"/login"_s);
        auto *page = new HelperPage(threeGuides(), u"Bantuan"_s);
        app.nav().push(page);
        // Unlike the two tests above, this one installs no URL handler.
        NoticeLog notices;
        QTest::mouseClick(page->cards().first()->openButton(), Qt::LeftButton);
        QCOMPARE(takeTopToast(300), QString());
        QCOMPARE(notices.notices, QStringList{});
        QCOMPARE(app.nav().current(), page);
        // Depth 2 is the start page plus the help page.
        QCOMPARE(app.nav().depth(), 2);
    }

    void dashboardButtonOpensTheHelpPage_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("phone") << QSize(390, 844);
        QTest::newRow("desktop") << QSize(1280, 720);
    }
    void dashboardButtonOpensTheHelpPage()
    {
        QFETCH(QSize, window);
        // The guides' links are settings the dashboard reads when it is built.
        AppSettings settings = app_settings::current();
        settings.helpTextUrl = u"https://guides.example/teks"_s;
        settings.helpVideoUrl = u"https://guides.example/video"_s;
        app_settings::set(settings);
        const auto restore = qScopeGuard([] { app_settings::set(app_settings::built()); });
        LorentaApp app;
        app.window()->resize(window);
        app.start(u"/login"_s);
        auto *dash = new Dashboardusaha(u"USH-ABC-DEF-001"_s, u"Warung"_s);
        app.nav().push(dash);
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        auto *button = dash->findChild<FloatingHelperButton *>();
        QVERIFY(button);
        // The 68 px button sits 6 px in from the bottom-right corner, so on a dashboard W px wide
        // its x is W − 74. QTRY waits for the layout to place it there.
        QTRY_COMPARE(button->geometry(), QRect(dash->width() - 6 - 68, dash->height() - 6 - 68, 68, 68));
        QVERIFY(button->isVisible());
        // Both guides take their links from the settings written above, and only these two are
        // expected on the button.
        const QList<HelperItem> guides{
            {u"Panduan Teks"_s, u"Penggunaan Aplikasi Velkaro.ID dalam bentuk teks."_s,
             u"https://guides.example/teks"_s, HelperType::text},
            {u"Panduan Video"_s, u"Penggunaan Aplikasi Velkaro.ID dalam bentuk video."_s,
             u"https://guides.example/video"_s, HelperType::video}};
        QCOMPARE(button->items(), guides);

        QTest::mouseClick(button, Qt::LeftButton);
        auto *help = qobject_cast<HelperPage *>(app.nav().current());
        QVERIFY(help);
        QCOMPARE(help->items(), guides);
        // The help page gets the dashboard-specific title, shown in its title bar too, and its
        // back button returns to the dashboard.
        QCOMPARE(help->title(), u"Panduan Dashboard Usaha"_s);
        QCOMPARE(help->findChild<TitleBar *>()->title(), u"Panduan Dashboard Usaha"_s);
        QTest::mouseClick(help->findChild<QWidget *>(u"backButton"_s), Qt::LeftButton);
        QCOMPARE(app.nav().current(), dash);
    }

    // The button floats over the page's content, never over a drawer's scrim or a toast laid over
    // the same widget (here the dashboard is a window of its own, so they are its children).
    void buttonStaysUnderWhatIsLaidOver()
    {
        Dashboardusaha dash(u"USH-ABC-DEF-001"_s, u"Warung"_s);
        dash.resize(1000, 700);
        dash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dash));
        auto *button = dash.findChild<FloatingHelperButton *>();
        QVERIFY(button);
        SideDrawer *side = SideDrawer::of(dash.openDrawer());
        QVERIFY(side && side->parentWidget() == &dash);
        QPointer<TopToast> toast = showTopToast(&dash, u"Tersimpan"_s);
        QVERIFY(toast);
        QTest::qWait(50);
        // Sibling widgets stack in children() order with the first at the bottom, so a lower index
        // means drawn underneath.
        const QObjectList stack = dash.children();   // bottom first
        // The drawer's scrim and the toast must both come after the button, that is, above it.
        QVERIFY(stack.indexOf(button) < stack.indexOf(side));
        QVERIFY(stack.indexOf(button) < stack.indexOf(toast.data()));
        // Content added later still goes under the button.
        auto *later = new QWidget(&dash);
        later->setGeometry(dash.rect());
        later->show();
        QTest::qWait(50);
        // A widget covering the whole dashboard and added after the button must still end up below
        // it, while the drawer stays above.
        QVERIFY(dash.children().indexOf(later) < dash.children().indexOf(button));
        QVERIFY(dash.children().indexOf(button) < dash.children().indexOf(side));
    }

    // Offscreen pictures under the build folder for review.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("dashboard");
        // Tags name the picture files. The button rows show the floating button on the dashboard;
        // the others show a help page on its own.
        QTest::newRow("help_390") << QSize(390, 844) << false;
        QTest::newRow("help_1000") << QSize(1000, 720) << false;
        QTest::newRow("help_1280") << QSize(1280, 720) << false;
        QTest::newRow("help_button_390") << QSize(390, 844) << true;
        QTest::newRow("help_button_1280") << QSize(1280, 720) << true;
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        QFETCH(bool, dashboard);
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(dir));
        LorentaApp app;
        app.window()->resize(window);
        app.start(u"/login"_s);
        // Only the first two guides are used, and the second gets a long description so the
        // pictures show it cut.
        QList<HelperItem> items = threeGuides().mid(0, 2);
        items[1].description = u"Penggunaan aplikasi dalam bentuk video, dari mencatat penjualan sampai membaca "
                               "laporan laba bersih dan pembagian mato."_s;
        if (dashboard)
            app.nav().push(new Dashboardusaha(u"USH-ABC-DEF-001"_s, u"Warung"_s));
        else
            app.nav().push(new HelperPage(items, u"Panduan Dashboard Usaha"_s));
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        // 150 ms gives pending layout and painting time before the window is grabbed.
        QTest::qWait(150);
        const QImage img = app.window()->grab().toImage();
        // Saved as <tag>.png, e.g. help_390.png, under LORENTA_BUILD_DIR/screenshots or under
        // screenshots in the working directory.
        const QString path = dir + u'/' + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        QVERIFY2(img.save(path), qPrintable(path));
    }
};

QTEST_MAIN(HelperPageTest)
#include "helper_page.moc"
