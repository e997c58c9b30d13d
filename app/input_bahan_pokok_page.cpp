/*
 * Runs the daily raw-material entry page for one business: categories holding item rows, for one
 * chosen day. The day is first loaded from the copy kept in Preferences. Once the user's profile
 * gives the business of record, the backend's categories, item templates and stored day rows are
 * merged in, and a realtime channel repeats those merges on every change. _dayGeneration drops
 * results for a day no longer shown, and _deletions drops lists read before a category was
 * deleted. Edits mark the page dirty, which shows a banner, starts a reminder and makes leaving or
 * changing the day ask first.
 */
#include "input_bahan_pokok_page.h"

#include "input_bahan_pokok_page_save.h"
#include "input_bahan_pokok_page_screen.h"
#include "model/bahan_pokok_copy.h"
#include "model/bahan_pokok_id.h"
#include "model/bahan_pokok_list.h"
#include "widget/dialogs.h"
#include "widget/input_frame.h"
#include "widget/leave_check_dialog.h"
#include "widget/theme.h"
#include "widget/top_toast.h"

#include "app_clock.h"
#include "format.h"
#include "preferences.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using bahan_pokok_entry::ItemRow;
using bahan_pokok_entry::Items;

namespace {

// The page name, used both as the frame title and as the page field of every log entry.
const QString kHalaman = u"Input Beban Pokok Penjualan"_s;

// Linear search by exact name that returns the first match, or nullptr. The pointer points into
// _items, so it must not be kept across anything that appends to or replaces _items.
bahan_pokok_entry::Category *categoryOf(Items &items, const QString &jenis)
{
    for (auto &c : items)
        if (c.nama == jenis)
            return &c;
    return nullptr;
}

} // namespace

InputBahanPokokPage::InputBahanPokokPage(QString idUsaha, Backend &db, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _db(db), _log(db), _tanggal(app_clock::today())
{
    _screen = new BahanPokokScreen;
    _frame = new InputFrame({kHalaman, _idUsaha, u"bbp"_s, [this] { return confirmLeaveIfDirty(); }, 0.28}, _screen,
                            this, _db);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_frame);

    connect(_screen, &BahanPokokScreen::datePickRequested, this, [this] { pickDate(); });
    connect(_screen, &BahanPokokScreen::saveRequested, this, [this] { simpan(); });
    connect(_screen, &BahanPokokScreen::addJenisRequested, this, &InputBahanPokokPage::addJenis);
    connect(_screen, &BahanPokokScreen::jenisTyped, this, &InputBahanPokokPage::_markDirty);
    connect(_screen, &BahanPokokScreen::searchEdited, this, &InputBahanPokokPage::_onSearchChanged);
    connect(_screen, &BahanPokokScreen::jumpRequested, this, &InputBahanPokokPage::_autoScrollToFirstMatch);
    // Keeps _expanded in step with sections the user opens or closes by hand, so the next
    // applyQuery call does not undo them.
    connect(_screen, &BahanPokokScreen::sectionOpenedByHand, this, [this](const QString &jenis, bool open) {
        if (open)
            _expanded.insert(jenis);
        else
            _expanded.remove(jenis);
    });
    connect(_screen, &BahanPokokScreen::addBarangRequested, this, &InputBahanPokokPage::addBarang);
    connect(_screen, &BahanPokokScreen::hapusJenisRequested, this, [this](const QString &jenis) { hapusJenis(jenis); });
    connect(_screen, &BahanPokokScreen::hapusBarangRequested, this, &InputBahanPokokPage::hapusBarang);
    connect(_screen, &BahanPokokScreen::rowEdited, this, &InputBahanPokokPage::_onRowEdited);

    // The timer repeats every 120 s, so the reminder comes back for as long as the page stays
    // dirty; _markClean stops it.
    _idleReminder.setInterval(120s);
    connect(&_idleReminder, &QTimer::timeout, this, [this] {
        if (_dirty)
            _showSnackPopup(u"Perubahan belum disimpan — jangan lupa tekan \"Simpan\"."_s);
    });
    _searchDebounce.setSingleShot(true);
    _searchDebounce.setInterval(250ms);
    // The query is read from the screen when the timer fires rather than from the edit signal, so
    // only the text after the last keystroke is searched.
    connect(&_searchDebounce, &QTimer::timeout, this, [this] {
        _query = _screen->liveQuery();
        _applySearchBehavior();
    });

    // The local copy needs no network: it is shown at once, and the backend's lists merge into it.
    _screen->setDate(_tanggal);
    _loadDataForDate(_tanggal);
    // An empty search field applies the empty query at once, without waiting for the debounce.
    _onSearchChanged(_screen->searchField()->text());
    // Not awaited: the page is already usable from the local copy while the profile and lists
    // load.
    _fetchUsahaFromUser();
}

