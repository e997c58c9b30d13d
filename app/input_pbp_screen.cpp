/*
 * Builds the stock page's screen from three stacked cards: date, search and save; the category
 * filter; and the editable stock table. The screen decides nothing itself. It raises a signal for
 * each user request and offers setters and widget getters for the page to use. The date card lays
 * itself out again on every resize, through an event filter, to set the save button's width and to
 * decide whether "Lihat Laporan" shares the buttons' line. Table cells are drawn and edited
 * through a delegate that wraps the table's own delegate and commits each keystroke to the model.
 */
#include "input_pbp_screen.h"

#include "input_pbp_model.h"
#include "model/stok_day.h"
#include "widget/date_pill.h"
#include "widget/flow_layout.h"
#include "widget/icons.h"
#include "widget/preset_chip.h"
#include "widget/save_button.h"
#include "widget/theme.h"
#include "widget/wide_table.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBodyHeight = 420;   // the table's rows scroll inside this height

// The editable cells: the table's card look, a field outline, and a line edit that hands every
// keystroke to the model (which keeps the typing rule) and shows what the model kept.
class CellDelegate final : public QStyledItemDelegate
{
public:
    // Painting and sizing go through the wrapped delegate, so the cells keep the table's card
    // look. This class only adds the field outline and the line-edit editor. It keeps the wrapped
    // delegate as a plain pointer and never deletes it.
    CellDelegate(QAbstractItemDelegate *cards, QObject *parent) : QStyledItemDelegate(parent), _cards(cards) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        _cards->paint(p, option, index);
        // The flags come from the model's flags(), so any cell the model reports as not editable
        // keeps only the card look and gets no outline.
        if (!(index.flags() & Qt::ItemIsEditable))
            return;
        // save and restore keep the pen, brush and antialiasing hint from leaking into later
        // painting with the same painter.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(theme::fieldOutline(), 1));
        p->setBrush(Qt::NoBrush);
        // The outline uses the same rectangle that updateEditorGeometry gives the editor, so an
        // open line edit sits exactly over the drawn field.
        p->drawRoundedRect(fieldRect(option.rect), 8, 8);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return _cards->sizeHint(option, index);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(u"stokCellEditor"_s);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFrame(false);
        // The hint only asks on-screen keyboards for a number pad. The model's setData still
        // decides which text is kept.
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit->setStyleSheet(u"QLineEdit { background: white; border: 1px solid "_s + theme::css(theme::fieldFocus())
                            + u"; border-radius: 8px; font-weight: 600; }"_s);
        // The guard keeps the lambda from touching an editor that has already been destroyed.
        // commitData is a signal, so the const_cast is needed to emit it from this const method.
        // textEdited fires only for user typing, never for the setText in setEditorData, so
        // writing back the model's text does not loop.
        QPointer<QLineEdit> guard(edit);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this, guard] {
            if (guard)
                emit const_cast<CellDelegate *>(this)->commitData(guard);
        });
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // This runs when the editor opens and again whenever the model reports a change to the
        // edited cell. An identical text returns early, so the cursor and selection are not
        // disturbed while typing.
        auto *edit = static_cast<QLineEdit *>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        if (edit->text() == text)
            return;
        // This is true only for a fresh editor: one that is empty and not yet typed into. For
        // example, tapping a cell that holds "12" sets "12", puts the cursor at the end, and then
        // selects everything on the next event-loop turn, after the current event handling ends.
        // An empty model text never gets this far, because of the early return.
        const bool opening = edit->text().isEmpty() && !edit->isModified();
        edit->setText(text);
        edit->setCursorPosition(int(text.size()));
        if (opening)   // a tap on the field takes its whole text
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The raw typed text goes to the model unfiltered. The model's data change then brings
        // back the text it actually kept, through setEditorData.
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(fieldRect(option.rect).toRect());
    }

private:
    // The field is 8 px in from each side, at most 110 px wide and 32 px tall, and centred in the
    // cell. For example, a 200-px cell gives 110, and a 100-px cell gives 84. The 0.5 offsets put
    // 1-px strokes on pixel centres.
    static QRectF fieldRect(const QRect &cell)
    {
        const qreal w = std::min<qreal>(cell.width() - 16, 110);
        return QRectF(cell.center().x() - w / 2 + 0.5, cell.center().y() - 16 + 0.5, w, 32);
    }

    QAbstractItemDelegate *_cards;
};

// The style rule targets the frame by its object name, so child frames with other names don't
// inherit the fill or the radius.
QFrame *sectionCard(QWidget *parent, const QString &name, const QColor &fill = theme::frosted())
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(u"QFrame#"_s + name + u" { background: "_s + theme::css(fill)
                        + u"; border-radius: 16px; }"_s);
    return card;
}

// The column of a titled card.
QVBoxLayout *titledColumn(QFrame *card, const QString &title, int spacing)
{
    // The caller adds its own widgets below the title label that this adds first.
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(spacing);
    auto *label = new QLabel(title, card);
    label->setStyleSheet(u"font-weight: bold; font-size: 16px; color: "_s + theme::css(theme::text()) + u";"_s);
    col->addWidget(label);
    return col;
}

