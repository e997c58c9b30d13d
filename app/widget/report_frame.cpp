/*
 * Builds the report screen and keeps its period, rows, loading flag, selection and sort state,
 * pushing them onto every widget through refresh. The page attaches the frame with hooks and then
 * drives loads: filter actions set the period and emit loadRequested, the page's hook builds a
 * query and calls runLoad, and runLoad hands stored rows to the page's fill, which calls setRows.
 * A generation counter, bumped by every load, clear and drop, lets only the newest load's answer
 * reach the screen. Every coroutine checks a QPointer after each co_await, because the frame can
 * be destroyed while a dialog, fetch or toast is pending.
 */
#include "widget/report_frame.h"

#include "pdf/report_pdf.h"
#include "widget/dialogs.h"
#include "widget/navigator.h"
#include "widget/page_frame.h"
#include "widget/pdf_share.h"
#include "widget/period_filter_bar.h"
#include "widget/range_picker_dialog.h"
#include "widget/selection_bar.h"
#include "widget/theme.h"
#include "widget/title_bar.h"
#include "widget/top_toast.h"
#include "widget/wide_table.h"
#include "app_clock.h"

#include <QHBoxLayout>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using period::Period;

namespace {

constexpr int kTableRows = 4;   // the rows a report's table always has room for

// The report's body, scrolled up and down only: the page is as narrow as its body can be.
class VerticalScroll final : public QScrollArea
{
public:
    // The scroll area and body are made transparent so the page frame's background shows through,
    // and horizontal scrolling is turned off so the body is never cut on the right. The filter on
    // the vertical bar lets the width hint follow the bar appearing or disappearing.
    explicit VerticalScroll(QWidget *body)
    {
        setObjectName(u"reportScroll"_s);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(u"QScrollArea { background: transparent; }"_s);
        viewport()->setAutoFillBackground(false);
        setWidget(body);
        body->setAutoFillBackground(false);   // setWidget turned it on
        verticalScrollBar()->installEventFilter(this);
    }
    // The width is the body's minimum plus the bar's width while it shows: a 600 px body with a 12
    // px bar asks for 612. The height comes from QScrollArea, so the page can grow shorter than
    // the body and scroll.
    QSize minimumSizeHint() const override
    {
        const int bar = verticalScrollBar()->isVisible() ? verticalScrollBar()->sizeHint().width() : 0;
        return {widget()->minimumSizeHint().width() + bar, QScrollArea::minimumSizeHint().height()};
    }
    // Showing or hiding the bar changes minimumSizeHint, so updateGeometry makes the layout ask
    // again; every event still goes on to the base class.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            updateGeometry();   // the bar takes its width from the body's
        return QScrollArea::eventFilter(watched, event);
    }
};

// A flat title-bar button with a pointing cursor, a rounded hover background and dimmed text while
// disabled; the parent owns it.
QPushButton *titleButton(const QIcon &icon, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(icon, text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setStyleSheet(u"QPushButton { padding: 5px 10px; border-radius: 12px; }"
                     "QPushButton:hover { background: "_s + theme::css(theme::hoverSoft()) + u"; }"
                     "QPushButton:disabled { color: "_s + theme::css(theme::disabledText()) + u"; }"_s);
    return b;
}

} // namespace

// The setup is stored const, so columns, presets and labels stay fixed for the frame's lifetime.
ReportFrame::ReportFrame(ReportSetup setup, QWidget *parent) : QWidget(parent), _setup(std::move(setup))
{
    _build();
}

ReportFrame::~ReportFrame() = default;

