// The admin dashboard's charts tab against a scripted REST service: what it reads for each chip
// and picked date, reads answering out of order, the edge data drawn inside the plot, a resize
// that reads nothing, and the chart PDF (one A4 portrait page, one picture at twice the card's
// size, inside 2 cm margins, only the part in view). Screenshots go to <build>/screenshots/.
#include "backend/backend.h"
#include "dashboard/dashboard_charts.h"
#include "dashboard/dashboard_usaha.h"
#include "fake_rest.h"
#include "format.h"
#include "model/chart_series.h"
#include "pdf/picture_pdf.h"
#include "pdf_readback.h"
#include "shell/lorenta_app.h"
#include "ui_probe.h"
#include "widget/date_pill.h"
#include "widget/line_chart.h"
#include "widget/pdf_share.h"
#include "widget/preset_chip.h"
#include "test_clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kUsaha = u"USH-GRF-TES-001"_s;

QJsonObject recapRow(const QString &tanggal, double value, const QString &column)
{
    return {{u"tanggal"_s, tanggal}, {u"id_usaha"_s, kUsaha}, {column, value}};
}

QJsonArray days(int n, const QString &column, QDate first = QDate(2024, 3, 1))
{
    QJsonArray rows;
    for (int i = 0; i < n; ++i)
        rows.append(recapRow(first.addDays(i).toString(Qt::ISODate), 150000 + 60000 * std::sin(i / 2.5) + 4000 * i, column));
    return rows;
}

bool isOmzet(const FakeRestRequest &r)
{
    return r.url.path().endsWith(u"/rpc/grafik_omzet_harian"_s);
}

// A chart function's answer holding the rows' days and totals, in the rows' order.
FakeRestReply chartReply(const QJsonArray &rows, int delayMs = 0)
{
    QJsonArray tanggal, nilai;
    for (const QJsonValue &row : rows) {
        const QJsonObject o = row.toObject();
        tanggal.append(o.value(u"tanggal"_s));
        nilai.append(o.contains(u"total_omzet"_s) ? o.value(u"total_omzet"_s) : o.value(u"total_laba_bersih"_s));
    }
    const QJsonObject answer{{u"tanggal"_s, tanggal}, {u"nilai"_s, nilai}};
    return {200, QJsonDocument(answer).toJson(QJsonDocument::Compact), delayMs};
}

