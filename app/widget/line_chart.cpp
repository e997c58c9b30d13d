#include "line_chart.h"

#include "model/chart_series.h"
#include "widget/cached_lines_chart.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kHitPixels = 10;   // the pointer picks a day this close along x
constexpr int kTopRoom = 12;        // half a value label above the top line
constexpr int kRightRoom = 14;      // half a date label right of the last day
constexpr int kAnimationMs = 150;
constexpr double kDotRoom = 7;      // pixels: a dot's outer radius and a little

constexpr int kDotSide = 14;       // the dot's picture, a little wider than its ring

constexpr int kLabelGap = 8;        // pixels between two date labels at least
constexpr int kLabelTop = 6;        // from the plot's bottom edge to the date labels

// Category labels must be unique: equal texts (the same day in two years, two grid values that
// shorten alike) get invisible zero-width spaces appended.
QString unique(const QString &text, QStringList &used)
{
    QString t = text;
    while (used.contains(t))
        t += QChar(0x200B);
    used.append(t);
    return t;
}

// A white dot of radius 3.8 in a 2.5 px ring (the ring straddling a circle of radius 5.05), centred
// in a square of kDotSide.
QImage dotImage(const QColor &ring, qreal dpr)
{
    QImage image(QSize(kDotSide, kDotSide) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(QPen(ring, 2.5));
    const double r = (2 * 3.8 + 2.5) / 2;
    p.drawEllipse(QPointF(kDotSide / 2.0, kDotSide / 2.0), r, r);
    return image;
}

// The scrollbar under a wide chart, copied from a picture of itself while nothing of it changes
// and the pointer leaves it alone. The style draws the groove's edge pixel by pixel, and the paint
// engine hands every 255 of them to other threads and waits for them: 19 hand-offs for a bar 1,190
// wide at each repaint of its card.
class CopiedScrollBar final : public QScrollBar
{
public:
    CopiedScrollBar() : QScrollBar(Qt::Horizontal) {}

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            break;
        default:   // hover, focus, palette, style, size, enabling: any may change the look
            _drawn = false;
        }
        return QScrollBar::event(event);
    }
    void sliderChange(SliderChange change) override
    {
        _drawn = false;
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent *event) override
    {
        // Hovered or held, a part of the bar shows it; QScrollBar alone knows which.
        if (underMouse() || QGuiApplication::mouseButtons() != Qt::NoButton) {
            QScrollBar::paintEvent(event);
            return;
        }
        const qreal dpr = devicePixelRatioF();
        if (_picture.size() != size() * dpr) {
            _picture = QPixmap(size() * dpr);
            _picture.setDevicePixelRatio(dpr);
            _drawn = false;
        }
        if (!_drawn) {
            // What QScrollBar::paintEvent draws with no part hovered or pressed.
            QStyleOptionSlider option;
            initStyleOption(&option);
            option.subControls = QStyle::SC_All;
            option.activeSubControls = QStyle::SC_None;
            _picture.fill(Qt::transparent);
            QPainter p(&_picture);
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, this);
            _drawn = true;
        }
        QPainter(this).drawPixmap(0, 0, _picture);
    }

private:
    QPixmap _picture;
    bool _drawn = false;   // _picture shows the bar as it is
};

void clearCategories(QCategoryAxis *axis)
{
    for (const QString &label : axis->categoriesLabels())
        axis->remove(label);
}

} // namespace

