#pragma once
// The lowest section of the staff dashboard: the latest take-home amount and its chart over the
// dashboard's period. Each reload starts a new read; only the newest read's answer is shown.

#include "backend/backend.h"
#include "model/chart_series.h"

#include <QDateTime>
#include <QJsonArray>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

class LineChart;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

class DashboardStaffChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardStaffChart)
public:
    explicit DashboardStaffChart(Backend &db = Backend::instance(), QWidget *parent = nullptr);

    // Reads the signed-in user's history within the optional bounds (both inclusive) and redraws.
    void reload(std::optional<QDateTime> start, std::optional<QDateTime> end);

    // What the section shows, for tests.
    bool loading() const;
    QString errorText() const;                        // empty unless the read failed all the same
    QString latestText() const;                       // the amount of "Total Hasil Terakhir"
    bool showsNoData() const;                         // the "Tidak ada data" box
    const chart_series::Series &series() const { return _series; }
    const chart_series::ChartSizes &sizes() const { return _sizes; }
    LineChart *chart() const { return _chart; }       // null while nothing was drawn

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The history points {tanggal, total_hasil} of the period, oldest first; the profile's
    // current take-home when the history cannot be read; empty without a user. Never throws.
    QCoro::Task<QJsonArray> _fetchTotalHasilSeries(std::optional<QDateTime> start, std::optional<QDateTime> end);
    QCoro::Task<> _load(quint64 generation, std::optional<QDateTime> start, std::optional<QDateTime> end);
    void _show(const QJsonArray &points);
    QWidget *_summaryTotalHasil();
    void _buildLineChartLikeusaha();

    Backend &_db;
    quint64 _generation = 0;            // an answer whose number is no longer current is dropped
    chart_series::Series _series;       // the points shown, one per date
    chart_series::ChartSizes _sizes;    // of the window the chart was built for
    QStackedWidget *_states = nullptr;  // spinner, failure text, content
    QWidget *_spinnerPage = nullptr;
    QLabel *_error = nullptr;
    QWidget *_content = nullptr;
    QLabel *_latest = nullptr;
    QLabel *_heading = nullptr;
    QWidget *_chartCard = nullptr;
    QVBoxLayout *_chartBox = nullptr;
    QLabel *_noData = nullptr;
    LineChart *_chart = nullptr;        // rebuilt when the window's size class changes
};
