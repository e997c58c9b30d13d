// The screen of the net-profit input: the section card with mode, dates, preview and save, the
// info cards, and the fixed-cost rows.
#include "input_laba_bersih_page.h"

#include "input_laba_bersih_page_biaya.h"
#include "widget/date_pill.h"
#include "widget/icons.h"
#include "widget/input_frame.h"
#include "widget/save_button.h"
#include "widget/section_card.h"
#include "widget/style_helpers.h"
#include "widget/theme.h"

#include "format.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace laba_bersih;

namespace {

constexpr int kWideHeader = 720;     // from this inner width the header is one row
constexpr int kLongBusyLabel = 380;  // from this width the busy button names the report
// Upper bound on the width of the column that holds every card of the page; the outer layout adds
// its own 16 px side margins around it.
constexpr int kMaxContentWidth = 980;
constexpr int kNarrow = 460;         // below this inner width "Tampilkan" goes under the pills

// Both date pills show their dates through this, with the day, short month and four-digit year
// pattern passed to formatTanggal.
QString dateText(QDate d)
{
    return formatTanggal(d, u"dd MMM yyyy"_s);
}

// Builds every text label of the screen. The weight picks Bold for headings, DemiBold for card
// titles and Black for amounts.
QLabel *bold(const QString &text, QWidget *parent, int weight = QFont::Bold, double px = 0)
{
    auto *label = new QLabel(text, parent);
    label->setFont(theme::font(px > 0 ? px : 14, weight));   // the body size unless given
    return label;
}

// One half of the mode toggle; the chosen half is filled, without a check mark.
QPushButton *segment(AppIcon icon, const QString &text, bool left, QWidget *parent)
{
    // The icon is drawn in the ink colour at 18 px. The caller parents the button to the header
    // card, so the button lives as long as the card.
    auto *b = new QPushButton(appIcon(icon, theme::ink(), 18), text, parent);
    // Checkable so that the exclusive QButtonGroup in _buildHeaderCard can keep exactly one half
    // filled.
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    // Only the outer corners are rounded. Set side by side with zero spacing, the two halves read
    // as one pill split in the middle.
    const QString radius = left ? u"border-top-left-radius: 16px; border-bottom-left-radius: 16px;"_s
                                : u"border-top-right-radius: 16px; border-bottom-right-radius: 16px;"_s;
    // The unchecked look is white with an outline; the :checked rule swaps only the background to
    // the secondary container colour.
    b->setStyleSheet(u"QPushButton { background: white; color: %1; border: 1px solid %2; min-height: 20px;"
                     " padding: 6px 14px; %3 }"
                     " QPushButton:checked { background: %4; }"_s
                         .arg(theme::css(theme::text()), theme::css(theme::outline()), radius,
                              theme::css(theme::secondaryContainer())));
    return b;
}

// The colour and icon that one info card draws its tinted square and value in.
struct Accent
{
    QColor colour;
    AppIcon icon;
};

// The title's beginning picks the colour and icon of an info card.
Accent accentOf(const QString &title, AppIcon fallback)
{
    // Prefixes are tried in this order and the first match wins. "Beban Pokok Penjualan (HPP)"
    // does not start with "Penjualan" or "Laba Bersih", nor with "Beban Usaha", so it gets the
    // cost accent and cart icon from the "Beban Pokok" entry.
    const std::pair<const char16_t *, Accent> table[] = {
        {u"Penjualan", {theme::gainAccent(), AppIcon::TrendingUp}},
        {u"Laba Bersih", {theme::gainAccent(), AppIcon::Star}},
        {u"Beban Usaha", {theme::lossAccent(), AppIcon::Scale}},
        {u"Beban Pokok", {theme::costAccent(), AppIcon::ShoppingCart}},
        {u"Laba Kotor", {theme::grossAccent(), AppIcon::BarChart}},
    };
    for (const auto &[prefix, accent] : table)
        if (title.startsWith(QStringView(prefix)))
            return accent;
    // A title matching no prefix gets the ink colour and the caller's icon. Every title passed in
    // this file matches an entry, so this path is not reached from here.
    return {theme::ink(), fallback};
}

// An info card: the icon in a tinted square and the title at the left, the value at the right.
QWidget *infoCard(const QString &title, AppIcon icon, const QString &name, QLabel *&value, QWidget *parent,
                  bool highlight = false)
{
    // The square and the value take their colour from the title, so cards with the same prefix
    // always match in colour.
    const Accent accent = accentOf(title, icon);
    auto *card = new QFrame(parent);
    card->setObjectName(u"infoCard"_s);
    // Only the net-profit card is built with highlight set; it gets the gain fill instead of the
    // plain panel.
    card->setStyleSheet(u"QFrame#infoCard { background: %1; border-radius: 18px; }"_s.arg(
        theme::css(highlight ? theme::gainFill() : theme::panel())));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 16, 12);
    row->setSpacing(12);
    auto *square = new QLabel(card);
    square->setFixedSize(38, 38);
    square->setAlignment(Qt::AlignCenter);
    square->setPixmap(iconPixmap(accent.icon, accent.colour, 22));
    // The square's background is the accent colour made translucent through theme::withAlpha,
    // under an icon of the full accent colour.
    square->setStyleSheet(u"background: %1; border-radius: 10px;"_s.arg(theme::css(theme::withAlpha(accent.colour, 26))));
    auto *titleLabel = bold(title, card, QFont::DemiBold);
    titleLabel->setWordWrap(true);
    // The value label is returned through the reference so the page member can keep it; it shows
    // zero rupiah until _renderTotals writes the real amounts.
    value = bold(formatRupiah(0), card, QFont::Black);
    // The object name lets the value label be found by name. Each card gets a distinct name from
    // its caller.
    value->setObjectName(name);
    value->setStyleSheet(u"color: "_s + theme::css(accent.colour) + u";"_s);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(square);
    // The title takes all spare width with stretch 1 and wraps if needed. This keeps the value
    // pinned to the right at its natural size.
    row->addWidget(titleLabel, 1);
    row->addWidget(value);
    return card;
}

} // namespace

