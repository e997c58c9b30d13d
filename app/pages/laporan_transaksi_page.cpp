// The transaction report's screen, its loads, the period filter and sorting. The actions on
// the rows (note, detail, deletions, PDF) are in laporan_transaksi_actions.cpp.
#include "pages/laporan_transaksi_page.h"
#include "widget/theme.h"

#include "backend/backend.h"
#include "widget/navigator.h"
#include "pages/laporan_transaksi_model.h"
#include "widget/icons.h"
#include "widget/page_frame.h"
#include "widget/period_filter_bar.h"
#include "widget/range_picker_dialog.h"
#include "widget/selection_bar.h"
#include "widget/title_bar.h"
#include "widget/top_toast.h"
#include "widget/wide_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace transaksi_report;

namespace {

const QString kTable = QStringLiteral("transaksi_harian");
const QString kLoadColumns =
    QStringLiteral("tanggal, jenis_transaksi, jumlah, keterangan, kategori, sub_kategori, custom_label");
const QList<qreal> kBaseWidths{180, 180, 180, 180, 260, 120};

QString dayKey(QDate d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QPushButton *titleButton(const QIcon &icon, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(icon, text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 5px 10px; border-radius: 12px; }"
                                    "QPushButton:hover { background: ")
                                        + theme::css(theme::hoverSoft()) + QStringLiteral("; }"
                                    "QPushButton:disabled { color: ")
                                        + theme::css(theme::disabledText()) + QStringLiteral("; }"));
    return b;
}

} // namespace

