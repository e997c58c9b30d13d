/*
 * Builds the purchase page's scrollable screen: a fading unsaved banner, a date and search card
 * holding the results pill, the jump button and the save button, a category card, and one
 * KategoriSection per category. Sections are kept in a hash by category name, with a separate name
 * list giving their order on screen. The page pushes data in through syncItems, applyQuery,
 * setDate and setSaving, and every user action goes back out as a signal. The live search runs on
 * every change to the search text and after each sync, while applyQuery later sets highlights, the
 * match count and which sections are open.
 */
#include "input_bahan_pokok_page_screen.h"

#include "input_bahan_pokok_page_card.h"
#include "widget/flow_layout.h"
#include "widget/icons.h"
#include "widget/save_button.h"
#include "widget/theme.h"

#include "format.h"

#include <QAction>
#include <algorithm>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QFrame *whiteCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    // The object name scopes the white fill and the rounded corners to this frame, so child
    // widgets do not pick them up.
    card->setObjectName(u"whiteCard"_s);
    card->setStyleSheet(u"QFrame#whiteCard { background: white; border-radius: 18px; }"_s);
    return card;
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// The rounded, white-filled field of the page.
QLineEdit *pillInput(const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(false);
    // The three placeholders take the text, outline and focus colours from the theme at creation;
    // focus changes only the border colour.
    field->setStyleSheet(u"QLineEdit { background: white; color: %1; border: 1px solid %2; border-radius: 16px;"
                         " padding: 8px 14px; } QLineEdit:focus { border-color: %3; }"_s
                             .arg(theme::css(theme::text()), theme::css(theme::fieldOutline()),
                                  theme::css(theme::fieldFocus())));
    return field;
}

// A titled card with an optional control at the right of the title.
QFrame *titledCard(const QString &title, QWidget *child, QWidget *action, QWidget *parent)
{
    auto *card = whiteCard(parent);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    // The title takes stretch 1, which pushes any action control to the right edge; with a null
    // action the head row holds only the title.
    head->addWidget(boldLabel(title, card), 1);
    if (action)
        head->addWidget(action);
    col->addLayout(head);
    col->addWidget(child);
    return card;
}

} // namespace

BahanPokokScreen::BahanPokokScreen(QWidget *parent) : QWidget(parent)
{
    // The content widget has no parent until setWidget below; the scroll area owns it from then
    // on.
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(14);
    column->addWidget(_buildBanner());
    column->addWidget(_buildSearchCard());
    column->addWidget(_buildKategoriCard());
    // A nested layout keeps the sections between the category card and the no-result box, and
    // syncItems reorders widgets only inside it.
    _sectionsLayout = new QVBoxLayout;
    _sectionsLayout->setSpacing(10);
    column->addLayout(_sectionsLayout);

    _noResult = whiteCard(content);
    _noResult->setObjectName(u"noResultBox"_s);
    auto *noRow = new QHBoxLayout(_noResult);
    noRow->setContentsMargins(16, 16, 16, 16);
    auto *noIcon = new QLabel(_noResult);
    noIcon->setPixmap(iconPixmap(AppIcon::SearchOff, theme::ink(), 22));
    noRow->addWidget(noIcon);
    noRow->addWidget(new QLabel(u"Tidak ada hasil. Coba kata kunci lain."_s, _noResult), 1);
    // Stays hidden until _applyLive finds a non-empty query that lists no section.
    _noResult->hide();
    column->addWidget(_noResult);
    // The stretch keeps the cards at the top when the content is shorter than the viewport.
    column->addStretch(1);

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // With the bar always shown, the viewport width stays the same whether or not the content
    // overflows.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setWidget(content);
    content->setAutoFillBackground(false);   // setWidget turns it on; the page background shows through
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll);
}

