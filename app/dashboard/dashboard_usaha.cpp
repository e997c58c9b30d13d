/*
 * The business admin's home page. The constructor builds the app bar frame, the tab row, the
 * content area and the help button, connects menu and refresh, applies the current metrics, shows
 * the name it was given and builds the first tab; then it starts the name load and whoami logging
 * without waiting for them. Metrics from CtxX, recomputed on show and resize, set every size
 * through _applyMetrics. The active tab's content is built anew when the tab changes, on refresh,
 * and on a metrics change only for the Laporan hub. Names flow from _storedNama and _lokasi,
 * whether loaded or saved by the edit dialog, into the title and the drawer through _showNames,
 * while reports, drawer items and sign-out go through the Navigator.
 */
#include "dashboard/dashboard_usaha.h"

#include "dashboard/dashboard_drawer.h"
#include "dashboard/laporan_hub.h"
#include "app_settings.h"
#include "format.h"
#include "model/welcome.h"
#include "service/session.h"
#include "widget/app_background.h"
#include "widget/assets.h"
#include "widget/flow_layout.h"
#include "widget/floating_helper_button.h"
#include "widget/helper_card.h"
#include "widget/icons.h"
#include "widget/navigator.h"
#include "widget/pop_notifier.h"
#include "widget/side_drawer.h"
#include "widget/style_helpers.h"
#include "widget/theme.h"
#include "widget/usaha_edit_dialog.h"

#include <QDebug>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The wait in _openAfterPause between closing the drawer and opening the page for the "bbp", "trx"
// and "lb" items.
constexpr std::chrono::milliseconds kDrawerPause{300};

// One tab button. Its position in tabs() is the index used by setSelectedIndex and by
// _buildContent's switch: 0 Dashboard, 1 Laporan, 2 Mato Karyawan.
struct TabEntry
{
    QString label;
    AppIcon icon;
};

const QList<TabEntry> &tabs()
{
    static const QList<TabEntry> t{
        {u"Dashboard"_s, AppIcon::Dashboard}, {u"Laporan"_s, AppIcon::BarChart}, {u"Mato Karyawan"_s, AppIcon::PieChart}};
    return t;
}

// Null and undefined give nullopt. A string is trimmed, and any other value goes through its
// QVariant text and is trimmed. An empty or all-space string gives an empty QString, not nullopt.
std::optional<QString> trimmedText(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return (v.isString() ? v.toString() : v.toVariant().toString()).trimmed();
}

// The edit dialog calls these callbacks when the form is incomplete, when it saves, and when it
// fails. Each shows a PopNotifier notice over the page it is handed, and the failure notice
// appends the error text.
UsahaEditLook noticeLook()
{
    UsahaEditLook look;
    look.incomplete = [](QWidget *page) {
        PopNotifier::instance().show(NoticeType::Warning, u"Form belum lengkap"_s,
                                     u"Nama usaha dan lokasi tidak boleh kosong."_s, page);
    };
    look.saved = [](QWidget *page) {
        PopNotifier::instance().show(NoticeType::Success, u"Tersimpan"_s, u"Nama & lokasi usaha sudah diperbarui."_s, page);
    };
    look.failed = [](QWidget *page, const QString &error) {
        PopNotifier::instance().show(NoticeType::Error, u"Gagal menyimpan"_s, u"Terjadi error: "_s + error, page);
    };
    look.buttonRow = true;
    return look;
}

} // namespace

