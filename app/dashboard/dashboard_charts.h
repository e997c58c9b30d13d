#pragma once
// The "Dashboard" tab of the business admin's dashboard: a period filter (two date pills,
// "Tampilkan" and three preset chips) over the daily sales chart ("Grafik Omzet") and the daily
// net-profit chart ("Grafik Laba Bersih"), each exportable as a one-page PDF of what it shows.
// Every trigger (a chip, a picked date, "Tampilkan", a new build of the tab) reads both recaps
// again; each chart shows only the answer of its newest read. An answer that comes while the other
// chart's read still runs waits for it a little, so that both show in one frame. A resize only
// lays out.

#include "backend/backend.h"
#include "model/chart_series.h"
#include "model/period.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>

#include <qcoro/qcorotask.h>

class DatePill;
class LineChart;
class PresetChip;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// What the tab keeps while the dashboard lives: switching tabs keeps the period.
struct DashboardChartsState
{
    period::Bounds bounds;
    QString presetKey = QStringLiteral("all");
};

// One chart's days within the bounds, oldest first, read by its function in one call (the bounds'
// days sent, their time of day deciding as applyDateFilter does). Never fails: an error goes to the
// console and gives no days.
QCoro::Task<chart_series::Series> fetchChart(Backend &db, QString function, QString idUsaha, period::Bounds bounds);

// One chart of the tab: a spinner while its read runs, then the chart in its white card (or
// "Tidak ada data") and the export button below it.
class ChartBlock final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChartBlock)
public:
    // function: the chart's read (fetchChart).
    ChartBlock(QString function, QString valueTitle, QString exportLabel, QWidget *parent = nullptr);

    const QString &function() const { return _function; }

    quint64 nextGeneration() { return ++_generation; }
    bool isCurrent(quint64 generation) const { return generation == _generation; }

    void setLoading();
    // An answer kept, the spinner still up, until showAnswer.
    void holdAnswer(chart_series::Series series) { _answer = std::move(series); }
    bool holdsAnswer() const { return _answer.has_value(); }
    // Shows the answer held, if any.
    void showAnswer(QSize window);
    // The daily series of the rows kept by the date filter, drawn for a window of the given size.
    // A chart already built for a window of that class takes the new days; the card stays.
    void showSeries(chart_series::Series series, QSize window);
    // Lays the chart out again for a window of another class; reads nothing.
    void relayout(QSize window);

    bool isLoading() const { return _loading; }
    const chart_series::Series &series() const { return _series; }
    // What the PDF captures: the chart's card, or the "Tidak ada data" text.
    QWidget *captureBoundary() const { return _boundary; }
    LineChart *chart() const { return _chart; }   // null while loading or without rows
    QPushButton *exportButton() const { return _export; }

signals:
    void exportRequested();
    void shown();

private:
    void _build(QSize window);

    const QString _function;
    const QString _valueTitle;
    quint64 _generation = 0;
    bool _loading = true;
    std::optional<chart_series::Series> _answer;
    chart_series::Series _series;
    QSize _laidOutFor;
    QVBoxLayout *_column = nullptr;
    QWidget *_spinner = nullptr;
    QPointer<QWidget> _holder;     // in the column: the card with its margins, or the text
    QPointer<QWidget> _boundary;
    LineChart *_chart = nullptr;
    LineChart *_built = nullptr;   // in the holder, kept hidden while a read runs
    QPushButton *_export = nullptr;
};

class DashboardCharts final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardCharts)
public:
    DashboardCharts(DashboardChartsState &state, QString idUsaha, Backend &db = Backend::instance(),
                    QWidget *parent = nullptr);

    // Reads both recaps again for the current period.
    void reload();
    void applyRangePreset(const QString &key);
    // The period's bounds change through here and the pickers only.
    void setStart(const QDateTime &start);
    void setEnd(const QDateTime &end);

    QCoro::Task<> pickStart();
    QCoro::Task<> pickEnd();
    QCoro::Task<> exportChartToPdf(ChartBlock *block);

    DatePill *startPill() const { return _startPill; }
    DatePill *endPill() const { return _endPill; }
    QPushButton *showButton() const { return _show; }
    PresetChip *chip(const QString &key) const;
    ChartBlock *omzetBlock() const { return _omzet; }
    ChartBlock *labaBlock() const { return _laba; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _load(QPointer<ChartBlock> block);
    void _showAnswers();
    std::array<ChartBlock *, 2> _blocks() const { return {_omzet, _laba}; }
    void _showPeriod();
    void _relayout();
    void _placeShowButton(bool phone);
    QSize _windowSize() const;

    DashboardChartsState &_state;
    const QString _idUsaha;
    Backend &_db;
    QGridLayout *_pills = nullptr;
    DatePill *_startPill = nullptr;
    DatePill *_endPill = nullptr;
    QPushButton *_show = nullptr;
    QList<PresetChip *> _chips;
    ChartBlock *_omzet = nullptr;
    ChartBlock *_laba = nullptr;
    QTimer _hold;   // the longest an answer waits for the other chart's
    QPointer<QWidget> _watchedWindow;
    bool _showBelow = false;   // "Tampilkan" under the pills
};