QWidget *BahanPokokScreen::_buildBanner()
{
    // Created without a parent; the constructor adds it to the content column, which reparents it.
    _banner = new QFrame;
    _banner->setObjectName(u"unsavedBanner"_s);
    _banner->setStyleSheet(u"QFrame#unsavedBanner { background: "_s + theme::css(theme::pill())
                           + u"; border-radius: 14px; } QLabel { color: white; font-weight: bold; }"_s);
    auto *row = new QHBoxLayout(_banner);
    row->setContentsMargins(14, 10, 6, 10);
    auto *icon = new QLabel(_banner);
    icon->setPixmap(iconPixmap(AppIcon::Warning, Qt::white, 20));
    _bannerText = new QLabel(_banner);
    _bannerText->setWordWrap(true);
    auto *close = new QToolButton(_banner);
    close->setObjectName(u"bannerClose"_s);
    close->setIcon(appIcon(AppIcon::Close, Qt::white));
    close->setAutoRaise(true);
    // Closing only hides the banner; the next showBanner sets the text again.
    connect(close, &QToolButton::clicked, this, &BahanPokokScreen::hideBanner);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(_bannerText, 1);
    row->addWidget(close, 0, Qt::AlignTop);
    _banner->hide();
    return _banner;
}

QWidget *BahanPokokScreen::_buildSearchCard()
{
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    _datePill = new QPushButton(appIcon(AppIcon::Calendar), QString(), body);
    _datePill->setObjectName(u"datePill"_s);
    _datePill->setCursor(Qt::PointingHandCursor);
    _datePill->setStyleSheet(u"QPushButton { background: "_s + theme::css(theme::chipFill()) + u"; color: "_s
                             + theme::css(theme::text())
                             + u"; border-radius: 16px; padding: 8px 14px; font-weight: bold; text-align: left; }"_s);
    connect(_datePill, &QPushButton::clicked, this, &BahanPokokScreen::datePickRequested);
    col->addWidget(_datePill, 0, Qt::AlignLeft);

    _search = pillInput(u"Cari ID atau Nama Barang"_s, body);
    _search->setObjectName(u"searchField"_s);
    _search->addAction(appIcon(AppIcon::Search), QLineEdit::LeadingPosition);
    // The clear action is visible only while the field has text, toggled by the textChanged
    // handler below.
    QAction *clear = _search->addAction(appIcon(AppIcon::Close), QLineEdit::TrailingPosition);
    clear->setToolTip(u"Bersihkan"_s);
    clear->setObjectName(u"clearSearch"_s);
    clear->setVisible(false);
    connect(clear, &QAction::triggered, this, [this] {
        // clear() fires textChanged, which reruns the live search, but not textEdited, so
        // searchEdited is emitted here by hand.
        _search->clear();
        emit searchEdited(QString());
    });
    connect(_search, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        clear->setVisible(!text.isEmpty());
        _applyLive();
    });
    // textEdited fires only for user typing, not for clear() or setText, so programmatic changes
    // do not reach the page through this connection.
    connect(_search, &QLineEdit::textEdited, this, &BahanPokokScreen::searchEdited);
    col->addWidget(_search);

    _resultsRow = new QWidget(body);
    auto *flow = new FlowLayout(_resultsRow, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    _results = new QLabel(_resultsRow);
    _results->setObjectName(u"resultsPill"_s);
    _results->setStyleSheet(u"QLabel#resultsPill { background: "_s + theme::css(theme::chipFill())
                            + u"; border-radius: 10px; padding: 4px 10px; font-weight: bold; }"_s);
    _jump = new QPushButton(appIcon(AppIcon::JumpDown), u"Lompat ke hasil pertama"_s, _resultsRow);
    _jump->setObjectName(u"jumpButton"_s);
    _jump->setFlat(true);
    _jump->setCursor(Qt::PointingHandCursor);
    connect(_jump, &QPushButton::clicked, this, &BahanPokokScreen::jumpRequested);
    flow->addWidget(_results);
    flow->addWidget(_jump);
    // Shown by _applyLive only while the live query is non-empty.
    _resultsRow->hide();
    col->addWidget(_resultsRow);

    _save = new SaveButton(u"Simpan"_s, AppIcon::Save, QMargins(0, 4, 0, 0), body);
    _save->setObjectName(u"simpanButton"_s);
    connect(_save, &SaveButton::pressed, this, &BahanPokokScreen::saveRequested);
    col->addWidget(_save, 0, Qt::AlignLeft);

    _searchCard = titledCard(u"Tanggal & Pencarian"_s, body, nullptr, this);
    // The filter watches the card's body: each resize of it sets the save button's width from the
    // body's width (see eventFilter).
    body->installEventFilter(this);
    return _searchCard;
}