InputBahanPokokPage::~InputBahanPokokPage()
{
    // The realtime channel is removed with the page, so no change callback outlives it.
    if (_channel)
        _db.removeChannel(_channel);
}

QString InputBahanPokokPage::_prefixId() const
{
    // Uses the business of record once the profile has given it, and the route's business before
    // that. This ID prefixes new item IDs and keys the local copy.
    return _idUsahaDb.value_or(_idUsaha);
}

// --- loads -----------------------------------------------------------------------------------------------

QCoro::Task<> InputBahanPokokPage::_fetchUsahaFromUser()
{
    // The steps run in order: settle the day, then categories, then templates, then the stored
    // day, then the subscription. Each resume rechecks self. An exception skips the remaining
    // steps, and the channel is never opened.
    QPointer self(this);
    try {
        if (const auto user = _db.auth().currentUser()) {
            const auto profile = co_await _db.from(u"profiles"_s).select(u"id_usaha"_s).eq(u"id"_s, user->id).maybeSingle();
            if (!self)
                co_return;
            const QString id = profile ? profile->value(u"id_usaha"_s).toString() : QString();
            if (!id.isEmpty()) {
                _idUsahaDb = id;
                // A copy read under the route's business is read again under the business of record.
                if (id != _idUsaha && !_dirty)
                    _loadDataForDate(_tanggal);
                co_await _settleDay(_tanggal);
                if (!self)
                    co_return;
                co_await _fetchJenisFromDB();
                if (!self)
                    co_return;
                co_await _fetchItemTemplatesFromDB();
                if (!self)
                    co_return;
                co_await _fetchStoredDay();
                if (!self)
                    co_return;
                _subscribeBahanPokok();
            }
        }
    } catch (const std::exception &) {
        // the page keeps what it holds; the channel is not opened
    }
    if (!self)
        co_return;
    // started is emitted whenever the page survives, including when there is no user, the profile
    // has no business, or a step failed.
    _started = true;
    emit started();
}

QCoro::Task<> InputBahanPokokPage::_fetchStoredDay()
{
    if (!_idUsahaDb)
        co_return;
    // The generation and day are taken before the await. If the user changes day meanwhile,
    // showDate bumps the generation and these rows are dropped.
    const quint64 generation = _dayGeneration;
    const QDate day = _tanggal;
    QPointer self(this);
    const QJsonArray rows = co_await _db.from(u"bahan_pokok"_s)
                                .select(u"id,jenis,id_bahan,nama_bahan,jumlah,satuan,harga,versi"_s)
                                .eq(u"id_usaha"_s, *_idUsahaDb)
                                .eq(u"tanggal"_s, isoDate(day))
                                .order(u"id"_s, true)
                                .execute();
    if (!self || generation != _dayGeneration)
        co_return;   // closed, or another day is shown now
    // Renders only when the merge reports a change, so an unchanged refresh does not rebuild the
    // screen.
    if (bahan_pokok_list::mergeStoredDay(_items, bahan_pokok_list::storedDay(rows)))
        _render();
}

QCoro::Task<> InputBahanPokokPage::_fetchJenisFromDB()
{
    if (!_idUsahaDb)
        co_return;
    QPointer self(this);
    const quint64 deletions = _deletions;
    const QJsonArray rows = co_await _db.from(u"bahan_pokok_kategori_v"_s)
                                .select(u"jenis,urutan"_s)
                                .eq(u"id_usaha"_s, *_idUsahaDb)
                                .order(u"urutan"_s, true)
                                .primaryKey({u"urutan"_s})
                                .execute();
    if (!self || deletions != _deletions)
        co_return;   // read before a category was deleted: it would bring that category back
    if (bahan_pokok_list::mergeCategories(_items, bahan_pokok_list::categoryNames(rows)))
        _render();
}

