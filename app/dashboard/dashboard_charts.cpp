#include "dashboard/dashboard_charts.h"

#include "dashboard/ctx_x.h"
#include "app_clock.h"
#include "format.h"
#include "pdf/picture_pdf.h"
#include "widget/date_pill.h"
#include "widget/dialogs.h"
#include "widget/flow_layout.h"
#include "widget/icons.h"
#include "widget/line_chart.h"
#include "widget/pdf_share.h"
#include "widget/preset_chip.h"
#include "widget/soft_shadow.h"
#include "widget/spinner.h"
#include "widget/style_helpers.h"
#include "widget/theme.h"
#include "widget/top_toast.h"
#include "widget/widget_wraper.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEmptyHeight = 120;   // the "Tidak ada data" text's room
constexpr int kCardRadius = 20;
// Both reads go out at once and mostly answer a few milliseconds apart: shown apart, the first
// chart's frame came between the second answer and its chart. An answer waits this long at most.
constexpr int kHoldMs = 100;

LineChartData dataFor(const chart_series::AdminChart &c)
{
    LineChartData d;
    d.values = c.series.values;
    d.labels = c.labels;
    d.tip = [days = c.series.days](int day) { return chart_series::tipTitle(days.value(day)); };
    d.yMin = c.y.min;
    d.yMax = c.y.max;
    d.yTicks = c.ticks;
    d.neededWidth = c.neededWidth;
    return d;
}

// The chart's white card with its faint border over the rounded edge, drawn as a style sheet drew
// it: the white covering half of the border's pixels, the border over them. The style sheet drew
// the border's sides as rectangles the paint engine split into pieces for other threads and
// waited for (eight hand-offs a card at each repaint): here the inside is plain fills, the sides
// are drawn in pieces short enough to stay on the painting thread, and only the corners as curves.
class ChartCard final : public QWidget
{
public:
    explicit ChartCard(QWidget *parent) : QWidget(parent)
    {
        setContentsMargins(1, 1, 1, 1);   // the border's room
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const int r = kCardRadius, w = width(), h = height();
        const QColor white = theme::panel(), border = theme::chartCardBorder();
        QColor halfWhite = white;
        halfWhite.setAlpha(128);
        QPainter p(this);
        p.fillRect(QRect(r, 1, w - 2 * r, h - 2), white);
        p.fillRect(QRect(1, r, r - 1, h - 2 * r), white);
        p.fillRect(QRect(w - r, r, r - 1, h - 2 * r), white);
        for (const QColor &c : {halfWhite, border}) {
            p.fillRect(QRect(r, 0, w - 2 * r, 1), c);
            p.fillRect(QRect(r, h - 1, w - 2 * r, 1), c);
            for (int y = r; y < h - r; y += kPiece) {
                const int rows = std::min(kPiece, h - r - y);
                p.fillRect(QRect(0, y, 1, rows), c);
                p.fillRect(QRect(w - 1, y, 1, rows), c);
            }
        }
        // The top left corner's white and border, mirrored into the other three.
        QPainterPath inside, edge;
        inside.moveTo(r, r);
        inside.lineTo(0.5, r);
        inside.arcTo(QRectF(0.5, 0.5, 2 * r - 1, 2 * r - 1), 180, -90);
        inside.closeSubpath();
        edge.moveTo(0, r);
        edge.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
        edge.lineTo(r, 1);
        edge.arcTo(QRectF(1, 1, 2 * r - 2, 2 * r - 2), 90, 90);
        edge.closeSubpath();
        p.setRenderHint(QPainter::Antialiasing);
        for (const QTransform &m : {QTransform(), QTransform(-1, 0, 0, 1, w, 0), QTransform(1, 0, 0, -1, 0, h),
                                    QTransform(-1, 0, 0, -1, w, h)}) {
            p.fillPath(m.map(inside), white);
            p.fillPath(m.map(edge), border);
        }
    }

private:
    static constexpr int kPiece = 64;   // rows of a side drawn at once
};

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(theme::font(18, QFont::Bold));
    return l;
}

} // namespace

