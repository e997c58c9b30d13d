/*
 * Builds the item cards and the collapsible category sections that hold them. A section turns its
 * category's rows into cards through syncRows: when the IDs match in the same order each card only
 * has its fields refreshed, otherwise _rebuild keeps cards by ID, creates the missing ones and
 * deletes the rest later. Typing into a card copies its editable fields back into its row, marks
 * the row edited and emits edited. The section passes this on as rowEdited, with the card's
 * position looked up when the signal fires. Search works in two steps: showMatching hides the
 * cards that do not match and updates the count pill, while highlight only outlines the matches.
 */
#include "input_bahan_pokok_page_card.h"

#include "model/word_search.h"
#include "widget/icons.h"
#include "widget/money_field.h"
#include "widget/style_helpers.h"
#include "widget/theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using bahan_pokok_entry::ItemRow;

namespace {

// One stylesheet for the pill fields and the money field; the readOnly selector gives the ID field
// the surface-variant background.
QString fieldStyle()
{
    return u"QLineEdit { background: white; color: %1; border: 1px solid %2; border-radius: 14px; padding: 6px 12px; }"
           " QLineEdit:focus { border-color: %3; } QLineEdit[readOnly=\"true\"] { background: %4; }"_s
        .arg(theme::css(theme::text()), theme::css(theme::fieldOutline()), theme::css(theme::fieldFocus()),
             theme::css(theme::surfaceVariant()));
}

// A caption above its field.
QWidget *labelled(const QString &caption, QLineEdit *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *label = new QLabel(caption, box);
    label->setStyleSheet(u"color: "_s + theme::css(theme::mutedText()) + u"; font-size: 11px;"_s);
    col->addWidget(label);
    col->addWidget(field);
    return box;
}

QLineEdit *pillField(const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setStyleSheet(fieldStyle());
    return field;
}

QToolButton *iconButton(AppIcon icon, const QColor &color, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(appIcon(icon, color));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Skipping setText when the text is already equal keeps the caret, selection and undo history of a
// field the user is typing in; setText would move the cursor to the end even for identical text.
void setIfDifferent(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

BahanPokokCard::BahanPokokCard(const ItemRow &row, QWidget *parent)
    : QFrame(parent), _row(row), _id(pillField(QString(), this)), _nama(pillField(QString(), this)),
      _jumlah(pillField(u"0"_s, this)), _satuan(pillField(u"Kg / Ltr / Pcs"_s, this)), _harga(new MoneyField(this)),
      _delete(iconButton(AppIcon::Delete, theme::deleteIcon(), u"Hapus barang"_s, this))
{
    // The #itemCard selector in _restyle keeps the card's border off its child labels, which are
    // QFrames too.
    setObjectName(u"itemCard"_s);
    // The ID is never typed; it is what syncRows and _rebuild use to match cards to rows.
    _id->setReadOnly(true);
    _id->setObjectName(u"idField"_s);
    _jumlah->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _harga->setPlaceholderText(u"0"_s);
    _harga->setStyleSheet(fieldStyle());
    _harga->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *rp = new QLabel(u" Rp"_s, this);   // the bold prefix inside the field's start
    rp->setStyleSheet(u"font-weight: bold; color: "_s + theme::css(theme::text()) + u";"_s);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->addWidget(labelled(u"ID"_s, _id, this), 0, 0);
    grid->addWidget(labelled(u"Nama Barang"_s, _nama, this), 0, 1);
    grid->addWidget(labelled(u"Jumlah"_s, _jumlah, this), 1, 0);
    grid->addWidget(labelled(u"Satuan"_s, _satuan, this), 1, 1);
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(4);
    auto *price = labelled(u"Harga per Item"_s, _harga, this);
    priceRow->addWidget(price, 1);
    priceRow->addWidget(_delete, 0, Qt::AlignBottom);
    grid->addLayout(priceRow, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The "Rp" prefix sits inside the field, the text after it.
    rp->setParent(_harga);
    // The 22 px text margin leaves room for the label placed at x = 8, and giving the label the
    // field's hint height centres its text like the field's.
    rp->move(8, 0);
    _harga->setTextMargins(22, 0, 0, 0);
    rp->setFixedHeight(_harga->sizeHint().height());

    // The fields are filled before the edit signals are connected; QLineEdit's textEdited fires
    // only on user input, so setRow never comes back as an edit.
    setRow(row);
    for (QLineEdit *f : {_nama, _jumlah, _satuan})
        connect(f, &QLineEdit::textEdited, this, &BahanPokokCard::_typed);
    connect(_harga, &MoneyField::amountEdited, this, &BahanPokokCard::_typed);
    connect(_delete, &QToolButton::clicked, this, &BahanPokokCard::deleteRequested);
    _restyle();
}

void BahanPokokCard::setRow(const ItemRow &row)
{
    _row = row;
    setIfDifferent(_id, row.id);
    setIfDifferent(_nama, row.nama);
    setIfDifferent(_jumlah, row.jumlah);
    setIfDifferent(_satuan, row.satuan);
    if (_harga->text() != row.harga)
        _harga->setAmountText(row.harga);
}

// All editable fields are read, not only the one that changed, so the emitted row is the whole
// current card; the ID stays as setRow left it, and the price comes from amountText rather than
// the raw text.
void BahanPokokCard::_typed()
{
    _row.nama = _nama->text();
    _row.jumlah = _jumlah->text();
    _row.satuan = _satuan->text();
    _row.harga = _harga->amountText();
    _row.edited = true;
    emit edited(_row);
}

void BahanPokokCard::setHighlighted(bool on)
{
    // Re-applying a stylesheet restyles the card, so a search pass that leaves a card's match
    // state unchanged does nothing.
    if (on == _highlighted)
        return;
    _highlighted = on;
    _restyle();
}

void BahanPokokCard::_restyle()
{
    // A highlighted card gets a 2 px matchOutline border, any other card a 1 px hairline border.
    setStyleSheet(u"QFrame#itemCard { background: white; border: %1px solid %2; border-radius: 14px; }"_s.arg(
        _highlighted ? u"2"_s : u"1"_s, theme::css(_highlighted ? theme::matchOutline() : theme::hairline())));
}

// --- section ---------------------------------------------------------------------------------------------

KategoriSection::KategoriSection(QString jenis, QWidget *parent)
    : QFrame(parent), _jenis(std::move(jenis)), _head(new QWidget(this)), _pill(new QLabel(this)),
      _add(iconButton(AppIcon::PlusCircle, theme::ink(), u"Tambah barang"_s, this)),
      _delete(iconButton(AppIcon::Delete, theme::deleteIcon(), u"Hapus kategori"_s, this)),
      _body(new QWidget(this)), _cardsLayout(new QVBoxLayout),
      _tambahBarang(new QPushButton(appIcon(AppIcon::Add), u"Tambah Barang"_s, this))
{
    setObjectName(u"kategoriSection"_s);
    // The object-name selector keeps this border off the header labels, which are QFrames as well.
    setStyleSheet(u"QFrame#kategoriSection { background: "_s + theme::css(theme::frosted())
                  + u"; border: 1px solid "_s + theme::css(theme::hairline()) + u"; border-radius: 16px; }"_s);

    auto *square = new QLabel(_head);
    square->setFixedSize(12, 12);
    square->setStyleSheet(u"background: "_s + theme::css(theme::primary()) + u"; border-radius: 3px;"_s);
    auto *name = new QLabel(_jenis, _head);
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    _pill->setObjectName(u"countPill"_s);
    _pill->setStyleSheet(u"QLabel#countPill { background: "_s + theme::css(theme::chipFill())
                         + u"; border-radius: 9px; padding: 2px 8px; font-size: 11px; }"_s);
    auto *headRow = new QHBoxLayout(_head);
    headRow->setContentsMargins(12, 8, 6, 8);
    headRow->setSpacing(8);
    headRow->addWidget(square);
    headRow->addWidget(name, 1);
    headRow->addWidget(_pill);
    headRow->addWidget(_add);
    headRow->addWidget(_delete);
    _head->setCursor(Qt::PointingHandCursor);
    // The header's labels pass mouse clicks on to the header, while the tool buttons consume their
    // own, so only a click outside the two buttons toggles the section.
    _head->installEventFilter(this);

    _tambahBarang->setObjectName(u"tambahBarang"_s);
    _tambahBarang->setStyleSheet(u"QPushButton { background: white; border: 1px solid "_s + theme::css(theme::outline())
                                 + u"; border-radius: 14px; padding: 6px 14px; }"_s);
    auto *bodyCol = new QVBoxLayout(_body);
    bodyCol->setContentsMargins(10, 0, 10, 10);
    bodyCol->setSpacing(8);
    _cardsLayout->setSpacing(8);
    bodyCol->addLayout(_cardsLayout);
    bodyCol->addWidget(_tambahBarang, 0, Qt::AlignLeft);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_head);
    col->addWidget(_body);
    // Sections start collapsed, matching _open's initial false.
    _body->hide();

    connect(_add, &QToolButton::clicked, this, &KategoriSection::addRequested);
    connect(_tambahBarang, &QPushButton::clicked, this, &KategoriSection::addRequested);
    connect(_delete, &QToolButton::clicked, this, &KategoriSection::deleteRequested);
}

bool KategoriSection::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release toggles the section, and the event is consumed. openedByHand is
    // sent only here, so the page can tell a user's toggle from its own setOpen calls.
    if (watched == _head && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        setOpen(!_open);
        emit openedByHand(_open);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void KategoriSection::setOpen(bool open)
{
    // Emits nothing, so opening or closing from code is never reported as done by hand.
    _open = open;
    _body->setVisible(open);
}

void KategoriSection::syncRows(const QList<ItemRow> &rows)
{
    // Rows [A, B, C] against cards [A, B, C] only refresh fields in place; rows [A, C] differ in
    // size, and [A, C, B] differs at index 1, so both rebuild.
    bool same = rows.size() == _cards.size();
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = _cards[i]->row().id == rows[i].id;
    if (!same) {
        _rebuild(rows);
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        _cards[i]->setRow(rows[i]);
}

void KategoriSection::_rebuild(const QList<ItemRow> &rows)
{
    // Cards whose ID is still listed are kept (moved into place), so a removal never resets the
    // fields of the items after it.
    QList<BahanPokokCard *> old = _cards;
    _cards.clear();
    for (const ItemRow &row : rows) {
        // Each old card can be taken only once, so with duplicate IDs the extra rows get new
        // cards; the search is linear per row.
        auto it = std::find_if(old.begin(), old.end(), [&](BahanPokokCard *c) { return c->row().id == row.id; });
        BahanPokokCard *card = nullptr;
        if (it != old.end()) {
            card = *it;
            old.erase(it);
            card->setRow(row);
        } else {
            card = new BahanPokokCard(row, _body);
            // The lambdas capture the card, not an index, and look up its position when the signal
            // fires, so the reported position stays right after cards above it are removed or
            // reordered.
            connect(card, &BahanPokokCard::edited, this, [this, card](const ItemRow &r) {
                if (const int p = _positionOf(card); p >= 0)
                    emit rowEdited(p, r);
            });
            connect(card, &BahanPokokCard::deleteRequested, this, [this, card] {
                if (const int p = _positionOf(card); p >= 0)
                    emit rowDeleteRequested(p);
            });
        }
        _cards << card;
    }
    for (BahanPokokCard *gone : old) {
        // Hiding at once removes the card from view before its deferred deletion runs.
        gone->hide();
        gone->deleteLater();   // it may be the card whose button is being handled
    }
    // Removing and reinserting each card at index i puts the layout in row order. The Tambah
    // Barang button sits in the body layout after _cardsLayout, so it stays below the cards.
    for (qsizetype i = 0; i < _cards.size(); ++i) {
        _cardsLayout->removeWidget(_cards[i]);
        _cardsLayout->insertWidget(int(i), _cards[i]);
    }
    // New cards are made after "Tambah Barang" below them and kept ones move: Tab follows the list.
    tabInOrder(_delete, QList<QWidget *>(_cards.begin(), _cards.end()), _tambahBarang);
}

int KategoriSection::_positionOf(const BahanPokokCard *card) const
{
    // The const_cast only serves indexOf's pointer type. The answer is -1 for a card no longer in
    // the list, and the lambdas then emit nothing.
    return int(_cards.indexOf(const_cast<BahanPokokCard *>(card)));
}

int KategoriSection::showMatching(const QString &liveQuery)
{
    // An empty query shows every card and brings back the Tambah Barang button.
    const bool searching = !liveQuery.isEmpty();
    int matches = 0;
    for (BahanPokokCard *card : std::as_const(_cards)) {
        const bool match = !searching || word_search::isItemMatch(card->row().id, card->row().nama, liveQuery);
        matches += match ? 1 : 0;
        card->setVisible(match);
    }
    _tambahBarang->setVisible(!searching);
    // With 2 of 5 cards matching, the pill reads "2 match"; with no query it reads "5 item".
    _pill->setText(searching ? QString::number(matches) + u" match"_s : QString::number(_cards.size()) + u" item"_s);
    return matches;
}

void KategoriSection::highlight(const QString &query)
{
    // An empty query clears every card's highlight.
    for (BahanPokokCard *card : std::as_const(_cards))
        card->setHighlighted(!query.isEmpty() && word_search::isItemMatch(card->row().id, card->row().nama, query));
}
