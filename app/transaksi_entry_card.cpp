/*
 * A card that edits one EntryRow of kind Penjualan or Beban and holds its own copy of the row.
 * Each user edit updates that copy and emits edited with the whole row; the delete button emits
 * only the row's uid. _syncControls decides whether the sub-channel dropdown or the name field
 * shows, based on the current kategori and subkategori. It runs at construction and after each
 * dropdown choice. Every control is connected through a user-only signal (activated, textEdited,
 * amountEdited), so the setup calls here emit nothing.
 */
#include "transaksi_entry_card.h"
#include "widget/theme.h"

#include "widget/icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A small muted caption placed above each control. Its size comes from the sheet, not from a
    // font.
    label->setStyleSheet(u"color: "_s + theme::css(theme::mutedText()) + u"; font-size: 11px;"_s);
    return label;
}

// The dense white field of the cards: faint grey outline, blue when focused.
QString fieldStyle(const QString &type)
{
    // %1 is the widget class, so the same rules fit both combo boxes and line edits and reach no
    // other class.
    return u"%1 { background: white; color: %2; border: 1px solid %3; border-radius: 10px; padding: 4px 8px; } "
           "%1:focus { border-color: %4; }"_s
        .arg(type, theme::css(theme::text()), theme::css(theme::fieldOutline()), theme::css(theme::fieldFocus()));
}

QComboBox *dropdown(const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    // The popup list is styled separately because the field rule does not reach the dropdown's
    // item view.
    box->setStyleSheet(fieldStyle(u"QComboBox"_s) + u" QComboBox QAbstractItemView { background: white; color: "_s
        + theme::css(theme::darkPressed()) + u"; }"_s);
    return box;
}

QLineEdit *pillField(const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setStyleSheet(fieldStyle(u"QLineEdit"_s));
    return field;
}

} // namespace

EntryCard::EntryCard(RowKind kind, EntryRow row, QWidget *parent)
    : QFrame(parent), _kind(kind), _row(std::move(row))
{
    // The kind picks the card colours, the category list, and whether a sub-channel dropdown
    // exists.
    const bool sales = kind == RowKind::Penjualan;
    setObjectName(u"entryCard"_s);
    setStyleSheet(u"QFrame#entryCard { background: %1; border: 1px solid %2; border-radius: 14px; }"_s.arg(
        theme::css(sales ? theme::salesCard() : theme::costCard()),
        theme::css(sales ? theme::salesCardOutline() : theme::costCardOutline())));

    _title = new QLabel(_row.key, this);
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    _delete = new QToolButton(this);
    _delete->setIcon(appIcon(AppIcon::Delete, theme::deleteIcon()));
    _delete->setToolTip(u"Hapus baris"_s);
    _delete->setAutoRaise(true);
    // The card only reports the uid; removing it is left to whoever listens.
    connect(_delete, &QToolButton::clicked, this, [this] { emit deleteRequested(_row.uid); });

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(_title, 1);
    titleRow->addWidget(_delete);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(6);
    layout->addLayout(titleRow);

    // Expense categories are used as given, while sales categories contribute only their names.
    const QStringList kategoriItems = [&] {
        if (!sales)
            return kategoriBeban();
        QStringList names;
        for (const auto &k : kategoriPenjualan())
            names << k.nama;
        return names;
    }();
    layout->addWidget(fieldLabel(sales ? u"Kategori Penjualan"_s : u"Kategori Beban Usaha"_s, this));
    _kategori = dropdown(kategoriItems, this);
    // A kategori not in the list gives index -1, which leaves the box with nothing selected.
    _kategori->setCurrentIndex(int(kategoriItems.indexOf(_row.kategori)));
    layout->addWidget(_kategori);
    // activated also fires when the user picks the current item again. On a sales card, that still
    // clears the chosen sub-channel.
    connect(_kategori, &QComboBox::activated, this, [this](int index) {
        _row.kategori = _kategori->itemText(index);
        if (_kind == RowKind::Penjualan)
            _row.subkategori.reset();   // a new category starts without a sub-channel
        _syncControls();
        emit edited(_row);
    });

    // On an expense card, _subLabel and _subkategori stay null; _syncControls returns before it
    // touches them.
    if (sales) {
        _subLabel = fieldLabel(u"Subkategori"_s, this);
        layout->addWidget(_subLabel);
        // Starts empty; _syncControls fills it with the chosen category's sub-channels.
        _subkategori = dropdown({}, this);
        _subkategori->setPlaceholderText(u"Pilih subkategori"_s);
        layout->addWidget(_subkategori);
        connect(_subkategori, &QComboBox::activated, this, [this](int index) {
            _row.subkategori = _subkategori->itemText(index);
            _syncControls();
            emit edited(_row);
        });
    }

    _namaLabel = fieldLabel(u"Isi nama lainnya"_s, this);
    layout->addWidget(_namaLabel);
    _nama = pillField(QString(), this);
    _nama->setText(_row.nama.value_or(QString()));
    layout->addWidget(_nama);
    // textEdited, unlike textChanged, does not fire for the setText call above.
    connect(_nama, &QLineEdit::textEdited, this, [this](const QString &text) {
        _row.nama = text;
        emit edited(_row);
    });

    layout->addWidget(fieldLabel(u"Jumlah"_s, this));
    auto *amountRow = new QHBoxLayout;
    auto *rp = new QLabel(u"Rp"_s, this);
    rp->setFont(bold);
    _amount = new MoneyField(this);
    _amount->setPlaceholderText(u"0"_s);
    _amount->setStyleSheet(fieldStyle(u"QLineEdit"_s));
    _amount->setAmountText(_row.amountText);
    amountRow->addWidget(rp);
    amountRow->addWidget(_amount, 1);
    layout->addLayout(amountRow);
    connect(_amount, &MoneyField::amountEdited, this, [this](const QString &text) {
        _row.amountText = text;
        emit edited(_row);
    });

    // Sets the initial visibility from the row as it was given.
    _syncControls();
}

// Only the title and the stored key change; no edited signal is sent.
void EntryCard::setKey(const QString &key)
{
    _row.key = key;
    _title->setText(key);
}

void EntryCard::_syncControls()
{
    if (_kind == RowKind::Beban) {
        // An expense card asks for a name only when the category equals kLainnya.
        const bool other = _row.kategori == QLatin1String(kLainnya);
        _namaLabel->setVisible(other);
        _nama->setVisible(other);
        return;
    }
    // Example: a category with sub-channels and no subkategori shows the dropdown with nothing
    // selected. Picking kLainnya hides it and shows the name field. The way back is picking a
    // category again, which clears subkategori. A category without sub-channels shows neither.
    const QStringList subs = subkategoriOf(_row.kategori);
    const bool named = !subs.isEmpty() && _row.subkategori == QLatin1String(kLainnya);
    const bool choosing = !subs.isEmpty() && !named;
    if (choosing) {
        // Refilling the box emits no signals while its items are replaced.
        const QSignalBlocker block(_subkategori);
        _subkategori->clear();
        _subkategori->addItems(subs);
        // A stored subkategori not among the sub-channels gives index -1, so nothing is shown as
        // selected.
        _subkategori->setCurrentIndex(_row.subkategori ? int(subs.indexOf(*_row.subkategori)) : -1);
    }
    _subLabel->setVisible(choosing);
    _subkategori->setVisible(choosing);
    _namaLabel->setVisible(named);
    _nama->setVisible(named);
}