// Connections use page as their context, so they end when the page is destroyed. hooks.load is
// copied rather than moved because it is also called at the end. The sort hook takes two
// arguments, so it cannot go through answer, which takes std::function<void()>.
void ReportFrame::attach(QWidget *page, ReportPageHooks hooks)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    const auto answer = [&](auto signal, std::function<void()> hook) {
        if (hook)
            connect(this, signal, page, std::move(hook));
    };
    answer(&ReportFrame::loadRequested, hooks.load);
    answer(&ReportFrame::cleared, std::move(hooks.clear));
    if (hooks.sort)
        connect(this, &ReportFrame::sortRequested, page, std::move(hooks.sort));
    answer(&ReportFrame::deleteSelectedRequested, std::move(hooks.deleteSelected));
    answer(&ReportFrame::deleteAllRequested, std::move(hooks.deleteAll));
    answer(&ReportFrame::exportRequested, std::move(hooks.exportPdf));

    // The period must be set before the first load, since runLoad with no period asks nothing and
    // shows no rows.
    setPeriod(period::monthOf(app_clock::today()));
    if (hooks.load)
        hooks.load();   // not awaited: the screen shows the spinner meanwhile
}

// The body stacks, top to bottom: the filter bar, the sort badge gap, the slot for extra widgets,
// the table box and the selection bar. It is wrapped in a scroll area inside the page frame, whose
// title bar gets the action buttons.
void ReportFrame::_build()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    _filter = new PeriodFilterBar(_setup.filterCaption, PeriodFilterBar::chipsOf(_setup.presets), body);
    column->addWidget(_filter);

    // The sort badge sits in a 42-high gap under the filter bar while a sort column is set.
    _badgeGap = new QWidget(body);
    auto *gap = new QHBoxLayout(_badgeGap);
    gap->setContentsMargins(4, 6, 4, 6);
    auto *pill = new QFrame(_badgeGap);
    pill->setObjectName(u"sortBadge"_s);
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    pill->setStyleSheet(u"#sortBadge { background: "_s + theme::css(theme::panel())
                        + u"; border: 1px solid "_s + theme::css(theme::chipOutline()) + u"; border-radius: 14px; }"_s);
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(10, 4, 12, 4);
    auto *sortIcon = new QLabel(pill);
    sortIcon->setPixmap(appIcon(AppIcon::Sort).pixmap(16, 16));
    pillRow->addWidget(sortIcon);
    _sortBadge = new QLabel(pill);
    _sortBadge->setTextFormat(Qt::PlainText);
    _sortBadge->setStyleSheet(u"font-weight: bold; color: "_s + theme::css(theme::text()) + u";"_s);
    pillRow->addWidget(_sortBadge);
    gap->addWidget(pill);
    gap->addStretch(1);
    column->addWidget(_badgeGap);
    // The slot starts with zero margins, so it takes no space until addAboveTable puts something
    // in it.
    _aboveTable = new QVBoxLayout;
    _aboveTable->setContentsMargins(0, 0, 0, 0);
    _aboveTable->setSpacing(12);
    column->addLayout(_aboveTable);

    auto *box = new QFrame(body);
    box->setObjectName(u"tableBox"_s);
    box->setStyleSheet(u"#tableBox { background: "_s + theme::css(theme::tableGlass()) + u"; border-radius: 16px; }"_s);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    _table = new WideTable(_setup.baseWidths, box);
    _table->setMinimumRows(kTableRows);
    // The model is parented to the frame, not to the table, and gets the sort state, rows and
    // selection through refresh.
    _model = new ReportTableModel(_setup.columns, _setup.actions, this, _setup.sortable);
    _table->setModel(_model);
    boxLayout->addWidget(_table);
    // Stretch 1 gives the table box all the height left over by the other rows.
    column->addWidget(box, 1);

    _selectionBar = new SelectionBar(body);
    column->addWidget(_selectionBar);

    // In a short window the body scrolls as a whole rather than squeeze the table; the wheel over
    // the table scrolls the table until its end, then the page.
    auto *frame = new PageFrame(_setup.title, new VerticalScroll(body), this, true, 0.22);
    _titleBar = frame->titleBar();
    _titleBar->setBackVisible(true);
    _selectButton = titleButton(appIcon(AppIcon::CheckBoxEmpty), u"Pilih Data"_s, _titleBar);
    _deleteAllButton = titleButton(appIcon(AppIcon::Delete, theme::accent()), u"Hapus Semua"_s, _titleBar);
    _deleteAllButton->setStyleSheet(_deleteAllButton->styleSheet() + u"QPushButton { color: "_s
                                    + theme::css(theme::accent()) + u"; }"_s);
    // With exportIcon set the button has no text, so the tooltip and accessible name carry its
    // label.
    _exportButton = titleButton(appIcon(AppIcon::Pdf), _setup.exportIcon ? QString() : u"Export PDF"_s, _titleBar);
    if (_setup.exportIcon) {
        _exportButton->setToolTip(u"Export PDF"_s);
        _exportButton->setAccessibleName(u"Export PDF"_s);
    }
    _titleBar->addWidget(_selectButton);
    _titleBar->addWidget(_deleteAllButton);
    if (_setup.exportInFilterBar)
        _filter->addTrailing(_exportButton, Qt::AlignRight);
    else
        _titleBar->addWidget(_exportButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    connect(_titleBar, &TitleBar::backRequested, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });
    connect(_selectButton, &QPushButton::clicked, this, &ReportFrame::toggleSelectMode);
    connect(_deleteAllButton, &QPushButton::clicked, this, &ReportFrame::deleteAllRequested);
    connect(_exportButton, &QPushButton::clicked, this, &ReportFrame::exportRequested);
    // openRangePicker has already stored the chosen period; the reload is asked only when a range
    // was picked and the frame still exists after the dialog.
    connect(_filter, &PeriodFilterBar::rangeRequested, this, [this]() -> QCoro::Task<> {
        QPointer self(this);
        const bool picked = co_await openRangePicker();
        if (self && picked)
            emit loadRequested();
    });
    connect(_filter, &PeriodFilterBar::clearRequested, this, &ReportFrame::clearDates);
    // An unknown key returns false, which leaves the period as it was and starts no load.
    connect(_filter, &PeriodFilterBar::presetChosen, this, [this](const QString &key) {
        if (applyPreset(key))
            emit loadRequested();
    });
    // Without sortable, header clicks and the header menu are never connected. A plain header
    // click sends no direction, which leaves the choice to the page's sort hook.
    if (_setup.sortable) {
        connect(_table, &WideTable::headerClicked, this,
                [this](int column) { emit sortRequested(column, std::nullopt); });
        connect(_table, &WideTable::headerMenuRequested, this, &ReportFrame::_openSortMenu);
    }
    connect(_table, &WideTable::rowClicked, this, &ReportFrame::_onRowClicked);
    connect(_table, &WideTable::actionTriggered, this, &ReportFrame::actionTriggered);
    connect(_selectionBar, &SelectionBar::toggleAllClicked, this, &ReportFrame::toggleAllListed);
    connect(_selectionBar, &SelectionBar::cancelClicked, this, &ReportFrame::leaveSelectMode);
    connect(_selectionBar, &SelectionBar::deleteClicked, this, &ReportFrame::deleteSelectedRequested);
}

