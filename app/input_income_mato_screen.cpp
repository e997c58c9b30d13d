// The screen of the income-per-mato input: the period card with its save button, the figure rows,
// the percentage box, the mato total with its formula, and the result bar.
#include "input_income_mato.h"

#include "model/income_mato.h"
#include "widget/date_pill.h"
#include "widget/flow_layout.h"
#include "widget/icons.h"
#include "widget/input_frame.h"
#include "widget/preset_chip.h"
#include "widget/range_badge.h"
#include "widget/save_button.h"
#include "widget/section_card.h"
#include "widget/style_helpers.h"
#include "widget/theme.h"

#include "app_clock.h"
#include "format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace income_mato;

namespace {

// The form column stops growing at this width.
constexpr int kMaxContentWidth = 980;
// Below this page width resizeEvent narrows the side margins from 16 to 8.
constexpr int kPhoneWidth = 480;

// A px of 0 or less keeps the widget's default font size. Otherwise it is rounded to whole pixels,
// so 16.4 gives 16.
QLabel *boldLabel(const QString &text, QWidget *parent, double px = 0)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    if (px > 0)
        f.setPixelSize(int(std::lround(px)));
    label->setFont(f);
    label->setStyleSheet(u"color: "_s + theme::css(theme::text()) + u"; background: transparent;"_s);
    return label;
}

// A rounded translucent row with a black outline.
QFrame *glassRow(const QString &name, QWidget *parent, const QColor &fill = theme::glassTile())
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    // The selector is scoped to the object name, so the fill, border and radius do not cascade
    // into the labels inside the frame.
    frame->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 18px; }"_s.arg(
        name, theme::css(fill), theme::css(theme::ink())));
    return frame;
}

// An info row: the label at the left and the amount at the right, both bold.
QFrame *infoTile(const QString &name, QLabel *&title, QLabel *&value, QWidget *parent,
                 const QColor &fill = theme::glassTile())
{
    // Both labels come back through the reference parameters so the caller can keep them as
    // members. The value label is named after the tile plus "Value", the name shownText looks up.
    QFrame *tile = glassRow(name, parent, fill);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    title = boldLabel(QString(), tile);
    title->setWordWrap(true);
    // The amount reads rupiah zero until the first render replaces it.
    value = boldLabel(formatRupiah(0), tile);
    value->setObjectName(name + u"Value"_s);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Stretch 1 lets the title take the spare width and wrap, while the amount keeps its natural
    // width at the right.
    row->addWidget(title, 1);
    row->addWidget(value);
    return tile;
}

QLabel *pill(QWidget *parent, const QString &name)
{
    auto *label = boldLabel(QString(), parent);
    label->setObjectName(name);
    // This stylesheet replaces the one boldLabel set; the font stays bold, and a white rounded
    // background with an outline is added.
    label->setStyleSheet(u"QLabel#%1 { background: white; color: %2; border: 1px solid %3; border-radius: 12px;"
                         " padding: 4px 12px; }"_s.arg(name, theme::css(theme::text()), theme::css(theme::ink())));
    return label;
}

QString dateText(QDate d)
{
    // An unset date shows an em dash on the pill.
    return d.isValid() ? formatTanggal(d, u"d MMM yyyy"_s) : u"\u2014"_s;
}

QString formulaHtml(int karyawan, int pemilik)
{
    const QString k = QString::number(karyawan);
    const QString p = QString::number(pemilik);
    // The karyawan share fills %1 three times and the owner share fills %2 once, so both must come
    // from the same split.
    return u"<b>Laba bersih </b>akan dibagi menjadi dua bagian:<br>"
           "- %1% untuk karyawan<br>"
           "- %2% untuk pemilik usaha<br><br>"
           "Untuk menghitung Income per Mato, <b>ambil %1% bagian karyawan </b>"
           "lalu dibagi dengan total poin mato seluruh pegawai.<br><br>"
           "Rumus:<br>"
           "<b>Income per Mato = (%1% \u00d7 Laba Bersih) \u00f7 Total Mato usaha</b>"_s.arg(k, p);
}

} // namespace