// Stacks the header card, the info grid, a divider, the fixed-cost heading, the cost-card list,
// the add button and the net-profit card in one column. The whole column is wrapped in
// scrollingBody. The grid and the cost list are filled later, by _arrange and _rebuildCards.
QWidget *InputLabaBersihPage::_buildContent()
{
    auto *content = new QWidget;
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(16, 8, 16, 24);
    auto *column = new QWidget(content);
    column->setMaximumWidth(kMaxContentWidth);
    centre->addWidget(column);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    // _buildHeaderCard already calls _arrange(600) at its end. At that point _infoCards has not
    // been filled yet, so that call places only the header widgets.
    col->addWidget(_buildHeaderCard());

    // Stays empty here: _arrange removes and re-adds the four cards in one or two columns whenever
    // it runs.
    _infoGrid = new QGridLayout;
    _infoGrid->setSpacing(10);
    // The order of this list is the grid order. With two columns, Penjualan and HPP share row 0,
    // and Laba Kotor and Beban Usaha share row 1.
    _infoCards = {infoCard(u"Penjualan"_s, AppIcon::TrendingUp, u"infoPenjualan"_s, _penjualanValue, column),
                  infoCard(u"Beban Pokok Penjualan (HPP)"_s, AppIcon::ShoppingCart, u"infoHpp"_s, _hppValue, column),
                  infoCard(u"Laba Kotor"_s, AppIcon::BarChart, u"infoLabaKotor"_s, _labaKotorValue, column),
                  infoCard(u"Beban Usaha"_s, AppIcon::Scale, u"infoBebanUsaha"_s, _bebanUsahaValue, column)};
    col->addLayout(_infoGrid);

    auto *divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: "_s + theme::css(theme::divider()) + u";"_s);
    col->addWidget(divider);
    // Black at 87 % as every text of the page: white on the veiled wallpaper read poorly.
    auto *heading = bold(u"Biaya Lain-Lain"_s, column, QFont::Black, 16);
    heading->setStyleSheet(u"color: "_s + theme::css(theme::text()) + u";"_s);
    col->addWidget(heading);
    _biayaCards = new QVBoxLayout;
    _biayaCards->setSpacing(10);
    col->addLayout(_biayaCards);
    _tambahBiaya = new QPushButton(appIcon(AppIcon::Add, theme::ink(), 18), u"Tambah Biaya"_s, column);
    _tambahBiaya->setObjectName(u"tambahBiaya"_s);
    _tambahBiaya->setStyleSheet(outlinedButtonStyle());
    _tambahBiaya->setCursor(Qt::PointingHandCursor);
    // Adding a cost goes through addBiaya; the new row's card appears when _rebuildCards builds
    // the list again.
    connect(_tambahBiaya, &QPushButton::clicked, this, &InputLabaBersihPage::addBiaya);
    col->addWidget(_tambahBiaya, 0, Qt::AlignRight);

    // Kept out of _infoCards, so _arrange never moves it. It always stays full width below the
    // costs, with the highlighted fill.
    col->addWidget(infoCard(u"Laba Bersih"_s, AppIcon::Star, u"infoLabaBersih"_s, _labaBersihValue, column, true));
    // The stretch keeps all cards packed at the top when the window is taller than the content.
    col->addStretch(1);

    return scrollingBody(content);
}