QCoro::Task<> InputBahanPokokPage::_fetchItemTemplatesFromDB()
{
    if (!_idUsahaDb)
        co_return;
    QPointer self(this);
    const quint64 deletions = _deletions;
    const QJsonArray rows = co_await _db.from(u"bahan_pokok_item_v"_s)
                                .select(u"jenis,id_bahan,nama_bahan,satuan,urutan"_s)
                                .eq(u"id_usaha"_s, *_idUsahaDb)
                                .order(u"urutan"_s, true)
                                .primaryKey({u"urutan"_s})
                                .execute();
    if (!self || deletions != _deletions)
        co_return;
    const QList<bahan_pokok_list::Template> templates = bahan_pokok_list::templatesOf(rows);
    _storedIds = bahan_pokok_list::storedIds(templates);
    // Items added before the stored IDs were known get a new ID where theirs proves taken, before
    // the templates come in (a template of that ID would otherwise look like the new item).
    bool changed = false;
    // Example: an item added before _storedIds was known got an ID that the templates now show is
    // stored. renumberIfTaken then returns a new ID, and the row is renamed before the templates
    // merge. Held is rebuilt on each pass, so it includes IDs renamed earlier in this loop.
    for (const auto &[jenis, id] : std::as_const(_provisional)) {
        bahan_pokok_entry::Category *category = categoryOf(_items, jenis);
        if (!category)
            continue;
        const bahan_pokok_id::Held held{bahan_pokok_list::rowIds(_items), *_storedIds};
        if (const auto renamed = bahan_pokok_id::renumberIfTaken(jenis, id, _prefixId(), _usedIds, _reusedIds, held)) {
            for (ItemRow &row : category->rows)
                if (row.id == id) {
                    row.id = *renamed;
                    changed = true;
                    break;
                }
        }
    }
    // Once the stored IDs are known, addBarang avoids them directly, so the provisional list is
    // checked only this once.
    _provisional.clear();
    changed = bahan_pokok_list::mergeTemplates(_items, templates) || changed;
    if (changed)
        _render();
}

void InputBahanPokokPage::_subscribeBahanPokok()
{
    if (!_idUsahaDb)
        return;
    // Any earlier channel is removed first, so subscribing again never leaves two channels firing
    // refreshes.
    if (_channel)
        _db.removeChannel(std::exchange(_channel, nullptr));
    QPointer self(this);
    _channel = _db.channel(u"bahan_pokok:"_s + *_idUsahaDb);
    _channel->onPostgresChanges(ChangeEvent::All, u"public"_s, u"bahan_pokok"_s, u"id_usaha=eq."_s + *_idUsahaDb,
                                [self](const PostgresChange &) {
                                    if (self)
                                        self->_refresh();
                                });
    _channel->subscribe();
}

QCoro::Task<> InputBahanPokokPage::_refresh()
{
    // One refresh at a time; changes arriving meanwhile cause one more after it, not one each.
    if (_refreshing) {
        // Example: change A starts a refresh, and changes B and C arrive while it is fetching.
        // Both only set this flag, so exactly one more pass runs after A's.
        _refreshAgain = true;
        co_return;
    }
    _refreshing = true;
    QPointer self(this);
    do {
        _refreshAgain = false;
        // Counts every pass, the repeated ones included.
        ++_refreshes;
        try {
            co_await _fetchJenisFromDB();
            if (!self)
                co_return;
            co_await _fetchItemTemplatesFromDB();
            if (!self)
                co_return;
            // What another device stored for the day shows in the rows not changed here.
            co_await _fetchStoredDay();
        } catch (const std::exception &) {
            // the next change tries again
        }
        if (!self)
            co_return;
    } while (_refreshAgain);
    // Reached only while the page exists; a failed pass still ends here, so the next change can
    // start a new refresh.
    _refreshing = false;
    emit refreshed();
}

void InputBahanPokokPage::_loadDataForDate(const QDate &day)
{
    // Replaces the items and the used and reused ID sets with the stored copy for the day under
    // the current prefix. Unsaved edits are lost, which is why pickDate asks first and the profile
    // load checks _dirty.
    const bahan_pokok_copy::DayCopy copy = bahan_pokok_copy::decodeDay(day, bahan_pokok_page::readDay(Preferences(), _prefixId(), day), _prefixId());
    _items = copy.items;
    _usedIds = copy.usedIds;
    _reusedIds = copy.reusedIds;
    _provisional.clear();
    _render();
    _markClean();
}