// The fixed 36-px height keeps the buttons level when _arrangeDateCard puts them on the same grid
// row. The hover rule swaps in the chip fill.
QPushButton *softButton(std::optional<AppIcon> icon, const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    if (icon)
        b->setIcon(appIcon(*icon));
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(36);
    b->setStyleSheet(u"QPushButton { background: white; color: "_s + theme::css(theme::text())
                     + u"; border: 1px solid "_s + theme::css(theme::hint())
                     + u"; border-radius: 16px; padding: 6px 12px; font-weight: 600; }"
                       u"QPushButton:hover { background: "_s + theme::css(theme::chipFill()) + u"; }"_s);
    return b;
}

} // namespace

InputPBPScreen::InputPBPScreen(StokTableModel *model, QWidget *parent) : QWidget(parent)
{
    // Top to bottom: the date and search card, the category card, the table card, then a stretch
    // that keeps them at the top.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 24);
    column->setSpacing(14);
    column->addWidget(_dateAndSearchCard());
    column->addWidget(_kategoriCard());
    column->addWidget(_tableCard(model));
    column->addStretch(1);
}

QWidget *InputPBPScreen::_dateAndSearchCard()
{
    auto *card = sectionCard(this, u"dateAndSearchCard"_s);
    QVBoxLayout *col = titledColumn(card, u"Tanggal & Pencarian"_s, 12);

    // The three buttons are only parented to the card here. _arrangeDateCard places them in this
    // grid.
    _buttons = new QGridLayout;
    _buttons->setHorizontalSpacing(8);
    _buttons->setVerticalSpacing(8);
    _pick = softButton(AppIcon::DateRange, u"Minggu, pilih tanggal"_s, u"pilihTanggal"_s, card);
    _clear = softButton(std::nullopt, u"Clear"_s, u"clearTanggal"_s, card);
    _laporan = softButton(AppIcon::Receipt, u"Lihat Laporan"_s, u"lihatLaporan"_s, card);
    col->addLayout(_buttons);

    _search = new QLineEdit(card);
    _search->setObjectName(u"cariBahan"_s);
    _search->setPlaceholderText(u"Cari ID atau Nama Barang"_s);
    _search->addAction(appIcon(AppIcon::Search), QLineEdit::LeadingPosition);
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(40);
    _search->setStyleSheet(u"QLineEdit { background: white; border: 1px solid "_s + theme::css(theme::hint())
                           + u"; border-radius: 14px; padding: 0 8px; }"_s);
    col->addWidget(_search);

    // The pill shows a dash until setDateText passes in the date.
    _datePill = new DatePill(u"Tanggal"_s, u"\u2014"_s, card);
    col->addWidget(_datePill);

    auto *chipsHost = new QWidget(card);
    auto *chips = new FlowLayout(chipsHost, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    // There is one chip per preset. Each chip carries its key as a dynamic property, so
    // presetButton can find it later, and a click emits that key.
    for (const period::Preset &preset : stok_day::presets()) {
        auto *chip = new PresetChip(preset.label, chipsHost);
        chip->setProperty("presetKey", preset.key);
        chips->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, key = preset.key] { emit presetChosen(key); });
    }
    col->addWidget(chipsHost);

    _save = new SaveButton(u"Simpan"_s, AppIcon::Save, QMargins(0, 0, 0, 0), card);
    _save->setObjectName(u"simpanButton"_s);
    col->addWidget(_save, 0, Qt::AlignLeft);
    // _dateCard and the filter must be set before the first _arrangeDateCard, which reads the
    // card's width. The filter repeats the arrangement on every resize.
    _dateCard = card;
    card->installEventFilter(this);
    _arrangeDateCard();

    connect(_pick, &QPushButton::clicked, this, &InputPBPScreen::pickDateRequested);
    connect(_datePill, &DatePill::clicked, this, &InputPBPScreen::pickDateRequested);
    connect(_clear, &QPushButton::clicked, this, &InputPBPScreen::clearDateRequested);
    connect(_laporan, &QPushButton::clicked, this, &InputPBPScreen::laporanRequested);
    connect(_save, &SaveButton::pressed, this, &InputPBPScreen::saveRequested);
    // The text is trimmed and lower-cased before it leaves, which is the form
    // StokTableModel::setSearch expects.
    connect(_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { emit searchChanged(text.trimmed().toLower()); });
    return card;
}

