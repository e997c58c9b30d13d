/*
 * Fills a side drawer for a business admin. A header shows the business name, location, the
 * signed-in user's email and avatar, and the admin menu rows follow it. Construction draws
 * placeholders, then resolves the business id and loads the name and location, redrawing after
 * each step and emitting ready at the end. Menu choices, settings and sign-out each ask the page's
 * leave check first, then close the drawer and go through the page's Navigator. Every coroutine
 * checks a QPointer after each wait, because the drawer can be deleted meanwhile.
 */
#include "widget/usaha_drawer.h"
#include "widget/theme.h"

#include "backend/backend.h"
#include "widget/drawer_parts.h"
#include "service/session.h"
#include "widget/navigator.h"
#include "widget/side_drawer.h"
#include "widget/snack_bar.h"
#include "widget/usaha_edit_dialog.h"

#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace {

// The wait between starting to close the drawer and opening the next page.
constexpr std::chrono::milliseconds kPause{150};

// The timer lives in the coroutine frame, so it stays alive for the whole wait.
QCoro::Task<> pause(std::chrono::milliseconds ms)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

// The page's leave check; a failure to answer counts as "stay".
QCoro::Task<bool> askLeave(ConfirmLeave check)
{
    if (!check)
        co_return true;
    try {
        co_return co_await check();
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Pemeriksaan sebelum pindah halaman gagal: "_s + QString::fromUtf8(e.what());
        co_return false;
    }
}

// Stores the trimmed string in out, or nullopt when the value is not a string or is blank; e.g. "
// Shop  " becomes "Shop", while "   " or a number becomes nullopt. Returns the same text, or an
// empty string.
QString trimmedOrNone(const QJsonValue &v, std::optional<QString> &out)
{
    out = v.isString() && !v.toString().trimmed().isEmpty() ? std::optional(v.toString().trimmed()) : std::nullopt;
    return out.value_or(QString());
}

} // namespace

// Pairs each admin row with its key, so selection and lookup go by key.
struct usahaDrawer::Item
{
    QString key;
    DrawerItem *row;
};

// _selectedKey starts at the current page's key, so that page's row shows as selected.
usahaDrawer::usahaDrawer(QString idUsaha, QString currentKey, ConfirmLeave confirmLeave, QWidget *page,
                         Backend &db, QWidget *parent)
    : QWidget(parent), _db(db), _idUsahaArg(std::move(idUsaha)), _currentKey(std::move(currentKey)),
      _confirmLeave(std::move(confirmLeave)), _page(page), _selectedKey(_currentKey)
{
    if (const auto user = _db.auth().currentUser()) {
        // A user with an empty email leaves _email unset, so the header shows its fallback text.
        if (!user->email.isEmpty())
            _email = user->email;
        _avatarUrl = user->userMetadata.value(u"avatar_url"_s).toString();
    }

    QVBoxLayout *col = drawerColumn(this);
    QWidget *body = col->parentWidget();
    _header = new DrawerHeader(body);
    col->addWidget(_header);
    col->addSpacing(8);
    connect(_header, &DrawerHeader::editRequested, this, &usahaDrawer::_onEdit);
    connect(_header, &DrawerHeader::settingsRequested, this, [this] { _onSettings(); });

    // The row callback holds a QPointer, so a click that arrives after the drawer is gone does
    // nothing.
    QPointer self(this);
    for (const auto &[key, row] : addAdminDrawerItems(col, body, [self](const QString &key) {
             if (self)
                 self->_onItem(key);
         }))
        _items.append(Item{key, row});
    col->addStretch();

    _rebuild();
    // Runs until its first wait and returns, leaving the rest of the header to be filled in later.
    _bootstrap();
}

usahaDrawer::~usahaDrawer() = default;

usahaDrawer *usahaDrawer::open(QWidget *page, QString idUsaha, QString currentKey, ConfirmLeave confirmLeave,
                               Backend &db)
{
    // Nothing is created when the page has no overlay host; otherwise the new drawer is handed to
    // SideDrawer::openFor.
    if (!overlayHostFor(page))
        return nullptr;
    auto *drawer = new usahaDrawer(std::move(idUsaha), std::move(currentKey), std::move(confirmLeave), page, db);
    SideDrawer::openFor(page, drawer);
    return drawer;
}

// Linear search by key; returns nullptr for an unknown key.
DrawerItem *usahaDrawer::itemRow(const QString &key) const
{
    for (const Item &i : _items)
        if (i.key == key)
            return i.row;
    return nullptr;
}

DrawerHeader *usahaDrawer::header() const
{
    return _header;
}

void usahaDrawer::_rebuild()
{
    // Until name or location are known, fixed placeholders are shown; known values are shown
    // upper-cased.
    const QString title = _namaUsaha ? _namaUsaha->toUpper() : u"USAHA"_s;
    const QString location = _lokasi ? _lokasi->toUpper() : u"—"_s;
    _header->setValues(title, _email.value_or(u"Email tidak tersedia"_s), u"ADMIN USAHA"_s, location, _avatarUrl);
    for (const Item &i : _items)
        i.row->setSelected(i.key != u"logout"_s && i.key == _selectedKey);
}