// The tooltip: two centred lines on a dark rounded box, drawn over the chart.
class LineChart::Tip final : public QWidget
{
public:
    Tip(const LineChartLook &look, QWidget *parent) : QWidget(parent), _look(look)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    // Places the box above `point` (below when there is no room), kept inside `bounds`.
    void show(const QString &title, const QString &value, QPointF point, const QRect &bounds)
    {
        _title = title;
        _value = value;
        const QFontMetrics tm(titleFont()), vm(valueFont());
        // Two pixels of slack: advances are rounded, and the text must not be cut at its last letter.
        const int textWidth = std::min(kMaxText, std::max(tm.horizontalAdvance(title), vm.horizontalAdvance(value)) + 2);
        const QSize box(textWidth + 2 * kPadX, tm.height() + vm.height() + 2 * kPadY);
        QPoint at(int(point.x() - box.width() / 2.0), int(point.y()) - kGap - box.height());
        if (at.y() < bounds.top())
            at.setY(int(point.y()) + kGap);
        at.setX(std::clamp(at.x(), bounds.left(), std::max(bounds.left(), bounds.right() - box.width())));
        at.setY(std::clamp(at.y(), bounds.top(), std::max(bounds.top(), bounds.bottom() - box.height())));
        setGeometry(QRect(at, box));
        QWidget::show();
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_look.tipBackground);
        p.drawRoundedRect(rect(), 10, 10);
        const QFontMetrics tm(titleFont()), vm(valueFont());
        const QRect inner = rect().adjusted(kPadX, kPadY, -kPadX, -kPadY);
        QColor dim(Qt::white);
        dim.setAlphaF(0.7f);
        p.setPen(dim);
        p.setFont(titleFont());
        p.drawText(QRect(inner.left(), inner.top(), inner.width(), tm.height()), Qt::AlignCenter,
                   tm.elidedText(_title, Qt::ElideRight, inner.width()));
        p.setPen(Qt::white);
        p.setFont(valueFont());
        p.drawText(QRect(inner.left(), inner.top() + tm.height(), inner.width(), vm.height()), Qt::AlignCenter,
                   vm.elidedText(_value, Qt::ElideRight, inner.width()));
    }

public:
    QStringList lines() const { return isVisible() ? QStringList{_title, _value} : QStringList(); }

private:
    static constexpr int kPadX = 12, kPadY = 8, kGap = 8, kMaxText = 120;
    QFont titleFont() const { return theme::shownFont(11, QFont::DemiBold, this); }
    QFont valueFont() const { return theme::shownFont(14, QFont::ExtraBold, this); }

    const LineChartLook &_look;
    QString _title, _value;
};