QCoro::Task<chart_series::Series> fetchChart(Backend &db, QString function, QString idUsaha, period::Bounds bounds)
{
    try {
        const chart_series::DayRange kept = chart_series::keptDays(bounds.start, bounds.end);
        QJsonObject args{{u"p_id_usaha"_s, idUsaha}};
        if (kept.first)
            args.insert(u"p_awal"_s, isoDate(*kept.first));
        if (kept.last)
            args.insert(u"p_akhir"_s, isoDate(*kept.last));
        const QJsonValue answer = co_await db.rpc(function, args);
        if (auto series = chart_series::seriesOfAnswer(answer, bounds.start, bounds.end))
            co_return std::move(*series);
        throw std::runtime_error("jawaban tidak berisi daftar tanggal dan nilai");
    } catch (const std::exception &e) {
        qWarning().noquote() << u"❌ Error fetch "_s + function + u": "_s + QString::fromUtf8(e.what());
    }
    co_return chart_series::Series();
}

ChartBlock::ChartBlock(QString function, QString valueTitle, QString exportLabel, QWidget *parent)
    : QWidget(parent), _function(std::move(function)), _valueTitle(std::move(valueTitle))
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(8);
    _spinner = new QWidget(this);
    auto *spinRow = new QHBoxLayout(_spinner);
    spinRow->setContentsMargins(0, 24, 0, 24);
    spinRow->addWidget(new Spinner(28, theme::primary(), _spinner), 0, Qt::AlignCenter);
    _column->addWidget(_spinner);

    _export = new QPushButton(appIcon(AppIcon::Pdf, theme::ink(), 18), exportLabel, this);
    _export->setObjectName(u"chartExport"_s);
    _export->setCursor(Qt::PointingHandCursor);
    // A look of its own: without one it took the compact theme's flat look on a phone and the
    // platform's grey bevel elsewhere.
    _export->setStyleSheet(outlinedButtonStyle());
    _export->hide();
    _column->addWidget(_export, 0, Qt::AlignLeft);
    connect(_export, &QPushButton::clicked, this, &ChartBlock::exportRequested);
}

void ChartBlock::setLoading()
{
    _loading = true;
    _answer.reset();
    _chart = nullptr;
    if (_holder)
        _holder->hide();
    // Back at its first days, as new days would be, while nobody sees it: moved when shown again,
    // the chart's scene painted a frame before the card's layout and the card another after it.
    if (_built)
        _built->scrollToStart();
    _export->hide();
    _spinner->show();
}

void ChartBlock::showAnswer(QSize window)
{
    if (!_answer)
        return;
    chart_series::Series series = std::move(*_answer);
    _answer.reset();
    showSeries(std::move(series), window);
}

void ChartBlock::showSeries(chart_series::Series series, QSize window)
{
    const bool sameClass = chart_series::adminSizes(window) == chart_series::adminSizes(_laidOutFor);
    // The built chart shows _series: the same days again need no new series, axis or labels, and
    // nothing animates that does not move.
    const bool unchanged = _built && sameClass && series.days == _series.days && series.values == _series.values;
    _series = std::move(series);
    _loading = false;
    _spinner->hide();
    if (_built && !_series.days.isEmpty() && sameClass) {
        _chart = _built;
        if (!unchanged)
            _chart->setData(dataFor(chart_series::adminChart(_series, window)));
        _laidOutFor = window;
        _holder->show();
    } else {
        _build(window);
    }
    _export->show();
    emit shown();
}

void ChartBlock::relayout(QSize window)
{
    if (_loading || !_chart)
        return;
    if (chart_series::adminSizes(window) == chart_series::adminSizes(_laidOutFor))
        return;
    _build(window);
}