// Builds the header card's widgets but places the title, actions, pills and Tampilkan only through
// _arrange. This lets a change of inner width re-place them without rebuilding anything. The
// preview card and the save row keep fixed places in the card body.
QWidget *InputLabaBersihPage::_buildHeaderCard()
{
    _headerCard = new SectionCard;
    QVBoxLayout *body = _headerCard->body();

    _modeTitle = bold(u"Mode Input"_s, _headerCard, QFont::Bold, 16);
    _laporanButton = new QPushButton(appIcon(AppIcon::Receipt, theme::ink(), 18), u"Lihat Laporan"_s, _headerCard);
    _laporanButton->setObjectName(u"lihatLaporan"_s);
    _laporanButton->setStyleSheet(outlinedButtonStyle());
    _laporanButton->setCursor(Qt::PointingHandCursor);
    connect(_laporanButton, &QPushButton::clicked, this, [this] { _openLaporanLB(); });
    _harianButton = segment(AppIcon::Today, u"Harian"_s, true, _headerCard);
    _harianButton->setObjectName(u"modeHarian"_s);
    _periodeButton = segment(AppIcon::DateRange, u"Periode"_s, false, _headerCard);
    _periodeButton->setObjectName(u"modePeriode"_s);
    // The exclusive group unchecks one half when the other is checked. Parented to the card, it
    // lives as long as the buttons.
    auto *modes = new QButtonGroup(_headerCard);
    modes->setExclusive(true);
    modes->addButton(_harianButton);
    modes->addButton(_periodeButton);
    // A click on the half already chosen only re-checks it, without running setMode again.
    connect(_harianButton, &QPushButton::clicked, this, [this] {
        if (_mode != InputMode::harian)
            setMode(InputMode::harian);
    });
    connect(_periodeButton, &QPushButton::clicked, this, [this] {
        if (_mode != InputMode::periode)
            setMode(InputMode::periode);
    });
    // The report button and the mode toggle sit in one widget, so _arrange can move them together
    // beside or below the title.
    _headerActions = new QWidget(_headerCard);
    _actionsGrid = new QGridLayout(_headerActions);
    _actionsGrid->setContentsMargins(0, 0, 0, 0);
    _actionsGrid->setHorizontalSpacing(10);
    _actionsGrid->setVerticalSpacing(8);
    _modeToggle = new QWidget(_headerActions);
    auto *toggle = new QHBoxLayout(_modeToggle);
    toggle->setContentsMargins(0, 0, 0, 0);
    // Zero spacing makes the two segment halves touch.
    toggle->setSpacing(0);
    toggle->addWidget(_harianButton);
    toggle->addWidget(_periodeButton);
    // The button and the toggle share one row at every width, under the title or beside it.
    _actionsGrid->addWidget(_laporanButton, 0, 0, Qt::AlignLeft);
    _actionsGrid->addWidget(_modeToggle, 0, 1, Qt::AlignLeft);
    _headerGrid = new QGridLayout;
    _headerGrid->setHorizontalSpacing(12);
    _headerGrid->setVerticalSpacing(10);
    body->addLayout(_headerGrid);

    // Built with an empty value; _renderDates fills in the date text and switches the label
    // between Tanggal and Tanggal Awal.
    _startPill = new DatePill(u"Tanggal"_s, QString(), _headerCard);
    connect(_startPill, &DatePill::clicked, this, [this] { _pickStartDate(); });
    _endPill = new DatePill(u"Tanggal Akhir"_s, QString(), _headerCard);
    connect(_endPill, &DatePill::clicked, this, [this] { _pickEndDate(); });
    _tampilkanButton = new QPushButton(u"Tampilkan"_s, _headerCard);
    _tampilkanButton->setObjectName(u"tampilkan"_s);
    _tampilkanButton->setStyleSheet(filledButtonStyle());
    _tampilkanButton->setCursor(Qt::PointingHandCursor);
    connect(_tampilkanButton, &QPushButton::clicked, this, [this] { runFetch(); });
    _datesGrid = new QGridLayout;
    _datesGrid->setHorizontalSpacing(8);
    _datesGrid->setVerticalSpacing(8);
    // Equal stretch gives both pills half of the free width. Tampilkan keeps its own width in
    // column 2 when it shares their row.
    _datesGrid->setColumnStretch(0, 1);
    _datesGrid->setColumnStretch(1, 1);
    body->addLayout(_datesGrid);

    // Shown only in period mode, as set by _renderDates; its text comes from previewText in
    // _renderTotals.
    _previewCard = new QFrame(_headerCard);
    _previewCard->setObjectName(u"previewCard"_s);
    _previewCard->setStyleSheet(u"QFrame#previewCard { background: %1; border: 1px solid %2; border-radius: 14px; }"_s.arg(
        theme::css(theme::panel()), theme::css(theme::hairline())));
    auto *previewRow = new QHBoxLayout(_previewCard);
    previewRow->setContentsMargins(12, 10, 12, 10);
    auto *info = new QLabel(_previewCard);
    info->setPixmap(iconPixmap(AppIcon::Info, theme::ink(), 18));
    // Top alignment keeps the info icon beside the first line when the preview text wraps onto
    // several lines.
    info->setAlignment(Qt::AlignTop);
    _previewText = new QLabel(_previewCard);
    _previewText->setObjectName(u"previewText"_s);
    _previewText->setWordWrap(true);
    previewRow->addWidget(info);
    previewRow->addWidget(_previewText, 1);
    body->addWidget(_previewCard);

    _saveButton = new SaveButton(u"Simpan"_s, AppIcon::Save, QMargins(0, 4, 0, 0), _headerCard);
    _saveButton->setObjectName(u"simpanButton"_s);
    connect(_saveButton, &SaveButton::pressed, this, [this] { saveLaporan(); });
    // At the start of its row, as wide as the rule allows and never wider than the card.
    _saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *saveRow = new QHBoxLayout;
    saveRow->setSpacing(0);
    saveRow->addWidget(_saveButton, 1);
    // Once the button reaches the maximum width set in _arrange, this spacer takes the rest of the
    // row, so the button stays at the left.
    saveRow->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    body->addLayout(saveRow);

    // Every width report of the card re-runs _arrange with the new inner width.
    connect(_headerCard, &SectionCard::innerWidthChanged, this, &InputLabaBersihPage::_arrange);
    // Places the widgets before any width report. At 600, which lies between kNarrow (460) and
    // kWideHeader (720), the pills and Tampilkan share one row and the actions go under the title.
    _arrange(600);
    return _headerCard;
}