// The plot's border and the date labels, drawn whole at every repaint over the view (under the
// tooltip). The border is a line of whole pixels here: as a rectangle item of the chart it went
// through the antialiased outline stroker at every frame.
class LineChart::DateStrip final : public QWidget
{
public:
    DateStrip(QColor border, QWidget *parent) : QWidget(parent), _borderColor(border)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The labels, the axis name centred under the plot in titleRect, and the plot's pixels, whose
    // outermost ones the border takes.
    void setLabels(QList<LineChartLabel> labels, QString title, QRect titleRect, QRect plot)
    {
        _labels = std::move(labels);
        _title = std::move(title);
        _titleRect = titleRect;
        _plot = plot;
        update();
    }
    QFont labelFont() const { return theme::shownFont(12, QFont::DemiBold, this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (_plot.isValid()) {
            p.setPen(QPen(_borderColor, 1));
            p.drawRect(_plot.adjusted(0, 0, -1, -1));
        }
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(labelFont());
        for (const LineChartLabel &l : std::as_const(_labels))
            p.drawText(l.rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, l.text);
        p.setFont(theme::shownFont(12, QFont::Bold, this));
        p.drawText(_titleRect, Qt::AlignCenter | Qt::TextSingleLine, _title);
    }

private:
    const QColor _borderColor;
    QList<LineChartLabel> _labels;   // in the viewport's coordinates
    QString _title;
    QRect _titleRect;
    QRect _plot;
};

LineChartLook chartLook(const chart_series::ChartSizes &sizes, const QString &valueTitle)
{
    LineChartLook look;
    look.height = sizes.height;
    look.daySpacing = sizes.daySpacing;
    look.valueStrip = sizes.valueStrip;
    look.dateStrip = sizes.dateStrip;
    look.valueTitle = valueTitle;
    look.valueText = chart_series::fmtShort;
    return look;
}

LineChart::LineChart(LineChartLook look, QWidget *parent) : QWidget(parent), _look(std::move(look))
{
    _chart = new CachedLinesChart;
    _chart->legend()->hide();
    _chart->setMargins({});
    _chart->setBackgroundVisible(false);   // the card behind the chart shows through
    _chart->setAnimationDuration(kAnimationMs);
    _chart->setAnimationEasingCurve(QEasingCurve::Linear);

    // The area fills from the line down to the bottom of the range, fading downwards.
    _upper = new QLineSeries(this);
    _lower = new QLineSeries(this);
    _area = new QAreaSeries(_upper, _lower);
    QColor top = _look.line, bottom = _look.line;
    top.setAlphaF(0.25f);
    bottom.setAlphaF(0.05f);
    QLinearGradient fade(0, 0, 0, 1);
    fade.setCoordinateMode(QGradient::ObjectBoundingMode);
    fade.setColorAt(0, top);
    fade.setColorAt(1, bottom);
    _area->setBrush(fade);
    _area->setPen(Qt::NoPen);

    _line = new QLineSeries;
    QPen linePen(_look.line, 3);
    linePen.setCapStyle(Qt::RoundCap);
    linePen.setJoinStyle(Qt::RoundJoin);
    _line->setPen(linePen);

    // The dots are one picture the line copies onto each day: drawn as circles, each took an
    // antialiased fill and ring of its own at every frame.
    _line->setLightMarker(dotImage(_look.dotRing, devicePixelRatioF()));
    _line->setMarkerSize(kDotSide);

    _chart->addSeries(_area);
    _chart->addSeries(_line);

    const QColor text = palette().color(QPalette::WindowText);
    _xAxis = new QCategoryAxis;
    _yAxis = new QCategoryAxis;
    for (QCategoryAxis *axis : {_xAxis, _yAxis}) {
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        axis->setLineVisible(false);
        axis->setLabelsColor(text);
        axis->setTitleBrush(text);
    }
    _xAxis->setGridLineVisible(false);
    _xAxis->setLabelsVisible(false);   // the date strip draws them, and the axis name
    _xAxis->setTitleVisible(false);
    _yAxis->setTitleText(_look.valueTitle);
    QPen gridPen(_look.grid, 1);
    gridPen.setDashPattern({6, 6});
    _yAxis->setGridLinePen(gridPen);
    _chart->addAxis(_xAxis, Qt::AlignBottom);
    _chart->addAxis(_yAxis, Qt::AlignLeft);
    for (QAbstractSeries *s : _chart->series()) {
        s->attachAxis(_xAxis);
        s->attachAxis(_yAxis);
    }

    _view = new QChartView(_chart);
    _view->setRenderHint(QPainter::Antialiasing);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setBackgroundBrush(Qt::NoBrush);
    _view->setStyleSheet(u"background: transparent"_s);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setFixedHeight(_look.height);
    _view->setMouseTracking(true);
    _view->viewport()->setMouseTracking(true);
    // Every repaint draws the whole view: label texts change as the days scroll.
    _view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    _view->viewport()->installEventFilter(this);
    _view->scene()->installEventFilter(this);
    _dateStrip = new DateStrip(_look.grid, _view->viewport());   // the border above the series
    _tip = new Tip(_look, _view->viewport());

    _bar = new CopiedScrollBar;
    _bar->hide();
    connect(_bar, &QScrollBar::valueChanged, this, [this] {
        // New data animates; scrolling only moves it.
        _chart->setAnimationOptions(QChart::NoAnimation);
        _showWindow();
    });

    _empty = new QLabel(_look.emptyText);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setFixedHeight(_look.height);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins({});
    box->setSpacing(4);
    box->addWidget(_view);
    box->addWidget(_bar);
    box->addWidget(_empty);
    _applyFonts();
    setData({});
}

void LineChart::_applyFonts()
{
    _yAxis->setTitleFont(theme::shownFont(12, QFont::Bold, this));
    _yAxis->setLabelsFont(theme::shownFont(11, QFont::Normal, this));
}

void LineChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The text scale moved (it reaches this widget as a new font).
    if (event->type() == QEvent::FontChange && _chart) {
        _applyFonts();
        _placeDateLabels();
    }
}

LineChart::~LineChart() = default;

void LineChart::setData(LineChartData data)
{
    _data = std::move(data);
    const bool any = !_data.values.isEmpty();
    _empty->setVisible(!any);
    _view->setVisible(any);
    _hideTip();

    // A few pixels beyond the range at both ends, so the dots on the smallest and the largest
    // value are drawn whole instead of cut in half by the border.
    const double plotHeight = std::max(1, _look.height - kTopRoom - _look.dateStrip - _look.titleSpace);
    const double span = std::max(_data.yMax - _data.yMin, 1e-9);
    const double pad = span * kDotRoom / std::max(1.0, plotHeight - 2 * kDotRoom);
    QStringList used;
    clearCategories(_yAxis);
    _floor = _data.yMin - pad;
    _yAxis->setStartValue(_floor);
    for (double tick : _data.yTicks)
        _yAxis->append(unique(_look.valueText ? _look.valueText(tick) : QString::number(tick), used), tick);
    _yAxis->setRange(_data.yMin - pad, _data.yMax + pad);

    // Data taken while the last animates starts afresh: a series replaced mid-animation can stay
    // half drawn.
    _chart->setAnimationOptions(QChart::NoAnimation);
    _chart->setAnimationOptions(QChart::SeriesAnimations);
    {
        const QSignalBlocker block(_bar);
        _bar->setValue(0);
    }
    _layoutPlot();
}