QCoro::Task<> InputBahanPokokPage::showDate(QDate day)
{
    // Bumped before anything else, so fetches still running for the previous day drop their
    // results.
    ++_dayGeneration;
    _tanggal = day;
    _screen->setDate(day);
    _loadDataForDate(day);
    // Before the business of record is known, only the local copy can be shown.
    if (!_idUsahaDb)
        co_return;
    const quint64 generation = _dayGeneration;
    QPointer self(this);
    try {
        co_await _settleDay(day);
        if (!self || generation != _dayGeneration)
            co_return;
        co_await _fetchJenisFromDB();
        if (!self || generation != _dayGeneration)
            co_return;
        co_await _fetchItemTemplatesFromDB();
        if (!self || generation != _dayGeneration)
            co_return;
        co_await _fetchStoredDay();
    } catch (const std::exception &) {
        // the page keeps what it holds
    }
}

QCoro::Task<> InputBahanPokokPage::pickDate()
{
    QPointer self(this);
    const QDate today = app_clock::today();
    // The picker opens on the shown day, but never later than today, its upper bound.
    const QDate initial = std::min(_tanggal, today);
    const std::optional<QDate> picked =
        co_await askDay(this, initial, QDate(2024, 1, 1), today, u"bahanPokokDatePicker"_s);
    // Cancelling, or picking the day already shown, changes nothing and never asks about unsaved
    // edits.
    if (!self || !picked || *picked == _tanggal)
        co_return;
    const bool leave = co_await confirmLeaveIfDirty();
    if (!self || !leave)
        co_return;
    co_await showDate(*picked);
}

// --- categories and items --------------------------------------------------------------------------------

void InputBahanPokokPage::addJenis()
{
    const QString name = _screen->jenisText().trimmed();
    // Blank names and names that already exist are ignored without any notice.
    if (name.isEmpty() || bahan_pokok_entry::findCategory(_items, name))
        return;
    _items.append({name, {}});
    // operator[] creates empty ID sets for the new category, so later ID generation finds entries
    // for it.
    _usedIds[name];
    _reusedIds[name];
    _screen->clearJenis();
    _expanded.insert(name);
    _render();
    _screen->applyQuery(_query, _matchCount, _expanded);
    _markDirty();
    _showSnackPopup(u"Kategori \""_s + name + u"\" ditambahkan"_s);
    QPointer self(this);
    // Deferred to the next event-loop turn, after _render has built the new section, so there is
    // something to scroll to; self guards against the page closing before then.
    QTimer::singleShot(0, this, [self, name] {
        if (self)
            self->_screen->scrollToSection(name, 0.06, 600);
    });
    _log.addLog(u"Tambah Kategori"_s, u"Kategori "_s + name + u" - "_s + isoDate(_tanggal), kHalaman);
}

void InputBahanPokokPage::addBarang(const QString &jenis)
{
    bahan_pokok_entry::Category *category = categoryOf(_items, jenis);
    if (!category)
        return;
    // Held holds every ID now in the rows plus the stored IDs, or an empty set while those are
    // still unknown.
    const bahan_pokok_id::Held held{bahan_pokok_list::rowIds(_items), _storedIds.value_or(QSet<QString>())};
    ItemRow row;
    row.id = bahan_pokok_id::generateId(jenis, _prefixId(), _usedIds, _reusedIds, held);
    row.versi = 0;     // a new ID has no stored row
    row.baru = true;   // claimed by the save that stores it
    // Without the stored IDs this ID may already be taken, so it is listed for
    // _fetchItemTemplatesFromDB to check.
    if (!_storedIds)
        _provisional.append({jenis, row.id});
    category->rows.append(row);
    _render();
    _markDirty();
    _log.addLog(u"Tambah Barang"_s, u"Jenis: "_s + jenis + u" - Tanggal: "_s + isoDate(_tanggal), kHalaman);
}

