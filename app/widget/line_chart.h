#pragma once

// The dashboards' line chart on Qt Charts: one series of daily values drawn as straight segments
// over a fading area, a dot on every day, dashed horizontal grid lines, value labels at the left,
// date labels at the bottom, and a tooltip for the day nearest the pointer along x (within 10 px).
// A series wider than the widget scrolls sideways under a fixed value axis; only the days in view
// are handed to the chart.
//
// The caller decides what is drawn: the y range and its grid lines, which days carry a label, the
// texts and the sizes. Colours default to the chart's own look; text takes the widget's palette
// and is shown at the widget's text scale. The date labels are drawn by the chart itself, not by
// the axis, so that scrolling leaves no stale label behind and no two labels overlap.

#include "widget/theme.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollBar;

namespace chart_series {
struct ChartSizes;
}

class QChart;
class QChartView;
class QAreaSeries;
class QCategoryAxis;
class QLineSeries;

struct LineChartLook
{
    int height = 320;          // of the plot with its axes, scrollbar not included
    double daySpacing = 34;    // pixels per day once the series scrolls
    int valueStrip = 68;       // width of the value labels
    int dateStrip = 38;        // height of the date labels
    int titleSpace = 28;       // room of each axis name
    QString valueTitle;        // left axis name, e.g. "Omzet"
    QString dateTitle = QStringLiteral("Tanggal");
    QString emptyText = QStringLiteral("Tidak ada data");
    std::function<QString(double)> valueText;   // value labels and the tooltip's amount
    QColor line = theme::chartLine();
    QColor dotRing = theme::chartDotRing();
    QColor grid = theme::hairline();
    QColor tipBackground = theme::dark();
};

// The look of a chart of the given sizes, its values shown short ("Rp 1.50 jt").
LineChartLook chartLook(const chart_series::ChartSizes &sizes, const QString &valueTitle);

struct LineChartData
{
    QList<double> values;   // day i at x = i
    QStringList labels;     // date label of day i, empty for none
    std::function<QString(int)> tip;   // first tooltip line of day i, made when its tooltip shows
    double yMin = 0;
    double yMax = 1;
    QList<double> yTicks;   // grid lines and value labels
    double neededWidth = 0; // the width the whole series asks for; wider than the widget scrolls
};

// A date label as drawn under the plot.
struct LineChartLabel
{
    int day = 0;
    QString text;
    QRect rect;   // in the chart widget's coordinates
};

class LineChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineChart)
public:
    explicit LineChart(LineChartLook look, QWidget *parent = nullptr);
    ~LineChart() override;

    void setData(LineChartData data);
    // Back to the first days, the tooltip hidden, as after setData.
    void scrollToStart();

    // Where things are, in this widget's coordinates (for tests and captures).
    QRectF plotArea() const;
    // The pixel of day i, none while it is scrolled out of view.
    std::optional<QPointF> pointPosition(int day) const;
    int tipDay() const { return _tipDay; }   // -1: no tooltip
    QStringList tipLines() const;            // the shown tooltip's day and amount; empty without one
    bool scrolls() const;
    QScrollBar *scrollBar() const { return _bar; }
    QWidget *surface() const;   // receives the pointer
    // The date labels drawn now: the days in view that carry one, thinned so that none touch.
    QList<LineChartLabel> dateLabels() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Tip;
    class DateStrip;

    void _layoutPlot();
    void _showWindow();
    void _hover(QPointF at);
    void _hideTip();
    std::pair<double, double> _xWindow() const;
    void _applyFonts();
    void _placeDateLabels();
    int _labelThinning() const;

    const LineChartLook _look;
    LineChartData _data;
    QChart *_chart = nullptr;   // owned by the view
    QChartView *_view = nullptr;
    QLineSeries *_line = nullptr;
    QLineSeries *_upper = nullptr;
    QLineSeries *_lower = nullptr;
    QAreaSeries *_area = nullptr;
    QCategoryAxis *_xAxis = nullptr;
    QCategoryAxis *_yAxis = nullptr;
    QScrollBar *_bar = nullptr;
    QLabel *_empty = nullptr;
    Tip *_tip = nullptr;
    DateStrip *_dateStrip = nullptr;   // draws the plot's border and the date labels over the view
    QList<LineChartLabel> _dateLabels;   // in the view's coordinates
    double _floor = 0;     // bottom of the drawn range: the area fills down to it
    QRectF _plot;          // the chart's plot area, in the chart's coordinates
    int _tipDay = -1;
    int _firstShown = 0;   // days in the chart's series: [_firstShown, _firstShown + count)
};