void ChartBlock::_build(QSize window)
{
    if (_holder) {
        _holder->hide();
        _holder->deleteLater();
    }
    _chart = _built = nullptr;
    _laidOutFor = window;
    if (_series.days.isEmpty()) {
        auto *empty = new QLabel(u"Tidak ada data"_s, this);
        empty->setObjectName(u"chartEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(kEmptyHeight);
        _holder = empty;
        _boundary = empty;
    } else {
        const chart_series::AdminChart c = chart_series::adminChart(_series, window);
        // The white card: 16 outside at the sides and 12 above and below, 12 inside. The card is
        // what the PDF captures, its outside margins are not.
        auto *holder = new SoftShadowHolder(theme::chartCardShadow(), 16, 4, kCardRadius, this);
        auto *holderBox = new QVBoxLayout(holder);
        holderBox->setContentsMargins(16, 12, 16, 12);
        auto *card = new ChartCard(holder);
        card->setObjectName(u"chartCard"_s);
        holder->setCard(card);
        auto *cardBox = new QVBoxLayout(card);
        cardBox->setContentsMargins(12, 12, 12, 12);
        _chart = new LineChart(chartLook(c.sizes, _valueTitle), card);
        _chart->setData(dataFor(c));
        cardBox->addWidget(_chart);
        _built = _chart;
        holderBox->addWidget(card);
        _holder = holder;
        _boundary = card;
    }
    _column->insertWidget(0, _holder);
    // Made after the export button under it, the chart would come after it (and after the page) on Tab.
    if (_chart)
        tabInOrder(tabNeighbour(_export, false), {_holder}, _export);
}

DashboardCharts::DashboardCharts(DashboardChartsState &state, QString idUsaha, Backend &db, QWidget *parent)
    : QWidget(parent), _state(state), _idUsaha(std::move(idUsaha)), _db(db)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    // The pills share the free width; "Tampilkan" keeps its own beside them, or takes the line
    // below them on a phone, where three in a row leave no room for a date.
    _pills = new QGridLayout;
    _pills->setHorizontalSpacing(10);
    _pills->setVerticalSpacing(8);
    _pills->setColumnStretch(0, 1);
    _pills->setColumnStretch(1, 1);
    _startPill = new DatePill(u"Tanggal Awal"_s, QString(), this);
    _endPill = new DatePill(u"Tanggal Akhir"_s, QString(), this);
    for (DatePill *pill : {_startPill, _endPill})
        pill->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _pills->addWidget(_startPill, 0, 0);
    _pills->addWidget(_endPill, 0, 1);
    _show = new QPushButton(u"Tampilkan"_s, this);
    _show->setObjectName(u"showButton"_s);
    _show->setCursor(Qt::PointingHandCursor);
    _show->setFixedHeight(40);
    _show->setStyleSheet(u"#showButton { background: "_s + theme::css(theme::showButton()) + u"; color: "_s
                         + theme::css(theme::onShowButton()) + u"; border: none; border-radius: 20px;"
                                                               u" padding: 0 18px; font-weight: bold;"
                                                               // the compact theme's own minimum would win
                                                               u" min-height: 40px; max-height: 40px; }"_s);
    _placeShowButton(false);
    col->addLayout(_pills);

    auto *chipRow = new QWidget(this);
    auto *flow = new FlowLayout(chipRow);
    for (const period::Chip &c : period::dashboardChips()) {
        auto *chip = new PresetChip(c.label, chipRow);
        chip->setProperty("presetKey", c.key);
        flow->addWidget(chip);
        _chips.append(chip);
        connect(chip, &QPushButton::clicked, this, [this, key = c.key] { applyRangePreset(key); });
    }
    col->addWidget(chipRow);

    _omzet = new ChartBlock(u"grafik_omzet_harian"_s, u"Omzet"_s, u"Export Grafik Omzet ke PDF"_s, this);
    _laba = new ChartBlock(u"grafik_laba_bersih_harian"_s, u"Laba Bersih"_s, u"Export Grafik Laba Bersih ke PDF"_s, this);
    col->addWidget(heading(u"Grafik Omzet"_s, this));
    col->addWidget(_omzet);
    col->addWidget(heading(u"Grafik Laba Bersih"_s, this));
    col->addWidget(_laba);
    col->addStretch(1);

    connect(_startPill, &DatePill::clicked, this, [this] { pickStart(); });
    connect(_endPill, &DatePill::clicked, this, [this] { pickEnd(); });
    connect(_show, &QPushButton::clicked, this, &DashboardCharts::reload);
    _hold.setSingleShot(true);
    _hold.setInterval(kHoldMs);
    connect(&_hold, &QTimer::timeout, this, &DashboardCharts::_showAnswers);
    for (ChartBlock *b : _blocks()) {
        QPointer<ChartBlock> block(b);
        connect(b, &ChartBlock::exportRequested, this, [this, block] {
            if (block)
                exportChartToPdf(block);
        });
    }

    // Every build of the tab reads both recaps.
    reload();
}

PresetChip *DashboardCharts::chip(const QString &key) const
{
    for (PresetChip *c : _chips)
        if (c->property("presetKey").toString() == key)
            return c;
    return nullptr;
}

void DashboardCharts::_showPeriod()
{
    _startPill->setValue(period::pillText(_state.bounds.start));
    _endPill->setValue(period::pillText(_state.bounds.end));
    for (PresetChip *c : _chips)
        c->setSelected(c->property("presetKey").toString() == _state.presetKey);
}

void DashboardCharts::reload()
{
    _showPeriod();
    _hold.stop();
    for (ChartBlock *b : _blocks())
        _load(b);
}