void InputBahanPokokPage::hapusBarang(const QString &jenis, int position)
{
    bahan_pokok_entry::Category *category = categoryOf(_items, jenis);
    // An out-of-range position or an unknown category is ignored.
    if (!category || position < 0 || position >= category->rows.size())
        return;
    const QString id = category->rows[position].id;
    // The ID is freed for reuse, and its provisional entry, if any, is dropped so it is not
    // renamed later.
    bahan_pokok_id::freeId(jenis, id, _usedIds, _reusedIds);
    _provisional.removeOne(std::pair(jenis, id));
    category->rows.removeAt(position);
    _render();
    _markDirty();
}

void InputBahanPokokPage::_onRowEdited(const QString &jenis, int position, const ItemRow &row)
{
    bahan_pokok_entry::Category *category = categoryOf(_items, jenis);
    // The ID must match the row at that position, so an edit arriving after a delete has shifted
    // the rows is dropped rather than written to the wrong row.
    if (!category || position < 0 || position >= category->rows.size() || category->rows[position].id != row.id)
        return;
    // Only the texts come from the card: what the page knows of the stored row is its own.
    ItemRow &kept = category->rows[position];
    kept.nama = row.nama;
    kept.jumlah = row.jumlah;
    kept.satuan = row.satuan;
    kept.harga = row.harga;
    kept.edited = true;
    _markDirty();
}

// --- search ----------------------------------------------------------------------------------------------

void InputBahanPokokPage::_onSearchChanged(const QString &text)
{
    _searchDebounce.stop();
    // Non-empty text waits out the 250 ms debounce; each keystroke restarts it.
    if (!text.trimmed().isEmpty()) {
        _searchDebounce.start();
        return;
    }
    _query.clear();
    _applySearchBehavior();
}

void InputBahanPokokPage::_applySearchBehavior()
{
    _matchCount = 0;
    _expanded.clear();   // clearing a search closes every section
    if (!_query.isEmpty()) {
        const bahan_pokok_list::Matches m = bahan_pokok_list::countMatches(_items, _query);
        // Only categories that contain a match are opened, which replaces any sections opened by
        // hand.
        for (const auto &[jenis, n] : m.perCategory)
            _expanded.insert(jenis);
        _matchCount = m.total;
    }
    _screen->applyQuery(_query, _matchCount, _expanded);
}

void InputBahanPokokPage::_autoScrollToFirstMatch()
{
    if (_query.isEmpty())
        return;
    const bahan_pokok_list::Matches m = bahan_pokok_list::countMatches(_items, _query);
    // Scrolls to the first category in the match list, and only when the query has at least one
    // match.
    if (!m.perCategory.isEmpty())
        _screen->scrollToSection(m.perCategory.first().first, 0.04, 450);
}

void InputBahanPokokPage::_render()
{
    _screen->syncItems(_items);
}

// --- dirty flag, leave check, popups ---------------------------------------------------------------------

void InputBahanPokokPage::_markDirty()
{
    // The serial changes on every edit, even when the page is already dirty, while the banner and
    // reminder start only on the first one.
    ++_editSerial;
    if (_dirty)
        return;
    _dirty = true;
    _screen->showBanner(u"Ada perubahan yang belum disimpan. Tekan \"Simpan\" sebelum keluar."_s);
    _idleReminder.start();
}

void InputBahanPokokPage::_markClean()
{
    _dirty = false;
    _screen->hideBanner();
    _idleReminder.stop();
}

QCoro::Task<bool> InputBahanPokokPage::confirmLeaveIfDirty()
{
    LeaveCheck check;
    check.isDirty = [this] { return _dirty; };
    check.markClean = [this] { _markClean(); };
    // The shared leave dialog works through these callbacks: it reads the flag, can discard
    // through _markClean, and can save through simpan.
    check.saveSucceeded = [this] { return simpan(); };
    check.text = u"Kamu sudah mengubah data, tapi belum menekan Simpan. Mau gimana?"_s;
    co_return co_await ::confirmLeaveIfDirty(this, std::move(check));
}

void InputBahanPokokPage::_showSnackPopup(const QString &message, bool isError)
{
    ToastOptions options;
    // Every popup lasts 1.4 s; an error popup also uses the failure background and the warning
    // icon.
    options.duration = 1400ms;
    if (isError) {
        options.background = theme::failureToast();
        options.icon = AppIcon::Warning;
    }
    showTopToast(this, message, options);
}
