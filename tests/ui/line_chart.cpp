// The dashboards' line chart offscreen: every drawn day lies inside the plot area for the edge
// data of both y-range rules, the tooltip picks a day within 10 px along x, and a long series
// scrolls. Screenshots go to <build>/screenshots/line_chart_*.png for review.
#include "model/chart_series.h"
#include "widget/line_chart.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsLineItem>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace chart_series;

namespace {

// Selects the y-range rule and the label spacing in dataFor: Admin uses spreadAxis and labelStep,
// while Staff uses staffAxis and labels every day.
enum class Rule { Admin, Staff };

// Builds chart data the way a dashboard would. It makes one ISO date per value, starting on
// firstDay of a fixed month, and gets the y range and grid values from the rule's axis function.
// It also computes the width the series needs at the sizes' day spacing.
LineChartData dataFor(const QList<double> &values, Rule rule, const ChartSizes &sizes, int firstDay = 1)
{
    QStringList days;
    for (int i = 0; i < values.size(); ++i)
        days.append(QDate(2024, 5, firstDay).addDays(i * 2).toString(Qt::ISODate));   // days apart
    const YAxis y = rule == Rule::Admin ? spreadAxis(values) : staffAxis(values);
    LineChartData d;
    d.values = values;
    d.labels = axisLabels(days, rule == Rule::Admin ? labelStep(int(days.size()), sizes.phone) : 1);
    // Looks up the tooltip title by day index; QList::value gives an empty string for an index out
    // of range instead of failing.
    d.tip = [days](int day) { return tipTitle(days.value(day)); };
    d.yMin = y.min;
    d.yMax = y.max;
    d.yTicks = gridValues(y);
    d.neededWidth = neededWidth(int(days.size()), sizes.daySpacing);
    return d;
}

// Daily values swinging around middle, one swing every 2π·stretch days.
QList<double> wave(int days, double middle, double swing, double stretch)
{
    QList<double> values;
    for (int i = 0; i < days; ++i)
        values.append(middle + swing * std::sin(i / stretch));
    return values;
}

// Sends a synthetic button-less mouse move straight to the widget so its hover handling runs
// without a real cursor; the point is in the surface's own coordinates.
void moveTo(QWidget *surface, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
}

} // namespace

class LineChartTest : public QObject
{
    Q_OBJECT
private:
    // Holds the screenshot directory, set once in initTestCase.
    QString _dir;
    // The current test's chart; show replaces any earlier chart and cleanup resets it after each
    // row.
    std::unique_ptr<LineChart> _chart;

    // Creates a chart sized to the given width and to the look's height plus 24 px. It waits until
    // the chart is exposed and its series animation has ended, so later positions and grabs are
    // final.
    LineChart *show(const LineChartLook &look, const LineChartData &data, int width)
    {
        _chart = std::make_unique<LineChart>(look);
        // White, as the card the dashboards put it in.
        _chart->setAutoFillBackground(true);
        QPalette white = _chart->palette();
        white.setColor(QPalette::Window, Qt::white);
        _chart->setPalette(white);
        _chart->resize(width, look.height + 24);
        _chart->setData(data);
        _chart->show();
        // QVERIFY returns from its enclosing function on failure, which a function returning a
        // pointer cannot do, so it runs in a void lambda; a failure is recorded, but show carries
        // on.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(_chart.get())); }();
        QTest::qWait(250);   // past the 150 ms series animation
        return _chart.get();
    }

    void save(const QString &name)
    {
        const QString path = _dir + u"/line_chart_"_s + name + u".png"_s;
        // Includes the path in the failure message when the image cannot be written.
        QVERIFY2(_chart->grab().save(path), qPrintable(path));
    }