// Called after every change of state. The filter shows an em dash for a missing start or end, and
// changed is emitted last, once every widget matches.
void ReportFrame::refresh()
{
    const QString none = u"\u2014"_s;
    _filter->setValues(_period ? period::dateLabel(_period->start) : none,
                       _period ? period::dateLabel(_period->end) : none);
    _model->setState(_cells, _keys, _selected, _loading, _sort);
    _table->setSelectMode(_selectMode);
    _table->setLoading(_loading);

    // Both buttons are disabled when there are no keys, since there is nothing to select or
    // delete.
    const bool rows = hasRows();
    _selectButton->setEnabled(rows);
    _selectButton->setText(_selectMode ? u"Selesai"_s : u"Pilih Data"_s);
    _selectButton->setIcon(appIcon(_selectMode ? AppIcon::CheckBoxTicked : AppIcon::CheckBoxEmpty));
    _deleteAllButton->setEnabled(rows);

    const QString badge = report_sort::badgeText(_sort, _setup.columns);
    _sortBadge->setText(badge);
    // An empty badge text collapses the gap to zero height and hides it; otherwise the gap is
    // fixed at 42 px.
    _badgeGap->setFixedHeight(badge.isEmpty() ? 0 : 42);
    _badgeGap->setVisible(!badge.isEmpty());

    _selectionBar->setVisible(_selectMode);
    _selectionBar->setState(int(_selected.size()), report_sort::allKeysSelected(_keys, _selected), rows);
    emit changed();
}