// Rebuilds every placement from scratch. removeWidget only takes a widget out of the grid and
// keeps its parent, so re-adding it at new cells is enough.
void InputLabaBersihPage::_arrange(int width)
{
    const bool narrow = width < kNarrow;
    // The casts give the braced list a single element type, QWidget*, so it can be iterated.
    for (QWidget *w : {static_cast<QWidget *>(_startPill), static_cast<QWidget *>(_endPill),
                       static_cast<QWidget *>(_tampilkanButton)})
        _datesGrid->removeWidget(w);
    _datesGrid->addWidget(_startPill, 0, 0);
    _datesGrid->addWidget(_endPill, 0, 1);
    // Below kNarrow, Tampilkan gets its own row spanning both pill columns. For example, a width
    // of 400 puts it on row 1, columns 0 to 1.
    if (narrow)
        _datesGrid->addWidget(_tampilkanButton, 1, 0, 1, 2);
    else
        _datesGrid->addWidget(_tampilkanButton, 0, 2);

    _headerGrid->removeWidget(_modeTitle);
    _headerGrid->removeWidget(_headerActions);
    // From kWideHeader up, the title and actions share row 0, with the actions pushed to the
    // right. Below it, the actions drop to row 1 at the left.
    if (width >= kWideHeader) {
        _headerGrid->addWidget(_modeTitle, 0, 0, Qt::AlignVCenter);
        _headerGrid->addWidget(_headerActions, 0, 1, Qt::AlignRight);
    } else {
        _headerGrid->addWidget(_modeTitle, 0, 0);
        _headerGrid->addWidget(_headerActions, 1, 0, Qt::AlignLeft);
    }
    // The width from simpanButtonWidth is rounded and floored at zero before it becomes the
    // button's maximum width.
    _saveButton->setMaximumWidth(std::max(0, qRound(simpanButtonWidth(width))));
    // For example, a width of 400 gets the long label "Menyimpan Laporan..." and 300 gets
    // "Menyimpan...".
    _saveButton->setBusyLabel(width >= kLongBusyLabel ? u"Menyimpan Laporan..."_s : u"Menyimpan..."_s);

    for (QWidget *card : std::as_const(_infoCards))
        _infoGrid->removeWidget(card);
    // The info cards switch to two columns at the same width as the header does.
    const int columns = width >= kWideHeader ? 2 : 1;
    for (int i = 0; i < _infoCards.size(); ++i)
        _infoGrid->addWidget(_infoCards[i], i / columns, i % columns);
}