QWidget *BahanPokokScreen::_buildKategoriCard()
{
    // Created without a parent; titledCard's head layout reparents it into the card.
    _tambahJenis = new QPushButton(appIcon(AppIcon::Add), u"Tambah"_s);
    _tambahJenis->setObjectName(u"tambahKategori"_s);
    _tambahJenis->setCursor(Qt::PointingHandCursor);
    _tambahJenis->setStyleSheet(u"QPushButton { background: "_s + theme::css(theme::secondaryContainer())
                                + u"; border-radius: 14px; padding: 6px 14px; font-weight: bold; }"_s);
    connect(_tambahJenis, &QPushButton::clicked, this, &BahanPokokScreen::addJenisRequested);

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *label = new QLabel(u"Nama kategori baru"_s, body);
    label->setStyleSheet(u"color: "_s + theme::css(theme::mutedText()) + u"; font-size: 11px;"_s);
    _jenis = pillInput(u"Mis. Sayuran / Daging / Bumbu"_s, body);
    _jenis->setObjectName(u"jenisField"_s);
    // As with the search field, only typing emits jenisTyped, so clearJenis stays silent.
    connect(_jenis, &QLineEdit::textEdited, this, &BahanPokokScreen::jenisTyped);
    col->addWidget(label);
    col->addWidget(_jenis);
    return titledCard(u"Kategori"_s, body, _tambahJenis, this);
}

bool BahanPokokScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->isWidgetType()) {
        const int width = static_cast<QWidget *>(watched)->width();
        // The width is rounded and then floored at 0, so a negative result from simpanButtonWidth
        // gives a zero-width button.
        _save->setFixedWidth(std::max(0, qRound(simpanButtonWidth(width))));
    }
    // The event is passed on, not consumed, so the body still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void BahanPokokScreen::setDate(const QDate &tanggal)
{
    _datePill->setText(formatTanggal(tanggal, u"dddd, dd MMM yyyy"_s));
}

void BahanPokokScreen::setSaving(bool saving)
{
    _save->setBusy(saving);
}

void BahanPokokScreen::showBanner(const QString &text)
{
    _bannerText->setText(text);
    // The text is updated even while the banner is showing; only a hidden banner gets the fade, so
    // repeated calls do not restart it.
    if (_banner->isVisible())
        return;
    _banner->show();
    // The effect lives only while fading: an effect left on renders the banner offscreen for good.
    auto *effect = new QGraphicsOpacityEffect(_banner);
    effect->setOpacity(0.0);
    _banner->setGraphicsEffect(effect);
    // The animation is a child of the effect, so clearing the effect when the fade ends, which
    // deletes it, deletes the animation too.
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(200);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The guard lets the finished handler skip a banner that was destroyed mid-fade.
    QPointer<QFrame> banner = _banner;
    connect(fade, &QPropertyAnimation::finished, this, [banner] {
        if (banner)
            banner->setGraphicsEffect(nullptr);
    });
    fade->start();
}

void BahanPokokScreen::hideBanner()
{
    _banner->hide();
}

bool BahanPokokScreen::isBannerShown() const
{
    // isHidden reads the banner's own hidden flag, so this stays true while the banner was shown
    // even if the whole screen is not visible.
    return !_banner->isHidden();
}

KategoriSection *BahanPokokScreen::_makeSection(const QString &jenis)
{
    auto *s = new KategoriSection(jenis, this);
    // Each section's signals are re-emitted with the category name captured at creation, the same
    // name that keys it in _sections.
    connect(s, &KategoriSection::openedByHand, this, [this, jenis](bool open) { emit sectionOpenedByHand(jenis, open); });
    connect(s, &KategoriSection::addRequested, this, [this, jenis] { emit addBarangRequested(jenis); });
    connect(s, &KategoriSection::deleteRequested, this, [this, jenis] { emit hapusJenisRequested(jenis); });
    connect(s, &KategoriSection::rowEdited, this,
            [this, jenis](int p, const bahan_pokok_entry::ItemRow &row) { emit rowEdited(jenis, p, row); });
    connect(s, &KategoriSection::rowDeleteRequested, this, [this, jenis](int p) { emit hapusBarangRequested(jenis, p); });
    return s;
}