Dashboardusaha::Dashboardusaha(QString idUsaha, QString namausaha, Backend &db, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _namausaha(std::move(namausaha)), _db(db)
{
    // The app bar and the tabs sit on the page background; the body scrolls under the app bar.
    _frame = buildDashboardFrame(this);
    _admin = new QLabel(u"ADMIN"_s, _frame.appBar);
    _frame.bar->addWidget(_admin);

    QWidget *body = _frame.body;
    auto *bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(16, 12, 16, 96);   // room below for the help button
    bodyCol->setSpacing(20);
    _tabRow = new QWidget(body);
    auto *flow = new FlowLayout(_tabRow);
    flow->setCentered(true);
    // Buttons are appended in tabs() order, so an index into _navButtons is also the tab index.
    for (int i = 0; i < tabs().size(); ++i) {
        QPushButton *b = _buildNavButton(i);
        flow->addWidget(b);
        _navButtons.append(b);
    }
    bodyCol->addWidget(_tabRow);
    _contentLayout = new QVBoxLayout;
    _contentLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the tab content whatever height is left under the tab row.
    bodyCol->addLayout(_contentLayout, 1);

    const QList<HelperItem> guides{
        {u"Panduan Teks"_s, u"Penggunaan Aplikasi Velkaro.ID dalam bentuk teks."_s, app_settings::current().helpTextUrl, HelperType::text},
        {u"Panduan Video"_s, u"Penggunaan Aplikasi Velkaro.ID dalam bentuk video."_s, app_settings::current().helpVideoUrl, HelperType::video}};
    _help = new FloatingHelperButton(guides, u"Panduan Dashboard Usaha"_s, QMargins(0, 0, 6, 6), this);

    connect(_frame.menu, &QToolButton::clicked, this, [this] { openDrawer(); });
    connect(_frame.refresh, &QToolButton::clicked, this, [this] { refresh(); });

    // This order is needed. _applyMetrics styles the _admin label and the nav buttons, so they
    // must exist first, and _buildContent places the content before _help in the Tab order, so the
    // help button must already be built.
    _applyMetrics();
    _showNames();
    _buildContent();

    // Start: the name load and whoami run on their own; the e-mail is the account's now.
    _loadNamausaha();
    if (const auto user = _db.auth().currentUser()) {
        // An empty e-mail is not stored, so the drawer falls back to "Email tidak tersedia".
        if (!user->email.isEmpty())
            _userEmail = user->email;
        _avatarUrl = user->userMetadata.value(u"avatar_url"_s).toString();
    }
    logWhoami(_db);
}

Dashboardusaha::~Dashboardusaha() = default;

// The loaded name, or the name given to the constructor while nothing has loaded. A failed load
// also stores the given name.
QString Dashboardusaha::storedName() const
{
    return _storedNama.value_or(_namausaha);
}

QString Dashboardusaha::shownName() const
{
    return storedName().toUpper();
}

QString Dashboardusaha::shownLocation() const
{
    // "—" both before the load and when the row has no location or the load failed.
    return _lokasi ? _lokasi->toUpper() : u"—"_s;
}

QString Dashboardusaha::titleText() const
{
    return _frame.title->text();
}

QPushButton *Dashboardusaha::navButton(int index) const
{
    // QList::value gives nullptr for an index out of range.
    return _navButtons.value(index);
}

// Rebuilds even when the same index is chosen again. An index outside 0 to 2 gets an empty widget
// from _buildContent's default branch.
void Dashboardusaha::setSelectedIndex(int index)
{
    _selectedIndex = index;
    _applyMetrics();
    _buildContent();
    if (_drawer)
        _drawer->setHomeSelected(_selectedIndex == 0);
}

// The metrics are checked on every show. The rest runs once per page: it precaches the backgrounds
// and, if the navigator arguments ask for it, posts the welcome notice.
void Dashboardusaha::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _updateMetrics();
    if (_welcomeHandled)
        return;
    _welcomeHandled = true;
    AppBackground::precacheAll(this);
    if (!welcomeRequested(Navigator::arguments(this)))
        return;
    // After the first frame.
    QPointer self(this);
    QTimer::singleShot(0, this, [self] {
        // The page may be gone by the time the queued call runs, so the QPointer is checked before
        // the notice is shown over it.
        if (self)
            PopNotifier::instance().show(NoticeType::Success, u"Berhasil"_s, u"Login berhasil. Selamat datang!"_s, self);
    });
}

void Dashboardusaha::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _updateMetrics();
}

void Dashboardusaha::_updateMetrics()
{
    // The metrics come from the window's size and the current text-scale factor. When they equal
    // the stored ones, nothing is restyled.
    const CtxX::Metrics now = CtxX::metrics(QSizeF(window()->size()), theme::currentTextScale().factor);
    if (now == _metrics)
        return;
    const bool otherClass = now.windowClass != _metrics.windowClass;
    _metrics = now;
    _applyMetrics();
    // Only the hub is laid out by class alone; the other tabs follow the width themselves and
    // a resize reads no data.
    if (_selectedIndex == 1)
        _buildContent();
    // The backgrounds are precached again only when the window class changes while the page is
    // visible.
    if (otherClass && isVisible())
        AppBackground::precacheAll(this);
}