void LineChart::scrollToStart()
{
    _hideTip();
    _bar->setValue(0);   // a move redraws the days in view
}

void LineChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The plot follows the width alone. A card shown again is laid out twice, its height first
    // squeezed by the spinner's room: each pass redrew the series and painted a frame of its own.
    if (event->size().width() == event->oldSize().width())
        return;
    // A new size only lays the same data out again: animating it would restart the data's own
    // animation, and a series replaced mid-animation can stay half drawn.
    _chart->setAnimationOptions(QChart::NoAnimation);
    _layoutPlot();
}

bool LineChart::scrolls() const
{
    return !_data.values.isEmpty() && _data.neededWidth > width();
}

void LineChart::_layoutPlot()
{
    // The plot area is set by hand so the strips keep the sizes asked for, whatever the labels.
    const QRectF plot(_look.titleSpace + _look.valueStrip, kTopRoom,
                      std::max(1.0, double(width() - _look.titleSpace - _look.valueStrip - kRightRoom)),
                      std::max(1.0, double(_look.height - kTopRoom - _look.dateStrip - _look.titleSpace)));
    _plot = plot;
    _chart->setPlotArea(plot);

    const bool scrolling = scrolls();
    _bar->setVisible(scrolling);
    if (scrolling) {
        const int content = int(std::ceil(_data.values.size() * _look.daySpacing));
        const QSignalBlocker block(_bar);
        _bar->setRange(0, std::max(0, content - int(plot.width())));
        _bar->setPageStep(int(plot.width()));
        _bar->setSingleStep(int(_look.daySpacing));
    } else {
        const QSignalBlocker block(_bar);
        _bar->setRange(0, 0);
    }
    _showWindow();
}

std::pair<double, double> LineChart::_xWindow() const
{
    const double n = _data.values.size();
    if (!scrolls())
        return {-0.5, n - 0.5};
    const double first = -0.5 + _bar->value() / _look.daySpacing;
    return {first, std::min(n - 0.5, first + _plot.width() / _look.daySpacing)};
}

void LineChart::_showWindow()
{
    _hideTip();
    const qsizetype n = _data.values.size();
    const auto [x0, x1] = _xWindow();
    // One day beyond each edge keeps the line running to the border.
    const int first = std::clamp(int(std::floor(x0)), 0, int(std::max<qsizetype>(0, n - 1)));
    const int last = std::clamp(int(std::ceil(x1)), 0, int(std::max<qsizetype>(0, n - 1)));
    QList<QPointF> points, floor;
    for (int i = first; i <= last && i < n; ++i) {
        points.append({double(i), _data.values.at(i)});
        floor.append({double(i), _floor});
    }
    _firstShown = first;
    _line->replace(points);
    _upper->replace(points);
    _lower->replace(floor);

    _xAxis->setRange(x0, x1);
    _placeDateLabels();
}

int LineChart::_labelThinning() const
{
    // Labels keep their days while scrolling: every k-th labelled day, k as small as lets the
    // widest label and a gap fit between two neighbours.
    const qsizetype n = _data.values.size();
    const auto [x0, x1] = _xWindow();
    const double perDay = _plot.width() / std::max(1e-9, x1 - x0);
    const QFontMetrics fm(_dateStrip->labelFont());
    int widest = 0, closest = int(n);
    for (int i = 0, previous = -1; i < n; ++i) {
        if (_data.labels.value(i).isEmpty())
            continue;
        widest = std::max(widest, fm.horizontalAdvance(_data.labels.at(i)));
        if (previous >= 0)
            closest = std::min(closest, i - previous);
        previous = i;
    }
    if (widest == 0 || closest >= n)
        return 1;
    return std::max(1, int(std::ceil((widest + kLabelGap) / (closest * perDay))));
}

