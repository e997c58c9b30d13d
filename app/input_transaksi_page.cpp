/*
 * Builds and runs the page for entering a day's sales and business expenses inside a scrolling
 * InputFrame. The rows live in _rows. Each add, edit or delete refreshes the cards and totals it
 * affects and marks the page dirty, while showing a day reloads its local copy from Preferences
 * and marks it clean. Separately, the day's saved recap is fetched from the backend's
 * "transaksi_harian" table, and a generation counter drops any answer that arrives after another
 * day or another fetch has started. Picking a date, opening the report and leaving through the
 * frame all pass the same leave check first.
 */
#include "input_transaksi_page.h"
#include "widget/theme.h"

#include "widget/navigator.h"
#include "pages/laporan_transaksi_page.h"
#include "transaksi_entry_card.h"
#include "widget/dialogs.h"
#include "widget/icons.h"
#include "widget/leave_check_dialog.h"
#include "widget/input_frame.h"
#include "widget/save_button.h"
#include "widget/style_helpers.h"
#include "widget/title_bar.h"
#include "widget/top_toast.h"

#include "backend/backend.h"
#include "app_clock.h"
#include "format.h"
#include "preferences.h"

#include <QCalendarWidget>
#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::StringLiterals;

bool dateRowFitsOneLine(int availableWidth)
{
    // _arrangeHeader uses this to choose between the one-line and the two-line date row.
    return availableWidth >= 540;
}

namespace {

// The recap asks for only these columns, and foldSavedRecap folds the returned rows into groups
// and subtotals.
constexpr auto kRecapColumns = "jenis_transaksi,jumlah,kategori,sub_kategori,custom_label";

QString tanggalText(const QDate &d)
{
    return formatTanggal(d, u"dd MMMM yyyy"_s);
}

QString moneyText(const std::optional<qint64> &amount)
{
    // An empty optional marks a sum that did not fit in 64 bits, and that shows as "Di luar batas"
    // instead of a number.
    return amount ? formatRupiah(*amount) : u"Di luar batas"_s;
}

QLabel *boldLabel(const QString &text, QWidget *parent, int weight = QFont::Bold)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    return label;
}

QFrame *whiteCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"whiteCard"_s);
    card->setStyleSheet(u"QFrame#whiteCard { background: white; border-radius: 18px; }"_s);
    return card;
}

QPushButton *pinkButton(AppIcon icon, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(appIcon(icon), text, parent);
    b->setStyleSheet(u"QPushButton { background: "_s + theme::css(theme::softButton()) + u"; color: "_s
        + theme::css(theme::text()) + u"; border: 1px solid black;"
                     u" border-radius: 16px; padding: 6px 12px; font-weight: bold; text-align: left; }"_s);
    return b;
}

// A label with an icon, the caption in small grey letters above the amount in bold.
QWidget *summaryPill(const QString &caption, AppIcon icon, QLabel *&amount, QWidget *parent)
{
    auto *pill = new QFrame(parent);
    pill->setObjectName(u"summaryPill"_s);
    pill->setStyleSheet(u"QFrame#summaryPill { background: white; border: 1px solid "_s
        + theme::css(theme::hairline()) + u"; border-radius: 16px; }"_s);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 8, 12, 8);
    auto *iconLabel = new QLabel(pill);
    iconLabel->setPixmap(iconPixmap(icon, theme::ink(), 22));
    row->addWidget(iconLabel);
    auto *col = new QVBoxLayout;
    col->setSpacing(0);
    auto *cap = new QLabel(caption, pill);
    cap->setStyleSheet(u"color: "_s + theme::css(theme::caption()) + u"; font-size: 11px;"_s);
    // The amount label goes back to the caller through the reference, so _updateTotals can rewrite
    // it later. It starts at zero rupiah.
    amount = boldLabel(formatRupiah(0), pill);
    col->addWidget(cap);
    col->addWidget(amount);
    row->addLayout(col, 1);
    return pill;
}

} // namespace