void BahanPokokScreen::syncItems(const bahan_pokok_entry::Items &items)
{
    QStringList order;
    for (const auto &category : items) {
        order << category.nama;
        // Sections are reused by name, so their widgets and open state survive a sync; a new one
        // opens only if its name is in the last expanded set.
        KategoriSection *s = _sections.value(category.nama);
        if (!s) {
            s = _makeSection(category.nama);
            _sections.insert(category.nama, s);
            s->setOpen(_expanded.contains(category.nama));
        }
        s->syncRows(category.rows);
        // Highlights follow the last applied query, not the live search text.
        s->highlight(_appliedQuery);
    }
    for (auto it = _sections.begin(); it != _sections.end();) {
        if (!order.contains(it.key())) {
            // A section whose category is gone is hidden at once and deleted later; erase returns
            // the next iterator, so the loop does not advance it again.
            it.value()->hide();
            it.value()->deleteLater();
            it = _sections.erase(it);
        } else {
            ++it;
        }
    }
    // The layout is rebuilt only when the order changes. Example: [A, B] becoming [B, A, C]
    // removes B and A, which is a no-op for the new C, then adds B, A and C in that order. A new
    // category always changes the order, so this is the only place it enters the layout.
    if (order != _order) {
        for (const QString &jenis : std::as_const(order))
            _sectionsLayout->removeWidget(_sections.value(jenis));
        for (const QString &jenis : std::as_const(order))
            _sectionsLayout->addWidget(_sections.value(jenis));
        _order = order;
    }
    _applyLive();
}

QList<KategoriSection *> BahanPokokScreen::sectionsInOrder() const
{
    QList<KategoriSection *> out;
    // Every name in _order has an entry in _sections, because syncItems updates both together.
    for (const QString &jenis : _order)
        out << _sections.value(jenis);
    return out;
}

QString BahanPokokScreen::liveQuery() const
{
    // "  Beras " becomes "beras".
    return _search->text().trimmed().toLower();
}

void BahanPokokScreen::_applyLive()
{
    const QString live = liveQuery();
    const bool searching = !live.isEmpty();
    // Sections are opened only when the query differs from the previous one. That lets the user
    // close a section while the same query stands, and a later syncItems does not reopen it.
    const bool changed = live != _lastLive;
    _lastLive = live;
    int listed = 0;
    for (const QString &jenis : std::as_const(_order)) {
        KategoriSection *s = _sections.value(jenis);
        const int matches = s->showMatching(live);
        // With an empty query every section is shown, whatever showMatching counts.
        const bool shown = !searching || matches > 0;
        s->setVisible(shown);
        listed += shown ? 1 : 0;
        if (searching && changed)
            s->setOpen(true);   // a listed section has a match: it opens afresh for each new query
    }
    _noResult->setVisible(searching && listed == 0);
    _resultsRow->setVisible(searching);
}

void BahanPokokScreen::applyQuery(const QString &query, int matchCount, const QSet<QString> &expanded)
{
    // The expanded set is kept so that sections created later by syncItems open according to it.
    _appliedQuery = query;
    _expanded = expanded;
    // A count of 3 shows as "3 hasil".
    _results->setText(QString::number(matchCount) + u" hasil"_s);
    const bool searching = !liveQuery().isEmpty();
    for (KategoriSection *s : std::as_const(_sections)) {
        s->highlight(query);
        // While searching, each section still shown by the last live pass is opened; otherwise a
        // section is open exactly when its name is in the expanded set.
        s->setOpen(searching ? !s->isHidden() : expanded.contains(s->jenis()));
    }
}

QString BahanPokokScreen::jenisText() const
{
    return _jenis->text();
}

void BahanPokokScreen::clearJenis()
{
    _jenis->clear();
}

void BahanPokokScreen::scrollToSection(const QString &jenis, qreal alignment, int durationMs)
{
    KategoriSection *s = _sections.value(jenis);
    // An unknown category scrolls nothing.
    if (!s)
        return;
    QScrollBar *bar = _scroll->verticalScrollBar();
    // The section's top in content coordinates equals the bar value that puts it at the viewport's
    // top.
    const int y = s->mapTo(_scroll->widget(), QPoint(0, 0)).y();
    // Example: y 900, alignment 0.25 and a viewport 400 high give 900 - 100 = 800, clamped to the
    // bar's range.
    const int target = std::clamp(y - qRound(alignment * _scroll->viewport()->height()), bar->minimum(), bar->maximum());
    auto *anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(durationMs);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(bar->value());
    anim->setEndValue(target);
    // The animation is a child of the scroll bar and deletes itself when it stops.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}
