/*
 * Builds one fixed-cost card with a kind box, a delete button, a name field shown only for other
 * costs, and an amount field. The card keeps its own copy of the row's item, updates it on each
 * user edit and emits edited with the uid and the whole item, so the receiver can replace its row
 * by uid. The delete button only emits deleteRequested; confirming and removing the row are left
 * to the receiver. The signals used fire on user actions only, so filling the controls during
 * construction emits nothing.
 */
#include "input_laba_bersih_page_biaya.h"

#include "widget/icons.h"
#include "widget/money_field.h"
#include "widget/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace laba_bersih;

namespace {

// The combo box lists the kinds in this order, and the constructor selects by int(_item.jenis), so
// each enum value must equal its position here.
constexpr JenisBiaya kJenis[] = {JenisBiaya::sewa, JenisBiaya::servis, JenisBiaya::lainnya};

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(u"color: "_s + theme::css(theme::mutedText()) + u"; font-size: 11px;"_s);
    return label;
}

// The outlined box every control of the card sits in.
QString boxStyle()
{
    return u"QComboBox, QLineEdit, QFrame#nominalBox { background: white; color: %1; border: 1px solid %2;"
           " border-radius: 12px; padding: 6px 10px; min-height: 22px; }"
           " QComboBox:focus, QLineEdit:focus { border-color: %3; }"
           " QFrame#nominalBox QLineEdit { border: none; padding: 0; min-height: 0; background: transparent; }"
           " QComboBox::drop-down { border: none; width: 26px; }"
           " QComboBox::down-arrow { image: url(%4); width: 18px; height: 18px; }"
           " QComboBox QAbstractItemView { background: white; color: %1; }"_s
        .arg(theme::css(theme::text()), theme::css(theme::fieldOutline()), theme::css(theme::fieldFocus()),
             iconResource(AppIcon::ExpandMore));
}

// The money field's edit rule: digits regrouped, the caret at the end, at most 15 digits.
FieldEdit nominalRule(const FieldEdit &before, const FieldEdit &after)
{
    // Before and after are passed with an empty selection at the caret; the selection end of the
    // result becomes the new caret.
    const FieldValue v = formatNominalEdit({before.text, before.caret, before.caret}, {after.text, after.caret, after.caret});
    return {v.text, v.selectionEnd};
}

} // namespace

BiayaCard::BiayaCard(quint64 uid, BiayaItem item, QWidget *parent) : QFrame(parent), _uid(uid), _item(std::move(item))
{
    setObjectName(u"biayaCard"_s);
    setStyleSheet(u"QFrame#biayaCard { background: white; border-radius: 16px; } "_s + boxStyle());

    _jenis = new QComboBox(this);
    _jenis->setObjectName(u"jenisBox"_s);
    for (JenisBiaya j : kJenis)
        _jenis->addItem(jenisLabel(j));
    _jenis->setCurrentIndex(int(_item.jenis));
    connect(_jenis, &QComboBox::activated, this, [this](int index) {
        // Rejects any index outside kJenis, such as -1 when nothing is selected, before indexing
        // the array.
        if (index < 0 || index >= int(std::size(kJenis)))
            return;
        _item.jenis = kJenis[index];
        // Switching to or from an other cost shows or hides the name field; the typed name stays
        // in the item.
        _syncNama();
        emit edited(_uid, _item);
    });

    _delete = new QToolButton(this);
    _delete->setObjectName(u"hapusBaris"_s);
    _delete->setIcon(appIcon(AppIcon::Delete, theme::deleteIcon()));
    _delete->setToolTip(u"Hapus baris"_s);
    _delete->setAutoRaise(true);
    connect(_delete, &QToolButton::clicked, this, [this] { emit deleteRequested(_uid); });

    _namaBox = new QWidget(this);
    auto *namaCol = new QVBoxLayout(_namaBox);
    namaCol->setContentsMargins(0, 0, 0, 0);
    namaCol->setSpacing(2);
    // Starts with the row's name; textEdited fires only on typing, so this initial text emits
    // nothing.
    _nama = new QLineEdit(_item.nama, _namaBox);
    _nama->setObjectName(u"namaField"_s);
    _nama->setPlaceholderText(u"Nama biaya (misal: Sewa Tempat, Air, Parkir)"_s);
    connect(_nama, &QLineEdit::textEdited, this, [this](const QString &text) {
        _item.nama = text;
        emit edited(_uid, _item);
    });
    namaCol->addWidget(_nama);

    auto *nominalBox = new QFrame(this);
    nominalBox->setObjectName(u"nominalBox"_s);
    auto *nominalRow = new QHBoxLayout(nominalBox);
    nominalRow->setContentsMargins(0, 0, 0, 0);
    nominalRow->setSpacing(6);
    auto *rp = new QLabel(u"Rp"_s, nominalBox);
    rp->setStyleSheet(u"font-weight: bold; border: none; padding: 0; background: transparent;"_s);
    _nominal = new MoneyField(nominalRule, nominalBox);
    _nominal->setObjectName(u"nominalField"_s);
    _nominal->setPlaceholderText(u"0"_s);
    _nominal->setAmountText(nominalText(_item.nominal));
    // The card filters the amount field's events to catch its focus-in.
    _nominal->installEventFilter(this);
    connect(_nominal, &MoneyField::amountEdited, this, [this](const QString &text) {
        // parseNominal turns the grouped text back into the stored amount.
        _item.nominal = parseNominal(text);
        emit edited(_uid, _item);
    });
    nominalRow->addWidget(rp);
    nominalRow->addWidget(_nominal, 1);

    auto *jenisRow = new QHBoxLayout;
    jenisRow->setSpacing(6);
    jenisRow->addWidget(_jenis, 1);
    jenisRow->addWidget(_delete);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 14);
    col->setSpacing(4);
    col->addWidget(caption(u"Pilih Jenis Biaya"_s, this));
    col->addLayout(jenisRow);
    col->addSpacing(4);
    col->addWidget(_namaBox);
    col->addWidget(caption(u"Nominal"_s, this));
    col->addWidget(nominalBox);
    // Sets the name field's first visibility from the initial kind.
    _syncNama();
}

void BiayaCard::_syncNama()
{
    // Only an other cost has a name; a row switched away keeps it unseen.
    _namaBox->setVisible(_item.jenis == JenisBiaya::lainnya);
}

bool BiayaCard::eventFilter(QObject *watched, QEvent *event)
{
    // A click into the amount takes its whole text, so a new amount replaces the old one.
    if (watched == _nominal && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, _nominal, [field = _nominal] { field->selectAll(); });
    // The event still goes on to QFrame, so focus is handled as usual.
    return QFrame::eventFilter(watched, event);
}
