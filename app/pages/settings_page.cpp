/*
 * Builds the settings screen and fills it from the signed-in user's data. The constructor lays out
 * a header and a scrolling column with three parts: a profile banner, a card that stacks a spinner
 * over the information rows, and a sign-out button. It then shows placeholders and, one event-loop
 * turn later, starts the profile and version loads. Each load or action only changes plain fields
 * and calls _refresh, the single place that copies those fields into the labels. QPointer checks
 * after each await keep a destroyed page from being touched. resizeEvent adapts the padding, the
 * column width and the ID pill's position to the window width.
 */
#include "pages/settings_page.h"

#include "widget/app_background.h"
#include "widget/helper_card.h"
#include "widget/icons.h"
#include "widget/navigator.h"
#include "widget/snack_bar.h"
#include "widget/spinner.h"
#include "widget/style_helpers.h"
#include "widget/theme.h"
#include "widget/title_bar.h"
#include "widget/toggle_switch.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The thresholds are checked from the widest down. For example, a width of 950 fails the 1200 test
// and passes the 900 test, giving 28.
int settingsSidePadding(int windowWidth)
{
    if (windowWidth >= 1200)
        return 32;
    if (windowWidth >= 900)
        return 28;
    if (windowWidth >= 600)
        return 24;
    return 18;
}

namespace {

// A button around a layout, as big as what the layout holds, also once its text size changes.
class LayoutButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;
    // QPushButton's own hint ignores child widgets, so the pill takes its size from its layout
    // instead. The height is raised to at least 30, which suits its 15px corner radius. For
    // example, a layout hint of 140x24 becomes 140x30.
    QSize sizeHint() const override
    {
        return layout() ? layout()->sizeHint().expandedTo(QSize(0, 30)) : QPushButton::sizeHint();
    }
    // Making the minimum equal the hint stops a layout from squeezing the pill and cutting off the
    // ID text.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QLabel *iconLabel(AppIcon icon, const QColor &color, int size)
{
    auto *l = new QLabel;
    l->setPixmap(iconPixmap(icon, color, size));
    l->setFixedSize(size, size);
    l->setStyleSheet(u"background:transparent;"_s);
    return l;
}

QFrame *divider()
{
    auto *d = new QFrame;
    d->setFixedHeight(1);
    d->setStyleSheet(u"background:%1;"_s.arg(theme::css(theme::divider())));
    return d;
}

// A card row: the leading icon, a title over a line of text, and what sits at its right end.
QWidget *infoRow(AppIcon icon, const QString &title, QLabel *below, QWidget *trailing = nullptr)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 10, 0, 10);
    h->setSpacing(14);
    h->addWidget(iconLabel(icon, theme::ink(), 22), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledLabel(title, 14, QFont::DemiBold, theme::ink()));
    // Word wrap lets a long line make the row taller instead of pushing the card wider.
    below->setWordWrap(true);
    texts->addWidget(below);
    h->addLayout(texts, 1);
    if (trailing)
        h->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

SettingsPage::SettingsPage(Backend &db, QWidget *parent) : QWidget(parent), _db(db)
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(_header());

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area, its viewport and the body are all kept transparent so the AppBackground
    // behind the page shows through.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    _scrollBody = new QWidget;
    _scrollBody->setObjectName(u"settingsBody"_s);
    _scrollBody->setAttribute(Qt::WA_TranslucentBackground);
    auto *outer = new QHBoxLayout(_scrollBody);
    // The side margins here are only a starting value; resizeEvent replaces them from
    // settingsSidePadding on every resize.
    outer->setContentsMargins(18, 20, 18, 24);
    _column = _settingsContent();
    _column->setObjectName(u"settingsColumn"_s);
    // Horizontal centring, combined with the fixed width that resizeEvent sets, keeps the column
    // in the middle on wide windows.
    outer->addWidget(_column, 1, Qt::AlignTop | Qt::AlignHCenter);
    scroll->setWidget(_scrollBody);
    v->addWidget(scroll, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new AppBackground(page, true, 0.18));

    // Runs while _loading is still true, so the card shows its spinner and the labels show
    // placeholders until the loads finish.
    _refresh();
    // The start hook: both loads side by side, once the page is on its stack.
    QPointer self(this);
    // The lambda runs only after the constructor has returned. The QPointer check covers a page
    // deleted before the timer fires. Both coroutines are started without being awaited.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        AppBackground::precacheAll(self);
        self->_loadMe();
        self->_loadVersion();
    });
}