InputTransaksiPage::InputTransaksiPage(QString idUsaha, Backend &db, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _db(db), _tanggal(app_clock::today())
{
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(16);
    column->addWidget(_buildHeader());
    column->addWidget(_buildSection(RowKind::Penjualan));
    column->addWidget(_buildSection(RowKind::Beban));
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);   // setWidget turns it on; the page background shows through

    // The frame gets the page's own leave check as a callback, so leaving through the frame asks
    // the same question as the date and report buttons.
    _frame = new InputFrame({u"Input Penjualan & Beban Usaha"_s, _idUsaha, u"trx"_s,
                             [this] { return confirmLeaveIfDirty(); }, 0.28},
                            scroll, this, _db);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_frame);


    // _header already exists here, so _renderDate also lays out the header. The recap starts out
    // empty until the fetch answers.
    _renderDate();
    _renderRecap();
    _updateTotals();
    // First loads: the local copy of today (at once) and its recap (not waited for).
    _loadFromPrefs();
    fetchSavedForDate();
}

InputTransaksiPage::~InputTransaksiPage() = default;

// --- layout --------------------------------------------------------------------------------------------

QWidget *InputTransaksiPage::_buildHeader()
{
    auto *card = whiteCard(this);
    _header = card;
    // The filter catches the card's resizes and lays the date row, the pills and the save button
    // out again.
    card->installEventFilter(this);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);

    _dateCaption = boldLabel(u"Tanggal"_s, card);
    _datePill = pinkButton(AppIcon::Calendar, QString(), card);
    _datePill->setObjectName(u"datePill"_s);
    connect(_datePill, &QPushButton::clicked, this, [this] { _pickDate(); });
    _laporanButton = pinkButton(AppIcon::Receipt, u"Lihat Laporan"_s, card);
    _laporanButton->setObjectName(u"lihatLaporan"_s);
    connect(_laporanButton, &QPushButton::clicked, this, [this] { _goToLaporan(); });
    _dateRow = new QGridLayout;
    _dateRow->setHorizontalSpacing(10);
    col->addLayout(_dateRow);

    // The amount labels of the three pills land in _pillPenjualan, _pillBeban and _pillLaba, which
    // _updateTotals later fills in.
    _pills = {summaryPill(u"Penjualan"_s, AppIcon::TrendingUp, _pillPenjualan, card),
              summaryPill(u"Beban Usaha"_s, AppIcon::TrendingDown, _pillBeban, card),
              summaryPill(u"Laba Kotor"_s, AppIcon::Wallet, _pillLaba, card)};
    _pillGrid = new QGridLayout;
    _pillGrid->setSpacing(8);
    col->addLayout(_pillGrid);

    auto *recap = new QFrame(card);
    recap->setObjectName(u"recapBox"_s);
    recap->setStyleSheet(u"QFrame#recapBox { background: "_s
        + theme::css(theme::recapFill()) + u"; border-radius: 14px; }"_s);
    auto *recapCol = new QVBoxLayout(recap);
    recapCol->setContentsMargins(12, 10, 12, 10);
    auto *heading = new QHBoxLayout;
    heading->addWidget(boldLabel(u"Rekap tersimpan"_s, recap, QFont::Black));
    _recapHeading = new QLabel(recap);
    _recapHeading->setStyleSheet(u"color: "_s + theme::css(theme::caption()) + u";"_s);
    heading->addWidget(_recapHeading);
    heading->addStretch(1);
    recapCol->addLayout(heading);
    _recapLines = new QVBoxLayout;
    recapCol->addLayout(_recapLines);
    col->addWidget(recap);

    _saveButton = new SaveButton(u"Simpan"_s, AppIcon::Save, QMargins(0, 0, 0, 0), card);
    _saveButton->setObjectName(u"simpanButton"_s);
    connect(_saveButton, &SaveButton::pressed, this, [this] { simpan(); });
    col->addWidget(_saveButton, 0, Qt::AlignLeft);

    // This first arrangement assumes 600 px, enough for one date line (540 or more) and three pill
    // columns (510 or more). The real width arrives with the card's first resize event.
    _arrangeHeader(600);
    return card;
}

