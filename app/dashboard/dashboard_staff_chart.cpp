/*
 * The staff dashboard's lowest section, a stack that switches between a spinner, a failure text
 * and the content (the latest take-home card above a line chart). reload numbers each request,
 * shows the spinner and starts _load; _load awaits _fetchTotalHasilSeries, which reads
 * riwayat_total_hasil and, if that throws, builds points from the profile through profilePoint.
 * The answer is dropped when the widget is gone or a newer reload has begun. _show fills the
 * latest amount and the per-day series, and _buildLineChartLikeusaha draws them at sizes taken
 * from the window, as resizeEvent also does when the size class changes.
 */
#include "dashboard/dashboard_staff_chart.h"

#include "app_clock.h"
#include "format.h"
#include "widget/icons.h"
#include "widget/line_chart.h"
#include "widget/spinner.h"
#include "widget/theme.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace chart_series;

namespace {

// Fixed height of the "Tidak ada data" box, which sits in the chart card in place of the chart.
constexpr int kNoDataHeight = 300;

// The "#name" selector keeps the rule on this frame alone; a bare rule would cascade to the labels
// inside it.
QFrame *card(const QString &name, const QColor &fill, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setStyleSheet(u"#"_s + name + u" { background: "_s + theme::css(fill) + u"; border: 1px solid "_s
                     + theme::css(theme::faintOutline()) + u"; border-radius: 16px; }"_s);
    return f;
}

// Only phone, daySpacing and height are compared, so a change in the strip widths alone keeps the
// existing chart.
bool sameSizes(const ChartSizes &a, const ChartSizes &b)
{
    return a.phone == b.phone && a.daySpacing == b.daySpacing && a.height == b.height;
}

LineChartLook lookFor(const ChartSizes &sizes)
{
    LineChartLook look;
    look.height = sizes.height;
    look.daySpacing = sizes.daySpacing;
    look.valueStrip = sizes.valueStrip;
    look.dateStrip = sizes.dateStrip;
    look.valueTitle = u"Total Hasil"_s;
    look.valueText = fmtShort;
    return look;
}

} // namespace

DashboardStaffChart::DashboardStaffChart(Backend &db, QWidget *parent) : QWidget(parent), _db(db)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins({});
    // Pages go in as spinner, failure text, content; loading, errorText and showsNoData all test
    // which one is current.
    _states = new QStackedWidget(this);
    col->addWidget(_states);

    _spinnerPage = new QWidget(_states);
    auto *spinnerRow = new QHBoxLayout(_spinnerPage);
    spinnerRow->setContentsMargins(0, 24, 0, 24);
    spinnerRow->addWidget(new Spinner(28, theme::primary(), _spinnerPage), 0, Qt::AlignHCenter | Qt::AlignTop);

    _error = new QLabel(_states);
    _error->setTextFormat(Qt::PlainText);   // it carries the server's error text
    _error->setWordWrap(true);
    _error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _error->setFont(theme::font(14));

    _content = new QWidget(_states);
    auto *content = new QVBoxLayout(_content);
    content->setContentsMargins({});
    content->setSpacing(12);
    content->addWidget(_summaryTotalHasil());
    _heading = new QLabel(u"Grafik Total Hasil"_s, _content);
    content->addWidget(_heading);
    _chartCard = card(u"totalHasilChart"_s, Qt::white, _content);
    _chartBox = new QVBoxLayout(_chartCard);
    _chartBox->setContentsMargins(12, 12, 12, 12);
    _noData = new QLabel(u"Tidak ada data"_s, _chartCard);
    _noData->setAlignment(Qt::AlignCenter);
    _noData->setFixedHeight(kNoDataHeight);
    _noData->setFont(theme::font(14));
    _chartBox->addWidget(_noData);
    content->addWidget(_chartCard);

    _states->addWidget(_spinnerPage);
    _states->addWidget(_error);
    _states->addWidget(_content);
    // The spinner stays until a reload's answer arrives, so loading() is true before the first
    // reload.
    _states->setCurrentWidget(_spinnerPage);
}

void DashboardStaffChart::reload(std::optional<QDateTime> start, std::optional<QDateTime> end)
{
    // Bumping first makes any read still running see a stale number: reload A takes 1, reload B
    // takes 2, and A's late answer fails 1 != 2 and is dropped.
    const quint64 generation = ++_generation;
    _states->setCurrentWidget(_spinnerPage);
    _load(generation, start, end);   // not awaited: the spinner shows meanwhile
}

bool DashboardStaffChart::loading() const
{
    return _states->currentWidget() == _spinnerPage;
}

QString DashboardStaffChart::errorText() const
{
    return _states->currentWidget() == _error ? _error->text() : QString();
}

QString DashboardStaffChart::latestText() const
{
    return _latest->text();
}

bool DashboardStaffChart::showsNoData() const
{
    // isHidden rather than isVisible, so the answer holds even while the window is not on screen.
    return _states->currentWidget() == _content && !_noData->isHidden();
}