QWidget *InputIncomeMato::_buildContent()
{
    auto *content = new QWidget;
    // The column sits inside _centre, whose side margins resizeEvent adjusts; the whole body
    // scrolls through scrollingBody.
    _centre = new QHBoxLayout(content);
    _centre->setContentsMargins(16, 8, 16, 24);
    auto *column = new QWidget(content);
    column->setMaximumWidth(kMaxContentWidth);
    _centre->addWidget(column);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    col->addWidget(_buildPeriodCard());
    _underBadge = new RangeBadge(column);
    col->addWidget(_underBadge, 0, Qt::AlignLeft);

    QLabel *labaTitle = nullptr;
    // infoTile fills labaTitle through the reference, so its text can only be set after the call.
    col->addWidget(infoTile(u"labaBersih"_s, labaTitle, _labaValue, column));
    labaTitle->setText(u"LABA BERSIH"_s);
    col->addWidget(_buildPercentBox());
    // The karyawan and owner titles are kept as members because _renderPct rewrites them with the
    // current percentages.
    col->addWidget(infoTile(u"bagianKaryawan"_s, _karyawanTitle, _karyawanValue, column));
    col->addWidget(infoTile(u"bagianPemilik"_s, _pemilikTitle, _pemilikValue, column));
    col->addWidget(_buildMatoRow());

    _formulaBox = glassRow(u"formulaBox"_s, column);
    auto *formula = new QVBoxLayout(_formulaBox);
    formula->setContentsMargins(20, 14, 20, 14);
    _formulaText = new QLabel(_formulaBox);
    _formulaText->setTextFormat(Qt::RichText);
    _formulaText->setWordWrap(true);
    _formulaText->setStyleSheet(u"color: "_s + theme::css(theme::text()) + u"; background: transparent;"_s);
    formula->addWidget(_formulaText);
    // The formula box starts hidden; the info button shows it through _showInfo and _renderPct.
    _formulaBox->setVisible(false);
    col->addWidget(_formulaBox);

    QLabel *incomeTitle = nullptr;
    // The result tile gets the resultBar fill instead of the glass fill of the other rows.
    col->addWidget(infoTile(u"incomePerMato"_s, incomeTitle, _incomeValue, column, theme::resultBar()));
    incomeTitle->setText(u"INCOME PER MATO"_s);
    col->addStretch(1);

    return scrollingBody(content);
}

QWidget *InputIncomeMato::_buildPeriodCard()
{
    auto *card = new SectionCard;
    QVBoxLayout *body = card->body();

    auto *head = new QHBoxLayout;
    head->addWidget(boldLabel(u"Tanggal (Rentang)"_s, card, 16));
    head->addStretch(1);
    _laporanButton = new QPushButton(appIcon(AppIcon::Receipt, theme::ink(), 18), u"Lihat Laporan"_s, card);
    _laporanButton->setObjectName(u"lihatLaporan"_s);
    _laporanButton->setStyleSheet(outlinedButtonStyle());
    _laporanButton->setCursor(Qt::PointingHandCursor);
    // Disabled without a fixed business ID, which matches the early return in
    // _openLaporanIncomeMato.
    _laporanButton->setEnabled(!_idUsaha.isEmpty());
    // The returned task is discarded; the click only starts the coroutine.
    connect(_laporanButton, &QPushButton::clicked, this, [this] { _openLaporanIncomeMato(); });
    head->addWidget(_laporanButton);
    body->addLayout(head);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    auto *range = new QPushButton(appIcon(AppIcon::DateRange, Qt::white, 18), u"Rentang Tanggal"_s, card);
    range->setObjectName(u"rentangTanggal"_s);
    range->setStyleSheet(filledButtonStyle());
    range->setCursor(Qt::PointingHandCursor);
    connect(range, &QPushButton::clicked, this, [this] { _openRangePicker(); });
    auto *clear = new QPushButton(u"Clear"_s, card);
    clear->setObjectName(u"clearDates"_s);
    clear->setStyleSheet(outlinedButtonStyle());
    clear->setCursor(Qt::PointingHandCursor);
    connect(clear, &QPushButton::clicked, this, &InputIncomeMato::clearDates);
    actions->addWidget(range);
    actions->addWidget(clear);
    actions->addStretch(1);
    body->addLayout(actions);

    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    // Both pills start on the dash for an unset date, until _renderPeriod fills them.
    _startPill = new DatePill(u"Tanggal Awal"_s, dateText({}), card);
    connect(_startPill, &DatePill::clicked, this, [this] { _selectDate(true); });
    _endPill = new DatePill(u"Tanggal Akhir"_s, dateText({}), card);
    connect(_endPill, &DatePill::clicked, this, [this] { _selectDate(false); });
    pills->addWidget(_startPill, 1);
    pills->addWidget(boldLabel(u"-"_s, card));
    pills->addWidget(_endPill, 1);
    body->addLayout(pills);

    auto *chipsHost = new QWidget(card);
    auto *chips = new FlowLayout(chipsHost, 8);
    for (const period::Preset &preset : presets()) {
        auto *chip = new PresetChip(preset.label, chipsHost);
        // The key is kept as a property so presetChip and _renderPeriod can match each chip to its
        // preset.
        chip->setProperty("presetKey", preset.key);
        chips->addWidget(chip);
        _chips.append(chip);
        // Each lambda captures its own copy of the key, so every chip applies its own preset.
        connect(chip, &QPushButton::clicked, this, [this, key = preset.key] { applyPreset(key); });
    }
    body->addWidget(chipsHost);

    _cardBadge = new RangeBadge(card);
    body->addWidget(_cardBadge, 0, Qt::AlignLeft);

    _saveButton = new SaveButton(u"Simpan"_s, AppIcon::Save, QMargins(0, 4, 0, 0), card);
    _saveButton->setObjectName(u"simpanButton"_s);
    _saveButton->setBusyLabel(u"Menyimpan..."_s);
    _saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A press while a save is running is refused inside simpanKeSupabase by the _saving check.
    connect(_saveButton, &SaveButton::pressed, this, [this] { simpanKeSupabase(); });
    auto *saveRow = new QHBoxLayout;
    saveRow->setSpacing(0);
    saveRow->addWidget(_saveButton, 1);
    // The expanding spacer takes any width beyond the button's cap, so a capped button stays at
    // the left.
    saveRow->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    body->addLayout(saveRow);

    // The card reports its inner width, which caps the save button through _arrange; 600 is used
    // until the first report arrives.
    connect(card, &SectionCard::innerWidthChanged, this, &InputIncomeMato::_arrange);
    _arrange(600);
    return card;
}