QWidget *InputTransaksiPage::_buildSection(RowKind kind)
{
    // _updateTotals writes the sales subtotal to index 0 and the expense subtotal to index 1, so
    // int(kind) has to follow that order.
    const int k = int(kind);
    auto *card = whiteCard(this);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(10);
    col->addWidget(boldLabel(kind == RowKind::Penjualan ? u"Penjualan"_s : u"Beban Usaha"_s, card, QFont::Black));
    _cards[k] = new QVBoxLayout;
    _cards[k]->setSpacing(10);
    col->addLayout(_cards[k]);
    _subtotal[k] = boldLabel(QString(), card);
    _subtotal[k]->setObjectName(kind == RowKind::Penjualan ? u"subtotalPenjualan"_s : u"subtotalBeban"_s);
    col->addWidget(_subtotal[k], 0, Qt::AlignRight);
    auto *tambah = _tambah[k] = new QPushButton(appIcon(AppIcon::Add), u"Tambah"_s, card);
    tambah->setObjectName(kind == RowKind::Penjualan ? u"tambahPenjualan"_s : u"tambahBeban"_s);
    tambah->setStyleSheet(u"QPushButton { background: "_s
        + theme::css(theme::addButton()) + u"; border-radius: 16px; padding: 6px 14px; }"_s);
    connect(tambah, &QPushButton::clicked, this, [this, kind] { addRow(kind); });
    col->addWidget(tambah, 0, Qt::AlignLeft);
    return card;
}

bool InputTransaksiPage::eventFilter(QObject *watched, QEvent *event)
{
    // The 32 is the header's 16-px left and right margins.
    if (watched == _header && event->type() == QEvent::Resize)
        _arrangeHeader(_header->contentsRect().width() - 32);
    return QWidget::eventFilter(watched, event);
}

void InputTransaksiPage::_arrangeHeader(int width)
{
    // Taking the widgets out and zeroing every stretch makes each pass start from scratch.
    // Otherwise a stretch from the other layout would stay on column 1 or 2.
    for (QWidget *w : {static_cast<QWidget *>(_dateCaption), static_cast<QWidget *>(_datePill),
                       static_cast<QWidget *>(_laporanButton)})
        _dateRow->removeWidget(w);
    for (int c = 0; c < 4; ++c)
        _dateRow->setColumnStretch(c, 0);
    const QString text = tanggalText(_tanggal);
    // When wide, the caption, the pill, a stretching gap and the report button share one row. When
    // narrow, the pill spans columns 1 to 3 and the report button moves to a second row.
    if (dateRowFitsOneLine(width)) {
        _datePill->setText(text);
        _dateRow->addWidget(_dateCaption, 0, 0);
        _dateRow->addWidget(_datePill, 0, 1);
        _dateRow->setColumnStretch(2, 1);
        _dateRow->addWidget(_laporanButton, 0, 3);
    } else {
        // For example, a width of 400 with a 60-px caption leaves 270 px for the date, cut with an
        // ellipsis if it is longer. The room never drops below 40.
        const int room = std::max(40, width - _dateCaption->sizeHint().width() - 70);
        _datePill->setText(_datePill->fontMetrics().elidedText(text, Qt::ElideRight, room));
        _dateRow->addWidget(_dateCaption, 0, 0);
        _dateRow->addWidget(_datePill, 0, 1, 1, 3);
        _dateRow->setColumnStretch(1, 1);
        _dateRow->addWidget(_laporanButton, 1, 0, 1, 2, Qt::AlignLeft);
    }
    // The full date stays readable in this property even when the button shows a shortened text.
    _datePill->setProperty("fullText", text);

    for (QWidget *p : std::as_const(_pills))
        _pillGrid->removeWidget(p);
    // Each pill gets 170 px, so 510 or more gives three columns and 340 or more gives two. For
    // example, at 400 px the third pill wraps to row 1, column 0.
    const int columns = width >= 3 * 170 ? 3 : (width >= 2 * 170 ? 2 : 1);
    for (int i = 0; i < _pills.size(); ++i)
        _pillGrid->addWidget(_pills[i], i / columns, i % columns);

    _saveButton->setFixedWidth(std::max(0, qRound(simpanButtonWidth(width))));
}