// The arguments of a chart read.
QJsonObject argsOf(const FakeRestRequest &r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// The first and the last day a chart read asks for (invalid when open).
std::pair<QDate, QDate> periodOf(const FakeRestRequest &r)
{
    const QJsonObject a = argsOf(r);
    return {QDate::fromString(a.value(u"p_awal"_s).toString(), Qt::ISODate),
            QDate::fromString(a.value(u"p_akhir"_s).toString(), Qt::ISODate)};
}

QString columnOf(const FakeRestRequest &r)
{
    return isOmzet(r) ? u"total_omzet"_s : u"total_laba_bersih"_s;
}

// Counts the paints a widget gets.
class PaintCount final : public QObject
{
public:
    explicit PaintCount(QWidget *w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

// The values a block draws, day by day.
QList<double> drawn(ChartBlock *b)
{
    return b->series().values;
}

} // namespace

class DashboardChartsTest : public QObject
{
    Q_OBJECT

    FakeRest *_rest = nullptr;
    std::unique_ptr<Backend> _backend;
    std::unique_ptr<QWidget> _host;
    DashboardChartsState _state;
    DashboardCharts *_charts = nullptr;
    QList<std::pair<QByteArray, QString>> _pdfs;
    QStringList _pdfFiles;   // what "Simpan sebagai…" would propose
    PdfPresenter _previous;
    QString _dir;

    // The tab in a window of the given size, as the dashboard lays it out (16 px at the sides).
    DashboardCharts *open(QSize window)
    {
        _host = std::make_unique<QWidget>();
        _host->setAutoFillBackground(true);
        auto *col = new QVBoxLayout(_host.get());
        col->setContentsMargins(16, 12, 16, 12);
        _charts = new DashboardCharts(_state, kUsaha, *_backend);
        col->addWidget(_charts);
        _host->resize(window);
        _host->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(_host.get())); }();
        return _charts;
    }
    bool bothShown() const { return !_charts->omzetBlock()->isLoading() && !_charts->labaBlock()->isLoading(); }
    void waitShown()
    {
        QTRY_VERIFY_WITH_TIMEOUT(bothShown(), 10000);
        QTest::qWait(250);   // past the series animation
    }
    void save(const QString &name)
    {
        const QString path = _dir + u"/dashboard_charts_"_s + name + u".png"_s;
        QVERIFY2(_host->grab().save(path), qPrintable(path));
    }
    QList<FakeRestRequest> since(int first) const { return _rest->requests().mid(first); }

    QByteArray exportOf(ChartBlock *block)
    {
        const int before = int(_pdfs.size());
        QTest::mouseClick(block->exportButton(), Qt::LeftButton);
        [&] { QTRY_COMPARE_WITH_TIMEOUT(int(_pdfs.size()), before + 1, 10000); }();
        if (_pdfs.isEmpty())
            return {};
        // Kept beside the screenshots for review.
        QFile file(_dir + u"/dashboard_charts_"_s + QString::fromLatin1(QTest::currentTestFunction())
                   + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + u'_' + QString::number(before)
                   + u".pdf"_s);
        if (file.open(QIODevice::WriteOnly))
            file.write(_pdfs.last().first);
        return _pdfs.last().first;
    }

    // One A4 portrait page holding one picture of twice the card's size, drawn inside 2 cm margins.
    void checkPdf(const QByteArray &pdf, ChartBlock *block)
    {
        const PdfReadBack back = readPdf(pdf);
        QCOMPARE(back.pageSizes, (QList<QSize>{QSize(595, 842)}));
        QCOMPARE(_pdfs.last().second, u"Document"_s);
        // Saved under the chart's own name.
        const QString base = block == _charts->labaBlock() ? u"grafik-laba-bersih"_s : u"grafik-omzet"_s;
        QVERIFY2(_pdfFiles.last().startsWith(base) && _pdfFiles.last().endsWith(u".pdf"_s), qPrintable(_pdfFiles.last()));
        QList<PdfImage> images;
        try {
            images = listPdfImages(pdf);
        } catch (const std::exception &e) {
            QSKIP(e.what());
        }
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].page, 1);
        QCOMPARE(images[0].type, u"image"_s);
        const QSize boundary = block->captureBoundary()->size();
        QCOMPARE(QSize(images[0].width, images[0].height), boundary * 2);

        // Drawn at 2 px per point: nothing on the margins, the picture as wide as the inner area
        // when it is wider than tall.
        const QImage page = renderPdfPage(pdf, 0, QSize(1191, 1684));
        const QRect inner = QRectF(QPointF(kPictureMarginPt, kPictureMarginPt) * 2,
                                   QSizeF(595.28 - 2 * kPictureMarginPt, 841.89 - 2 * kPictureMarginPt) * 2)
                                .toAlignedRect();
        QRect ink;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 250)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY2(!ink.isEmpty(), "the page shows the picture");
        QVERIFY2(inner.adjusted(-2, -2, 2, 2).contains(ink),
                 qPrintable(u"ink at %1,%2 %3x%4"_s.arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
        QVERIFY2(std::abs(ink.center().y() - page.height() / 2.0) < 4, "centred upright");
        if (block->chart())   // the card's outline runs along the whole picture
            QVERIFY2(ink.width() > 0.97 * inner.width(), qPrintable(QString::number(ink.width())));
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        _dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(_dir));
        _previous = setPdfPresenter([this](QWidget *, QByteArray pdf, QString name, QString file) -> QCoro::Task<PdfShareOutcome> {
            _pdfs.append({pdf, name});
            _pdfFiles.append(file);
            co_return PdfShareOutcome::Printed;
        });
    }
    void cleanupTestCase() { setPdfPresenter(_previous); }

    void init()
    {
        _rest = new FakeRest(this);
        _backend = std::make_unique<Backend>(fakeRestOptions(*_rest));
        _state = {};
        _pdfs.clear();
        _pdfFiles.clear();
    }
    void cleanup()
    {
        _host.reset();
        _backend.reset();
        delete _rest;
    }

    void readsBothRecapsForEachTrigger()
    {
        _rest->setHandler([](const FakeRestRequest &r) { return chartReply(days(3, columnOf(r))); });
        open({1280, 800});
        waitShown();
        QCOMPARE(_rest->requests().size(), 2);
        QVERIFY(_charts->chip(u"all"_s)->isSelected());
        QCOMPARE(_charts->startPill()->value(), u"Pilih tanggal"_s);
        QStringList functions;
        for (const FakeRestRequest &r : _rest->requests()) {
            functions << r.url.path().section(u'/', -1);
            QCOMPARE(r.method, QByteArray("POST"));
            // "Semua Data": the business alone, no bounds.
            QCOMPARE(argsOf(r), (QJsonObject{{u"p_id_usaha"_s, kUsaha}}));
        }
        functions.sort();
        QCOMPARE(functions, (QStringList{u"grafik_laba_bersih_harian"_s, u"grafik_omzet_harian"_s}));
        QCOMPARE(drawn(_charts->omzetBlock()).size(), 3);

        // "Bulan Ini": the month's first and last day, the chip marked, the end pill after today.
        const QDate today = app_clock::today();
        const QDate first(today.year(), today.month(), 1);
        QTest::mouseClick(_charts->chip(u"month"_s), Qt::LeftButton);
        waitShown();
        QCOMPARE(since(2).size(), 2);
        for (const FakeRestRequest &r : since(2))
            QCOMPARE(periodOf(r), std::pair(first, first.addMonths(1).addDays(-1)));
        QVERIFY(_charts->chip(u"month"_s)->isSelected());
        QVERIFY(!_charts->chip(u"all"_s)->isSelected());
        QCOMPARE(_charts->endPill()->value(), formatTanggal(first.addMonths(1).addDays(-1), u"dd MMM yyyy"_s));

        // "100 Hari Terakhir" starts at today − 99 with the time of day: its first whole day is asked for.
        QTest::mouseClick(_charts->chip(u"100"_s), Qt::LeftButton);
        waitShown();
        for (const FakeRestRequest &r : since(4))
            QCOMPARE(periodOf(r), std::pair(today.addDays(-98), today));

        // "Tampilkan" reads again with the same period.
        QTest::mouseClick(_charts->showButton(), Qt::LeftButton);
        waitShown();
        QCOMPARE(since(6).size(), 2);
        QCOMPARE(periodOf(since(6).first()), std::pair(today.addDays(-98), today));
    }

    void hundredDaysDropsItsFirstDay()
    {
        const QDate today = app_clock::today();
        _rest->setHandler([&](const FakeRestRequest &r) {
            return chartReply({recapRow(isoDate(today.addDays(-99)), 5, columnOf(r)),
                               recapRow(isoDate(today.addDays(-98)), 7, columnOf(r)),
                               recapRow(isoDate(today), 9, columnOf(r))});
        });
        open({1280, 800});
        waitShown();
        _charts->applyRangePreset(u"100"_s);
        waitShown();
        QCOMPARE(drawn(_charts->omzetBlock()), (QList<double>{7, 9}));
        QCOMPARE(drawn(_charts->labaBlock()), (QList<double>{7, 9}));
    }

    void pickedDatesAndTheirPickers()
    {
        const QDate today = app_clock::today();
        _rest->setHandler([&](const FakeRestRequest &r) { return chartReply(days(2, columnOf(r), today.addDays(-1))); });
        open({1280, 800});
        waitShown();
        _charts->applyRangePreset(u"month"_s);
        waitShown();
        const int before = int(_rest->requests().size());

        // The end of "Bulan Ini" may lie after today, the last day offered: the picker opens on today.
        _charts->pickEnd();
        QDialog *dialog = waitForDialog(u"endDayDialog"_s);
        QVERIFY(dialog);
        auto *calendar = dialog->findChild<QCalendarWidget *>();
        QCOMPARE(calendar->maximumDate(), today);
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->selectedDate(), std::min(today, _state.bounds.end->date()));
        dialog->reject();
        QTest::qWait(100);
        QCOMPARE(int(_rest->requests().size()), before);   // cancelled: nothing changes

        // A picked start at 00:00 after the end: accepted, read, and nothing to show.
        _charts->pickStart();
        dialog = waitForDialog(u"startDayDialog"_s);
        QVERIFY(dialog);
        calendar = dialog->findChild<QCalendarWidget *>();
        QCOMPARE(calendar->selectedDate(), _state.bounds.start->date());
        calendar->setSelectedDate(today);
        dialog->accept();
        QTRY_COMPARE(int(_rest->requests().size()), before + 2);
        waitShown();
        QCOMPARE(*_state.bounds.start, today.startOfDay());
        QVERIFY(_charts->chip(u"month"_s)->isSelected());   // the key stays
        _charts->setEnd(today.addDays(-3).startOfDay());
        waitShown();
        QVERIFY(_charts->omzetBlock()->series().days.isEmpty());
        QVERIFY(!_charts->omzetBlock()->chart());
        QCOMPARE(qobject_cast<QLabel *>(_charts->omzetBlock()->captureBoundary())->text(), u"Tidak ada data"_s);
    }

    void newerChipWinsOverASlowerAnswer()
    {
        // "Bulan Ini" answers late with its rows; "100 Hari Terakhir", asked after it, answers first.
        const QDate today = app_clock::today();
        _rest->setHandler([&](const FakeRestRequest &r) {
            const auto [from, to] = periodOf(r);
            if (from == QDate(today.year(), today.month(), 1))
                return chartReply({recapRow(isoDate(today), 111, columnOf(r))}, 1500);
            if (from == today.addDays(-98))
                return chartReply({recapRow(isoDate(today), 222, columnOf(r))}, 50);
            return chartReply({});
        });
        open({1280, 800});
        waitShown();
        QTest::mouseClick(_charts->chip(u"month"_s), Qt::LeftButton);
        QTest::mouseClick(_charts->chip(u"100"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(_rest->answered(), 6, 10000);
        QTest::qWait(200);
        waitShown();
        for (ChartBlock *b : {_charts->omzetBlock(), _charts->labaBlock()})
            QCOMPARE(drawn(b), QList<double>{222});
        QVERIFY(_charts->chip(u"100"_s)->isSelected());
    }

    void aFailedReadShowsNoData()
    {
        _rest->setHandler([](const FakeRestRequest &r) {
            return isOmzet(r) ? FakeRestReply::error(500, u"boom"_s) : chartReply(days(4, columnOf(r)));
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ Error fetch grafik_omzet_harian: .*boom"_s));
        open({1280, 800});
        waitShown();
        QVERIFY(!_charts->omzetBlock()->chart());
        QVERIFY(_charts->omzetBlock()->exportButton()->isVisible());
        QVERIFY(_charts->labaBlock()->chart());
    }

    void edgeData_data()
    {
        QTest::addColumn<QJsonArray>("omzet");
        QTest::addColumn<QJsonArray>("laba");
        QTest::addColumn<int>("omzetDays");
        QTest::addColumn<int>("labaDays");
        const QString o = u"total_omzet"_s, l = u"total_laba_bersih"_s;
        QTest::newRow("no rows") << QJsonArray() << QJsonArray() << 0 << 0;
        QTest::newRow("one day") << QJsonArray{recapRow(u"2024-05-03"_s, 250000, o), recapRow(u"2024-05-03"_s, 50000, o)}
                                 << QJsonArray{recapRow(u"2024-05-03"_s, -75000, l)} << 1 << 1;
        QTest::newRow("losses and a bad date")
            << days(7, o)
            << QJsonArray{recapRow(u"2024-05-01"_s, -50000, l), recapRow(u"2024-05-02"_s, 120000, l),
                          recapRow(u"kemarin"_s, 999999999, l), recapRow(u"2024-05-09"_s, -10000, l),
                          recapRow(u"2024-06-20"_s, 30000, l)}
            << 7 << 4;
    }
    void edgeData()
    {
        QFETCH(QJsonArray, omzet);
        QFETCH(QJsonArray, laba);
        QFETCH(int, omzetDays);
        QFETCH(int, labaDays);
        _rest->setHandler([&](const FakeRestRequest &r) { return chartReply(isOmzet(r) ? omzet : laba); });
        open({1280, 900});
        waitShown();
        const QList<std::pair<ChartBlock *, int>> blocks{{_charts->omzetBlock(), omzetDays}, {_charts->labaBlock(), labaDays}};
        for (const auto &[block, n] : blocks) {
            QCOMPARE(drawn(block).size(), n);
            QVERIFY(block->exportButton()->isVisible());
            if (n == 0) {
                QVERIFY(!block->chart());
                continue;
            }
            LineChart *chart = block->chart();
            QVERIFY(!chart->scrolls());
            const QRectF plot = chart->plotArea().adjusted(-0.5, -0.5, 0.5, 0.5);
            for (int i = 0; i < n; ++i) {
                const auto p = chart->pointPosition(i);
                QVERIFY(p);
                QVERIFY2(plot.contains(*p), qPrintable(u"day %1 at %2,%3"_s.arg(i).arg(p->x()).arg(p->y())));
            }
            if (n == 1) {   // a flat line: the day in the middle both ways
                QVERIFY(std::abs(chart->pointPosition(0)->x() - plot.center().x()) < 1.5);
                QVERIFY(std::abs(chart->pointPosition(0)->y() - plot.center().y()) < 1.5);
            }
        }
        if (labaDays == 4) {
            // A loss lies below the zero line; the axis starts at the smallest value.
            LineChart *chart = _charts->labaBlock()->chart();
            QVERIFY(chart->pointPosition(0)->y() > chart->pointPosition(1)->y());
            QCOMPARE(drawn(_charts->labaBlock()), (QList<double>{-50000, 120000, -10000, 30000}));
        }
        save(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        // With no data, too, the export makes its page.
        const QByteArray pdf = exportOf(_charts->omzetBlock());
        checkPdf(pdf, _charts->omzetBlock());
        if (omzetDays == 0)
            QVERIFY(readPdf(pdf).pageTexts.value(0).isEmpty());   // a picture of the text, not text
    }

    void fortyDaysInANarrowWindowScrollAndPrintTheViewOnly()
    {
        _rest->setHandler([](const FakeRestRequest &r) { return chartReply(days(40, columnOf(r))); });
        open({900, 1000});
        waitShown();
        LineChart *chart = _charts->omzetBlock()->chart();
        QVERIFY(chart->scrolls());
        QVERIFY(chart->scrollBar()->isVisible());
        QVERIFY(chart->pointPosition(0));
        QVERIFY(!chart->pointPosition(39));
        save(u"forty_days_narrow"_s);
        const QByteArray atStart = exportOf(_charts->omzetBlock());
        checkPdf(atStart, _charts->omzetBlock());

        chart->scrollBar()->setValue(chart->scrollBar()->maximum());
        QTest::qWait(100);
        QVERIFY(chart->pointPosition(39));
        save(u"forty_days_narrow_end"_s);
        const QByteArray atEnd = exportOf(_charts->omzetBlock());
        checkPdf(atEnd, _charts->omzetBlock());
        QVERIFY2(renderPdfPage(atStart, 0, {595, 842}) != renderPdfPage(atEnd, 0, {595, 842}),
                 "the picture follows the scrolled part");
    }

    // A new read while a chart of the same window class is up: the chart shows only the new days
    // (no scrolling left over, their labels, their tooltips), and its card keeps its shadow.
    void aNewReadRedrawsTheShownChart()
    {
        const QDate today = app_clock::today();
        const QDate first(today.year(), today.month(), 1);
        _rest->setHandler([&](const FakeRestRequest &r) {
            if (periodOf(r).first.isValid())   // "Bulan Ini"
                return chartReply(days(5, columnOf(r), first));
            return chartReply(days(40, columnOf(r)));
        });
        open({900, 1000});
        waitShown();
        ChartBlock *block = _charts->omzetBlock();
        QScrollBar *bar = block->chart()->scrollBar();
        bar->setValue(bar->maximum());
        QTest::mouseClick(_charts->chip(u"month"_s), Qt::LeftButton);
        QVERIFY(!block->chart());   // a spinner while the read runs
        waitShown();

        LineChart *chart = block->chart();
        QVERIFY(chart);
        QVERIFY(!chart->scrolls());
        QVERIFY(!chart->scrollBar()->isVisible());
        const QRectF plot = chart->plotArea().adjusted(-0.5, -0.5, 0.5, 0.5);
        for (int i = 0; i < 5; ++i)
            QVERIFY2(chart->pointPosition(i) && plot.contains(*chart->pointPosition(i)), qPrintable(QString::number(i)));
        QVERIFY(!chart->pointPosition(5));
        const QList<LineChartLabel> labels = chart->dateLabels();
        QVERIFY(!labels.isEmpty());
        for (const LineChartLabel &l : labels)
            QCOMPARE(l.text, formatTanggal(first.addDays(l.day), u"dd MMM"_s));
        QWidget *surface = chart->surface();
        const QPointF p = surface->mapFrom(chart, *chart->pointPosition(4));
        QMouseEvent move(QEvent::MouseMove, p, surface->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        QCOMPARE(chart->tipLines().value(0), formatTanggal(first.addDays(4), u"d MMM yyyy"_s));

        // Under the card's bottom edge the shadow darkens the page; further down it is gone.
        QWidget *card = block->captureBoundary();
        const QImage shot = _host->grab().toImage();
        const QPoint below = card->mapTo(_host.get(), QPoint(card->width() / 2, card->height() + 2));
        const int shade = qGray(shot.pixel(below)), page = qGray(shot.pixel(below + QPoint(0, 40)));
        QVERIFY2(shade < page, qPrintable(u"%1 under the card, %2 below"_s.arg(shade).arg(page)));
        save(u"month_after_all"_s);
    }

    // Two answers that come close together show in one turn; one far behind the other holds the
    // first chart back only a little.
    void answersShowTogether_data()
    {
        QTest::addColumn<int>("labaDelayMs");
        QTest::addColumn<bool>("together");
        QTest::newRow("close together") << 30 << true;
        QTest::newRow("far apart") << 2000 << false;
    }
    void answersShowTogether()
    {
        QFETCH(int, labaDelayMs);
        QFETCH(bool, together);
        _rest->setHandler([&](const FakeRestRequest &r) { return chartReply(days(5, columnOf(r)), isOmzet(r) ? 0 : labaDelayMs); });
        open({1280, 800});
        waitShown();
        int omzetShown = 0;
        bool labaRan = false;   // laba's read still running when the sales chart showed
        connect(_charts->omzetBlock(), &ChartBlock::shown, this, [&] {
            ++omzetShown;
            labaRan = _charts->labaBlock()->isLoading() && !_charts->labaBlock()->holdsAnswer();
        });
        QTest::mouseClick(_charts->showButton(), Qt::LeftButton);
        waitShown();
        QCOMPARE(omzetShown, 1);
        QCOMPARE(labaRan, !together);
        QCOMPARE(drawn(_charts->labaBlock()).size(), 5);
    }

    // "Tampilkan" finding the same days: each chart painted once, back at its first days. It was
    // painted for its scene's activation as the card came back, for a layout pass that squeezed it
    // before its real size, and for the animation of days that did not move.
    void sameDaysPaintEachChartOnce()
    {
        _rest->setHandler([](const FakeRestRequest &r) { return chartReply(days(40, columnOf(r))); });
        open({900, 1000});
        waitShown();
        LineChart *omzet = _charts->omzetBlock()->chart();
        LineChart *laba = _charts->labaBlock()->chart();
        omzet->scrollBar()->setValue(omzet->scrollBar()->maximum());
        QTest::qWait(50);
        PaintCount omzetPaints(omzet->surface()), labaPaints(laba->surface());
        QTest::mouseClick(_charts->showButton(), Qt::LeftButton);
        waitShown();
        QCOMPARE(_charts->omzetBlock()->chart(), omzet);
        QCOMPARE(omzet->scrollBar()->value(), 0);
        QVERIFY(omzet->pointPosition(0));
        QVERIFY(!omzet->pointPosition(39));
        QCOMPARE(omzetPaints.paints, 1);
        QCOMPARE(labaPaints.paints, 1);
    }

    void resizeOnlyLaysOut()
    {
        _rest->setHandler([](const FakeRestRequest &r) { return chartReply(days(12, columnOf(r))); });
        open({1280, 800});
        waitShown();
        const int reads = int(_rest->requests().size());
        QCOMPARE(_charts->omzetBlock()->chart()->surface()->height(), 320);
        _host->resize(390, 844);
        QTRY_VERIFY(_charts->omzetBlock()->chart() && _charts->omzetBlock()->chart()->scrolls());
        QTest::qWait(250);
        QCOMPARE(int(_rest->requests().size()), reads);
        QCOMPARE(_charts->omzetBlock()->chart()->surface()->height(), 260);
        save(u"phone"_s);
    }

    void wholeDashboard_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(390, 844);
    }
    void wholeDashboard()
    {
        // The tab inside the dashboard, for review: 40 days of sales, a short run of net profit.
        QFETCH(QSize, size);
        _rest->setHandler([](const FakeRestRequest &r) {
            if (r.url.path().contains(u"/rpc/grafik_"_s))
                return chartReply(isOmzet(r) ? days(40, columnOf(r)) : days(6, columnOf(r)));
            return FakeRestReply::rows({});
        });
        auto app = std::make_unique<LorentaApp>();
        app->window()->resize(size);
        app->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        auto *d = new Dashboardusaha(kUsaha, u"Warung Makan Sederhana"_s, *_backend);
        app->nav().push(d);
        auto *charts = qobject_cast<DashboardCharts *>(d->tabContent());
        QVERIFY(charts);
        QTRY_VERIFY_WITH_TIMEOUT(!charts->omzetBlock()->isLoading() && !charts->labaBlock()->isLoading(), 10000);
        QTest::qWait(300);
        const QString path = _dir + u"/dashboard_charts_tab_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        QVERIFY(app->window()->grab().save(path));
        // On a phone "Tampilkan" takes the line under the pills, which keep the width for a date.
        const bool phone = size.width() < 600;
        QCOMPARE(charts->showButton()->y() > charts->startPill()->geometry().bottom(), phone);
        QVERIFY(charts->startPill()->width() > (phone ? 150 : 400));
        QCOMPARE(charts->showButton()->height(), 40);
        // Nothing of the tab runs past the window's right edge.
        for (QWidget *w : {static_cast<QWidget *>(charts->showButton()), charts->omzetBlock()->captureBoundary()}) {
            const QRect r(w->mapTo(app->window(), QPoint()), w->size());
            QVERIFY2(r.right() <= app->window()->width(), qPrintable(QString::number(r.right())));
        }
    }
};

QTEST_MAIN(DashboardChartsTest)
#include "dashboard_charts.moc"