LaporanTransaksiPage::LaporanTransaksiPage(QString idUsaha, Backend &db, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _db(db)
{
    _period = monthOf(QDate::currentDate());
    _buildScreen();
    _refresh();
    _fetchData();   // not awaited: the screen shows the spinner meanwhile
}

LaporanTransaksiPage::~LaporanTransaksiPage() = default;

void LaporanTransaksiPage::_buildScreen()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    _filter = new PeriodFilterBar(QStringLiteral("Periode (Rentang)"), PeriodFilterBar::chipsOf(presets()), body);
    column->addWidget(_filter);

    // The sort badge sits in a 42-high gap under the filter bar while a sort column is set.
    _badgeGap = new QWidget(body);
    auto *gap = new QHBoxLayout(_badgeGap);
    gap->setContentsMargins(4, 6, 4, 6);
    auto *pill = new QFrame(_badgeGap);
    pill->setObjectName(QStringLiteral("sortBadge"));
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    pill->setStyleSheet(QStringLiteral("#sortBadge { background: white; border-radius: 14px; }"));
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(10, 4, 12, 4);
    auto *sortIcon = new QLabel(pill);
    sortIcon->setPixmap(appIcon(AppIcon::Sort).pixmap(16, 16));
    pillRow->addWidget(sortIcon);
    _sortBadge = new QLabel(pill);
    _sortBadge->setStyleSheet(QStringLiteral("font-weight: bold; color: ")
        + theme::css(theme::text()) + QStringLiteral(";"));
    pillRow->addWidget(_sortBadge);
    gap->addWidget(pill);
    gap->addStretch(1);
    column->addWidget(_badgeGap);

    auto *box = new QFrame(body);
    box->setObjectName(QStringLiteral("tableBox"));
    box->setStyleSheet(QStringLiteral("#tableBox { background: ")
        + theme::css(theme::tableGlass()) + QStringLiteral("; border-radius: 16px; }"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    _table = new WideTable(kBaseWidths, box);
    _table->setMinimumHeight(240);
    _model = new LaporanTransaksiModel(this);
    _table->setModel(_model);
    boxLayout->addWidget(_table);
    column->addWidget(box, 1);

    _selectionBar = new SelectionBar(body);
    column->addWidget(_selectionBar);

    auto *frame = new PageFrame(QStringLiteral("Laporan Transaksi"), body, this, true, 0.22);
    TitleBar *bar = frame->titleBar();
    bar->setBackVisible(true);
    _selectButton = titleButton(appIcon(AppIcon::CheckBoxEmpty), QStringLiteral("Pilih Data"), bar);
    _deleteAllButton = titleButton(appIcon(AppIcon::Delete, theme::accent()), QStringLiteral("Hapus Semua"), bar);
    _deleteAllButton->setStyleSheet(_deleteAllButton->styleSheet() + QStringLiteral("QPushButton { color: ")
        + theme::css(theme::accent()) + QStringLiteral("; }"));
    _exportButton = titleButton(appIcon(AppIcon::Pdf), QStringLiteral("Export PDF"), bar);
    bar->addWidget(_selectButton);
    bar->addWidget(_deleteAllButton);
    bar->addWidget(_exportButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    connect(bar, &TitleBar::backRequested, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });
    connect(_selectButton, &QPushButton::clicked, this, &LaporanTransaksiPage::_toggleSelectMode);
    connect(_deleteAllButton, &QPushButton::clicked, this, [this] { _deleteAll(); });
    connect(_exportButton, &QPushButton::clicked, this, [this] { _exportPdf(); });
    connect(_filter, &PeriodFilterBar::rangeRequested, this, [this] { _openRangePicker(); });
    connect(_filter, &PeriodFilterBar::clearRequested, this, &LaporanTransaksiPage::_clearDates);
    connect(_filter, &PeriodFilterBar::presetChosen, this, [this](const QString &key) { _applyPreset(key); });
    connect(_table, &WideTable::headerClicked, this, [this](int column) { _applySort(column); });
    connect(_table, &WideTable::headerMenuRequested, this, &LaporanTransaksiPage::_openSortMenu);
    connect(_table, &WideTable::rowClicked, this, &LaporanTransaksiPage::_onRowClicked);
    connect(_table, &WideTable::actionTriggered, this, &LaporanTransaksiPage::_onAction);
    connect(_selectionBar, &SelectionBar::toggleAllClicked, this, &LaporanTransaksiPage::_toggleSelectAllVisible);
    connect(_selectionBar, &SelectionBar::cancelClicked, this, [this] {
        _selectedDates.clear();
        _selectMode = false;
        _refresh();
    });
    connect(_selectionBar, &SelectionBar::deleteClicked, this, [this] { _deleteSelected(); });
}

// Brings every widget in line with the page's state.
void LaporanTransaksiPage::_refresh()
{
    _filter->setValues(_period ? dateLabel(_period->start) : kNoNote, _period ? dateLabel(_period->end) : kNoNote);
    _model->setState(_rows, _selectedDates, _loading, _sort);
    _table->setSelectMode(_selectMode);
    _table->setLoading(_loading);

    const bool hasRows = !_rows.isEmpty();
    _selectButton->setEnabled(hasRows);
    _selectButton->setText(_selectMode ? QStringLiteral("Selesai") : QStringLiteral("Pilih Data"));
    _selectButton->setIcon(appIcon(_selectMode ? AppIcon::CheckBoxTicked : AppIcon::CheckBoxEmpty));
    _deleteAllButton->setEnabled(hasRows);

    const QString badge = sortBadgeText(_sort);
    _sortBadge->setText(badge);
    _badgeGap->setFixedHeight(badge.isEmpty() ? 0 : 42);
    _badgeGap->setVisible(!badge.isEmpty());

    _selectionBar->setVisible(_selectMode);
    _selectionBar->setState(int(_selectedDates.size()), allListedSelected(_rows, _selectedDates), hasRows);
}

QCoro::Task<> LaporanTransaksiPage::_fetchData()
{
    const quint64 generation = ++_loadGeneration;
    const std::optional<Period> period = _period;
    _loading = true;
    _selectedDates.clear();
    _refresh();

    QueryBuilder query = _db.from(kTable).select(kLoadColumns).eq(QStringLiteral("id_usaha"), _idUsaha);
    if (period)
        query.gte(QStringLiteral("tanggal"), dayKey(period->start)).lte(QStringLiteral("tanggal"), dayKey(period->end));
    query.order(QStringLiteral("tanggal"));   // newest first, nulls last; a day's rows in the backend's order

    QPointer self(this);
    QString error;
    try {
        const QJsonArray stored = co_await query.execute();
        if (!self || generation != _loadGeneration)
            co_return;   // closed, or overtaken by a newer period
        QList<DayRow> days = foldDays(stored);
        applySort(days, _sort);
        _rows = std::move(days);
        _rowsPeriod = period;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self || generation != _loadGeneration)
        co_return;
    if (!error.isEmpty()) {
        // Rows of another period must not stay under this period's label.
        _rows.clear();
        _rowsPeriod.reset();
        _refresh();
        co_await _toast(QStringLiteral("Gagal memuat data: ") + error, AppIcon::Warning);
        if (!self || generation != _loadGeneration)
            co_return;
    }
    _loading = false;
    _refresh();
}

QCoro::Task<> LaporanTransaksiPage::_applyPreset(QString key)
{
    const std::optional<Period> p = presetPeriod(key, QDate::currentDate());
    if (!p)
        co_return;
    _period = p;
    _refresh();
    co_await _fetchData();
}

QCoro::Task<> LaporanTransaksiPage::_openRangePicker()
{
    const QDate today = QDate::currentDate();
    const DateRange initial{_period ? _period->start : monthOf(today).start, _period ? _period->end : today};
    QPointer self(this);
    const std::optional<DateRange> chosen = co_await pickDateRange(this, initial, pickerFirstDate(), pickerLastDate(today));
    if (!self || !chosen)
        co_return;
    _period = Period{chosen->start, chosen->end};
    _refresh();
    co_await _fetchData();
}

void LaporanTransaksiPage::_clearDates()
{
    ++_loadGeneration;   // a load still running belongs to the old period: drop its answer
    _period.reset();
    _rowsPeriod.reset();
    _rows.clear();
    _selectedDates.clear();
    _selectMode = false;
    _loading = false;
    _refresh();
}

void LaporanTransaksiPage::_applySort(std::optional<int> columnIndex, std::optional<bool> ascending)
{
    if (applySort(_rows, _sort, columnIndex, ascending))
        _refresh();
}

void LaporanTransaksiPage::_resetSort()
{
    _sort = SortState{};
    _applySort();
}

void LaporanTransaksiPage::_openSortMenu(int column, QPoint globalPos)
{
    if (column < 0 || column >= columns().size())
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("Urut Naik (ASC)")), &QAction::triggered, this,
            [this, column] { _applySort(column, true); });
    connect(menu->addAction(QStringLiteral("Urut Turun (DESC)")), &QAction::triggered, this,
            [this, column] { _applySort(column, false); });
    connect(menu->addAction(QStringLiteral("Reset ke Tanggal")), &QAction::triggered, this,
            &LaporanTransaksiPage::_resetSort);
    menu->popup(globalPos);
}

