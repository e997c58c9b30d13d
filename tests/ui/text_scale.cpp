// The text scale reaches every text alike: fonts set in code (design fonts and copies of a shown
// font), sizes written in style sheets, buttons that keep the theme's font, windows of their own
// and a subtree with a scale of its own; never below 10 px; and what a widget shows at a width
// does not depend on the widths the window went through.
#include "shell/lorenta_app.h"
#include "widget/theme.h"
#include "app_session.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Reads back the pixel size the font actually resolves to, through QFontInfo, rather than the size
// that was asked for. A point-size font is therefore compared in pixels too.
int px(const QWidget *w)
{
    return QFontInfo(w->font()).pixelSize();
}

// A small page of every way a text gets its size; sizes() reads them back by name.
struct Sample
{
    QWidget *page = nullptr;
    // Every widget whose size is checked, in the order added. The dialog and its label are
    // appended by hand because they are not placed in the column layout.
    QList<QWidget *> widgets;

    explicit Sample(QWidget *window)
    {
        page = new QWidget(window);
        auto *col = new QVBoxLayout(page);
        // Names the widget, places it in the column and records it, then hands it back so the
        // caller can set its font, sheet or flatness on the same line.
        auto add = [&](QWidget *w, const QString &name) {
            w->setObjectName(name);
            col->addWidget(w);
            widgets.append(w);
            return w;
        };
        add(new QLabel(u"body"_s), u"body"_s);
        add(new QLabel(u"kode"_s), u"coded"_s)->setFont(theme::font(20, QFont::Bold));
        add(new QLabel(u"kecil"_s), u"small"_s)->setFont(theme::font(11));
        add(new QLabel(u"lembar"_s), u"sheeted"_s)->setStyleSheet(u"color: black; font-size: 20px;"_s);
        auto *copy = add(new QLabel(u"tebal"_s), u"boldCopy"_s);
        QFont bold = copy->font();   // a copy of what it inherits, bold: it keeps following
        bold.setBold(true);
        copy->setFont(bold);
        add(new QPushButton(u"Simpan"_s), u"button"_s);
        auto *flat = static_cast<QPushButton *>(add(new QPushButton(u"Lupa?"_s), u"flatButton"_s));
        flat->setFlat(true);
        add(new QPushButton(u"Batal"_s), u"ownButton"_s)->setFont(theme::font(16));
        add(new QPushButton(u"Tab"_s), u"sheetButton"_s)->setStyleSheet(u"QPushButton { font-weight: bold; }"_s);
        add(new QWidget, u"card"_s)->setFont(theme::font(18));
        // Although the page is its parent, a QDialog is a window of its own, so it checks that
        // separate windows follow the scale too.
        auto *dialog = new QDialog(page);
        dialog->setObjectName(u"dialog"_s);
        widgets.append(dialog);
        auto *dialogLabel = new QLabel(u"dialog"_s, dialog);
        dialogLabel->setObjectName(u"dialogLabel"_s);
        widgets.append(dialogLabel);
        // Showing and then polishing every child, the dialog's label included, makes the style
        // sheets take effect before any font is read. Without this, px would see fonts as set in
        // code, not as shown.
        page->show();
        page->ensurePolished();
        for (QWidget *w : page->findChildren<QWidget *>())
            w->ensurePolished();
    }

    // Keyed by object name, so that two Samples built at different times compare name by name.
    // QMap keeps the keys sorted, which also fixes the order describe prints them in.
    QMap<QString, int> sizes() const
    {
        QMap<QString, int> out;
        for (const QWidget *w : widgets)
            out.insert(w->objectName(), px(w));
        return out;
    }
    // findChild searches recursively, which is how the dialog's label is found: it is a grandchild
    // of the page, through the dialog.
    QWidget *named(const QString &name) const { return page->findChild<QWidget *>(name); }
};

// Turns a size map into "body=10, button=10, …" in key order, for the failure message of the
// history test.
QString describe(const QMap<QString, int> &sizes)
{
    QStringList parts;
    for (auto it = sizes.begin(); it != sizes.end(); ++it)
        parts.append(it.key() + u'=' + QString::number(it.value()));
    return parts.join(u", "_s);
}

} // namespace