QWidget *InputIncomeMato::_buildPercentBox()
{
    // Created without a parent; adding it to the column layout later gives it one.
    QFrame *box = glassRow(u"percentBox"_s, nullptr);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(boldLabel(u"Atur Persentase"_s, box), 1);
    _pemilikPill = pill(box, u"pemilikPill"_s);
    head->addWidget(_pemilikPill);
    column->addLayout(head);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(10);
    _slider = new QSlider(Qt::Horizontal, box);
    _slider->setObjectName(u"pctSlider"_s);
    _slider->setRange(0, 100);
    _slider->setSingleStep(1);
    _slider->setPageStep(10);
    // The slider carries the owner's share, not the employees', so it starts at 100 minus
    // _pctKaryawan.
    _slider->setValue(pctPemilik());
    _slider->setToolTip(u"Pemilik"_s);
    // The equality check skips values that already match the owner share. _renderPct also blocks
    // the slider's signals while it sets the value.
    connect(_slider, &QSlider::valueChanged, this, [this](int v) {
        if (v != pctPemilik())
            setPctPemilik(v);
    });
    _pctField = new QLineEdit(QString::number(pctPemilik()), box);
    _pctField->setObjectName(u"pctPemilikField"_s);
    _pctField->setFixedWidth(64);
    _pctField->setAlignment(Qt::AlignCenter);
    _pctField->setInputMethodHints(Qt::ImhDigitsOnly);
    // textEdited fires only on user edits, so the setText calls in setPctPemilik and _onPctTyped
    // do not loop back here.
    connect(_pctField, &QLineEdit::textEdited, this, &InputIncomeMato::_onPctTyped);
    controls->addWidget(_slider, 1);
    controls->addWidget(_pctField);
    controls->addWidget(boldLabel(u"%"_s, box));
    column->addLayout(controls);
    return box;
}

QWidget *InputIncomeMato::_buildMatoRow()
{
    QFrame *row = glassRow(u"matoRow"_s, nullptr);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(20, 10, 12, 10);
    line->setSpacing(10);
    auto *title = boldLabel(u"TOTAL MATO SEMUA PEGAWAI"_s, row);
    title->setWordWrap(true);
    line->addWidget(title, 1);
    _matoValue = pill(row, u"totalMatoValue"_s);
    line->addWidget(_matoValue);
    // The icon is set only in _renderPct, which the constructor calls.
    _infoButton = new QPushButton(row);
    _infoButton->setObjectName(u"formulaInfo"_s);
    _infoButton->setFlat(true);
    _infoButton->setCursor(Qt::PointingHandCursor);
    _infoButton->setToolTip(u"Rumus Income per Mato"_s);
    _infoButton->setIconSize(QSize(22, 22));
    _infoButton->setStyleSheet(u"QPushButton { border: none; background: transparent; padding: 4px; }"_s);
    connect(_infoButton, &QPushButton::clicked, this, [this] {
        // Each click flips _showInfo; _renderPct then shows or hides the formula box and recolours
        // the icon.
        _showInfo = !_showInfo;
        _renderPct();
    });
    line->addWidget(_infoButton);
    return row;
}