QCoro::Task<> DashboardCharts::_load(QPointer<ChartBlock> block)
{
    const quint64 generation = block->nextGeneration();
    const period::Bounds bounds = _state.bounds;
    const QString function = block->function();
    block->setLoading();
    QPointer self(this);
    chart_series::Series series = co_await fetchChart(_db, function, _idUsaha, bounds);
    if (!self || !block || !block->isCurrent(generation))
        co_return;   // gone, or overtaken by a newer read
    block->holdAnswer(std::move(series));
    const bool otherRuns = std::ranges::any_of(_blocks(), [](ChartBlock *b) { return b->isLoading() && !b->holdsAnswer(); });
    if (!otherRuns)
        _showAnswers();
    else if (!_hold.isActive())
        _hold.start();
}

void DashboardCharts::_showAnswers()
{
    _hold.stop();
    for (ChartBlock *b : _blocks())
        b->showAnswer(_windowSize());
}

void DashboardCharts::applyRangePreset(const QString &key)
{
    const auto bounds = period::dashboardBounds(key, app_clock::now());
    if (!bounds)
        return;
    _state.presetKey = key;
    _state.bounds = *bounds;
    reload();
}

void DashboardCharts::setStart(const QDateTime &start)
{
    _state.bounds.start = start;
    reload();
}

void DashboardCharts::setEnd(const QDateTime &end)
{
    _state.bounds.end = end;
    reload();
}

QCoro::Task<> DashboardCharts::pickStart()
{
    const QDate today = app_clock::today();
    const QDate initial = _state.bounds.start ? _state.bounds.start->date() : today;
    QPointer self(this);
    const auto day = co_await askDay(this, initial, period::pickerFirstDate(), today, u"startDayDialog"_s);
    if (self && day)
        setStart(day->startOfDay());
}

QCoro::Task<> DashboardCharts::pickEnd()
{
    const QDate today = app_clock::today();
    // A "Bulan Ini" end lies after today, beyond the last day offered: the picker opens on today.
    const QDate initial = _state.bounds.end ? _state.bounds.end->date()
                          : _state.bounds.start ? _state.bounds.start->date() : today;
    QPointer self(this);
    const auto day = co_await askDay(this, initial, period::pickerFirstDate(), today, u"endDayDialog"_s);
    if (self && day)
        setEnd(day->startOfDay());
}

QCoro::Task<> DashboardCharts::exportChartToPdf(ChartBlock *block)
{
    // What the card shows now: only the part scrolled into view, or "Tidak ada data".
    const auto png = WidgetWraper::wrapWidgetToImage(block ? block->captureBoundary() : nullptr);
    if (!png)
        co_return;
    QByteArray pdf;
    try {
        pdf = renderPicturePdf(QImage::fromData(*png, "PNG"), u"Document"_s);
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Gagal membuat PDF grafik: "_s + QString::fromUtf8(e.what());
        co_return;
    }
    // The chart's own file name, with the days it covers when both ends are set.
    const QString base = block == _laba ? u"grafik-laba-bersih"_s : u"grafik-omzet"_s;
    const period::Bounds &b = _state.bounds;
    const QString fileName = b.start && b.end ? pdfFileName(base, b.start->date(), b.end->date()) : pdfFileName(base);
    QPointer self(this);
    QString error;
    try {
        co_await presentPdf(this, pdf, u"Document"_s, fileName);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (self && !error.isEmpty())
        showTopToast(this, u"Gagal membagikan PDF: "_s + error, AppIcon::Warning);
}

QSize DashboardCharts::_windowSize() const
{
    return window()->size();
}

void DashboardCharts::_placeShowButton(bool phone)
{
    if (_pills->indexOf(_show) >= 0 && phone == _showBelow)
        return;
    _showBelow = phone;
    _pills->removeWidget(_show);
    if (phone)
        _pills->addWidget(_show, 1, 0, 1, 2);
    else
        _pills->addWidget(_show, 0, 2, Qt::AlignVCenter);
}

void DashboardCharts::_relayout()
{
    const QSize w = _windowSize();
    _placeShowButton(chart_series::adminSizes(w).phone);
    _omzet->relayout(w);
    _laba->relayout(w);
}

void DashboardCharts::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The sizes follow the window's class, which a resize of the window alone can change.
    if (window() != _watchedWindow) {
        if (_watchedWindow)
            _watchedWindow->removeEventFilter(this);
        _watchedWindow = window();
        _watchedWindow->installEventFilter(this);
    }
    _relayout();
}

bool DashboardCharts::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _watchedWindow && event->type() == QEvent::Resize)
        _relayout();
    return QWidget::eventFilter(watched, event);
}