void InputTransaksiPage::_renderDate()
{
    _recapHeading->setText(tanggalText(_tanggal));
    // Laying out again puts the new date's text into the pill, in the form that fits the current
    // width.
    if (_header)
        _arrangeHeader(_header->contentsRect().width() - 32);
}

void InputTransaksiPage::_rebuildCards(RowKind kind)
{
    QVBoxLayout *layout = _cards[int(kind)];
    // takeAt(0) repeats until the layout is empty. Hiding right away keeps an old card from
    // showing until the deferred delete runs.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();   // the card may be the one whose button is being handled
        }
        delete item;
    }
    QList<QWidget *> cards;
    for (const EntryRow &row : _rows.of(kind)) {
        auto *card = new EntryCard(kind, row, this);
        cards << card;
        // A row whose uid is in _frozen is on its way to the backend, so its card is disabled with
        // a tooltip and can be neither edited nor deleted.
        if (_frozen.contains(row.uid)) {
            card->setEnabled(false);
            card->setToolTip(u"Sedang disimpan"_s);
        }
        connect(card, &EntryCard::edited, this, [this, kind](const EntryRow &r) { _onRowEdited(kind, r); });
        connect(card, &EntryCard::deleteRequested, this, [this, kind](quint64 uid) { _deleteRow(kind, uid); });
        layout->addWidget(card);
    }
    // Tab order runs through the new cards in row order and ends on this section's "Tambah"
    // button.
    tabInOrder(nullptr, cards, _tambah[int(kind)]);
}

void InputTransaksiPage::_updateTotals()
{
    // Each total is optional. Any sum that overflowed shows "Di luar batas" in both its pill and
    // its subtotal.
    const TypedTotals t = typedTotals(_rows);
    _pillPenjualan->setText(moneyText(t.penjualan));
    _pillBeban->setText(moneyText(t.beban));
    _pillLaba->setText(moneyText(t.labaKotor));
    _subtotal[0]->setText(u"Subtotal: "_s + moneyText(t.penjualan));
    _subtotal[1]->setText(u"Subtotal: "_s + moneyText(t.beban));
}

void InputTransaksiPage::_renderRecap()
{
    // Recap lines are either single widgets or row layouts. A row layout's widgets are deleted
    // later one by one, and deleting the item then deletes the emptied layout itself.
    while (QLayoutItem *item = _recapLines->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *l = item->layout())
            while (QLayoutItem *inner = l->takeAt(0)) {
                if (inner->widget())
                    inner->widget()->deleteLater();
                delete inner;
            }
        delete item;
    }
    QWidget *box = _recapHeading->parentWidget();
    // A failed load shows its error in place of the lines. PlainText keeps the error message from
    // being read as markup.
    if (_recapFailure) {
        auto *failed = new QLabel(u"Rekap tersimpan gagal dimuat: "_s + *_recapFailure, box);
        failed->setObjectName(u"recapFailed"_s);
        failed->setTextFormat(Qt::PlainText);
        failed->setWordWrap(true);
        failed->setStyleSheet(u"color: "_s + theme::css(theme::danger()) + u";"_s);
        _recapLines->addWidget(failed);
        // Listeners hear recapChanged for each of the three outcomes: failure, empty and filled.
        emit recapChanged();
        return;
    }
    if (_recap.groups.isEmpty()) {
        auto *empty = new QLabel(u"Belum ada data tersimpan untuk tanggal ini."_s, box);
        empty->setObjectName(u"recapEmpty"_s);
        empty->setStyleSheet(u"color: "_s + theme::css(theme::caption()) + u";"_s);
        _recapLines->addWidget(empty);
        emit recapChanged();
        return;
    }
    const auto line = [&](QWidget *left, const QString &amount, int weight) {
        auto *row = new QHBoxLayout;
        row->addWidget(left, 1);
        row->addWidget(boldLabel(amount, box, weight));
        _recapLines->addLayout(row);
    };
    for (const SavedGroup &g : std::as_const(_recap.groups)) {
        // A group counts as a sale only when its jenis equals kJenisPenjualan. Every other group
        // is listed as an expense.
        const bool sales = g.jenis == QLatin1String(kJenisPenjualan);
        auto *left = new QLabel((sales ? u"⊕  "_s : u"⊖  "_s) + savedGroupLabel(g), box);
        left->setTextFormat(Qt::PlainText);   // a typed name is text, never markup
        left->setWordWrap(true);
        // A negative expense amount is shown as positive, so -50000 shows as 50000. The smallest
        // qint64 is left as it is, because negating it would overflow.
        const bool negate = !sales && g.jumlah < 0 && g.jumlah != std::numeric_limits<qint64>::min();
        const qint64 shown = negate ? -g.jumlah : g.jumlah;
        line(left, formatRupiah(shown), QFont::Bold);
    }
    auto *divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: "_s + theme::css(theme::recapDivider()) + u";"_s);
    _recapLines->addWidget(divider);
    line(new QLabel(u"Subtotal Penjualan"_s, box), formatRupiah(_recap.penjualan), QFont::Bold);
    line(new QLabel(u"Subtotal Beban Usaha"_s, box), formatRupiah(_recap.beban), QFont::Bold);
    qint64 laba = 0;
    // Gross profit is sales minus expenses, with an overflow check. For example, 1000000 - 250000
    // gives 750000. If the subtraction overflows, the line shows "Di luar batas".
    const bool fits = !__builtin_sub_overflow(_recap.penjualan, _recap.beban, &laba);
    line(new QLabel(u"Laba Kotor (tersimpan)"_s, box), moneyText(fits ? std::optional(laba) : std::nullopt),
         QFont::Black);
    emit recapChanged();
}

