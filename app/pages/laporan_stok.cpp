// The stock-usage report's screen and its loads, on the shared report frame: the period, the
// category card and the folded lines. Its deletions and PDF are in laporan_stok_actions.cpp.
#include "pages/laporan_stok.h"

#include "widget/icons.h"
#include "widget/report_frame.h"
#include "widget/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace stok_report;
using period::Period;

namespace {

// Each header is paired with its key by index; keys.value gives an empty key past the seventh. The
// first and the last columns are text and every other column is numeric, so with seven headers
// nama_bahan and satuan are text.
ReportSetup setup()
{
    ReportSetup s;
    s.title = kTitle;
    s.filterCaption = u"Tanggal (Rentang)"_s;
    s.presets = presets();
    const QStringList keys{u"nama_bahan"_s, u"awal"_s, u"beli"_s, u"ambil"_s, u"akhir"_s, u"total_harga"_s, u"satuan"_s};
    for (qsizetype i = 0; i < headers().size(); ++i)
        s.columns.append({headers()[i], keys.value(i),
                          i == 0 || i == headers().size() - 1 ? report_sort::ColType::Text : report_sort::ColType::Number});
    for (int w : baseWidths())
        s.baseWidths.append(w);
    s.loadFailureToast = std::chrono::milliseconds(1800);
    s.loadFailurePrefix = u"Gagal memuat laporan: "_s;
    s.sortable = false;
    // Sorting is off and the export lives in the filter bar, so the table keeps the order the
    // stored function returns.
    s.exportInFilterBar = true;
    return s;
}

QJsonObject periodArgs(const QString &idUsaha, const Period &p)
{
    // Both ends go as ISO dates, so the server receives the range exactly as chosen.
    return {{u"p_id_usaha"_s, idUsaha}, {u"p_awal"_s, p.start.toString(Qt::ISODate)},
            {u"p_akhir"_s, p.end.toString(Qt::ISODate)}};
}

// A stored function's rows; its arguments are copied into the call.
QCoro::Task<QJsonArray> rpcRows(Backend &db, QString fn, QJsonObject args)
{
    const QJsonValue answer = co_await db.rpc(fn, args);
    // A non-array answer becomes an empty array, which reads as no rows.
    co_return answer.toArray();
}

} // namespace