QWidget *InputPBPScreen::_kategoriCard()
{
    auto *card = sectionCard(this, u"kategoriCard"_s);
    QVBoxLayout *col = titledColumn(card, u"Filter Kategori"_s, 10);
    _kategori = new QComboBox(card);
    _kategori->setObjectName(u"kategoriBox"_s);
    _kategori->setPlaceholderText(u"Pilih Kategori"_s);
    _kategori->setMinimumHeight(40);
    _kategori->setMaxVisibleItems(8);   // about 320 px of entries
    _kategori->setIconSize(QSize(18, 18));
    _kategori->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // This caps the popup list at the same 320 px, whatever the style would otherwise give it.
    _kategori->view()->setMaximumHeight(320);
    _kategori->setStyleSheet(u"QComboBox { background: white; border: 1px solid "_s + theme::css(theme::hint())
                             + u"; border-radius: 14px; padding: 0 12px 0 40px; }"
                               u"QComboBox::drop-down { border: none; width: 28px; }"
                               u"QComboBox::down-arrow { image: url("_s + iconResource(AppIcon::ExpandMore)
                             + u"); width: 18px; height: 18px; }"_s);
    // The category icon leads the box before a choice as after it.
    auto *icon = new QLabel(_kategori);
    icon->setPixmap(iconPixmap(AppIcon::Inventory, theme::ink(), 18));
    // The label ignores the mouse, so a click on the icon still opens the combo box. Its 14-px
    // offset falls inside the 40-px left padding in the style sheet.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setGeometry(14, 11, 18, 18);
    col->addWidget(_kategori);
    // activated fires only for a user's choice, not for setCurrentIndex, so the page hears only
    // real picks.
    connect(_kategori, &QComboBox::activated, this, [this](int i) { emit kategoriChosen(_kategori->itemText(i)); });
    return card;
}

QWidget *InputPBPScreen::_tableCard(StokTableModel *model)
{
    auto *card = sectionCard(this, u"tableCard"_s, theme::tableGlass());
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(12, 12, 12, 12);
    _table = new WideTable(StokTableModel::baseWidths(), card);
    _table->setModel(model);
    QTableView *view = _table->view();
    // The view's current delegate, which paints the card look, is wrapped rather than replaced.
    // _table owns the new delegate.
    view->setItemDelegate(new CellDelegate(view->itemDelegate(), _table));
    // CurrentChanged opens the editor as soon as a cell becomes current, and AnyKeyPressed lets
    // typing start an edit without a click.
    view->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                          | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The height is fixed at 420 px of rows plus the header's minimum height plus 16, so rows
    // scroll inside the card instead of growing it.
    _table->setFixedHeight(kBodyHeight + _table->header()->minimumHeight() + 16);
    col->addWidget(_table);
    return card;
}

bool InputPBPScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the date card matter. Everything else goes on to the base class.
    if (watched == _dateCard && event->type() == QEvent::Resize)
        _arrangeDateCard();
    return QWidget::eventFilter(watched, event);
}

void InputPBPScreen::_arrangeDateCard()
{
    // 32 takes off the 16-px left and right margins that titledColumn gives the card.
    const int available = _dateCard->contentsRect().width() - 32;
    _save->setFixedWidth(std::max(0, qRound(simpanButtonWidth(available))));
    // For example, 400 px of room gets "Menyimpan Laporan...", while 300 px gets the shorter
    // "Menyimpan...".
    _save->setBusyLabel(available >= 380 ? u"Menyimpan Laporan..."_s : u"Menyimpan..."_s);
    // "Lihat Laporan" sits at the right end of the buttons' line, or on a line of its own when narrow.
    const int oneLine = _pick->sizeHint().width() + _clear->sizeHint().width() + _laporan->sizeHint().width() + 24;
    // Each arrangement starts from an empty grid, so a button is never left in the cell it held at
    // the previous width.
    for (QWidget *w : {static_cast<QWidget *>(_pick), static_cast<QWidget *>(_clear),
                       static_cast<QWidget *>(_laporan)})
        _buttons->removeWidget(w);
    _buttons->addWidget(_pick, 0, 0);
    _buttons->addWidget(_clear, 0, 1);
    // Column 2 stays empty and takes the spare width, pushing column 3 to the right edge.
    _buttons->setColumnStretch(2, 1);
    if (available >= oneLine)
        _buttons->addWidget(_laporan, 0, 3);
    else
        _buttons->addWidget(_laporan, 1, 0, 1, 3, Qt::AlignLeft);
}

void InputPBPScreen::setDateText(const QString &text)
{
    _datePill->setValue(text);
}

void InputPBPScreen::setCategories(const QStringList &entries, const std::optional<QString> &selected)
{
    // Rebuilding the entries clears and resets the index. The blocker keeps those changes from
    // reaching listeners. A selection that is not among the entries gives indexOf -1, which shows
    // the "Pilih Kategori" hint.
    const QSignalBlocker block(_kategori);
    _kategori->clear();
    for (const QString &e : entries)
        _kategori->addItem(e);
    _kategori->setCurrentIndex(selected ? int(entries.indexOf(*selected)) : -1);
}

void InputPBPScreen::setSaving(bool saving)
{
    _save->setBusy(saving);
}

void InputPBPScreen::setLoading(bool loading)
{
    _table->setLoading(loading);
}

QPushButton *InputPBPScreen::presetButton(const QString &key) const
{
    // findChildren searches recursively, so it reaches the chips inside chipsHost. It returns
    // nullptr when no chip carries the key.
    for (auto *chip : findChildren<PresetChip *>())
        if (chip->property("presetKey").toString() == key)
            return chip;
    return nullptr;
}