// --- rows ----------------------------------------------------------------------------------------------

void InputTransaksiPage::addRow(RowKind kind)
{
    // Pre-incrementing _uidSeed gives the new row a uid different from every uid the seed has
    // handed out before.
    appendRow(_rows, kind, ++_uidSeed);   // an empty row leaves the page as clean as it was
    _rebuildCards(kind);
    _updateTotals();
}

void InputTransaksiPage::_onRowEdited(RowKind kind, const EntryRow &row)
{
    if (_frozen.contains(row.uid))
        return;   // its amounts are on their way to the backend as they were
    // The stored row is replaced in place. The cards are not rebuilt, since the card that sent the
    // edit already shows it.
    for (EntryRow &r : _rows.of(kind))
        if (r.uid == row.uid)
            r = row;
    _updateTotals();
    _markDirty();
}

void InputTransaksiPage::_deleteRow(RowKind kind, quint64 uid)
{
    auto &list = _rows.of(kind);
    const auto it = std::find_if(list.begin(), list.end(), [&](const EntryRow &r) { return r.uid == uid; });
    // An unknown uid or a frozen row changes nothing. The row is removed by its key, not by its
    // uid.
    if (it == list.end() || _frozen.contains(uid))
        return;
    removeRow(_rows, kind, it->key);
    _rebuildCards(kind);
    _updateTotals();
    _markDirty();
}

void InputTransaksiPage::_markDirty()
{
    _dirty.set(true);
}

void InputTransaksiPage::_markClean()
{
    _dirty.set(false);
}

// --- local copy ----------------------------------------------------------------------------------------

QString InputTransaksiPage::_generatePrefsKey() const
{
    return prefsKey(_idUsaha, _tanggal);
}

void InputTransaksiPage::_loadFromPrefs()
{
    // With no stored copy for this business and day, the page starts with no rows. _freezePending
    // runs before the rebuilds, so the cards see _frozen as it now stands.
    const std::optional<QString> stored = Preferences().getString(_generatePrefsKey());
    _rows = stored ? decodeLocalCopy(stored->toUtf8(), _uidSeed) : EntryRows{};
    _freezePending();
    _rebuildCards(RowKind::Penjualan);
    _rebuildCards(RowKind::Beban);
    _updateTotals();
    // A freshly loaded copy counts as clean. Only later edits, additions or deletions make the
    // page dirty.
    _markClean();
}

