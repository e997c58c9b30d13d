// Renders the splash page, the sign-in background, a toast and a notice offscreen to PNG files
// under the build folder (screenshots/) so their look can be reviewed; and takes the sign-in page,
// the admin dashboard (waiting and with its charts), the income-per-mato report, the net-profit
// input, the settings, the feedback page and the activity log through a resize from 1280 to 390
// to 800 and back, where each must show what a fresh window of that width shows, nothing cut or
// sticking out. Every report in a short window keeps room for its table's rows and reaches every
// control by scrolling; the chart's export button looks alike at every width.
#include "app_screens.h"
#include "dashboard/dashboard_usaha.h"
#include "feedbackPage.h"
#include "input_laba_bersih_page.h"
#include "log_page.h"
#include "pages/laporanLB.h"
#include "pages/laporan_income_mato_page.h"
#include "pages/laporan_stok.h"
#include "pages/laporan_transaksi_page.h"
#include "pages/settings_page.h"
#include "shell/lorenta_app.h"
#include "splash_screen.h"
#include "widget/theme.h"
#include "widget/app_background.h"
#include "widget/pop_notifier.h"
#include "widget/report_frame.h"
#include "widget/top_toast.h"
#include "widget/wide_table.h"
#include "fake_rest.h"
#include "fake_session.h"
#include "layout_probe.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QSize windowAt(int width)
{
    return width < 600 ? QSize(width, 844) : QSize(width, width >= 1024 ? 800 : 600);
}

template <typename T>
QString differences(const QMap<QString, T> &shown, const QMap<QString, T> &fresh)
{
    QStringList out;
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        if (!shown.contains(it.key()) || shown.value(it.key()) != it.value())
            out.append(it.key() + u": "_s + QVariant::fromValue(shown.value(it.key())).toString() + u" for "_s
                       + QVariant::fromValue(it.value()).toString());
    for (auto it = shown.begin(); it != shown.end(); ++it)
        if (!fresh.contains(it.key()))
            out.append(it.key() + u": only after the resize"_s);
    return out.join(u'\n');
}

// A few days of a recap, for the charts.
// A chart function's answer: six days of March 2025.
FakeRestReply chartAnswer()
{
    QJsonArray tanggal, nilai;
    for (int i = 0; i < 6; ++i) {
        tanggal.append(QDate(2025, 3, 1).addDays(i).toString(Qt::ISODate));
        nilai.append(150000 + 20000 * (i % 3));
    }
    return {200, QJsonDocument(QJsonObject{{u"tanggal"_s, tanggal}, {u"nilai"_s, nilai}}).toJson(QJsonDocument::Compact)};
}

// What of w the window shows once every scroll area holding it has scrolled it into view, as a
// user would.
QRect seenOf(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(p); scroll && scroll->widget())
            scroll->ensureWidgetVisible(w, 0, 0);
    QCoreApplication::processEvents();
    return w->visibleRegion().boundingRect();
}

QString sizeText(QSize size)
{
    return QString::number(size.width()) + u'x' + QString::number(size.height());
}

// Shown buttons under root that the window cannot show whole, however it is scrolled.
QStringList unreachableButtons(QWidget *root)
{
    QStringList out;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(root) || b->size().isEmpty())
            continue;
        if (const QRect seen = seenOf(b); seen != b->rect())
            out.append(layout_probe::pathOf(b, root) + u": "_s + b->text() + u" shows "_s + sizeText(seen.size())
                       + u" of "_s + sizeText(b->size()));
    }
    return out;
}

} // namespace

class ScreenshotsTest : public QObject
{
    Q_OBJECT
private:
    AppScreens _screens;
    FakeRest *_rest = nullptr;
    std::unique_ptr<Backend> _signedIn;   // the settings page's account

