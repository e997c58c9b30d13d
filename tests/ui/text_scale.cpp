// The text scale reaches every text: fonts set in code and sizes written in style sheets, on
// widgets built before the window crossed 600 px as well as after, and the compact button text.
#include "shell/lorenta_app.h"
#include "widget/theme.h"
#include "app_session.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
int px(const QWidget *w)
{
    return w->font().pixelSize();
}
} // namespace

class TextScaleTest final : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<LorentaApp> _app;

    QWidget *window() const { return _app->window(); }
    // Resizes across the rule and waits until the window applied it.
    void resizeTo(int width)
    {
        window()->resize(width, 700);
        QTRY_COMPARE_WITH_TIMEOUT(_app->textScale().compact, width < 600, 10000);
    }
    template <typename W> W *shown(W *w)
    {
        w->show();
        w->ensurePolished();
        return w;
    }

private slots:
    void initTestCase() { app_session::idleBackend(); }
    void init()
    {
        _app = std::make_unique<LorentaApp>();
        window()->resize(1280, 700);
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    void cleanup() { _app.reset(); }

    void sheetSizes_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("size in px") << u"color: red; font-size: 11px;"_s << 0.7 << u"color: red; font-size: 8px;"_s;
        QTest::newRow("shorthand") << u"QLabel { font: bold 14px; }"_s << 0.7 << u"QLabel { font: bold 10px; }"_s;
        QTest::newRow("points") << u"font-weight: 600; font-size: 12pt"_s << 1.15 << u"font-weight: 600; font-size: 13.8pt"_s;
        QTest::newRow("two rules") << u"QLabel { font-size: 20px } QPushButton { font-size: 10px }"_s << 0.6
                                   << u"QLabel { font-size: 12px } QPushButton { font-size: 6px }"_s;
        QTest::newRow("never below 1") << u"font-size: 1px"_s << 0.6 << u"font-size: 1px"_s;
        QTest::newRow("weight is no size") << u"font-weight: 600; padding: 8px"_s << 0.7 << u"font-weight: 600; padding: 8px"_s;
        QTest::newRow("scale 1") << u"font-size: 11px"_s << 1.0 << u"font-size: 11px"_s;
    }
    void sheetSizes()
    {
        QFETCH(QString, sheet);
        QFETCH(double, factor);
        QFETCH(QString, expected);
        QCOMPARE(theme::scaledStyleSheet(sheet, factor), expected);
    }

    // Built in a wide window, then narrowed below 600 and widened again.
    void widgetsBuiltBeforeAResize()
    {
        auto *coded = shown(new QLabel(u"kode"_s, window()));
        coded->setFont(theme::font(20, QFont::Bold));
        auto *sheeted = shown(new QLabel(u"lembar"_s, window()));
        sheeted->setStyleSheet(u"color: black; font-size: 20px;"_s);
        auto *button = shown(new QPushButton(u"Simpan"_s, window()));
        auto *ownButton = shown(new QPushButton(u"Batal"_s, window()));
        ownButton->setFont(theme::font(16));
        QCOMPARE(px(coded), 20);
        QCOMPARE(px(sheeted), 20);
        const int body = px(window());

        resizeTo(599);
        QCOMPARE(px(coded), 14);   // 20 x 0.7
        QVERIFY(coded->font().bold());
        QCOMPARE(px(sheeted), 14);
        QVERIFY(sheeted->styleSheet().contains(u"color: black"_s));
        QCOMPARE(px(button), 7);   // the compact button text, 10 x 0.7
        QCOMPARE(button->font().weight(), QFont::DemiBold);
        QCOMPARE(px(ownButton), 11);   // its page's own 16, scaled

        resizeTo(1280);
        QCOMPARE(px(coded), 20);
        QCOMPARE(px(sheeted), 20);
        QCOMPARE(sheeted->styleSheet(), u"color: black; font-size: 20px;"_s);
        QCOMPARE(px(button), body);   // back to the body text
        QCOMPARE(button->font().weight(), QFont::Normal);
        QCOMPARE(px(ownButton), 16);
    }

    // Built while the window is narrow: code already scales, sheets are scaled as they show.
    void widgetsBuiltWhileNarrow()
    {
        resizeTo(500);
        auto *coded = new QLabel(u"kode"_s, window());
        coded->setFont(theme::font(20));
        auto *sheeted = new QLabel(u"lembar"_s, window());
        sheeted->setStyleSheet(u"font-size: 20px;"_s);
        shown(coded);
        shown(sheeted);
        QCOMPARE(px(coded), 14);
        QCOMPARE(px(sheeted), 14);

        // A sheet its page sets later is scaled too.
        sheeted->setStyleSheet(u"font-size: 30px;"_s);
        QCOMPARE(px(sheeted), 21);
        // A font its page sets later, under the scale in force, is carried over as well.
        coded->setFont(theme::font(10));
        QCOMPARE(px(coded), 7);

        resizeTo(900);
        QCOMPARE(px(coded), 10);
        QCOMPARE(px(sheeted), 30);
        QCOMPARE(sheeted->styleSheet(), u"font-size: 30px;"_s);

        // The platform's factor moves the scale within the wide range too.
        _app->setPlatformTextScale(1.3);
        QCOMPARE(px(coded), 12);   // 10 x 1.15, rounded
        QCOMPARE(px(sheeted), 35);
    }

    // The sign-in page opened wide, then narrowed: how its texts look (build/screenshots).
    void signInPageNarrowed()
    {
        _app->nav().pushNamed(u"/login"_s);
        QTest::qWait(100);
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", u"."_s) + u"/screenshots"_s;
        QDir().mkpath(dir);
        QVERIFY(window()->grab().save(dir + u"/text_scale_login_1280.png"_s));
        resizeTo(390);
        QTest::qWait(100);
        QVERIFY(window()->grab().save(dir + u"/text_scale_login_390.png"_s));
    }
};

QTEST_MAIN(TextScaleTest)
#include "text_scale.moc"