LaporanStok::LaporanStok(QString idUsaha, Backend &db, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _db(db), _frame(new ReportFrame(setup(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    // The category card sits between the filter bar and the table.
    _frame->addAboveTable(_buildKategoriCard());

    // Each load request fetches the categories first and then the report.
    connect(_frame, &ReportFrame::loadRequested, this, [this] { _reload(); });
    // Clearing empties the lines along with the category they were read for.
    connect(_frame, &ReportFrame::cleared, this, [this] {
        _rows.clear();
        _rowsKategori.reset();
        _fetchKategori();   // no period: empties the list and drops the choice at once
    });
    connect(_frame, &ReportFrame::deleteSelectedRequested, this, [this] { _deleteSelected(); });
    connect(_frame, &ReportFrame::deleteAllRequested, this, [this] { _deleteAll(); });
    connect(_frame, &ReportFrame::exportRequested, this, [this] { _exportPdf(); });
    // The tap hint shows only in select mode and is checked again on every frame change.
    connect(_frame, &ReportFrame::changed, this, [this] { _selectHint->setVisible(_frame->selectMode()); });

    _frame->refresh();
    _fetchKategori();   // no period yet: the card asks for one
}

LaporanStok::~LaporanStok() = default;

QWidget *LaporanStok::_buildKategoriCard()
{
    auto *card = new QFrame;
    card->setObjectName(u"kategoriCard"_s);
    card->setStyleSheet(u"#kategoriCard { background: "_s + theme::css(theme::frosted())
                        + u"; border-radius: 16px; }"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    // Page 0 asks for a period and page 1 holds the filter; _showKategori picks between them by
    // whether a period is set.
    _kategoriStack = new QStackedWidget(card);
    column->addWidget(_kategoriStack);

    _noPeriod = new QLabel(u"Silakan pilih rentang tanggal untuk melihat kategori."_s);
    _noPeriod->setWordWrap(true);
    _noPeriod->setStyleSheet(u"color: "_s + theme::css(theme::mutedText()) + u";"_s);
    _kategoriStack->addWidget(_noPeriod);

    auto *filter = new QWidget;
    auto *filterColumn = new QVBoxLayout(filter);
    filterColumn->setContentsMargins(0, 0, 0, 0);
    filterColumn->setSpacing(8);
    auto *heading = new QLabel(u"Filter Kategori"_s, filter);
    heading->setStyleSheet(u"font-weight: bold; font-size: 16px; color: "_s + theme::css(theme::text()) + u";"_s);
    filterColumn->addWidget(heading);
    _kategoriBox = new QComboBox(filter);
    _kategoriBox->setObjectName(u"kategoriBox"_s);
    _kategoriBox->setPlaceholderText(u"Pilih Kategori"_s);
    _kategoriBox->setMaxVisibleItems(9);   // a menu of at most 320 px
    _kategoriBox->setMinimumHeight(36);
    _kategoriBox->setCursor(Qt::PointingHandCursor);
    _kategoriBox->setStyleSheet(u"QComboBox { background: white; border: 1px solid "_s + theme::css(theme::hint())
                                + u"; border-radius: 10px; padding: 4px 12px; }"
                                  "QComboBox::drop-down { border: none; width: 28px; }"_s);
    filterColumn->addWidget(_kategoriBox);
    // activated fires only on a user's choice, so refilling the box never starts a report.
    connect(_kategoriBox, &QComboBox::activated, this,
            [this](int index) { _chooseKategori(_kategoriBox->itemText(index)); });

    _selectHint = new QWidget(filter);
    auto *hintRow = new QHBoxLayout(_selectHint);
    hintRow->setContentsMargins(0, 0, 0, 0);
    auto *hand = new QLabel(_selectHint);
    hand->setPixmap(appIcon(AppIcon::Info, theme::mutedText()).pixmap(18, 18));
    hintRow->addWidget(hand);
    auto *hint = new QLabel(u"Tap baris untuk memilih. Gunakan bilah di bawah untuk Hapus Terpilih."_s, _selectHint);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"color: "_s + theme::css(theme::mutedText()) + u";"_s);
    hintRow->addWidget(hint, 1);
    // The hint starts hidden until the frame enters select mode.
    _selectHint->setVisible(false);
    filterColumn->addWidget(_selectHint);
    _kategoriStack->addWidget(filter);
    return card;
}

void LaporanStok::_showKategori()
{
    _kategoriStack->setCurrentIndex(_frame->period() ? 1 : 0);
    // Signals are blocked while the box is cleared and refilled, so no intermediate index reaches
    // a listener.
    const QSignalBlocker quiet(_kategoriBox);
    _kategoriBox->clear();
    _kategoriBox->addItems(_categories);
    // A choice missing from the list, or no choice at all, gives index -1, which shows the
    // placeholder.
    _kategoriBox->setCurrentIndex(_kategori ? int(_categories.indexOf(*_kategori)) : -1);
}

void LaporanStok::_showRows()
{
    QList<QStringList> cells;
    QStringList keys;
    cells.reserve(_rows.size());
    for (const Line &l : std::as_const(_rows)) {
        cells.append(cellTexts(l));
        keys.append(l.id);   // an empty ID cannot be ticked
    }
    _frame->setRows(std::move(cells), std::move(keys));
}

QCoro::Task<> LaporanStok::_fetchKategori()
{
    // Every call takes a new number, and an answer is used only if its number is still the latest.
    // If period A's call takes 5 and period B's takes 6, A's late answer is dropped.
    const quint64 generation = ++_kategoriGeneration;
    const std::optional<Period> period = _frame->period();
    // The no-period path also takes a number, so an answer still pending for an earlier period is
    // dropped.
    if (!period) {
        _categories.clear();
        _kategori.reset();
        _showKategori();
        co_return;
    }
    // The old list stays in the box while the new one loads.
    _showKategori();   // the card for a period, while its categories load
    QPointer self(this);
    QString error;
    QJsonArray answer;
    // A failed call is caught and its message kept, so the check below can still drop the failure
    // if the page closed or a newer call started.
    try {
        answer = co_await rpcRows(_db, u"laporan_stok_kategori"_s, periodArgs(_idUsaha, *period));
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self || generation != _kategoriGeneration)
        co_return;   // closed, or overtaken by another period
    if (!error.isEmpty()) {
        // The list and the choice stay as they were.
        co_await _frame->toast(u"Gagal memuat kategori: "_s + error, AppIcon::Warning, std::chrono::milliseconds(1800));
        co_return;
    }
    _categories = categoryEntries(answer);
    // The previous choice is checked against the new list by keptCategory.
    _kategori = keptCategory(_categories, _kategori);
    _showKategori();
}

QCoro::Task<> LaporanStok::_fetchReport()
{
    const std::optional<Period> period = _frame->period();
    // The category is copied now, so the answer is tagged with the category it was asked for even
    // if the user picks another while it loads.
    const std::optional<QString> kategori = _kategori;
    if (!period || !kategori) {
        // Nothing to read: no line, and an answer still on its way is dropped.
        _rows.clear();
        _rowsKategori.reset();
        // dropLoad keeps a pending answer from filling the table after the choice or the period is
        // gone.
        _frame->dropLoad();
        co_return;
    }
    QJsonObject args = periodArgs(_idUsaha, *period);
    const std::optional<QString> only = kategoriFilter(*kategori);
    // With no filter from kategoriFilter, p_kategori is sent as JSON null.
    args.insert(u"p_kategori"_s, only ? QJsonValue(*only) : QJsonValue(QJsonValue::Null));
    Backend &db = _db;
    // The loader copies args and holds only the backend, so it does not depend on this coroutine's
    // locals.
    co_await _frame->runLoad([&db, args] { return rpcRows(db, u"laporan_stok_ringkas"_s, args); },
                             [this, kategori](const QJsonArray &answer) {
                                 _rows = parseLines(answer);
                                 _rowsKategori = kategori;
                                 _showRows();
                             });
}

// Categories come first, so the report is asked for the choice that survived the new period. The
// report is skipped if the page closed meanwhile.
QCoro::Task<> LaporanStok::_reload()
{
    QPointer self(this);
    co_await _fetchKategori();
    if (self)
        co_await _fetchReport();
}

QCoro::Task<> LaporanStok::_applyPresetRange(QString key)
{
    // The page reloads only when applyPreset returns true.
    if (_frame->applyPreset(key))
        co_await _reload();
}

QCoro::Task<> LaporanStok::_openRangePicker()
{
    QPointer self(this);
    const bool picked = co_await _frame->openRangePicker();
    // Nothing reloads if the picker was cancelled or the page closed while it was open.
    if (self && picked)
        co_await _reload();
}

void LaporanStok::_clearRange()
{
    _frame->clearDates();
}

QCoro::Task<> LaporanStok::_chooseKategori(QString kategori)
{
    // Choosing a category reads only the report; the category list is not fetched again.
    _kategori = kategori;
    co_await _fetchReport();
}