void Dashboardusaha::_applyMetrics()
{
    const CtxX::Metrics &m = _metrics;
    // The compact wrapper: the whole page shows its texts at the page's own scale.
    theme::setTextFactor(this, m.textScale);
    _frame.appBar->setFixedHeight(m.appBarHeight);
    _frame.menu->setIcon(appIcon(AppIcon::Menu, theme::ink(), m.menuIcon));
    _frame.menu->setIconSize(QSize(m.menuIcon, m.menuIcon));
    _frame.logo->setPixmap(assets::pixmapForHeight(assets::kLogo, m.logoHeight));
    _frame.title->setFont(theme::font(m.titleText, QFont::Bold));
    _frame.refresh->setIcon(appIcon(AppIcon::Refresh, theme::ink(), m.refreshIcon));
    _frame.refresh->setIconSize(QSize(m.refreshIcon, m.refreshIcon));
    _admin->setFont(theme::font(m.adminText, QFont::Bold));
    // The tab row's layout is the FlowLayout set in the constructor, which makes this cast valid.
    if (auto *flow = static_cast<FlowLayout *>(_tabRow->layout()))
        flow->setGap(m.tabGap);
    for (int i = 0; i < _navButtons.size(); ++i) {
        QPushButton *b = _navButtons[i];
        // The active tab gets the tabActive fill, a shadow-coloured border and a 3 px bottom
        // border. The others get white, a faint border and a 2 px bottom border.
        const bool active = i == _selectedIndex;
        b->setFixedSize(m.tabButton);
        b->setIcon(appIcon(tabs()[i].icon, theme::ink(), m.tabIcon));
        b->setIconSize(QSize(m.tabIcon, m.tabIcon));
        b->setFont(theme::font(m.tabLabel, QFont::DemiBold));
        // A radius of half the height gives pill-shaped ends. For a 40 px button, min-height is 36
        // px when active (1 + 3 px borders) and 37 px otherwise (1 + 2 px).
        b->setStyleSheet(u"QPushButton { background: "_s + theme::css(active ? theme::tabActive() : QColor(Qt::white))
                         + u"; color: "_s + theme::css(theme::text()) + u"; border: 1px solid "_s
                         + theme::css(active ? theme::shadow() : theme::faintOutline()) + u"; border-bottom: "_s
                         + (active ? u"3px"_s : u"2px"_s) + u" solid "_s + theme::css(theme::shadow())
                         + u"; border-radius: "_s + QString::number(m.tabButton.height() / 2) + u"px; padding: 0 12px; min-height: "_s
                         // the content's height: the button's less its borders (the app's compact rule sets one too)
                         + QString::number(m.tabButton.height() - (active ? 4 : 3)) + u"px; }"_s
                         + u" QPushButton:hover { background: "_s
                         + theme::css(active ? theme::tabActive() : theme::tileHover()) + u"; }"_s);
    }
    // Asks the body layout to read the row's size hint again after the button sizes change.
    _tabRow->updateGeometry();
}

void Dashboardusaha::_showNames()
{
    _frame.title->setText(shownName());
    _frame.title->setToolTip(plainToolTip(shownName()));
    // _drawer is a QPointer, so a drawer that has been closed and destroyed is skipped.
    if (_drawer)
        _drawer->setValues(shownName(), _userEmail.value_or(u"Email tidak tersedia"_s), shownLocation(), _avatarUrl);
}

QPushButton *Dashboardusaha::_buildNavButton(int index)
{
    auto *b = new QPushButton(tabs()[index].label, _tabRow);
    b->setCursor(Qt::PointingHandCursor);
    // The index is captured by value, so each button selects its own tab.
    connect(b, &QPushButton::clicked, this, [this, index] { setSelectedIndex(index); });
    return b;
}

void Dashboardusaha::_buildContent()
{
    if (_content) {
        _content->hide();
        _content->deleteLater();   // it may be the sender of what rebuilds it
    }
    switch (_selectedIndex) {
    // Each build makes a new widget. The charts and employees tabs are handed the page's member
    // state objects, which outlive these rebuilds.
    case 0: _content = _buildDashboardTab(); break;
    case 1: _content = _buildLaporanTab(); break;
    case 2: _content = _buildMatoTab(); break;
    default: _content = new QWidget; break;
    }
    _contentLayout->addWidget(_content);
    // Built after the help button, the content would come before it on Tab.
    tabInOrder(_navButtons.last(), {_content}, _help);
}