void InputIncomeMato::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A phone keeps its width for the cards.
    const int side = width() < kPhoneWidth ? 8 : 16;
    _centre->setContentsMargins(side, 8, side, 24);
}

void InputIncomeMato::_arrange(int cardWidth)
{
    // A negative width from simpanButtonWidth is floored at 0.
    _saveButton->setMaximumWidth(std::max(0, qRound(simpanButtonWidth(cardWidth))));
}

PresetChip *InputIncomeMato::presetChip(const QString &key) const
{
    // Linear search over the chips; an unknown key gives null.
    for (PresetChip *chip : _chips)
        if (chip->property("presetKey").toString() == key)
            return chip;
    return nullptr;
}

QString InputIncomeMato::shownText(const QString &objectName) const
{
    // Searches every descendant label by object name, and the first match wins. An unknown name
    // gives an empty string.
    const auto *label = findChild<QLabel *>(objectName);
    return label ? label->text() : QString();
}

void InputIncomeMato::_renderPeriod()
{
    _startPill->setValue(dateText(_start));
    _endPill->setValue(dateText(_end));
    // Both badges receive the same optional day count.
    const std::optional<qint64> days = rangeDays(_start, _end);
    _cardBadge->setDays(days);
    _underBadge->setDays(days);
    const QDate today = app_clock::today();
    // A chip is selected only when its preset, resolved for today, equals the current start and
    // end. Dates picked by hand that happen to match a preset also select it.
    for (PresetChip *chip : std::as_const(_chips))
        chip->setSelected(period::pick(presets(), chip->property("presetKey").toString(), today)
                          == std::optional<period::Period>(period::Period{_start, _end}));
}

void InputIncomeMato::_renderFigures()
{
    // With no complete period the stored figures are shown, which are zero after clearDates. With
    // a period they appear only once they are loaded for it.
    const bool noPeriod = !_start.isValid() || !_end.isValid();
    if (!noPeriod && !figuresLoaded()) {
        // Loading, or the load failed: nothing of another period is shown.
        for (QLabel *value : {_labaValue, _karyawanValue, _pemilikValue, _incomeValue, _matoValue})
            value->setText(u"\u2014"_s);
        return;
    }
    _labaValue->setText(formatRupiah(_labaBersih.rounded()));
    _matoValue->setText(QString::number(_totalMato));
    // If figures() throws, the three derived amounts read "Di luar batas" while laba and mato
    // still show.
    try {
        const Figures shown = figures(_labaBersih, _pctKaryawan, _totalMato);
        _karyawanValue->setText(formatRupiah(shown.bagianKaryawan));
        _pemilikValue->setText(formatRupiah(shown.bagianPemilik));
        _incomeValue->setText(formatRupiah(shown.incomePerMato));
    } catch (const std::exception &) {
        for (QLabel *value : {_karyawanValue, _pemilikValue, _incomeValue})
            value->setText(u"Di luar batas"_s);
    }
}

void InputIncomeMato::_renderPct()
{
    const int karyawan = _pctKaryawan;
    const int pemilik = pctPemilik();
    _pemilikPill->setText(u"Pemilik: "_s + QString::number(pemilik) + u"%"_s);
    // Signals are blocked so pushing the value back does not call setPctPemilik again.
    if (_slider->value() != pemilik) {
        const QSignalBlocker quiet(_slider);
        _slider->setValue(pemilik);
    }
    _slider->setToolTip(QString::number(pemilik) + u"%"_s);
    _karyawanTitle->setText(u"BAGIAN KARYAWAN ("_s + QString::number(karyawan) + u"% LABA BERSIH)"_s);
    _pemilikTitle->setText(u"BAGIAN PEMILIK USAHA ("_s + QString::number(pemilik) + u"% LABA BERSIH)"_s);
    // The formula text is refreshed on every call, even while hidden, so it is current the moment
    // it is shown.
    _formulaText->setText(formulaHtml(karyawan, pemilik));
    _formulaBox->setVisible(_showInfo);
    _infoButton->setIcon(appIcon(AppIcon::Info, _showInfo ? theme::ink() : theme::hint(), 22));
}

void InputIncomeMato::_renderSaving()
{
    // The button's busy state mirrors _saving, which simpanKeSupabase raises and its scope guard
    // lowers.
    _saveButton->setBusy(_saving);
}