    // A fresh window of the width (or size), showing the page.
    QWidget *openAt(const QString &page, int width) { return openIn(page, windowAt(width)); }
    QWidget *openIn(const QString &page, QSize size)
    {
        _screens.app.reset();
        _screens.app = std::make_unique<LorentaApp>();
        _screens.app->window()->resize(size);
        _screens.app->window()->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(_screens.app->window())); }();
        QWidget *shown = nullptr;
        if (page == u"signin") {
            _screens.app->nav().pushNamed(u"/login"_s);
            shown = _screens.app->nav().current();
        } else if (page == u"dashboard") {
            shown = new Dashboardusaha(u"USH-WAR-JKT-001"_s, u"Mato Karyawan Sejahtera"_s);
            _screens.app->nav().push(shown);
        } else if (page == u"charts") {
            auto *dashboard = new Dashboardusaha(u"USH-WAR-JKT-001"_s, u"Mato Karyawan Sejahtera"_s, *_signedIn);
            _screens.app->nav().push(dashboard);
            [&] {
                QTRY_COMPARE(dashboard->findChildren<QPushButton *>(u"chartExport"_s).size(), 2);
                for (QPushButton *b : dashboard->findChildren<QPushButton *>(u"chartExport"_s))
                    QTRY_VERIFY(b->isVisible());
            }();
            shown = dashboard;
        } else if (page == u"income") {
            shown = new LaporanIncomeMatoPage(u"USH-WAR-JKT-001"_s);
            _screens.app->nav().push(shown);
        } else if (page == u"net profit") {
            shown = new LaporanLBPage(u"USH-WAR-JKT-001"_s);
            _screens.app->nav().push(shown);
        } else if (page == u"stock") {
            shown = new LaporanStok(u"USH-WAR-JKT-001"_s);
            _screens.app->nav().push(shown);
        } else if (page == u"sales") {
            shown = new LaporanTransaksiPage(u"USH-WAR-JKT-001"_s);
            _screens.app->nav().push(shown);
        } else if (page == u"laba") {
            shown = new InputLabaBersihPage(QDateTime(QDate(2025, 1, 10), QTime(9, 0)));
            _screens.app->nav().push(shown);
        } else if (page == u"settings") {
            auto *settings = new SettingsPage(*_signedIn);
            _screens.app->nav().push(settings);
            [&] { QTRY_VERIFY(!settings->isLoading()); }();
            shown = settings;
        } else if (page == u"feedback") {
            shown = new FeedbackPage(u"USH-WAR-JKT-001"_s);
            _screens.app->nav().push(shown);
        } else {
            shown = new LogPage;
            _screens.app->nav().push(shown);
        }
        settle();
        return shown;
    }
    void settle() { QTest::qWait(300); }