void LineChart::_placeDateLabels()
{
    // In the viewport's coordinates, which are the chart's: the view keeps the chart its size.
    _dateLabels.clear();
    const qsizetype n = _data.values.size();
    if (n > 0 && !_view->isHidden()) {
        const auto [x0, x1] = _xWindow();
        const int k = _labelThinning();
        const QFontMetrics fm(_dateStrip->labelFont());
        const int top = int(std::ceil(_plot.bottom())) + kLabelTop;
        const int right = _view->viewport()->width();
        int rank = 0;
        for (int i = 0; i < n; ++i) {
            const QString text = _data.labels.value(i);
            if (text.isEmpty())
                continue;
            if (rank++ % k != 0 || i <= x0 || i >= x1)
                continue;
            const double x = _plot.left() + (i - x0) / (x1 - x0) * _plot.width();
            const int w = fm.horizontalAdvance(text) + 2;
            const QRect r(int(std::lround(x - w / 2.0)), top, w, fm.height());
            if (r.left() < 0 || r.right() >= right)
                continue;   // cut by the edge while scrolling: left out whole
            _dateLabels.append({i, text, r});
        }
    }
    _dateStrip->setGeometry(_view->viewport()->rect());
    const QRect titleRect(int(_plot.left()), int(std::ceil(_plot.bottom())) + _look.dateStrip, int(_plot.width()),
                          _look.titleSpace);
    _dateStrip->setLabels(_dateLabels, _data.values.isEmpty() ? QString() : _look.dateTitle, titleRect,
                          _plot.toRect());
}

QList<LineChartLabel> LineChart::dateLabels() const
{
    QList<LineChartLabel> out = _dateLabels;
    for (LineChartLabel &l : out)
        l.rect.translate(_view->pos());
    return out;
}

QRectF LineChart::plotArea() const
{
    const QRectF inScene = _chart->mapToScene(_chart->plotArea()).boundingRect();
    const QRectF inView = _view->mapFromScene(inScene).boundingRect();
    return inView.translated(_view->pos());
}

std::optional<QPointF> LineChart::pointPosition(int day) const
{
    if (day < 0 || day >= _data.values.size())
        return std::nullopt;
    const auto [x0, x1] = _xWindow();
    if (day < x0 || day > x1)
        return std::nullopt;
    const QPointF inChart = _chart->mapToPosition({double(day), _data.values.at(day)}, _line);
    return QPointF(_view->mapFromScene(_chart->mapToScene(inChart))) + _view->pos();
}

QStringList LineChart::tipLines() const
{
    return _tipDay >= 0 && _tip ? _tip->lines() : QStringList();
}

QWidget *LineChart::surface() const
{
    return _view->viewport();
}

bool LineChart::eventFilter(QObject *watched, QEvent *event)
{
    // The chart looks the same in an active window and an inactive one. The view tells its scene
    // of each show and hide, and the scene repainted the whole chart for it: a frame of its own
    // when the card came back after a read, another for the second chart.
    if (watched == _view->scene())
        return event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
    if (watched == _view->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
            _hover(static_cast<QMouseEvent *>(event)->position());
            break;
        case QEvent::Leave:
            _hideTip();
            break;
        case QEvent::Resize:
            _placeDateLabels();   // the plot moved within the view
            break;
        case QEvent::Wheel:
            // A sideways wheel scrolls the days; an upright one is left to the page.
            if (auto *wheel = static_cast<QWheelEvent *>(event); wheel->angleDelta().x() != 0 && _bar->isVisible()) {
                _bar->setValue(_bar->value() - wheel->angleDelta().x() / 120 * _bar->singleStep());
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LineChart::_hover(QPointF at)
{
    // The viewport's coordinates are the view's: the view has no frame and does not scroll.
    int best = -1;
    double bestDx = kHitPixels;
    const auto [x0, x1] = _xWindow();
    for (int i = std::max(0, int(std::floor(x0))); i <= int(std::ceil(x1)) && i < _data.values.size(); ++i) {
        const auto p = pointPosition(i);
        if (!p)
            continue;
        const double dx = std::fabs(p->x() - _view->x() - at.x());
        if (dx <= bestDx) {
            bestDx = dx;
            best = i;
        }
    }
    if (best < 0) {
        _hideTip();
        return;
    }
    _tipDay = best;
    const QPointF p = *pointPosition(best) - _view->pos();
    const double y = _data.values.at(best);
    _tip->show(_data.tip ? _data.tip(best) : QString(), _look.valueText ? _look.valueText(y) : QString::number(y), p,
               _view->viewport()->rect());
}

void LineChart::_hideTip()
{
    _tipDay = -1;
    if (_tip)
        _tip->hide();
}