QWidget *SettingsPage::_header()
{
    auto *bar = new QFrame;
    bar->setObjectName(u"settingsHeader"_s);
    bar->setStyleSheet(u"#settingsHeader{background:%1; border-bottom-left-radius:24px; border-bottom-right-radius:24px;}"_s
                           .arg(theme::css(theme::settingsHeader())));
    addShadow(bar, theme::shadow(), 16, 4);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 8, 8, 14);
    QToolButton *back = makeIconButton(AppIcon::Back, u"Kembali"_s, bar);
    back->setIcon(appIcon(AppIcon::Back, Qt::white));
    // Pops only when there is a page below to return to; otherwise the button does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this); nav && nav->canPop())
            nav->pop();
    });
    back->setFixedSize(48, 48);
    h->addWidget(back);
    auto *title = styledLabel(u"Pengaturan"_s, 20, QFont::Bold, Qt::white);
    title->setAlignment(Qt::AlignCenter);
    h->addWidget(title, 1);
    // This spacer matches the 48px back button, so the title stays centred across the whole bar.
    h->addSpacing(48);
    return bar;
}

QWidget *SettingsPage::_settingsContent()
{
    auto *col = new QWidget;
    col->setAttribute(Qt::WA_TranslucentBackground);
    auto *v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);

    // 1. The profile banner.
    auto *banner = new QFrame;
    banner->setObjectName(u"settingsBanner"_s);
    banner->setStyleSheet(u"#settingsBanner{background:%1; border-radius:16px;}"_s.arg(theme::css(theme::settingsHeader())));
    addShadow(banner, theme::withAlpha(theme::settingsHeader(), 0x33), 16, 8);
    _bannerGrid = new QGridLayout(banner);
    _bannerGrid->setContentsMargins(16, 14, 16, 14);
    _bannerGrid->setHorizontalSpacing(12);
    _bannerGrid->setVerticalSpacing(10);
    // Column 1 takes all spare width, so the name and e-mail labels use whatever room the tile and
    // pill leave.
    _bannerGrid->setColumnStretch(1, 1);
    auto *tile = iconLabel(AppIcon::Person, theme::settingsHeader(), 28);
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(u"background:%1; border-radius:12px;"_s.arg(theme::css(theme::withAlpha(theme::onPrimary(), 217))));
    _bannerGrid->addWidget(tile, 0, 0);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    _bannerName = elidedLabel(18, QFont::Bold, Qt::white);   // a long name gives way to the whole ID
    _bannerName->setObjectName(u"bannerName"_s);
    _bannerEmail = elidedLabel(12.5, QFont::Normal, theme::withAlpha(theme::onPrimary(), 179));
    _bannerEmail->setObjectName(u"bannerEmail"_s);
    names->addWidget(_bannerName);
    names->addWidget(_bannerEmail);
    _bannerGrid->addLayout(names, 0, 1);
    auto *pill = new LayoutButton;
    _idPill = pill;
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pill->setObjectName(u"idPill"_s);
    pill->setCursor(Qt::PointingHandCursor);
    pill->setStyleSheet(u"#idPill{background:%1; border-radius:15px; border:none;}"_s
                            .arg(theme::css(theme::withAlpha(theme::onPrimary(), 230))));
    auto *ph = new QHBoxLayout(pill);
    ph->setContentsMargins(10, 4, 10, 4);
    ph->setSpacing(6);
    _bannerId = styledLabel({}, 12, QFont::Bold, theme::settingsHeader());
    _bannerId->setObjectName(u"bannerId"_s);
    // Mouse events pass through the label and the copy mark, so a click anywhere on the pill
    // reaches the button and copies the ID.
    _bannerId->setAttribute(Qt::WA_TransparentForMouseEvents);
    ph->addWidget(_bannerId);
    auto *copyMark = iconLabel(AppIcon::Copy, theme::settingsHeader(), 14);
    copyMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    ph->addWidget(copyMark);
    connect(pill, &QPushButton::clicked, this, [this] { _copyIdUsaha(); });
    // Starts out with false. resizeEvent re-places the pill with w < 600 on every resize.
    placeBesideOrUnder(_bannerGrid, pill, false);
    v->addWidget(banner);

    // 2. The card: a spinner while loading, then the rows.
    auto *card = new QFrame;
    card->setObjectName(u"settingsCard"_s);
    card->setStyleSheet(u"#settingsCard{background:white; border-radius:16px;}"_s);
    addShadow(card, theme::cardShadow(), 20, 6);
    auto *cv = new QVBoxLayout(card);
    cv->setContentsMargins(16, 10, 16, 10);
    // Index 0 is the spinner and index 1 is the rows; _refresh chooses between them from _loading.
    _card = new QStackedWidget;
    auto *spinBox = new QWidget;
    auto *sl = new QVBoxLayout(spinBox);
    sl->setContentsMargins(24, 24, 24, 24);
    sl->addWidget(new Spinner(24, theme::primary()), 0, Qt::AlignCenter);
    _card->addWidget(spinBox);

    auto *rows = new QWidget;
    auto *rv = new QVBoxLayout(rows);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(0);
    {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 10, 0, 10);
        h->setSpacing(14);
        auto *avatar = iconLabel(AppIcon::Person, theme::success(), 22);
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setStyleSheet(u"background:%1; border-radius:20px;"_s.arg(theme::css(theme::avatarFill())));
        h->addWidget(avatar);
        auto *t = new QVBoxLayout;
        t->setSpacing(2);
        _cardName = elidedLabel(15, QFont::Bold, theme::ink());
        _cardName->setObjectName(u"cardName"_s);
        _cardEmail = elidedLabel(13, QFont::Normal, theme::mutedText());
        _cardEmail->setObjectName(u"cardEmail"_s);
        t->addWidget(_cardName);
        t->addWidget(_cardEmail);
        h->addLayout(t, 1);
        _cardRole = styledLabel({}, 12, QFont::Bold, theme::rolePill());
        _cardRole->setObjectName(u"cardRole"_s);
        _cardRole->setStyleSheet(u"color:%1; background:%2; border-radius:10px; padding:4px 10px;"_s
                                     .arg(theme::css(theme::rolePill()), theme::css(theme::rolePillFill())));
        h->addWidget(_cardRole, 0, Qt::AlignVCenter);
        rv->addWidget(row);
    }
    rv->addWidget(divider());
    _cardId = styledLabel({}, 13, QFont::Normal, theme::mutedText());
    _cardId->setObjectName(u"cardId"_s);
    // Selectable text lets the ID be copied by hand as well as with the copy button.
    _cardId->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *copy = makeIconButton(AppIcon::Copy, u"Salin"_s, nullptr, 20);
    copy->setObjectName(u"copyId"_s);
    connect(copy, &QToolButton::clicked, this, [this] { _copyIdUsaha(); });
    rv->addWidget(infoRow(AppIcon::Shield, u"ID Usaha"_s, _cardId, copy));
    // The location row carries its own divider. Hiding the row therefore removes its line too, so
    // no two dividers end up next to each other.
    _lokasiRow = new QWidget;
    _lokasiRow->setObjectName(u"lokasiRow"_s);
    {
        auto *lv = new QVBoxLayout(_lokasiRow);
        lv->setContentsMargins(0, 0, 0, 0);
        lv->setSpacing(0);
        lv->addWidget(divider());
        _cardLokasi = styledLabel({}, 13, QFont::Normal, theme::mutedText());
        _cardLokasi->setObjectName(u"cardLokasi"_s);
        lv->addWidget(infoRow(AppIcon::LocationPin, u"Lokasi"_s, _cardLokasi));
    }
    rv->addWidget(_lokasiRow);
    rv->addWidget(divider());
    _switch = new ToggleSwitch;
    _switch->setObjectName(u"notifikasi"_s);
    // The switch starts on to match _notifikasi's initial value. Toggling it only updates that
    // field.
    _switch->setChecked(true);
    connect(_switch, &ToggleSwitch::toggled, this, [this](bool on) { _notifikasi = on; });
    rv->addWidget(infoRow(AppIcon::Info, u"Notifikasi"_s,
                          styledLabel(u"Terima pemberitahuan penting"_s, 13, QFont::Normal, theme::mutedText()), _switch));
    _about = styledLabel({}, 13, QFont::Normal, theme::mutedText());
    _about->setObjectName(u"about"_s);
    rv->addWidget(infoRow(AppIcon::Info, u"Tentang Aplikasi"_s, _about));
    _card->addWidget(rows);
    cv->addWidget(_card);
    v->addWidget(card);

    // 3. Sign-out.
    _signOutButton = new QPushButton(u"Keluar"_s);
    _signOutButton->setObjectName(u"signOut"_s);
    _signOutButton->setIcon(appIcon(AppIcon::Logout, Qt::white, 20));
    _signOutButton->setFixedHeight(46);
    _signOutButton->setFont(theme::font(15, QFont::Bold));
    _signOutButton->setCursor(Qt::PointingHandCursor);
    // The disabled style applies while _signingOut holds the button disabled.
    _signOutButton->setStyleSheet(u"#signOut{background:%1; color:white; border:none; border-radius:12px;}"
                                  u"#signOut:disabled{background:%2; color:%3;}"_s
                                      .arg(theme::css(theme::signOutButton()), theme::css(theme::darkDisabled()), theme::css(theme::onDarkDisabled())));
    addShadow(_signOutButton, theme::shadow(), 6, 2);
    connect(_signOutButton, &QPushButton::clicked, this, [this] { _signOut(); });
    v->addWidget(_signOutButton);
    v->addStretch(1);
    return col;
}

void SettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Breakpoints use the window's width, while the room for the column uses the page's own width.
    // For a window and page 800 wide: side 24, room 752, column min(560, 752) = 560. At 500 wide:
    // side 18, room 464, column 464, and the pill moves under the names.
    const int w = window() ? window()->width() : width();
    const int side = settingsSidePadding(w);
    _scrollBody->layout()->setContentsMargins(side, 20, side, 24);
    // At most 560 wide from 600 up, else the full width; it stretches to that width either way.
    const int room = std::max(0, width() - 2 * side);
    _column->setFixedWidth(w >= 600 ? std::min(560, room) : room);
    placeBesideOrUnder(_bannerGrid, _idPill, w < 600);
}

void SettingsPage::_refresh()
{
    // Empty fields fall back to display placeholders; the fields themselves stay empty.
    const QString nama = _nama.isEmpty() ? u"Pengguna"_s : _nama;
    const QString email = _email.isEmpty() ? u"-"_s : _email;
    _bannerName->setText(nama);
    _bannerEmail->setText(email);
    _bannerId->setText(u"ID Usaha: "_s + (_idUsaha.isEmpty() ? u"-"_s : _idUsaha));
    _cardName->setText(nama);
    _cardEmail->setText(email);
    // The role is upper-cased, so "admin" shows as "ADMIN"; an empty role shows "USER".
    _cardRole->setText(_role.isEmpty() ? u"USER"_s : _role.toUpper());
    _cardId->setText(_idUsaha.isEmpty() ? u"Belum tersedia"_s : _idUsaha);
    _cardLokasi->setText(_lokasi);
    // The whole row, divider included, is hidden when there is no location.
    _lokasiRow->setVisible(!_lokasi.isEmpty());
    _about->setText(_version.isEmpty() ? u"Sistem Keuangan Velkaro.ID"_s
                                       : u"Sistem Keuangan Velkaro.ID • v"_s + _version);
    _card->setCurrentIndex(_loading ? 0 : 1);
    _signOutButton->setText(_signingOut ? u"Keluar..."_s : u"Keluar"_s);
    _signOutButton->setEnabled(!_signingOut);
}