QWidget *Dashboardusaha::_buildDashboardTab()
{
    return new DashboardCharts(_chartsState, _idUsaha, _db);
}

QWidget *Dashboardusaha::_buildLaporanTab()
{
    // Guards the report callback: a key chosen after the page is destroyed opens nothing.
    QPointer self(this);
    return buildLaporanTab(_metrics, [self](const QString &key) {
        if (self)
            self->_openReport(key);
    });
}

QWidget *Dashboardusaha::_buildMatoTab()
{
    return new EmployeesTab(_employeesState, this, _db);
}

void Dashboardusaha::_openReport(const QString &key)
{
    Navigator *nav = Navigator::of(this);
    // Without a navigator it returns silently. open returning true means a page was found for the
    // key.
    if (!nav || nav->open(key, {{u"idUsaha"_s, _idUsaha}}))
        return;
    // Every report of the hub is in the shell's table; a key it lacks is a fault to show, not to hide.
    qWarning().noquote() << u"❌ Laporan tanpa halaman: "_s + key;
    PopNotifier::instance().show(NoticeType::Error, u"Gagal membuka laporan"_s,
                                 u"Halaman laporan \"%1\" tidak ditemukan."_s.arg(key), this);
}

// Reads this business's name and location. A missing row leaves both empty, so storedName falls
// back to the given name and the location shows "—". An exception stores the given name and clears
// the location. After the await the page may already be destroyed, so self is checked before any
// member is touched. Every outcome ends with nameLoaded set, the names shown again and
// namausahaLoaded emitted.
QCoro::Task<> Dashboardusaha::_loadNamausaha()
{
    QPointer self(this);
    try {
        const auto row =
            co_await _db.from(u"usaha"_s).select(u"nama_usaha, lokasi"_s).eq(u"id_usaha"_s, _idUsaha).maybeSingle();
        if (!self)
            co_return;
        _storedNama = row ? trimmedText(row->value(u"nama_usaha"_s)) : std::nullopt;
        _lokasi = row ? trimmedText(row->value(u"lokasi"_s)) : std::nullopt;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qWarning().noquote() << u"Gagal membaca nama usaha: "_s + QString::fromUtf8(e.what());
        _storedNama = _namausaha;
        _lokasi.reset();
    }
    _nameLoaded = true;
    _showNames();
    emit namausahaLoaded();
}

// Throws when no user is signed in or the user has no profile row; refresh uses this as its gate.
QCoro::Task<QJsonObject> Dashboardusaha::_fetchProfile()
{
    const auto user = _db.auth().currentUser();
    if (!user)
        throw std::runtime_error("User tidak login");
    const auto row = co_await _db.from(u"profiles"_s).select(u"*"_s).eq(u"id"_s, user->id).maybeSingle();
    if (!row)
        throw std::runtime_error("Profil tidak ditemukan");
    co_return *row;
}

// Refreshes in this order: the profile check, the name reload, the rebuild of the active tab, the
// notice, then the refreshed signal. If the profile check fails, only a warning is logged and
// nothing else runs. self is checked after each await, because the page can be destroyed while it
// waits.
QCoro::Task<> Dashboardusaha::refresh()
{
    QPointer self(this);
    try {
        co_await _fetchProfile();
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Refresh dihentikan: "_s + QString::fromUtf8(e.what());
        co_return;
    }
    if (!self)
        co_return;
    co_await _loadNamausaha();
    if (!self)
        co_return;
    _buildContent();
    PopNotifier::instance().show(NoticeType::Success, u"Berhasil"_s, u"Halaman sudah di-refresh."_s, this);
    emit refreshed();
}

QCoro::Task<> Dashboardusaha::signOut()
{
    QPointer self(this);
    // The navigator is captured before the await so that it can still be found after sign-out, and
    // as a QPointer so that its destruction is noticed.
    const QPointer<Navigator> nav = Navigator::of(this);
    // The local session ends even when the server cannot be reached; the "Logout" row is written
    // when the profile can be read.
    co_await signOutLogged(_db);
    if (!self || !nav || !isMounted(this))
        co_return;
    try {
        // When this page is on top it is replaced by login; otherwise the whole stack is cleared
        // down to login.
        if (nav->current() == this)
            nav->replaceNamed(u"/login"_s);
        else
            nav->pushNamedAndRemoveAll(u"/login"_s);
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Gagal membuka halaman masuk: "_s + QString::fromUtf8(e.what());
    }
}

