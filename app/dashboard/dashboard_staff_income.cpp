/*
 * Builds the staff income section's widgets anew on each change of state. Every show call sets the
 * state and calls _rebuild, which swaps the previous content widget for one of three things: a
 * spinner, a plain-text message, or a heading followed by a flow of summary tiles and a breakdown
 * card. While these are built, the tile, line and fact texts are recorded in _tiles, _lines and
 * _facts, so the accessors report exactly what is on screen. setPhone rebuilds only while figures
 * are shown, since only they use it: tile width, heading size and the facts' direction.
 */
#include "dashboard/dashboard_staff_income.h"

#include "format.h"
#include "widget/flow_layout.h"
#include "widget/icons.h"
#include "widget/spinner.h"
#include "widget/style_helpers.h"
#include "widget/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Makes a rounded framed box whose rule is scoped by an ID selector on its object name, so the
// fill and border apply to this frame only and not to the labels inside it.
QFrame *card(QWidget *parent, const QString &name, const QColor &fill)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setStyleSheet(u"#"_s + name + u" { background: "_s + theme::css(fill) + u"; border: 1px solid "_s
                     + theme::css(theme::faintOutline()) + u"; border-radius: 14px; }"_s);
    return f;
}

// Makes a horizontal line. An HLine frame is drawn in the foreground colour, which is why "color"
// sets the line's colour.
QFrame *rule(QWidget *parent)
{
    auto *r = new QFrame(parent);
    r->setFrameShape(QFrame::HLine);
    r->setStyleSheet(u"color: "_s + theme::css(theme::divider()) + u";"_s);
    return r;
}

} // namespace

// _col only ever holds the current _content widget. Rebuilding at once makes a fresh section show
// the Loading spinner, because _state starts as Loading.
StaffIncomeSection::StaffIncomeSection(QWidget *parent) : QWidget(parent), _col(new QVBoxLayout(this))
{
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(12);
    _rebuild();
}

void StaffIncomeSection::showLoading()
{
    _state = State::Loading;
    // _figures holds a value only while the state is Figures, the one branch of _rebuild that
    // dereferences it.
    _figures.reset();
    _rebuild();
}

void StaffIncomeSection::showMessage(const QString &text)
{
    _state = State::Message;
    _message = text;
    _figures.reset();
    _rebuild();
}

void StaffIncomeSection::showFigures(const staff_income::Figures &figures)
{
    _state = State::Figures;
    _figures = figures;
    _rebuild();
}

void StaffIncomeSection::setPhone(bool phone)
{
    // The same width class changes nothing, so no rebuild is done.
    if (_phone == phone)
        return;
    _phone = phone;
    // Loading and Message content do not depend on _phone, so only shown figures are laid out
    // again.
    if (_state == State::Figures)
        _rebuild();
}