// Throws away every cost card and builds one new card per entry of _rows. Each card's edit and
// delete signals are wired back to the page.
void InputLabaBersihPage::_rebuildCards()
{
    while (QLayoutItem *item = _biayaCards->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hiding takes the old card off screen at once, before its deferred deletion runs.
            w->hide();
            w->deleteLater();   // the card may be the one whose button is being handled
        }
        // This deletes only the layout item that wrapped the widget; the widget itself goes
        // through deleteLater above.
        delete item;
    }
    QList<QWidget *> cards;
    for (const Row &row : std::as_const(_rows)) {
        // The card carries the row's uid, which is what its delete request reports back. It is
        // parented to the column that owns the list layout.
        auto *card = new BiayaCard(row.uid, row.item, _biayaCards->parentWidget());
        cards << card;
        connect(card, &BiayaCard::edited, this, &InputLabaBersihPage::_onRowEdited);
        connect(card, &BiayaCard::deleteRequested, this, [this](quint64 uid) { _handleDelete(uid); });
        _biayaCards->addWidget(card);
    }
    // Each rebuild makes fresh widgets, so the new cards in _rows order, followed by the add
    // button, are handed to tabInOrder.
    tabInOrder(nullptr, cards, _tambahBiaya);
}

// Brings the toggle, the pills and the preview card in line with _mode, _start and _end, then
// refreshes the totals and the preview text.
void InputLabaBersihPage::_renderDates()
{
    const bool harian = _mode == InputMode::harian;
    // Both halves are set explicitly so the toggle matches _mode even when the mode was changed
    // without a click.
    _harianButton->setChecked(harian);
    _periodeButton->setChecked(!harian);
    _startPill->setValue(dateText(_start));
    _startPill->setLabel(harian ? u"Tanggal"_s : u"Tanggal Awal"_s);
    _endPill->setValue(dateText(_end));
    _endPill->setEnabled(!harian);   // dimmed, and taps do nothing
    _previewCard->setVisible(!harian);
    _renderTotals();
}

// Writes the five amounts from _totals and the fixed costs. If fixedCosts or its total throws,
// biayaTetap stays empty and only the net profit reads "Di luar batas". If fixedCosts itself
// threw, the period preview gets a default-built FixedCosts.
void InputLabaBersihPage::_renderTotals()
{
    FixedCosts costs;
    std::optional<qint64> biayaTetap;
    try {
        costs = fixedCosts(items());
        biayaTetap = costs.total();
    } catch (const std::exception &) {
        // a sum past the countable range: shown as such below
    }
    _penjualanValue->setText(formatRupiah(_totals.penjualan));
    _hppValue->setText(formatRupiah(_totals.hpp));
    _labaKotorValue->setText(formatRupiah(_totals.labaKotor()));
    _bebanUsahaValue->setText(formatRupiah(_totals.bebanUsaha));
    _labaBersihValue->setText(biayaTetap ? formatRupiah(_totals.labaBersih(*biayaTetap)) : u"Di luar batas"_s);
    // In daily mode the preview card is hidden, so its text is left as it was.
    if (_mode == InputMode::periode)
        _previewText->setText(previewText(_start, _end, costs));
}

void InputLabaBersihPage::_renderEnabled()
{
    // The report and fetch buttons both need a business ID, so both stay disabled until _idUsaha
    // holds one.
    _laporanButton->setEnabled(_idUsaha.has_value());
    _tampilkanButton->setEnabled(_idUsaha.has_value());
}

void InputLabaBersihPage::_renderSaving()
{
    _saveButton->setBusy(_saving);
}