// Creates a new drawer on each call. If SideDrawer::openFor refuses it, nullptr is returned and
// _drawer, the names and the connections stay as they were. Otherwise the drawer is filled with
// the current names and home state before its signals are connected.
DashboardDrawer *Dashboardusaha::openDrawer()
{
    auto *d = new DashboardDrawer;
    if (!SideDrawer::openFor(this, d))
        return nullptr;
    _drawer = d;
    _showNames();
    d->setHomeSelected(_selectedIndex == 0);
    connect(d, &DashboardDrawer::itemTapped, this, &Dashboardusaha::_onDrawerItem);
    connect(d, &DashboardDrawer::editRequested, this, [this] {
        // The drawer is closed before the dialog opens, so the two are never shown together.
        _closeDrawer();
        showEditNamausahaDialog();
    });
    connect(d, &DashboardDrawer::settingsRequested, this, [this] {
        _closeDrawer();
        if (Navigator *nav = Navigator::of(this))
            nav->pushNamed(u"/settings"_s);
    });
    return d;
}

// Does nothing when no drawer is open or it has been destroyed.
void Dashboardusaha::_closeDrawer()
{
    if (SideDrawer *side = _drawer ? SideDrawer::of(_drawer) : nullptr)
        side->close();
}

void Dashboardusaha::_onDrawerItem(const QString &key)
{
    Navigator *nav = Navigator::of(this);
    const QVariantMap args{{u"idUsaha"_s, _idUsaha}};
    if (key == u"logout"_s) {
        // The sign-out task is started and not awaited; it navigates by itself when done.
        signOut();
        return;
    }
    if (key == u"log"_s) {
        // Over the open drawer: it is still there on the way back.
        if (nav)
            nav->open(key, args);
        return;
    }
    // Every key from here on closes the drawer first.
    _closeDrawer();
    if (key == u"home"_s) {
        setSelectedIndex(0);
    } else if (key == u"bbp"_s) {
        // "bbp" opens the named omzet route, passing the stored name along with the business id.
        _openAfterPause(u"/input-omzet"_s, {{u"idUsaha"_s, _idUsaha}, {u"namausaha"_s, storedName()}}, true);
    } else if (key == u"trx"_s || key == u"lb"_s) {
        _openAfterPause(key, args, false);
    } else if (nav) {
        nav->open(key, args);   // "pbp", "mato", "feedback": at once
    }
}

// key and args are taken by value because the coroutine keeps them in its own frame across the
// pause, after the caller's objects are gone.
QCoro::Task<> Dashboardusaha::_openAfterPause(QString key, QVariantMap args, bool named)
{
    QPointer self(this);
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(kDrawerPause);
    // Awaiting the timer resumes the coroutine when the single shot fires.
    co_await pause;
    // After the pause the page may be destroyed or unmounted; in that case nothing is opened.
    Navigator *nav = self && isMounted(self) ? Navigator::of(self) : nullptr;
    if (!nav)
        co_return;
    try {
        if (named)
            nav->pushNamed(key, args);
        else
            nav->open(key, args);
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Gagal membuka halaman: "_s + QString::fromUtf8(e.what());
    }
}

// The dialog starts from the stored name and from the location, or an empty text when there is
// none. A save updates the fields and the shown names directly, without reading the row again.
// _editDialog is a QPointer, so it clears itself when the dialog is destroyed.
void Dashboardusaha::showEditNamausahaDialog()
{
    auto *dialog = new UsahaEditDialog(_db, _idUsaha, storedName(), _lokasi.value_or(QString()), this, noticeLook());
    QPointer self(this);
    connect(dialog, &UsahaEditDialog::saved, this, [self](const QString &nama, const QString &lokasi) {
        if (!self)
            return;
        self->_storedNama = nama;
        self->_lokasi = lokasi;
        self->_showNames();
    });
    _editDialog = dialog;
    dialog->show();
}