// Stores and shows the period only: it emits no loadRequested, so callers that want rows must
// start the load themselves.
void ReportFrame::setPeriod(std::optional<Period> period)
{
    _period = period;
    refresh();
}

bool ReportFrame::applyPreset(const QString &key)
{
    const std::optional<Period> p = period::pick(_setup.presets, key, app_clock::today());
    if (!p)
        return false;
    setPeriod(p);
    return true;
}

// The picker opens on the current period or, with none, on the span from the start of today's
// month to today. A dismissed dialog, or a frame destroyed while it was open, returns false and
// leaves the period unchanged.
QCoro::Task<bool> ReportFrame::openRangePicker()
{
    const QDate today = app_clock::today();
    const DateRange initial{_period ? _period->start : period::monthOf(today).start, _period ? _period->end : today};
    QPointer self(this);
    const std::optional<DateRange> chosen =
        co_await pickDateRange(this, initial, period::pickerFirstDate(), period::pickerLastDate(today));
    if (!self || !chosen)
        co_return false;
    setPeriod(Period{chosen->start, chosen->end});
    co_return true;
}

// Unlike dropLoad, this also forgets the period, leaves select mode and emits cleared before
// refresh, so the page's clear hook runs first.
void ReportFrame::clearDates()
{
    ++_loadGeneration;   // a load still running belongs to the old period: drop its answer
    _period.reset();
    _rowsPeriod.reset();
    _cells.clear();
    _keys.clear();
    _selected.clear();
    _selectMode = false;
    _loading = false;
    emit cleared();
    refresh();
}

// The query is copied into the fetch lambda, so it lives as long as the fetch that uses it.
QCoro::Task<> ReportFrame::runLoad(QueryBuilder query, std::function<void(const QJsonArray &)> fill)
{
    return runLoad([query]() { return query.execute(); }, std::move(fill));
}

// Keeps the period and select mode, and emits no cleared: the page drops its own rows.
void ReportFrame::dropLoad()
{
    ++_loadGeneration;
    _rowsPeriod.reset();
    _cells.clear();
    _keys.clear();
    _selected.clear();
    _loading = false;
    refresh();
}