QCoro::Task<QJsonArray> DashboardStaffChart::_fetchTotalHasilSeries(std::optional<QDateTime> start,
                                                                    std::optional<QDateTime> end)
{
    // The widget may go while a read runs: only what is copied here is used after an await.
    Backend &db = _db;
    // Without a signed-in user the result is empty, which _show displays as a latest amount of 0.
    const auto user = db.auth().currentUser();
    if (!user)
        co_return QJsonArray();
    // The fallback read is awaited after the try block because co_await is not allowed inside a
    // catch handler; the handler only keeps the text.
    QString failure;
    try {
        QueryBuilder q = db.from(u"riwayat_total_hasil"_s).select(u"tanggal,total_hasil"_s).eq(u"user_id"_s, user->id);
        // Bounds compare dates only: the time of day of start and end is dropped, and both ends
        // are inclusive.
        if (start)
            q.gte(u"tanggal"_s, isoDate(start->date()));
        if (end)
            q.lte(u"tanggal"_s, isoDate(end->date()));
        // Oldest first, since _show takes the last point as the latest amount.
        q.order(u"tanggal"_s, true);
        // Any failure of this read, including one thrown by the await, falls through to the
        // profile fallback.
        co_return co_await q.execute();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    qWarning().noquote() << u"riwayat_total_hasil NA, fallback profiles: "_s + failure;
    try {
        const std::optional<QJsonObject> profile = co_await db.from(u"profiles"_s)
                                                       .select(u"total_hasil,updated_at"_s)
                                                       .eq(u"id"_s, user->id)
                                                       .maybeSingle();
        // No profile row gives an empty series rather than an error.
        if (!profile)
            co_return QJsonArray();
        co_return profilePoint(*profile, app_clock::now(), start, end);
    } catch (const std::exception &e) {
        // A failed fallback is only logged; the empty result then shows "Tidak ada data", not the
        // error page.
        qWarning().noquote() << u"fallback profiles failed: "_s + QString::fromUtf8(e.what());
    }
    co_return QJsonArray();
}

QCoro::Task<> DashboardStaffChart::_load(quint64 generation, std::optional<QDateTime> start,
                                         std::optional<QDateTime> end)
{
    // Copied before the await and tested after it; the generation check runs only once self is
    // known to be alive.
    QPointer self(this);
    try {
        const QJsonArray points = co_await _fetchTotalHasilSeries(start, end);
        if (!self || generation != _generation)
            co_return;   // closed, or overtaken by a newer period
        _show(points);
    } catch (const std::exception &e) {
        if (!self || generation != _generation)
            co_return;
        _error->setText(u"Gagal memuat grafik: "_s + QString::fromUtf8(e.what()));
        _states->setCurrentWidget(_error);
    }
}

void DashboardStaffChart::_show(const QJsonArray &points)
{
    // The latest amount is the last point as read, before points of one date are summed.
    const double latest = points.isEmpty() ? 0 : lenientNumber(points.last().toObject().value(u"total_hasil"_s));
    // A NaN or infinite amount is shown as 0.
    _latest->setText(formatRupiahReal(std::isfinite(latest) ? latest : 0));
    // E.g. two points of one tanggal with 100 and 50 give one day of 150, while the latest card
    // reads 50.
    _series = sumByDay(points, u"total_hasil"_s);
    _buildLineChartLikeusaha();
    _states->setCurrentWidget(_content);
}

QWidget *DashboardStaffChart::_summaryTotalHasil()
{
    // Parented to _content, so the constructor must create _content before calling this.
    QFrame *box = card(u"totalHasilTerakhir"_s, theme::veiledWhite(), _content);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(10);
    auto *icon = new QLabel(box);
    // Drawn at the screen's pixel ratio so the icon stays sharp on high-density displays.
    icon->setPixmap(iconPixmap(AppIcon::Payments, theme::success(), 24, devicePixelRatioF()));
    auto *label = new QLabel(u"Total Hasil Terakhir"_s, box);
    label->setFont(theme::font(15, QFont::DemiBold));
    // Starts at the formatted 0 so latestText has a value before any read.
    _latest = new QLabel(formatRupiahReal(0), box);
    _latest->setFont(theme::font(16, QFont::ExtraBold));
    _latest->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(icon);
    row->addWidget(label, 1);
    row->addWidget(_latest);
    return box;
}

void DashboardStaffChart::_buildLineChartLikeusaha()
{
    // Sizes follow the window, not this widget, so every section of the page picks the same size
    // class.
    const ChartSizes sizes = staffSizes(window()->size());
    _heading->setFont(theme::font(sizes.phone ? 16 : 18, QFont::Bold));
    if (_chart && !sameSizes(sizes, _sizes)) {
        delete _chart;   // its look is fixed when made
        _chart = nullptr;
    }
    // Stored even for an empty series, so resizeEvent compares against the window the section last
    // drew for.
    _sizes = sizes;
    const bool empty = _series.days.isEmpty();
    _noData->setVisible(empty);
    if (empty) {
        if (_chart)
            _chart->hide();
        return;
    }
    // Made lazily on the first non-empty series, so chart() stays null until then.
    if (!_chart) {
        _chart = new LineChart(lookFor(_sizes), _chartCard);
        _chartBox->addWidget(_chart);
    }
    const YAxis y = staffAxis(_series.values);
    LineChartData data;
    data.values = _series.values;
    data.labels = axisLabels(_series.days, 1);   // every date carries its label
    // The lambda holds its own copy of the days, so tips stay right after _series is replaced;
    // QList::value returns an empty default for an index out of range.
    data.tip = [days = _series.days](int day) { return tipTitle(days.value(day)); };
    data.yMin = y.min;
    data.yMax = y.max;
    data.yTicks = gridValues(y);
    data.neededWidth = neededWidth(int(_series.days.size()), _sizes.daySpacing);
    _chart->setData(std::move(data));
    _chart->show();
}

void DashboardStaffChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The window changed its size class: draw what is shown again at the new sizes, without a read.
    if (_states->currentWidget() == _content && !sameSizes(staffSizes(window()->size()), _sizes))
        _buildLineChartLikeusaha();
}