    // Every day in view maps inside the plot area; returns how many were in view.
    int checkInside()
    {
        // Widened by half a pixel on each side so a point lying exactly on the border still counts
        // as inside.
        const QRectF plot = _chart->plotArea().adjusted(-0.5, -0.5, 0.5, 0.5);
        int shown = 0;
        // Probes day indexes up to 5000; pointPosition gives nothing for a day that is not in
        // view, so shown counts only the visible days.
        for (int i = 0; i < 5000; ++i) {
            const auto p = _chart->pointPosition(i);
            if (!p)
                continue;
            ++shown;
            if (!plot.contains(*p)) {
                QTest::qFail(qPrintable(u"day %1 at (%2, %3) lies outside the plot (%4, %5, %6 x %7)"_s.arg(i)
                                            .arg(p->x()).arg(p->y()).arg(plot.x()).arg(plot.y())
                                            .arg(plot.width()).arg(plot.height())),
                             __FILE__, __LINE__);
                // Returns -1 so that a caller's count comparison fails as well.
                return -1;
            }
        }
        return shown;
    }

private slots:
    void initTestCase()
    {
        // Puts screenshots under the directory named by the environment variable, or under the
        // current directory when that variable is unset.
        _dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(_dir));
    }
    // Destroys the chart after each row so no window from one row stays on screen into the next.
    void cleanup() { _chart.reset(); }

    void edgeData_data()
    {
        // The rows cover an empty series, a single day, values crossing zero and all-negative
        // values under each rule; the rule is stored as an int and cast back in edgeData.
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("rule");
        QTest::newRow("admin no rows") << QList<double>{} << int(Rule::Admin);
        QTest::newRow("admin one day") << QList<double>{250000} << int(Rule::Admin);
        QTest::newRow("admin losses") << QList<double>{-50000, 120000, 30000, -10000, 80000, 0, 45000}
                                      << int(Rule::Admin);
        QTest::newRow("admin all negative") << QList<double>{-3000, -1000, -2500, -4000} << int(Rule::Admin);
        QTest::newRow("staff positive") << QList<double>{450000, 520000, 610000, 380000, 700000}
                                        << int(Rule::Staff);
        QTest::newRow("staff mixed") << QList<double>{-195000, 50000, 275000, 0} << int(Rule::Staff);
        QTest::newRow("staff single zero") << QList<double>{0} << int(Rule::Staff);
        QTest::newRow("staff all negative") << QList<double>{-120000, -40000} << int(Rule::Staff);
    }
    void edgeData()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, rule);
        const QSize window(1280, 800);
        // Both rules take desktop sizes, and the 1000 px width lets none of these short series
        // scroll.
        const ChartSizes sizes = Rule(rule) == Rule::Admin ? adminSizes(window) : staffSizes(window);
        show(chartLook(sizes, Rule(rule) == Rule::Admin ? u"Omzet"_s : u"Total Hasil"_s),
             dataFor(values, Rule(rule), sizes), 1000);
        QVERIFY(!_chart->scrolls());
        // Every value must be in view and inside the plot, so the empty row expects 0.
        QCOMPARE(checkInside(), int(values.size()));
        if (values.size() == 1) {
            // One day sits in the middle, both ways.
            const QRectF plot = _chart->plotArea();
            const QPointF p = *_chart->pointPosition(0);
            // The 1.5 px tolerance allows for rounding of the plot's center.
            QVERIFY2(std::abs(p.x() - plot.center().x()) < 1.5, qPrintable(QString::number(p.x())));
            QVERIFY2(std::abs(p.y() - plot.center().y()) < 1.5, qPrintable(QString::number(p.y())));
        }
        // Names the screenshot from the data tag with spaces turned to underscores, for example
        // admin_one_day.
        save(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    }

    void tooltipWithinTenPixels_data()
    {
        // Rows on either side of the 10 px limit: day 1 is picked at 8 px or less, and at 12 px no
        // day is picked, reported as -1.
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("day");
        QTest::newRow("8 px right") << 8.0 << 1;
        QTest::newRow("8 px left") << -8.0 << 1;
        QTest::newRow("right on it") << 0.0 << 1;
        QTest::newRow("12 px right") << 12.0 << -1;
        QTest::newRow("12 px left") << -12.0 << -1;
    }
    void tooltipWithinTenPixels()
    {
        QFETCH(double, offset);
        QFETCH(int, day);
        const ChartSizes sizes = adminSizes({1280, 800});
        show(chartLook(sizes, u"Omzet"_s), dataFor({1500000, 999999, -2000}, Rule::Admin, sizes), 900);
        QWidget *surface = _chart->surface();
        // pointPosition is in chart coordinates, so it is mapped into the surface that receives
        // the mouse events.
        const QPointF p = surface->mapFrom(_chart.get(), *_chart->pointPosition(1));
        // Far above the line: only the distance along x counts.
        moveTo(surface, {p.x() + offset, 20});
        QCOMPARE(_chart->tipDay(), day);
        // Keeps one screenshot, from a row whose tooltip is showing.
        if (day >= 0 && offset > 0) {
            QTest::qWait(50);
            save(u"tooltip"_s);
        }
    }

    void tooltipStaysInside()
    {
        const ChartSizes sizes = adminSizes({1280, 800});
        // A value of 3e9 against 10 and 20 makes day 0 the maximum, so it sits at the top of the
        // plot, and as the first day it is also leftmost.
        show(chartLook(sizes, u"Laba Bersih"_s), dataFor({3e9, 10, 20}, Rule::Admin, sizes), 700);
        QWidget *surface = _chart->surface();
        // The first day at the top-left corner: the box may not leave the chart.
        const QPointF p = surface->mapFrom(_chart.get(), *_chart->pointPosition(0));
        moveTo(surface, p);
        QCOMPARE(_chart->tipDay(), 0);
        // Takes the last visible child widget of the surface to be the tooltip box.
        QWidget *tip = nullptr;
        for (QWidget *w : surface->findChildren<QWidget *>())
            if (w->isVisible())
                tip = w;
        QVERIFY(tip);
        QVERIFY2(surface->rect().contains(tip->geometry()), "the tooltip box stays inside the chart");
        QTest::qWait(50);
        save(u"tooltip_corner"_s);
        const QPointF next = surface->mapFrom(_chart.get(), *_chart->pointPosition(1));
        moveTo(surface, {(p.x() + next.x()) / 2, p.y()});   // halfway: away from both days
        QCOMPARE(_chart->tipDay(), -1);
        // Moving away from every day must hide that same box rather than leave it showing.
        QVERIFY(!tip->isVisible());
    }

    void longSeriesScrolls()
    {
        // 40 days on a desktop need 1,440 px; the view is 700 wide.
        const ChartSizes sizes = adminSizes({1280, 800});
        QList<double> values;
        for (int i = 0; i < 40; ++i)
            values.append(100000 + 40000 * std::sin(i / 3.0) + 1500 * i);
        show(chartLook(sizes, u"Omzet"_s), dataFor(values, Rule::Admin, sizes), 700);
        QVERIFY(_chart->scrolls());
        QVERIFY(_chart->scrollBar()->isVisible());
        // Only part of the 40 days fits in 700 px, so the count must lie strictly between 5 and
        // 40. Day 0 being in view while day 39 is not shows the view starts at the left.
        const int atStart = checkInside();
        QVERIFY2(atStart > 5 && atStart < 40, qPrintable(QString::number(atStart)));
        QVERIFY(_chart->pointPosition(0));
        QVERIFY(!_chart->pointPosition(39));
        // Days keep the spacing asked for.
        QCOMPARE(qRound(_chart->pointPosition(1)->x() - _chart->pointPosition(0)->x()), qRound(sizes.daySpacing));
        save(u"scroll_start"_s);

        // Scrolling to the maximum must bring the last day into view and push the first one out.
        _chart->scrollBar()->setValue(_chart->scrollBar()->maximum());
        QTest::qWait(50);
        QVERIFY(checkInside() > 5);
        QVERIFY(_chart->pointPosition(39));
        QVERIFY(!_chart->pointPosition(0));
        save(u"scroll_end"_s);
    }

    // The chart's scrollbar is copied from a picture of itself: wherever it is moved to, and
    // repainted without a move, it shows what a plain scrollbar of the same state shows.
    void scrollBarLooksPlain()
    {
        const ChartSizes sizes = adminSizes({1280, 800});
        QList<double> values;
        for (int i = 0; i < 60; ++i)
            values.append(1000 + 10 * i);
        show(chartLook(sizes, u"Omzet"_s), dataFor(values, Rule::Admin, sizes), 700);
        QScrollBar *bar = _chart->scrollBar();
        // A hidden scrollbar parented to the chart shares its palette and style; copying the
        // range, page step and geometry gives it the same state for a pixel comparison.
        QScrollBar plain(Qt::Horizontal, _chart.get());   // the same palette and window
        plain.setRange(bar->minimum(), bar->maximum());
        plain.setPageStep(bar->pageStep());
        plain.setGeometry(bar->geometry());
        plain.hide();
        const auto same = [&](int value) {
            bar->setValue(value);
            plain.setValue(value);
            for (int paint = 0; paint < 2; ++paint) {   // drawn, then copied
                const QImage shown = bar->grab().toImage(), expected = plain.grab().toImage();
                // On a mismatch both images are saved for inspection, and a later mismatch
                // overwrites them.
                if (shown != expected) {
                    shown.save(_dir + u"/line_chart_bar_shown.png"_s);
                    expected.save(_dir + u"/line_chart_bar_plain.png"_s);
                    return false;
                }
            }
            return true;
        };
        QVERIFY(same(0));
        QVERIFY(same(bar->maximum()));
        QVERIFY(same(bar->maximum() / 2));
        // Returning to 0 at the end checks that going back after several moves still matches.
        QVERIFY(same(0));
    }

    // Wherever the days are scrolled to, the days at both edges of the plot are drawn with their
    // dot, and at the end the last day and its label show whole.
    void edgesOfTheViewDrawn_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("at the start") << u"start"_s;
        QTest::newRow("a day just past the left edge") << u"past"_s;
        QTest::newRow("at the end") << u"end"_s;
    }
    void edgesOfTheViewDrawn()
    {
        QFETCH(QString, where);
        // 25 days, a label every 4th: the last day (24) carries one.
        const ChartSizes sizes = adminSizes({1280, 800});
        const QList<double> values = wave(25, 100000, 30000, 2.0);
        show(chartLook(sizes, u"Omzet"_s), dataFor(values, Rule::Admin, sizes), 700);
        QVERIFY(_chart->scrolls());
        QScrollBar *bar = _chart->scrollBar();
        if (where == u"past"_s)
            bar->setValue(int(7.5 * sizes.daySpacing) - 3);   // day 7 three pixels right of the edge
        else if (where == u"end"_s)
            bar->setValue(bar->maximum());
        QTest::qWait(50);

        const QRectF plot = _chart->plotArea();
        QList<int> inView;
        for (int i = 0; i < values.size(); ++i)
            if (const auto p = _chart->pointPosition(i); p && plot.adjusted(2, 0, -2, 0).contains(*p))
                inView.append(i);
        QVERIFY(inView.size() > 5);
        const QImage shot = _chart->grab().toImage();
        for (int day : {inView.first(), inView.last()}) {
            // Along the day's column: the dot's white middle between two pixels of its ring.
            const QPoint at = _chart->pointPosition(day)->toPoint();
            int white = 0;
            bool ringAbove = false, ringBelow = false;
            // Scans 17 pixels down the day's column. It counts a dot when at least 3 pixels are
            // near white, and ring-colored pixels appear both more than 2 px above the point and
            // below it.
            for (int dy = -8; dy <= 8; ++dy) {
                const QColor c = shot.pixelColor(at + QPoint(0, dy));
                white += qGray(c.rgb()) > 245;
                // A ring pixel has blue exceeding red by more than 100, which white or gray pixels
                // never meet since their channels are equal.
                const bool ring = c.blue() > c.red() + 100;
                ringAbove = ringAbove || (ring && dy < -2);
                ringBelow = ringBelow || (ring && dy > 0);
            }
            QVERIFY2(white >= 3 && ringAbove && ringBelow, qPrintable(u"day %1 has no dot"_s.arg(day)));
        }
        if (where == u"end"_s) {
            // At the end the last day in view must be day 24, and the last label must belong to it
            // and lie wholly inside the chart.
            QCOMPARE(inView.last(), 24);
            const QList<LineChartLabel> labels = _chart->dateLabels();
            QVERIFY(!labels.isEmpty());
            QCOMPARE(labels.last().day, 24);
            QVERIFY2(_chart->rect().contains(labels.last().rect), "the last label shows whole");
        }
        if (where == u"start"_s)
            QCOMPARE(inView.first(), 0);
    }

    // The grid's lines are copied from pictures of themselves: after new days with other grid
    // values, a wider widget or a scroll, the chart looks as it does with every line drawn live.
    void gridCopiesLookDrawn_data()
    {
        QTest::addColumn<QString>("change");
        // An empty change leaves the chart as built.
        QTest::newRow("as built") << QString();
        QTest::newRow("new days, other grid values") << u"data"_s;
        QTest::newRow("a wider widget") << u"wider"_s;
        QTest::newRow("scrolled") << u"scroll"_s;
    }
    void gridCopiesLookDrawn()
    {
        QFETCH(QString, change);
        const ChartSizes sizes = adminSizes({1280, 800});
        QList<double> values = wave(40, 100000, 40000, 3.0);
        show(chartLook(sizes, u"Omzet"_s), dataFor(values, Rule::Admin, sizes), 700);
        if (change == u"data"_s) {
            for (double &v : values)
                v = v * 7 - 300000;
            _chart->setData(dataFor(values, Rule::Admin, sizes));
        } else if (change == u"wider"_s) {
            _chart->resize(900, _chart->height());
        } else if (change == u"scroll"_s) {
            _chart->scrollBar()->setValue(_chart->scrollBar()->maximum() / 2);
        }
        // Waits past the series animation again after a change.
        QTest::qWait(250);
        // The surface's parent is expected to be the graphics view, whose scene holds the grid
        // lines as line items.
        auto *view = qobject_cast<QGraphicsView *>(_chart->surface()->parentWidget());
        QVERIFY(view);
        QList<QGraphicsLineItem *> lines;
        for (QGraphicsItem *item : view->scene()->items())
            if (item->type() == QGraphicsLineItem::Type && item->isVisible())
                lines.append(static_cast<QGraphicsLineItem *>(item));
        // Requires at least three visible line items, so the comparison covers a real grid.
        QVERIFY(lines.size() >= 3);
        const QImage copied = _chart->grab().toImage();
        for (QGraphicsLineItem *line : lines) {
            // Every visible line must be cached; turning caching off then forces a live repaint,
            // and the two grabs must match pixel for pixel.
            QVERIFY2(line->cacheMode() != QGraphicsItem::NoCache, "a line drawn live at each repaint");
            line->setCacheMode(QGraphicsItem::NoCache);
        }
        const QImage live = _chart->grab().toImage();
        if (copied != live) {
            copied.save(_dir + u"/line_chart_grid_copied.png"_s);
            live.save(_dir + u"/line_chart_grid_live.png"_s);
            QFAIL("the copied grid differs from the grid drawn live");
        }
    }

    void widerWindowStopsScrolling()
    {
        const ChartSizes sizes = adminSizes({1280, 800});
        // 40 days need 1,440 px at desktop sizes, so 700 px scrolls and 1500 px does not.
        QList<double> values(40, 1000.0);
        show(chartLook(sizes, u"Omzet"_s), dataFor(values, Rule::Admin, sizes), 700);
        QVERIFY(_chart->scrolls());
        _chart->resize(1500, _chart->height());
        QTest::qWait(50);
        QVERIFY(!_chart->scrolls());
        QVERIFY(!_chart->scrollBar()->isVisible());
        QCOMPARE(checkInside(), 40);
    }

    // Scrolled by the scrollbar's arrows and back, the date labels are distinct, none touches
    // another, each stands under its own day, and the start shows what it showed at first.
    void scrolledLabelsStayApart_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("width");
        QTest::newRow("admin, desktop") << false << QSize(1280, 800) << 700;
        QTest::newRow("admin, phone") << false << QSize(390, 844) << 358;
        // On a phone the staff rule still labels every day, so every scrolled view must show
        // labels.
        QTest::newRow("staff, phone: every day labelled") << true << QSize(390, 844) << 358;
        QTest::newRow("staff, desktop") << true << QSize(1280, 800) << 700;
    }
    void scrolledLabelsStayApart()
    {
        QFETCH(bool, staff);
        QFETCH(QSize, window);
        QFETCH(int, width);
        const ChartSizes sizes = staff ? staffSizes(window) : adminSizes(window);
        QList<double> values;
        for (int i = 0; i < 45; ++i)
            values.append(200000 + 50000 * std::cos(i / 4.0));
        LineChartLook look = chartLook(sizes, staff ? u"Total Hasil"_s : u"Omzet"_s);
        show(look, dataFor(values, staff ? Rule::Staff : Rule::Admin, sizes), width);
        QVERIFY(_chart->scrolls());
        // The admin chart labels every step-th day only: between two of them none may be in view.
        auto check = [&](const QString &when, bool someShown) {
            const QList<LineChartLabel> labels = _chart->dateLabels();
            // Passing someShown as false lets a scrolled admin view have no labels at all, while
            // staff views must always show some.
            QVERIFY2(!someShown || !labels.isEmpty(), qPrintable(when));
            QSet<QString> texts;
            for (int i = 0; i < labels.size(); ++i) {
                const LineChartLabel &l = labels.at(i);
                QVERIFY2(!texts.contains(l.text), qPrintable(when + u": "_s + l.text + u" twice"_s));
                texts.insert(l.text);
                QVERIFY2(_chart->rect().contains(l.rect), qPrintable(when + u": "_s + l.text + u" cut by the edge"_s));
                const auto day = _chart->pointPosition(l.day);
                // The labelled day must be in view, with the label's center within 1.5 px of the
                // day's x.
                QVERIFY2(day && std::abs(day->x() - l.rect.center().x()) <= 1.5, qPrintable(when + u": "_s + l.text));
                // Labels are expected in left-to-right order, so each one must start right of
                // where the one before it ends.
                if (i > 0)
                    QVERIFY2(labels.at(i - 1).rect.right() < l.rect.left(),
                             qPrintable(when + u": "_s + labels.at(i - 1).text + u" runs into "_s + l.text));
            }
        };
        check(u"at the start"_s, true);
        const QList<LineChartLabel> atStart = _chart->dateLabels();
        QScrollBar *bar = _chart->scrollBar();
        for (int click = 1; click <= 6; ++click) {
            // SliderSingleStepAdd moves by one single step, as a click on the right arrow does.
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QTest::qWait(20);
            check(u"after %1 clicks"_s.arg(click), staff);
        }
        save(staff ? u"labels_staff_scrolled"_s : u"labels_admin_scrolled"_s);
        // Steps back one single step at a time to the minimum, as repeated left-arrow clicks
        // would, so the labels are rebuilt at each step rather than in one jump.
        while (bar->value() > bar->minimum())
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QTest::qWait(20);
        check(u"back at the start"_s, true);
        const QList<LineChartLabel> again = _chart->dateLabels();
        // Back at the start, the labels must match the first ones in count, text and rectangle.
        QCOMPARE(again.size(), atStart.size());
        for (int i = 0; i < again.size(); ++i) {
            QCOMPARE(again.at(i).text, atStart.at(i).text);
            QCOMPARE(again.at(i).rect, atStart.at(i).rect);
        }
    }

    void phoneSizes()
    {
        const ChartSizes sizes = adminSizes({390, 844});
        QList<double> values;
        for (int i = 0; i < 12; ++i)
            values.append((i % 3 - 1) * 2500000.0 + i * 100000);
        // The test expects 12 days at phone sizes to be wider than 358 px, so the chart scrolls.
        show(chartLook(sizes, u"Laba Bersih"_s), dataFor(values, Rule::Admin, sizes), 358);
        QVERIFY(_chart->scrolls());
        QVERIFY(checkInside() > 0);
        save(u"phone"_s);
    }
};

// Generates main, which creates the QApplication the chart needs and runs each private slot in
// turn.
QTEST_MAIN(LineChartTest)
#include "line_chart.moc"