// The generation and the period are captured before any await. On success _rowsPeriod records the
// period the rows were asked for, even if setPeriod has changed _period meanwhile.
QCoro::Task<> ReportFrame::runLoad(std::function<QCoro::Task<QJsonArray>()> fetch,
                                   std::function<void(const QJsonArray &)> fill)
{
    const quint64 generation = ++_loadGeneration;
    const std::optional<Period> period = _period;
    // The generation is bumped even here, so an earlier load still running drops its answer.
    if (!period) {
        // After "Clear" nothing is shown until a period is chosen, also when an action that ran
        // meanwhile reloads: never every row of the business under "—" pills.
        fill(QJsonArray());
        _rowsPeriod.reset();
        _selected.clear();
        _loading = false;
        refresh();
        co_return;
    }
    // The spinner starts and the selection empties before the fetch, because the selected keys may
    // not exist in the new rows; select mode itself is kept.
    _loading = true;
    _selected.clear();
    refresh();

    QPointer self(this);
    QString error;
    QJsonArray stored;
    try {
        stored = co_await fetch();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The frame may have been destroyed, or a newer load, clearDates or dropLoad may have bumped
    // the generation, while the fetch ran.
    if (!self || generation != _loadGeneration)
        co_return;   // closed, or overtaken by a newer period
    if (error.isEmpty()) {
        // fill can throw while converting rows, and that error is reported the same way as a fetch
        // error.
        try {
            fill(stored);
        } catch (const std::exception &e) {   // an amount past the page's range
            error = QString::fromUtf8(e.what());
        }
    }
    // _loading is still true here, so the spinner stays during the toast. After the toast the
    // generation is checked again, since a newer load may have started while it showed.
    if (!error.isEmpty()) {
        // Rows of another period must not stay under this period's label.
        fill(QJsonArray());
        _rowsPeriod.reset();
        refresh();
        co_await toast(_setup.loadFailurePrefix + error, AppIcon::Warning, _setup.loadFailureToast);
        if (!self || generation != _loadGeneration)
            co_return;
    } else {
        _rowsPeriod = period;
    }
    _loading = false;
    refresh();
}

// The page calls this after fill and after its own sorting; the keys must line up with the rows
// one to one.
void ReportFrame::setRows(QList<QStringList> cells, QStringList keys)
{
    _cells = std::move(cells);
    _keys = std::move(keys);
    refresh();
}

// Only the state is reset and the request sent; the badge changes at the next refresh, for example
// when the page calls setRows.
void ReportFrame::resetSort()
{
    _sort = report_sort::SortState{};
    emit sortRequested(std::nullopt, std::nullopt);
}

// The columns list holds only the sortable columns, so a menu request on the action column, or on
// any index past them, is ignored. The menu deletes itself when closed, and popup does not block.
void ReportFrame::_openSortMenu(int column, QPoint globalPos)
{
    if (column < 0 || column >= _setup.columns.size())
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(u"Urut Naik (ASC)"_s), &QAction::triggered, this,
            [this, column] { emit sortRequested(column, true); });
    connect(menu->addAction(u"Urut Turun (DESC)"_s), &QAction::triggered, this,
            [this, column] { emit sortRequested(column, false); });
    connect(menu->addAction(u"Reset ke Tanggal"_s), &QAction::triggered, this, &ReportFrame::resetSort);
    menu->popup(globalPos);
}

// QStringList::value gives an empty string for an out-of-range row, so a bad index is ignored just
// like a row with no key.
void ReportFrame::_onRowClicked(int row)
{
    if (_selectMode && !_model->isPlaceholder() && !_keys.value(row).isEmpty())
        toggleKey(_keys.value(row));
}

// Leaving select mode this way also empties the selection.
void ReportFrame::toggleSelectMode()
{
    _selectMode = !_selectMode;
    if (!_selectMode)
        _selected.clear();
    refresh();
}

// remove returns false when the key is absent, in which case it is inserted, so each call flips
// one key.
void ReportFrame::toggleKey(const QString &key)
{
    if (!_selected.remove(key))
        _selected.insert(key);
    refresh();
}

// When every listed key is selected, all of them are unticked; otherwise every listed key is
// ticked. Empty keys are skipped, and selected keys no longer listed are left untouched.
void ReportFrame::toggleAllListed()
{
    const bool all = report_sort::allKeysSelected(_keys, _selected);
    for (const QString &k : std::as_const(_keys)) {
        if (k.isEmpty())
            continue;
        if (all)
            _selected.remove(k);
        else
            _selected.insert(k);
    }
    refresh();
}

void ReportFrame::leaveSelectMode()
{
    _selected.clear();
    _selectMode = false;
    refresh();
}