void StaffIncomeSection::_rebuild()
{
    // The old content is hidden at once so that it takes no room in _col, and it is freed later by
    // the event loop rather than deleted in place.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    // The maps are refilled only by the Figures builders, so after Loading or Message the
    // accessors return empty maps and an empty list.
    _tiles.clear();
    _lines.clear();
    _facts.clear();
    _content = new QWidget(this);
    auto *col = new QVBoxLayout(_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    switch (_state) {
    case State::Loading:
        col->addWidget(new Spinner(24, theme::ink(), _content), 0, Qt::AlignHCenter);
        break;
    case State::Message: {
        auto *label = new QLabel(_message, _content);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(theme::font(14));
        col->addWidget(label);
        break;
    }
    case State::Figures: {
        auto *heading = new QLabel(u"Pendapatan Saya"_s, _content);
        heading->setFont(theme::font(_phone ? 20 : 22, QFont::Bold));
        col->addWidget(heading);
        // The summary comes before the breakdown. Both rely on _figures having a value, which
        // showFigures sets together with State::Figures.
        col->addWidget(_summaryCard(*_figures));
        col->addWidget(_detailBreakdown(*_figures));
        break;
    }
    }
    // The new content is appended after the hidden old one, which leaves _col when it is deleted.
    _col->addWidget(_content);
}

QWidget *StaffIncomeSection::_summaryCard(const staff_income::Figures &f)
{
    auto *box = new QWidget(_content);
    // The flow layout wraps the four tiles onto more rows when the width is too short for them.
    auto *flow = new FlowLayout(box, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(_summaryItem(u"Pendapatan"_s, f.pendapatanCard, int(AppIcon::Payments)));
    flow->addWidget(_summaryItem(u"Potongan"_s, f.potongan, int(AppIcon::MinusCircle)));
    flow->addWidget(_summaryItem(u"Servis"_s, f.uangServis, int(AppIcon::PlusCircle)));
    flow->addWidget(_summaryItem(u"Total Hasil"_s, f.totalHasilCard, int(AppIcon::Wallet), true));
    return box;
}

// Formats the amount once and records that same text under the tile's label, so tiles() matches
// the screen. emphasize switches the object name and uses the selection fill for the total tile.
QWidget *StaffIncomeSection::_summaryItem(const QString &label, double value, int icon, bool emphasize)
{
    const QString amount = formatRupiahReal(value);
    // QMap::insert replaces an existing key, so a second tile with the same label would keep only
    // the later amount.
    _tiles.insert(label, amount);
    QFrame *tile = card(_content, emphasize ? u"incomeTileTotal"_s : u"incomeTile"_s,
                        emphasize ? theme::selection() : theme::frosted());
    // Fixed widths: four desktop tiles need 800 px plus gaps before they fit on one row, while on
    // phones they need 640 px plus gaps.
    tile->setFixedWidth(_phone ? 160 : 200);
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    auto *pic = new QLabel(tile);
    pic->setPixmap(iconPixmap(AppIcon(icon), theme::ink(), 18));
    top->addWidget(pic);
    top->addWidget(styledLabel(label, 13, QFont::DemiBold, theme::mutedText()), 1);
    col->addLayout(top);
    auto *value_ = styledLabel(amount, 16, QFont::ExtraBold, theme::text());
    value_->setObjectName(u"tileAmount"_s);
    col->addWidget(value_);
    return tile;
}

QWidget *StaffIncomeSection::_detailBreakdown(const staff_income::Figures &f)
{
    QFrame *box = card(_content, u"incomeBreakdown"_s, theme::frosted());
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(8);
    col->addWidget(styledLabel(u"Rincian Pendapatan"_s, 16, QFont::Bold, theme::text()));

    // The facts keep this order: Skor Mato, Nilai/Mata, Terakhir update. Only nilaiPerMata is
    // formatted; skorMatoText and lastUpdate are appended as given.
    _facts = {u"Skor Mato: "_s + f.skorMatoText, u"Nilai/Mata: "_s + formatRupiahReal(f.nilaiPerMata),
              u"Terakhir update: "_s + f.lastUpdate};
    // Phones stack the facts with 4 px between them. Wider windows put them in a row 24 px apart,
    // and the trailing stretch keeps them packed to the left.
    QBoxLayout *facts = _phone ? static_cast<QBoxLayout *>(new QVBoxLayout) : new QHBoxLayout;
    facts->setSpacing(_phone ? 4 : 24);
    for (const QString &fact : std::as_const(_facts)) {
        QLabel *l = styledLabel(fact, 13, QFont::Normal, theme::text());
        // Plain text, so text taken from the data is never read as rich text.
        l->setTextFormat(Qt::PlainText);
        facts->addWidget(l);
    }
    if (!_phone)
        facts->addStretch();
    col->addLayout(facts);
    col->addWidget(rule(box));

    // Each call formats the amount, records it in _lines under its label and adds a label/amount
    // row to the card. bold is set only for the final total.
    const auto line = [&](const QString &label, double amount, bool bold = false) {
        const QString text = formatRupiahReal(amount);
        _lines.insert(label, text);
        auto *row = new QHBoxLayout;
        const int weight = bold ? QFont::ExtraBold : QFont::DemiBold;
        row->addWidget(styledLabel(label, 14, weight, theme::text()), 1);
        row->addWidget(styledLabel(text, 14, weight, theme::text()));
        col->addLayout(row);
    };
    // The breakdown reads pendapatan and totalHasil, which are separate fields from the
    // pendapatanCard and totalHasilCard used by the summary tiles.
    line(u"Pendapatan"_s, f.pendapatan);
    line(u"Pinjaman"_s, f.pinjaman);
    line(u"Bon Makan"_s, f.bonMakan);
    line(u"Bon Gudang"_s, f.bonGudang);
    line(u"Potongan Absen"_s, f.potAbsen);
    line(u"Uang Servis"_s, f.uangServis);
    // The rule sets the parts above apart from the total line below it.
    col->addWidget(rule(box));
    line(u"Total Hasil"_s, f.totalHasil, true);
    return box;
}
