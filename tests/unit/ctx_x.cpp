// The dashboard's window classes, its text scale and the sizes taken from the class.
#include "dashboard/ctx_x.h"

#include <QTest>

using namespace CtxX;

// QFETCH and addColumn need these enum types registered with the meta-type system before they can
// be stored in a data column.
Q_DECLARE_METATYPE(CtxX::WindowClass)
Q_DECLARE_METATYPE(CtxX::Orientation)

class CtxXTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row sits just either side of a class boundary. Width 599 is a phone and 600 a tablet,
    // 1023 a tablet and 1024 a desktop. The rows also check orientation, base UI scale, text scale
    // and tab button size for that class.
    void windows_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<WindowClass>("cls");
        QTest::addColumn<Orientation>("orientation");
        QTest::addColumn<double>("ui");
        QTest::addColumn<QList<double>>("scales");   // for an incoming 0.6, 0.7, 1.0, 1.15
        QTest::addColumn<QSize>("tabButton");
        const auto P = Orientation::Portrait;
        const auto L = Orientation::Landscape;
        // A phone pins the text scale at 0.78 whatever scale comes in, in both orientations. Only
        // its UI scale differs: 0.86 portrait against 0.80 landscape.
        QTest::newRow("599x900 phone") << QSize(599, 900) << WindowClass::Phone << P << 0.86
                                       << QList<double>{0.78, 0.78, 0.78, 0.78} << QSize(160, 40);
        QTest::newRow("590x400 phone landscape") << QSize(590, 400) << WindowClass::Phone << L << 0.80
                                                 << QList<double>{0.78, 0.78, 0.78, 0.78} << QSize(180, 40);
        // A portrait tablet keeps the incoming text scale between 0.95 and 1.0. The incoming 0.6,
        // 0.7 and 1.0 give 0.95, 0.95 and 0.95, and 1.15 gives 1.0.
        QTest::newRow("600x900 tablet") << QSize(600, 900) << WindowClass::Tablet << P << 0.95
                                        << QList<double>{0.95, 0.95, 0.95, 1.0} << QSize(200, 44);
        // A square window counts as portrait, so landscape needs width strictly greater than
        // height.
        QTest::newRow("700x700 square is portrait") << QSize(700, 700) << WindowClass::Tablet << P << 0.95
                                                    << QList<double>{0.95, 0.95, 0.95, 1.0} << QSize(200, 44);
        // A landscape tablet and a desktop ignore the incoming text scale and always use 1.0.
        QTest::newRow("1023x700 tablet landscape") << QSize(1023, 700) << WindowClass::Tablet << L << 1.0
                                                   << QList<double>{1.0, 1.0, 1.0, 1.0} << QSize(200, 44);
        QTest::newRow("1024x700 desktop") << QSize(1024, 700) << WindowClass::Desktop << L << 1.0
                                          << QList<double>{1.0, 1.0, 1.0, 1.0} << QSize(220, 48);
    }
    // Every class predicate is checked against the single expected class, so exactly one of
    // isPhone, isTablet and isDesktop holds for each window.
    void windows()
    {
        QFETCH(QSize, window);
        QFETCH(WindowClass, cls);
        QFETCH(Orientation, orientation);
        QFETCH(double, ui);
        QFETCH(QList<double>, scales);
        QFETCH(QSize, tabButton);
        // The helpers take a QSizeF, so the integer test sizes are widened once here.
        const QSizeF w(window);
        QCOMPARE(windowClass(w), cls);
        QCOMPARE(isPhone(w), cls == WindowClass::Phone);
        QCOMPARE(isTablet(w), cls == WindowClass::Tablet);
        QCOMPARE(isDesktop(w), cls == WindowClass::Desktop);
        QCOMPARE(ori(w), orientation);
        QCOMPARE(isTabPortrait(w), cls == WindowClass::Tablet && orientation == Orientation::Portrait);
        QCOMPARE(uiScale(w), ui);
        const QList<double> incoming{0.6, 0.7, 1.0, 1.15};
        for (int i = 0; i < incoming.size(); ++i) {
            // textScale and the textScale field of metrics must agree for every incoming scale, so
            // the table and the free function stay in step.
            QCOMPARE(textScale(w, incoming[i]), scales[i]);
            QCOMPARE(metrics(w, incoming[i]).textScale, scales[i]);
        }
        QCOMPARE(metrics(w, 1.0).tabButton, tabButton);
        // pick takes its alternatives in the order desktop, phone, tablet and returns the one for
        // the window's class.
        QCOMPARE(pick(w, u'd', u'p', u't'), cls == WindowClass::Desktop ? u'd' : cls == WindowClass::Tablet ? u't' : u'p');
    }

    // Typical phone, tablet and desktop sizes check that each size in the table follows the window
    // class.
    void theCompactTableFollowsTheClass()
    {
        const Metrics phone = metrics(QSizeF(390, 844), 1.0);
        const Metrics tablet = metrics(QSizeF(820, 1180), 1.0);
        const Metrics desktop = metrics(QSizeF(1280, 800), 1.0);
        QCOMPARE((QList<int>{phone.toolbarHeight, tablet.toolbarHeight, desktop.toolbarHeight}), (QList<int>{56, 72, 92}));
        QCOMPARE((QList<int>{phone.toolbarTitle, tablet.toolbarTitle, desktop.toolbarTitle}), (QList<int>{16, 18, 22}));
        QCOMPARE(phone.buttonPadding, QMargins(12, 8, 12, 8));
        QCOMPARE(desktop.fieldInset, QMargins(16, 14, 16, 14));
        QCOMPARE((QList<int>{phone.chipLabel, tablet.chipLabel, desktop.chipLabel}), (QList<int>{11, 12, 13}));
        // The page's own app bar has only two sizes.
        QCOMPARE((QList<int>{phone.appBarHeight, tablet.appBarHeight, desktop.appBarHeight}), (QList<int>{64, 100, 100}));
        QCOMPARE((QList<int>{phone.tabGap, tablet.tabGap, desktop.tabGap}), (QList<int>{10, 16, 20}));
    }
};

// No application object is needed because the helpers only do arithmetic on sizes.
QTEST_APPLESS_MAIN(CtxXTest)
#include "ctx_x.moc"