void LaporanTransaksiPage::_onRowClicked(int row)
{
    const DayRow *r = _model->rowAt(row);
    if (_selectMode && r && !r->tanggal.isEmpty())
        _toggleDay(r->tanggal);
}

void LaporanTransaksiPage::_onAction(int row, const QString &action)
{
    const DayRow *r = _model->rowAt(row);
    if (!r)
        return;
    if (action == LaporanTransaksiModel::kDetail)
        _openDetail(r->tanggal);
    else if (action == LaporanTransaksiModel::kEdit)
        _editKeterangan(r->tanggal, r->keterangan == kNoNote ? QString() : r->keterangan);
}

void LaporanTransaksiPage::_toggleSelectMode()
{
    _selectMode = !_selectMode;
    if (!_selectMode)
        _selectedDates.clear();
    _refresh();
}

void LaporanTransaksiPage::_toggleDay(const QString &day)
{
    if (!_selectedDates.remove(day))
        _selectedDates.insert(day);
    _refresh();
}

void LaporanTransaksiPage::_toggleSelectAllVisible()
{
    const QStringList days = listedDays(_rows);
    if (allListedSelected(_rows, _selectedDates)) {
        for (const QString &d : days)
            _selectedDates.remove(d);
    } else {
        for (const QString &d : days)
            _selectedDates.insert(d);
    }
    _refresh();
}

QCoro::Task<> LaporanTransaksiPage::_toast(QString message, AppIcon icon)
{
    co_await untilClosed(showTopToast(this, message, icon));
}