void SettingsPage::_snack(const QString &message, bool ok)
{
    // When showSnackBar returns null, nothing is shown. ok selects the success colour; otherwise
    // the pill colour is used.
    if (SnackBar *s = showSnackBar(this, message))
        s->setBackground(ok ? theme::snackBarOk() : theme::pill());
}

namespace {
// Null and undefined give an empty string, so pick can fall back to the metadata. Non-string
// values are converted through QVariant, so the number 42 becomes "42".
QString textOf(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return {};
    return v.isString() ? v.toString() : v.toVariant().toString();
}
} // namespace

QCoro::Task<> SettingsPage::_loadMe()
{
    QPointer self(this);
    try {
        // With no signed-in user, the page sends itself to login instead of loading anything.
        const auto user = _db.auth().currentUser();
        if (!user) {
            // Only this page goes, and only while it is the one shown: replace() takes the top.
            if (Navigator *nav = Navigator::of(this); nav && nav->current() == this)
                nav->replaceNamed(u"/login"_s);
            co_return;
        }
        const QJsonObject meta = user->userMetadata;
        std::optional<QJsonObject> profile;
        // A failed profile query only logs a warning. The page is then filled from the user's
        // metadata alone.
        try {
            profile = co_await _db.from(u"profiles"_s)
                          .select(u"nama, role, id_usaha, lokasi"_s)
                          .eq(u"id"_s, user->id)
                          .maybeSingle();
        } catch (const std::exception &e) {
            qWarning().noquote() << u"Profil tidak terbaca: "_s + QString::fromUtf8(e.what());
        }
        // The page may have been destroyed while the query was awaited.
        if (!self)
            co_return;
        const QJsonObject p = profile.value_or(QJsonObject());
        // The profile's value wins unless it is empty, in which case the metadata's value is used.
        // For example, an empty profile nama with a name in the metadata gives the metadata's
        // name.
        const auto pick = [&](const QString &key) {
            const QString own = textOf(p.value(key));
            return own.isEmpty() ? textOf(meta.value(key)) : own;
        };
        _email = user->email;
        _nama = pick(u"nama"_s);
        _role = pick(u"role"_s);
        _idUsaha = pick(u"id_usaha"_s);
        // Location comes only from the profile; it has no metadata fallback.
        _lokasi = textOf(p.value(u"lokasi"_s));
        _loading = false;
        _refresh();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        _loading = false;
        _refresh();
        _snack(u"Gagal memuat data: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> SettingsPage::_loadVersion()
{
    // Trimmed so that a version made only of spaces counts as empty. The about line then shows the
    // name without a version.
    _version = QCoreApplication::applicationVersion().trimmed();
    _refresh();
    co_return;
}

QCoro::Task<> SettingsPage::_copyIdUsaha()
{
    // With no ID loaded, nothing is copied and the user sees an error snack bar instead.
    if (_idUsaha.isEmpty()) {
        _snack(u"ID Usaha belum tersedia"_s);
        co_return;
    }
    QApplication::clipboard()->setText(_idUsaha);
    _snack(u"ID Usaha disalin"_s, true);
}

QCoro::Task<> SettingsPage::_signOut()
{
    // Blocks a second sign-out while one is still running. _refresh also disables the button for
    // that time.
    if (_signingOut)
        co_return;
    _signingOut = true;
    _refresh();
    QPointer self(this);
    try {
        // The page can be destroyed while this await is pending, so every step after it first
        // checks self.
        co_await _db.auth().signOut();
        if (self)
            if (Navigator *nav = Navigator::of(this))
                nav->pushNamedAndRemoveAll(u"/login"_s);
    } catch (const std::exception &e) {
        if (self)
            _snack(u"Gagal keluar: "_s + QString::fromUtf8(e.what()));
    }
    // The flag is reset after both success and failure, so the button becomes usable again if the
    // page still exists.
    if (!self)
        co_return;
    _signingOut = false;
    _refresh();
}