private slots:
    void initTestCase()
    {
        QVERIFY(_screens.prepare());   // the splash page hands over to the sign-in page, which takes the idle backend
        _rest = new FakeRest(this);
        _rest->setHandler([](const FakeRestRequest &r) {
            if (r.url.path().contains(u"/rpc/grafik_"_s))
                return chartAnswer();
            return FakeRestReply::rows({QJsonObject{{u"nama"_s, u"Budi Santoso"_s}, {u"role"_s, u"admin_usaha"_s},
                                                    {u"id_usaha"_s, u"USH-WAR-JKT-001"_s}, {u"lokasi"_s, u"Jakarta"_s}}});
        });
        _signedIn = signedInFakeClient(_rest->url());
    }
    void init() { QVERIFY(_screens.open()); }
    void cleanup() { _screens.close(); }
    void cleanupTestCase() { _signedIn.reset(); }


    void resizeSequence_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("signin") << u"signin"_s;
        QTest::newRow("dashboard") << u"dashboard"_s;
        QTest::newRow("dashboard charts") << u"charts"_s;
        QTest::newRow("income") << u"income"_s;
        QTest::newRow("laba") << u"laba"_s;
        QTest::newRow("settings") << u"settings"_s;
        QTest::newRow("feedback") << u"feedback"_s;
        QTest::newRow("log") << u"log"_s;
    }
    void resizeSequence()
    {
        QFETCH(QString, page);
        const QList<int> widths{1280, 390, 800, 1280};
        QMap<int, QMap<QString, int>> fresh;
        QMap<int, QMap<QString, QString>> freshButtons;
        for (int width : {1280, 390, 800}) {
            QWidget *shown = openAt(page, width);
            QVERIFY(shown);
            fresh.insert(width, layout_probe::textSizes(shown));
            freshButtons.insert(width, layout_probe::buttonSizes(shown));
        }
        QWidget *shown = openAt(page, widths.first());
        QVERIFY(shown);
        for (int step = 0; step < widths.size(); ++step) {
            const int width = widths.at(step);
            if (step > 0) {
                _screens.app->window()->resize(windowAt(width));
                settle();
            }
            const QString tag = u"%1 at %2 (step %3)"_s.arg(page).arg(width).arg(step);
            _screens.save(u"resize_%1_%2_%3"_s.arg(page).arg(step).arg(width));
            const QMap<QString, int> sizes = layout_probe::textSizes(shown);
            QVERIFY2(sizes == fresh.value(width), qPrintable(tag + u"\n"_s + differences(sizes, fresh.value(width))));
            const QMap<QString, QString> buttons = layout_probe::buttonSizes(shown);
            QVERIFY2(buttons == freshButtons.value(width),
                     qPrintable(tag + u" buttons\n"_s + differences(buttons, freshButtons.value(width))));
            for (auto it = sizes.begin(); it != sizes.end(); ++it)
                QVERIFY2(it.value() >= theme::kMinTextPx, qPrintable(tag + u": "_s + it.key()));
            const QStringList clipped = layout_probe::clippedTexts(shown);
            QVERIFY2(clipped.isEmpty(), qPrintable(tag + u" cuts:\n"_s + clipped.join(u'\n')));
            const QStringList outside = layout_probe::outsideParents(shown);
            QVERIFY2(outside.isEmpty(), qPrintable(tag + u" sticks out:\n"_s + outside.join(u'\n')));
        }
    }

    // A report in a short window, in select mode with its bar at the foot: the table has room for
    // four rows in view and the page scrolls to reach every control, nothing cut or sticking out.
    void shortWindows_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QSize>("size");
        for (const QString &page : {u"net profit"_s, u"income"_s, u"stock"_s, u"sales"_s})
            for (const QSize size : {QSize(390, 600), QSize(390, 844), QSize(800, 600), QSize(1280, 600)})
                QTest::newRow(qPrintable(page + u' ' + sizeText(size))) << page << size;
    }
    void shortWindows()
    {
        QFETCH(QString, page);
        QFETCH(QSize, size);
        QWidget *shown = openIn(page, size);
        QVERIFY(shown);
        auto *frame = shown->findChild<ReportFrame *>();
        QVERIFY(frame);
        frame->toggleSelectMode();
        settle();
        _screens.save(u"short_%1_%2"_s.arg(QString(page).replace(u' ', u'_'), sizeText(size)));

        QCOMPARE(shown->width(), size.width());
        const int rows = seenOf(frame->table()->view()->viewport()).height() / WideTable::rowHeight();
        QVERIFY2(rows >= 4, qPrintable(u"room for %1 rows"_s.arg(rows)));
        const QStringList unreachable = unreachableButtons(shown);
        QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(u'\n')));
        const QStringList clipped = layout_probe::clippedTexts(shown);
        QVERIFY2(clipped.isEmpty(), qPrintable(u"cuts:\n"_s + clipped.join(u'\n')));
        const QStringList outside = layout_probe::outsideParents(shown);
        QVERIFY2(outside.isEmpty(), qPrintable(u"sticks out:\n"_s + outside.join(u'\n')));
    }

    // The chart's export button has one look whatever the width: its fill inside its right end and
    // its outline, as the window shows them.
    void chartExportLooksAlike()
    {
        QMap<int, QString> looks;
        for (int width : {390, 800, 1280}) {
            QWidget *shown = openAt(u"charts"_s, width);
            QVERIFY(shown);
            QPushButton *button = shown->findChild<QPushButton *>(u"chartExport"_s);
            QVERIFY(button);
            QCOMPARE(seenOf(button), button->rect());
            const QImage window = _screens.save(u"chart_export_%1"_s.arg(width));
            const qreal dpr = window.devicePixelRatio();
            const QPoint end = button->mapTo(_screens.app->window(), QPoint(button->width() - 1, button->height() / 2));
            const auto at = [&](int dx) { return window.pixelColor(QPointF((end.x() + dx) * dpr, end.y() * dpr).toPoint()); };
            int outline = 255;
            for (int dx = -3; dx <= 0; ++dx)
                outline = std::min(outline, at(dx).lightness());
            looks.insert(width, u"fill "_s + at(-8).name() + (outline < 128 ? u", outlined"_s : u", no outline"_s));
        }
        QCOMPARE(looks.value(800), looks.value(390));
        QCOMPARE(looks.value(1280), looks.value(390));
    }

    void splash()
    {
        _screens.app->window()->resize(1280, 720);
        _screens.app->start(u"/"_s);
        QTest::qWait(600);
        const QImage img = _screens.save(u"splash"_s);
        QCOMPARE(img.size() / img.devicePixelRatio(), QSize(1280, 720));
        // The mark at the centre is the product red, not the pale background.
        const QColor mid = img.pixelColor(img.width() / 2, int(img.height() * 0.42));
        QVERIFY2(mid.red() > 150 && mid.green() < 140, qPrintable(mid.name()));
    }

    void signInBackground_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 720);
        QTest::newRow("tablet") << QSize(820, 1180);
        QTest::newRow("phone") << QSize(390, 844);
    }
    void signInBackground()
    {
        QFETCH(QSize, size);
        _screens.app->window()->resize(size);
        auto *card = new QLabel(u"Masuk"_s);
        card->setAlignment(Qt::AlignCenter);
        auto *bg = new AppBackground(card, true, 0.25);
        _screens.app->nav().push(bg);
        QTest::qWait(100);
        const QImage img = _screens.save(u"background_"_s + QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(bg->wallpaper(), pickWallpaper(size));
        QVERIFY(img.pixelColor(2, 2) != img.pixelColor(img.width() - 3, img.height() - 3));
    }

    void toastAndNotice()
    {
        _screens.app->window()->resize(1280, 720);
        auto *page = new AppBackground(new QWidget, true, 0.25);
        _screens.app->nav().push(page);
        ToastOptions o;
        o.duration = std::chrono::milliseconds(5000);   // long enough on a busy machine
        QPointer<TopToast> toast = showTopToast(page, u"Data berhasil disimpan"_s, o);
        const QRect pill = toast->pillRect();
        auto dark = [&](const QImage &img, QPoint at) {
            const qreal dpr = img.devicePixelRatio();
            return img.pixelColor(int(at.x() * dpr), int(at.y() * dpr)).lightness() < 80;
        };
        // Once the entrance is over the pill is fully dark.
        QTRY_VERIFY_WITH_TIMEOUT(dark(_screens.app->window()->grab().toImage(), QPoint(pill.center().x(), pill.top() + 4)), 3000);
        QImage img = _screens.save(u"toast"_s);
        toast->close();
        QTRY_VERIFY(toast.isNull());

        PopNotifier::instance().show(NoticeType::Success, u"Berhasil"_s, u"Login berhasil. Selamat datang!"_s, page);
        QPointer<NoticeWidget> notice = PopNotifier::instance().current();
        const QRect box = notice->geometry();
        QCOMPARE(box.width(), 440);
        QTRY_VERIFY_WITH_TIMEOUT(dark(_screens.app->window()->grab().toImage(), QPoint(box.left() + 8, box.center().y())), 1800);
        img = _screens.save(u"notice"_s);
        QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 4000);
    }
};

QTEST_MAIN(ScreenshotsTest)
#include "screenshots.moc"