// With nothing selected it returns false without asking. The keys are sorted so args gets them in
// a fixed order. Select mode is left only when the write had no error; the outcome is reported
// either way.
QCoro::Task<bool> ReportFrame::deleteSelectedCall(Backend &db, QString fn,
                                                  std::function<QJsonObject(const QStringList &)> args,
                                                  QString question, QString aktivitas, QString detail, QString halaman)
{
    if (_selected.isEmpty())
        co_return false;
    QStringList keys = _selected.values();
    keys.sort();
    QPointer self(this);
    const bool confirmed = co_await askConfirm(this, u"Hapus data terpilih?"_s, question);
    if (!self || !confirmed)
        co_return false;
    const WriteResult result = co_await writeLoggedCall(db, fn, args(keys), aktivitas, detail, halaman);
    if (!self)
        co_return false;
    if (result.error.isEmpty())
        leaveSelectMode();
    co_return co_await reportDeletion(result, u"Data terpilih berhasil dihapus."_s, u"Gagal hapus: "_s);
}

// The result is false after an error. With no error it is whether the frame still exists, even
// when nothing was removed: changed false gives the info toast and, if the frame lives, true.
QCoro::Task<bool> ReportFrame::reportDeletion(WriteResult result, QString done, QString failedPrefix)
{
    QPointer self(this);
    if (!result.error.isEmpty()) {
        co_await toast(failedPrefix + result.error, AppIcon::Warning);
        co_return false;
    }
    const QString message = result.changed ? done : u"Tidak ada data yang dihapus"_s;
    const AppIcon icon = result.changed ? AppIcon::CheckCircle : AppIcon::Info;
    co_await toast(message, icon);
    co_return bool(self);
}

// Both refusals are awaited until their toast closes before returning false.
QCoro::Task<bool> ReportFrame::readyToExport()
{
    if (_loading) {
        co_await toast(u"Tunggu, data masih dimuat\u2026"_s, AppIcon::History);
        co_return false;
    }
    if (!hasRows()) {
        co_await toast(u"Tidak ada data untuk diekspor."_s, AppIcon::Info);
        co_return false;
    }
    co_return true;
}

// The file name comes from documentName, or else from pdfFileBase plus the period of the rows on
// screen, or plain pdfFileBase when that period is unknown. With the Console mode a failure is
// only logged, with no toast.
QCoro::Task<> ReportFrame::sharePdf(ReportPdf report, QString documentName, PdfFailure onFailure)
{
    QPointer self(this);
    QString error;
    try {
        const QByteArray pdf = renderReportPdf(report);
        QString fileName = documentName;
        if (fileName.isEmpty() && !_setup.pdfFileBase.isEmpty())
            fileName = _rowsPeriod ? pdfFileName(_setup.pdfFileBase, _rowsPeriod->start, _rowsPeriod->end)
                                   : pdfFileName(_setup.pdfFileBase);
        co_await presentPdf(this, pdf, documentName.isEmpty() ? u"Document"_s : documentName, fileName);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty() && onFailure == PdfFailure::Console) {
        qWarning().noquote() << "PDF export failed:" << error;
        co_return;
    }
    if (!self)
        co_return;
    if (!error.isEmpty()) {
        co_await toast(u"Gagal membuat PDF: "_s + error, AppIcon::Warning);
        co_return;
    }
    co_await toast(u"PDF siap dicetak / dibagikan"_s, AppIcon::CheckCircle);
}

// Completes only when the toast has closed, so callers that await it wait out its duration.
QCoro::Task<> ReportFrame::toast(QString message, AppIcon icon, std::chrono::milliseconds duration)
{
    co_await untilClosed(showTopToast(this, message, icon, duration));
}

void ReportFrame::addFilterTrailing(QWidget *widget, int stretch)
{
    _filter->addTrailing(widget, Qt::AlignLeft, stretch);
}

// Once a widget is added the slot gets 12 px above and below it, spacing it from the filter bar
// and the table.
void ReportFrame::addAboveTable(QWidget *widget)
{
    _aboveTable->setContentsMargins(0, 12, 0, 12);
    _aboveTable->addWidget(widget);
}