class TextScaleTest final : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<LorentaApp> _app;

    QWidget *window() const { return _app->window(); }
    void startAt(int width)
    {
        // Resetting first makes sure the old application is gone before the new one is built.
        _app.reset();   // one application at a time
        _app = std::make_unique<LorentaApp>();
        // The height stays at 700 throughout, so only the width moves the text scale in these
        // tests.
        window()->resize(width, 700);
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    // Resizes and waits until the window applied the rule.
    void resizeTo(int width)
    {
        window()->resize(width, 700);
        // The platform factor of 1.0 gives the scale the window should reach without platform
        // scaling. QTRY polls for up to 10 s because the scale is not in place as soon as resize
        // returns.
        QTRY_COMPARE_WITH_TIMEOUT(_app->textScale(), theme::textScaleFor(width, 1.0), 10000);
    }

private slots:
    void initTestCase() { app_session::idleBackend(); }
    void cleanup() { _app.reset(); }

    // 14 × 0.7 = 9.8 rounds to 10 and 20 × 0.7 = 14. Both 10 × 0.7 = 7 and 11 × 0.6 = 6.6 are
    // lifted to the 10 px floor, as is 9 at scale 1. 16 × 1.15 = 18.4 rounds to 18, and 15 × 0.7 =
    // 10.5 rounds up to 11.
    void shownSizes_data()
    {
        QTest::addColumn<double>("design");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("shown");
        QTest::newRow("body, narrow") << 14.0 << 0.7 << 10;
        QTest::newRow("title, narrow") << 20.0 << 0.7 << 14;
        QTest::newRow("button text, narrow: the floor") << 10.0 << 0.7 << 10;
        QTest::newRow("chip, narrowest") << 11.0 << 0.6 << 10;
        QTest::newRow("below the floor at scale 1") << 9.0 << 1.0 << 10;
        QTest::newRow("wide, platform 1.15") << 16.0 << 1.15 << 18;
        QTest::newRow("half a pixel rounds up") << 15.0 << 0.7 << 11;
    }
    void shownSizes()
    {
        QFETCH(double, design);
        QFETCH(double, factor);
        QFETCH(int, shown);
        QCOMPARE(theme::shownPx(design, factor), shown);
    }

    // Only the first sized number of a font or font-size declaration is scaled. 16px × 0.7 = 11.2
    // gives 11px, and px results are held at 10 even at scale 1. Points keep a fraction: 12pt ×
    // 1.15 = 13.8pt. Unitless numbers, unknown units, other declarations and selectors stay as
    // written.
    void sheetSizes_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("size in px") << u"color: red; font-size: 16px;"_s << 0.7 << u"color: red; font-size: 11px;"_s;
        QTest::newRow("shorthand") << u"QLabel { font: bold 20px; }"_s << 0.7 << u"QLabel { font: bold 14px; }"_s;
        QTest::newRow("points") << u"font-weight: 600; font-size: 12pt"_s << 1.15 << u"font-weight: 600; font-size: 13.8pt"_s;
        QTest::newRow("two rules") << u"QLabel { font-size: 20px } QPushButton { font-size: 10px }"_s << 0.6
                                   << u"QLabel { font-size: 12px } QPushButton { font-size: 10px }"_s;
        QTest::newRow("never below 10 px") << u"font-size: 11px"_s << 0.7 << u"font-size: 10px"_s;
        QTest::newRow("not even at scale 1") << u"font-size: 9px"_s << 1.0 << u"font-size: 10px"_s;
        QTest::newRow("weight is no size") << u"font-weight: 600; padding: 8px"_s << 0.7 << u"font-weight: 600; padding: 8px"_s;
        QTest::newRow("scale 1") << u"font-size: 11px"_s << 1.0 << u"font-size: 11px"_s;
        QTest::newRow("space before the colon") << u"font : 20px"_s << 0.7 << u"font : 14px"_s;
        QTest::newRow("first sized number of a value") << u"font: 600 20px/30px"_s << 0.7 << u"font: 600 14px/30px"_s;
        QTest::newRow("fraction") << u"font-size: 15.5pt"_s << 2.0 << u"font-size: 31pt"_s;
        QTest::newRow("number without unit, then a size") << u"font: 2.5 1x 20px"_s << 0.7 << u"font: 2.5 1x 14px"_s;
        QTest::newRow("not past the declaration") << u"font-family: A1; width: 20px"_s << 0.7
                                                  << u"font-family: A1; width: 20px"_s;
        QTest::newRow("no colon after font") << u"QFont20px { fontsize: 20px }"_s << 0.7
                                             << u"QFont20px { fontsize: 20px }"_s;
    }
    void sheetSizes()
    {
        QFETCH(QString, sheet);
        QFETCH(double, factor);
        QFETCH(QString, expected);
        QCOMPARE(theme::scaledStyleSheet(sheet, factor), expected);
    }

    // What each kind of text shows in a wide and in a narrow window.
    void sizesByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        // Each row gives a name, its size at 1280 (scale 1, the design size as is) and its size at
        // 390 (scale 0.7). So 16 → 11.2 → 11, 18 → 12.6 → 13 and 14 → 9.8 → 10, while small's 11 →
        // 7.7 is lifted to 10.
        const QList<std::tuple<const char *, int, int>> rows{
            {"body", 14, 10},        {"coded", 20, 14},       {"small", 11, 10},     {"sheeted", 20, 14},
            {"boldCopy", 14, 10},    {"button", 14, 10},      {"flatButton", 14, 10}, {"ownButton", 16, 11},
            {"sheetButton", 14, 10}, {"card", 18, 13},        {"dialog", 14, 10},
            {"dialogLabel", 14, 10}};
        for (const auto &[name, wide, narrow] : rows) {
            QTest::addRow("%s at 1280", name) << 1280 << QString::fromLatin1(name) << wide;
            QTest::addRow("%s at 390", name) << 390 << QString::fromLatin1(name) << narrow;
        }
    }
    void sizesByWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, name);
        QFETCH(int, size);
        // A fresh application per row, so the size read is the one the widget gets when built at
        // that width.
        startAt(width);
        const Sample sample(window());
        QCOMPARE(px(sample.named(name)), size);
        // Scaling must keep the weight a design font was given, not only its size.
        if (name == u"coded")
            QVERIFY(sample.named(name)->font().bold());
        // Buttons that keep the theme's font are DemiBold below a width of 600 and Normal from 600
        // up. ownButton and sheetButton are not checked for weight.
        if (name == u"button" || name == u"flatButton")
            QCOMPARE(sample.named(name)->font().weight(), width < 600 ? QFont::DemiBold : QFont::Normal);
    }

    // The same sizes for the same width, whatever widths the window went through, and whatever
    // width the widgets were built at.
    void sameSizesWhateverTheHistory_data()
    {
        QTest::addColumn<int>("builtAt");
        QTest::addColumn<QList<int>>("widths");
        // The widths 599 and 600 straddle the 600 px line where the button weight switches.
        QTest::newRow("built wide") << 1280 << QList<int>{390, 800, 1280, 599, 600};
        QTest::newRow("built narrow") << 390 << QList<int>{1280, 390, 800, 1280};
        QTest::newRow("built at 800") << 800 << QList<int>{390, 1280, 500, 800};
    }
    void sameSizesWhateverTheHistory()
    {
        QFETCH(int, builtAt);
        QFETCH(QList<int>, widths);
        QMap<int, QMap<QString, int>> fresh;
        // First pass: the reference sizes, each taken from an application started at that width,
        // with a Sample built there.
        for (int width : widths) {
            startAt(width);
            fresh.insert(width, Sample(window()).sizes());
        }
        // Second pass: one Sample built at builtAt is resized through every width, and it must
        // match each reference exactly.
        startAt(builtAt);
        const Sample sample(window());
        for (int width : widths) {
            resizeTo(width);
            QVERIFY2(sample.sizes() == fresh.value(width),
                     qPrintable(u"at %1: %2\nfresh: %3"_s.arg(width).arg(describe(sample.sizes()), describe(fresh.value(width)))));
        }
    }

    // A font or sheet its page sets later is shown at the scale in force at once, and followed.
    void laterChanges()
    {
        // At 500 the scale is 0.7, as the numbers show: 30 × 0.7 = 21, while 10 × 0.7 = 7 is held
        // at the 10 px floor.
        startAt(500);
        const Sample sample(window());
        auto *coded = sample.named(u"coded"_s);
        coded->setFont(theme::font(10));
        QCOMPARE(px(coded), 10);
        coded->setFont(theme::font(30));
        QCOMPARE(px(coded), 21);
        auto *sheeted = static_cast<QLabel *>(sample.named(u"sheeted"_s));
        sheeted->setStyleSheet(u"font-size: 30px;"_s);
        QCOMPARE(px(sheeted), 21);
        // At 900 the scale is 1, so both read 30 again. styleSheet() still returns the sheet as
        // written, because the scaled sizes are not written back into it.
        resizeTo(900);
        QCOMPARE(px(coded), 30);
        QCOMPARE(px(sheeted), 30);
        QCOMPARE(sheeted->styleSheet(), u"font-size: 30px;"_s);

        // The platform's factor moves the scale within the wide range too.
        _app->setPlatformTextScale(1.3);
        QCOMPARE(px(coded), 35);   // 30 x 1.15, rounded
        // 14 × 1.15 = 16.1, rounded to 16.
        QCOMPARE(px(sample.named(u"body"_s)), 16);
    }

    // A page's own scale reaches its whole subtree, its dialogs included, and can be taken back.
    void subtreeScale()
    {
        startAt(390);
        const Sample sample(window());
        // The page's own factor replaces the window's 0.7 for its subtree: 14 × 0.78 = 10.92 → 11,
        // and 20 × 0.78 = 15.6 → 16.
        theme::setTextFactor(sample.page, 0.78);
        QCOMPARE(px(sample.named(u"body"_s)), 11);
        QCOMPARE(px(sample.named(u"coded"_s)), 16);
        QCOMPARE(px(sample.named(u"sheeted"_s)), 16);
        QCOMPARE(px(sample.named(u"boldCopy"_s)), 11);
        QCOMPARE(px(sample.named(u"dialogLabel"_s)), 11);
        // With body as the context widget, shownFont gives the size a 20 px design text would take
        // in that subtree.
        QCOMPARE(theme::shownFont(20, QFont::Normal, sample.named(u"body"_s)).pixelSize(), 16);
        resizeTo(1280);
        theme::setTextFactor(sample.page, 1.0);
        QCOMPARE(px(sample.named(u"coded"_s)), 20);
        resizeTo(390);
        // std::nullopt removes the page's factor, so at 390 the page follows the window's 0.7
        // again: 10 for body and 14 for coded.
        theme::setTextFactor(sample.page, std::nullopt);
        QCOMPARE(px(sample.named(u"body"_s)), 10);
        QCOMPARE(px(sample.named(u"coded"_s)), 14);
    }

    // Leaving the compact theme gives a page's own button looks back whole: no minimum height or
    // padding of the theme's stays behind.
    void ownButtonLooksHold()
    {
        startAt(1280);
        auto *tab = new QPushButton(u"LOGIN"_s, window());
        // This button sets its own minimum height and sheet, while plain keeps the theme's looks.
        tab->setMinimumHeight(42);
        tab->setStyleSheet(u"QPushButton { background: white; border-radius: 12px; }"_s);
        auto *plain = new QPushButton(u"Simpan"_s, window());
        tab->show();
        plain->show();
        const QSize wide = plain->sizeHint();
        resizeTo(390);
        QCOMPARE(tab->minimumHeight(), 42);
        // At 390 the compact theme marks plain with kCompactButtonProperty, but it leaves the
        // button with its own sheet unmarked.
        QVERIFY(plain->property(theme::kCompactButtonProperty).toBool());
        QVERIFY(!tab->property(theme::kCompactButtonProperty).toBool());
        resizeTo(1280);
        QCOMPARE(tab->minimumHeight(), 42);
        // plain's size hint returning to its wide value shows that nothing of the compact theme
        // stayed behind.
        QCOMPARE(plain->sizeHint(), wide);
    }
};

QTEST_MAIN(TextScaleTest)
#include "text_scale.moc"