void InputTransaksiPage::_saveToPrefs()
{
    // The rows are stored as UTF-8 text under the same key that _loadFromPrefs reads.
    Preferences().setString(_generatePrefsKey(), QString::fromUtf8(encodeLocalCopy(_rows)));
}

// --- loads ---------------------------------------------------------------------------------------------

QCoro::Task<> InputTransaksiPage::fetchSavedForDate()
{
    // The generation is taken before the await. showDate and any later fetch raise it, so an
    // answer for an older request fails the check below.
    const quint64 generation = ++_recapGeneration;
    const QString tanggal = isoDate(_tanggal);
    // The page may be destroyed during the await, so every use of a member after it is guarded by
    // self.
    QPointer self(this);
    try {
        const QJsonArray rows = co_await _db.from(u"transaksi_harian"_s)
                                    .select(QString::fromLatin1(kRecapColumns))
                                    .eq(u"id_usaha"_s, _idUsaha)
                                    .eq(u"tanggal"_s, tanggal)
                                    .execute();
        if (!self || generation != _recapGeneration)
            co_return;   // closed, or overtaken by the load of another day
        _recap = foldSavedRecap(rows);
        // A successful load clears any earlier failure, so the recap lines replace the error text.
        _recapFailure.reset();
        _renderRecap();
    } catch (const std::exception &e) {
        if (!self || generation != _recapGeneration)
            co_return;
        // Never "nothing stored": that would invite typing the day again.
        _recapFailure = QString::fromUtf8(e.what());
        _renderRecap();
    }
}

QCoro::Task<> InputTransaksiPage::showDate(QDate day)
{
    _tanggal = day;
    _recap = SavedRecap{};   // never the last day's recap under this day's heading
    _recapFailure.reset();
    // Raising the generation here makes any fetch still running for the previous day drop its
    // answer, even before the new fetch starts.
    ++_recapGeneration;
    _renderDate();
    _renderRecap();
    // The new day's local copy replaces the rows without a leave check here. _pickDate has already
    // asked before calling.
    _loadFromPrefs();
    co_await fetchSavedForDate();
}

// --- leave check ---------------------------------------------------------------------------------------

QCoro::Task<bool> InputTransaksiPage::confirmLeaveIfDirty()
{
    LeaveCheck check;
    // The shared leave check gets callbacks for the dirty state, for whether the draft holds
    // anything worth keeping, for marking the page clean and for saving before leaving.
    check.isDirty = [this] { return _dirty.isDirty(); };
    check.hasMeaningfulDraft = [this] { return hasMeaningfulDraft(_rows); };
    check.markClean = [this] { _markClean(); };
    check.saveSucceeded = [this] { return _saveForLeave(); };
    co_return co_await ::confirmLeaveIfDirty(this, std::move(check));
}

QCoro::Task<> InputTransaksiPage::_pickDate()
{
    QPointer self(this);
    // 1 January 2020 to today.
    const QDate today = app_clock::today();
    // Days from 2020-01-01 up to today can be picked. An empty result means the dialog was
    // dismissed.
    const std::optional<QDate> picked = co_await askDay(this, _tanggal, QDate(2020, 1, 1), today, u"transaksiDatePicker"_s);
    if (!self || !picked)
        co_return;
    const bool leave = co_await confirmLeaveIfDirty();   // also for the day already shown
    // The page may have closed while the dialog was open, so self is checked again before the new
    // day is shown.
    if (!self || !leave)
        co_return;
    co_await showDate(*picked);
}

QCoro::Task<> InputTransaksiPage::_goToLaporan()
{
    QPointer self(this);
    const bool leave = co_await confirmLeaveIfDirty();
    if (!self || !leave)
        co_return;
    // Without a Navigator above this page nothing happens. Otherwise the report page opens with
    // the same business and backend.
    if (Navigator *nav = Navigator::of(this))
        nav->push(new LaporanTransaksiPage(_idUsaha, _db));
}

void InputTransaksiPage::_openDrawer()
{
    // The drawer belongs to the InputFrame, so opening it is left to the frame.
    _frame->openDrawer();
}