QCoro::Task<> usahaDrawer::_bootstrap()
{
    QPointer self(this);
    std::optional<QString> candidate;
    if (!_idUsahaArg.isEmpty())
        candidate = _idUsahaArg;
    // Resolution order: the id passed in, else the profile's business id when someone is signed
    // in, else none.
    if (!candidate && _db.auth().currentUser()) {
        candidate = co_await profileBusinessId(_db);
        // The drawer may have been deleted during the await, so no member is touched after that.
        if (!self)
            co_return;
    }
    // Stored even when empty, which makes _onItem treat the lookup as finished; the redraw here
    // happens before the name load.
    _businessId = candidate;
    _rebuild();
    // An empty id counts as no business: name and location are cleared instead of queried.
    if (candidate && !candidate->isEmpty()) {
        co_await _loadUsaha(*candidate);
        if (!self)
            co_return;
    } else {
        _namaUsaha.reset();
        _lokasi.reset();
        _rebuild();
    }
    // Reached after both paths, including a failed name load, since _loadUsaha catches its own
    // errors; not reached if the drawer was deleted.
    _ready = true;
    emit ready();
}

QCoro::Task<> usahaDrawer::_loadUsaha(QString id)
{
    QPointer self(this);
    try {
        const auto row =
            co_await _db.from(u"usaha"_s).select(u"nama_usaha, lokasi"_s).eq(u"id_usaha"_s, id).maybeSingle();
        if (!self)
            co_return;
        // A missing row and a thrown error both clear name and location; either way the header is
        // redrawn at the end.
        if (row) {
            trimmedOrNone(row->value(u"nama_usaha"_s), _namaUsaha);
            trimmedOrNone(row->value(u"lokasi"_s), _lokasi);
        } else {
            _namaUsaha.reset();
            _lokasi.reset();
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qWarning().noquote() << u"Gagal membaca usaha: "_s + QString::fromUtf8(e.what());
        _namaUsaha.reset();
        _lokasi.reset();
    }
    _rebuild();
}

void usahaDrawer::_close()
{
    if (SideDrawer *side = SideDrawer::of(this))
        side->close();
}

void usahaDrawer::_onItem(const QString &key)
{
    // Logout and log work without a business id, and bbp needs a non-empty one and says so in a
    // snack bar. The other keys wait only until the lookup has finished. Example: once a lookup
    // has stored an empty id, home opens with idUsaha empty while bbp shows the notice.
    const bool known = _businessId.has_value();
    const QString id = _businessId.value_or(QString());
    if (key == u"logout"_s) {
        _signOut();
        return;
    }
    if (key == u"log"_s) {
        _navigate(key, {});
        return;
    }
    if (key == u"bbp"_s) {
        if (id.isEmpty()) {
            showSnackBar(_page, u"ID usaha belum siap. Coba lagi."_s);
            return;
        }
        _navigate(key, {{u"idUsaha"_s, id}});
        return;
    }
    if (!known)
        return;   // still looking the business up: the item does nothing
    QVariantMap args{{u"idUsaha"_s, id}};
    if (key == u"home"_s)
        args.insert(u"namausaha"_s, _namaUsaha ? QVariant(*_namaUsaha) : QVariant());
    _navigate(key, args);
}

QCoro::Task<> usahaDrawer::_navigate(QString key, QVariantMap args)
{
    QPointer self(this);
    // The check and page are copied first because the drawer may be deleted while waiting; after
    // the pause only these copies are used.
    const ConfirmLeave check = _confirmLeave;
    const QPointer<QWidget> page = _page;
    const bool leave = co_await askLeave(check);
    if (!self || !leave)
        co_return;
    // The row is marked before the drawer closes, so the drawer shows the new selection while it
    // closes.
    _selectedKey = key;
    _rebuild();
    _close();
    // The drawer starts closing before the next page comes; it may be gone after the pause.
    co_await pause(kPause);
    // The page may have been unmounted during the pause; then nothing opens.
    Navigator *nav = isMounted(page) ? Navigator::of(page) : nullptr;
    if (!nav)
        co_return;
    try {
        // A failure to open is logged, not passed out of the coroutine.
        nav->open(key, args);
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Gagal membuka halaman: "_s + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> usahaDrawer::_onSettings()
{
    QPointer self(this);
    const bool leave = co_await askLeave(_confirmLeave);
    if (!self || !leave)
        co_return;
    _close();
    // Settings is pushed on top of the current page, unlike _navigate, which goes through open.
    if (Navigator *nav = Navigator::of(_page))
        nav->pushNamed(u"/settings"_s);
}

void usahaDrawer::_onEdit()
{
    // The drawer closes first and the dialog opens on the page, not on the drawer.
    _close();
    _showEditNamausahaDialog();
}

void usahaDrawer::_showEditNamausahaDialog()
{
    // The dialog gets the current id and values, with empty strings when name or location are
    // unknown.
    auto *dialog = new UsahaEditDialog(_db, _businessId, _namaUsaha.value_or(QString()),
                                       _lokasi.value_or(QString()), _page);
    QPointer self(this);
    // A save writes the new name and location straight into the header without reloading them.
    connect(dialog, &UsahaEditDialog::saved, this, [self](const QString &nama, const QString &lokasi) {
        if (!self)
            return;
        self->_namaUsaha = nama;
        self->_lokasi = lokasi;
        self->_rebuild();
    });
    _editDialog = dialog;
    dialog->show();
}

QCoro::Task<> usahaDrawer::_signOut()
{
    QPointer self(this);
    const bool leave = co_await askLeave(_confirmLeave);
    if (!self || !leave)
        co_return;
    // The page's navigator, kept: the way back to the sign-in page is taken even if the drawer went.
    const QPointer<Navigator> nav = Navigator::of(_page);
    // Signs out before leaving; the login route then replaces the whole navigation stack, so no
    // earlier page can be returned to.
    co_await signOutLogged(_db);
    if (nav)
        nav->pushNamedAndRemoveAll(u"/login"_s);
}
