/*
 * Holds the state and actions of the net-profit input page: it finds the business, reads the
 * range's recap totals and the start day's stored fixed costs, keeps the editable cost rows, and
 * saves them. Startup runs _init, which loads the business id before any fetch, because every
 * query is keyed by it. Two generation counters tie each asynchronous answer to the range or day
 * that asked for it, so a late answer is dropped instead of shown. _biayaLoadedFor records which
 * day's stored costs the form holds, and a save in mode harian is refused until it matches the
 * start date.
 */
#include "input_laba_bersih_page.h"

#include "input_laba_bersih_page_biaya.h"
#include "input_laba_bersih_page_save.h"
#include "service/session.h"
#include "widget/dialogs.h"
#include "widget/input_frame.h"
#include "widget/leave_check_dialog.h"
#include "widget/navigator.h"
#include "widget/top_toast.h"

#include "backend/errors.h"
#include "app_clock.h"
#include "format.h"

#include <QDebug>
#include <QPointer>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;
using namespace laba_bersih;

namespace {

// The columns of a stored laba_bersih row that reloadItems turns back into fixed-cost rows.
constexpr auto kBiayaColumns = "sewa_penyusutan,servis_kantor,nilai_biaya_lain,biaya_lain";
// How long failure and refusal toasts stay on screen.
constexpr std::chrono::milliseconds kFailureToast{4000};

} // namespace

// Both dates start on the given day, so the range is a single day until a date is changed.
InputLabaBersihPage::InputLabaBersihPage(QDateTime tanggal, Backend &db, QWidget *parent)
    : QWidget(parent), _tanggal(std::move(tanggal)), _db(db), _start(_tanggal.date()), _end(_tanggal.date())
{
    // _buildContent runs as an argument before new InputFrame returns, so _frame is still null
    // while the content is built. The frame's leave callback asks about unsaved fixed costs.
    _frame = new InputFrame({u"Penetapan Laba Bersih"_s, QString(), u"lb"_s, [this] { return confirmLeaveIfDirty(); },
                             0.28},
                            _buildContent(), this, _db);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_frame);
    // The first render shows zero totals and no business; _loadUsaha renders the enabled state
    // again once the business is known.
    _renderDates();
    _renderTotals();
    _renderEnabled();
    // The start sequence is not awaited here; ready() tells when it has finished.
    _init();
}

InputLabaBersihPage::~InputLabaBersihPage() = default;

// Copies each row's item in order and drops the uids; used for dirty checks, the leave check and
// the save's snapshot.
QList<BiayaItem> InputLabaBersihPage::items() const
{
    QList<BiayaItem> out;
    out.reserve(_rows.size());
    for (const Row &r : _rows)
        out << r.item;
    return out;
}

// --- start ---------------------------------------------------------------------------------------

QCoro::Task<> InputLabaBersihPage::_init()
{
    // The page can be destroyed while a coroutine waits, so each resume checks self before
    // touching any member.
    QPointer self(this);
    co_await _loadUsaha();
    if (!self)
        co_return;
    // Starts from the default rows before any load, so the form never shows without rows.
    if (_rows.isEmpty())
        _setItems(defaultItems());
    // Without a business, _loadFixedCostForStartDate only resets the rows to the defaults and
    // marks the form clean.
    if (_idUsaha)
        co_await runFetch();
    else
        co_await _loadFixedCostForStartDate();
    if (!self)
        co_return;
    // Loaded values are not user edits, so the form ends clean before ready is emitted.
    _markClean();
    emit ready();
}

QCoro::Task<> InputLabaBersihPage::_loadUsaha()
{
    QPointer self(this);
    const std::optional<QString> id = co_await profileBusinessId(_db);
    if (!self)
        co_return;
    // An empty id counts as no business, so every later check of _idUsaha covers both cases.
    _idUsaha = id && !id->isEmpty() ? id : std::nullopt;
    _renderEnabled();
}

// --- loads ---------------------------------------------------------------------------------------

void InputLabaBersihPage::_resetTotals()
{
    ++_displayGeneration;   // answers of an earlier range are dropped
    _totals = DisplayTotals{};
    _renderTotals();
}

QCoro::Task<> InputLabaBersihPage::runFetch()
{
    if (!_idUsaha)
        co_return;
    _resetTotals();
    // Read after the reset, so a later runFetch or date change bumps the counter and makes these
    // answers stale.
    const quint64 generation = _displayGeneration;
    const Range range = displayRange(_mode, _start, _end);
    // Started together; each stores its own total when it answers.
    std::optional<QCoro::Task<>> biaya;
    // Only mode harian reloads the stored costs; in mode periode the rows on the form stay as they
    // are.
    if (_mode == InputMode::harian)
        biaya.emplace(_loadFixedCostForStartDate());
    auto omzet = _fetchRecap(u"rekap_omzet_harian"_s, u"total_omzet"_s, range, generation);
    auto beban = _fetchRecap(u"rekap_beban_usaha_harian"_s, u"total_beban_usaha"_s, range, generation);
    auto hpp = _fetchRecap(u"rekap_bahan_pokok"_s, u"total"_s, range, generation);
    // The order of the awaits does not change the results, since each task stores its own total as
    // it answers.
    if (biaya)
        co_await std::move(*biaya);
    co_await std::move(omzet);
    co_await std::move(beban);
    co_await std::move(hpp);
}

QCoro::Task<> InputLabaBersihPage::_fetchRecap(QString recap, QString column, Range range, quint64 generation)
{
    QPointer self(this);
    const QString idUsaha = _idUsaha.value_or(QString());
    try {
        const QJsonArray rows = co_await labaBersihRecapQuery(_db, recap, u"tanggal,"_s + column, idUsaha, range)
                                    .order(u"tanggal"_s, true)
                                    .execute();
        if (!self || generation != _displayGeneration)
            co_return;   // closed, or the range changed meanwhile
        const std::optional<qint64> sum = displaySum(rows, column);
        if (!sum)
            co_return;   // a value that is no number: the total stays 0
        // The column picks the total to fill. Beban usaha is shown as a positive amount: a sum of
        // -150000 shows as 150000, and the one value whose negation overflows, the minimum qint64,
        // shows as 0.
        if (column == u"total_omzet")
            _totals.penjualan = *sum;
        else if (column == u"total_beban_usaha")
            _totals.bebanUsaha = *sum == std::numeric_limits<qint64>::min() ? 0 : std::abs(*sum);
        else
            _totals.hpp = *sum;
        _renderTotals();
    } catch (const std::exception &e) {
        // A failed recap is only logged; its total stays at the 0 set by _resetTotals.
        qWarning().noquote() << u"Rekap "_s + recap + u" tidak terbaca: "_s + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> InputLabaBersihPage::_loadFixedCostForStartDate()
{
    // Bumping the generation drops any earlier load still running, and forgetting the loaded day
    // refuses saves of the day until this load succeeds.
    const quint64 generation = ++_biayaGeneration;
    _biayaLoadedFor.reset();
    if (!_idUsaha) {
        _resetBiayaItems();
        _markClean();
        co_return;
    }
    // Captured so that _biayaLoadedFor names the day that was asked for, not whatever _start holds
    // when the answer arrives.
    const QDate day = _start;
    QPointer self(this);
    std::optional<QString> failure;
    try {
        const std::optional<QJsonObject> stored = co_await _db.from(u"laba_bersih"_s)
                                                      .select(QString::fromLatin1(kBiayaColumns))
                                                      .eq(u"id_usaha"_s, *_idUsaha)
                                                      .eq(u"tanggal"_s, isoDate(day))
                                                      .maybeSingle();
        if (!self || generation != _biayaGeneration)
            co_return;   // closed, or another day was chosen meanwhile
        // reloadItems gives no list when a stored value cannot be read as whole numbers, which
        // becomes the failure below.
        const std::optional<QList<BiayaItem>> items = reloadItems(stored);
        if (items) {
            _setItems(*items);
            // Records the loaded day, which is what lets saveLaporan accept a save in mode harian.
            _biayaLoadedFor = day;
            _markClean();
            co_return;
        }
        failure = u"biaya tetap tersimpan bukan bilangan bulat"_s;
    } catch (const std::exception &e) {
        // A failure of a stale load is ignored just like its answer.
        if (!self || generation != _biayaGeneration)
            co_return;
        failure = QString::fromUtf8(e.what());
    }
    // The form falls back on one empty row; until a load succeeds a save of this day is refused,
    // so stored fixed costs are never overwritten unseen.
    _resetBiayaItems();
    _markClean();
    showTopToast(this, u"Gagal memuat biaya tetap: "_s + *failure, AppIcon::Warning, kFailureToast);
}

// --- rows ----------------------------------------------------------------------------------------

void InputLabaBersihPage::_setItems(const QList<BiayaItem> &items)
{
    // Each row gets a fresh uid from _uidSeed, never reused, so an edit or delete aimed at a
    // replaced row matches nothing.
    _rows.clear();
    for (const BiayaItem &item : items)
        _rows << Row{++_uidSeed, item};
    _rebuildCards();
    _renderTotals();
}

void InputLabaBersihPage::_resetBiayaItems()
{
    _setItems(defaultItems());
}

void InputLabaBersihPage::addBiaya()
{
    _rows << Row{++_uidSeed, BiayaItem{JenisBiaya::lainnya, {}, 0}};   // an empty row changes no flag
    _rebuildCards();
    _renderTotals();
}

void InputLabaBersihPage::_onRowEdited(quint64 uid, const BiayaItem &item)
{
    // An unknown uid changes no row, but totals and the dirty flag are still recomputed.
    for (Row &r : _rows)
        if (r.uid == uid)
            r.item = item;
    _renderTotals();
    _onFieldsChanged();
}

QCoro::Task<> InputLabaBersihPage::_handleDelete(quint64 uid)
{
    // A lambda so that the search can run again after the confirmation dialog.
    const auto find = [this, uid] {
        return std::find_if(_rows.begin(), _rows.end(), [uid](const Row &r) { return r.uid == uid; });
    };
    if (find() == _rows.end())
        co_return;
    QPointer self(this);
    const bool yes = co_await askConfirm(this, deleteTitle(find()->item),
                                         u"Baris biaya ini akan dihapus dari formulir. Lanjutkan?"_s);
    if (!self || !yes)
        co_return;
    // Example: the user picks another day while the dialog is open; the reload gives new uids,
    // find fails, and nothing is deleted.
    const auto it = find();   // the rows may have been reloaded meanwhile
    if (it == _rows.end())
        co_return;
    _rows.erase(it);
    _rebuildCards();
    _renderTotals();
    _onFieldsChanged();
}

void InputLabaBersihPage::_onFieldsChanged()
{
    // The flag follows the content, not the number of edits: an edit that leaves no meaningful
    // draft makes the form clean again.
    if (hasMeaningfulDraft(items()))
        _markDirty();
    else
        _markClean();
}

void InputLabaBersihPage::_markDirty()
{
    // DirtyFlag's callback emits dirtyChanged for the page.
    _dirty.set(true);
}

void InputLabaBersihPage::_markClean()
{
    _dirty.set(false);
}

// --- dates and mode ------------------------------------------------------------------------------

QCoro::Task<> InputLabaBersihPage::_afterDateOrMode(bool reloadRows)
{
    // Any change of date or mode clears the totals; they stay zero until the next runFetch.
    _resetTotals();
    if (reloadRows) {
        // In mode harian the new start day's stored costs are loaded; in mode periode the rows go
        // back to the defaults.
        if (_mode == InputMode::harian) {
            QPointer self(this);
            co_await _loadFixedCostForStartDate();
            if (!self)
                co_return;
        } else {
            ++_biayaGeneration;   // a load still running for the day is dropped
            _biayaLoadedFor.reset();
            _resetBiayaItems();
        }
    }
    // The form ends clean even when the rows were kept, as after a change of the end date.
    _markClean();
}

QCoro::Task<> InputLabaBersihPage::setStartDate(QDate day)
{
    _start = day;
    _renderDates();
    co_await _afterDateOrMode(true);
}

QCoro::Task<> InputLabaBersihPage::setEndDate(QDate day)
{
    _end = day;
    _renderDates();
    // The end date does not choose whose stored costs apply, so the rows are kept.
    co_await _afterDateOrMode(false);
}

QCoro::Task<> InputLabaBersihPage::setMode(InputMode mode)
{
    _mode = mode;
    _renderDates();
    co_await _afterDateOrMode(true);
}

QCoro::Task<> InputLabaBersihPage::_pickStartDate()
{
    QPointer self(this);
    // The picker allows days from 2020-01-01 up to today by the app's clock.
    const std::optional<QDate> picked =
        co_await askDay(this, _start, QDate(2020, 1, 1), app_clock::today(), u"startDatePicker"_s);
    if (!self || !picked)
        co_return;
    co_await setStartDate(*picked);
}

QCoro::Task<> InputLabaBersihPage::_pickEndDate()
{
    // The end date only counts in mode periode.
    if (_mode != InputMode::periode)
        co_return;
    QPointer self(this);
    const std::optional<QDate> picked =
        co_await askDay(this, _end, QDate(2020, 1, 1), app_clock::today(), u"endDatePicker"_s);
    if (!self || !picked)
        co_return;
    co_await setEndDate(*picked);
}

// --- save ----------------------------------------------------------------------------------------

QCoro::Task<bool> InputLabaBersihPage::saveLaporan()
{
    if (_saving)
        co_return false;   // one save at a time, also from the leave check
    QPointer self(this);
    if (!_idUsaha) {
        co_await untilClosed(showTopToast(this, u"ID usaha tidak ditemukan"_s, AppIcon::Warning));
        co_return false;
    }
    const std::optional<Range> range = saveRange(_mode, _start, _end);
    if (!range) {
        co_await untilClosed(showTopToast(this, u"Rentang tanggal tidak valid"_s, AppIcon::Info));
        co_return false;
    }
    // Example: the user picks a new day and its load fails; _biayaLoadedFor stays empty,
    // fixedCostsLoaded is false, and the save is refused.
    if (_mode == InputMode::harian && !fixedCostsLoaded()) {
        co_await untilClosed(showTopToast(this, u"Biaya tetap tanggal ini belum termuat. Tekan Tampilkan dulu."_s,
                                          AppIcon::Warning, kFailureToast));
        co_return false;
    }

    // What this save takes; edits made while it runs stay unsaved and dirty.
    const QList<BiayaItem> taken = items();
    // Id, mode and dates are captured so the success path can tell whether the form still matches
    // what was stored.
    const QString idUsaha = *_idUsaha;
    const InputMode mode = _mode;
    const QDate start = _start;
    const QDate end = _end;
    _saving = true;
    _renderSaving();
    // The guard runs on every way out of the coroutine, exceptions included, and checks self
    // because the page may be gone by then.
    const auto done = qScopeGuard([&] {
        if (self) {
            self->_saving = false;
            self->_renderSaving();
        }
    });

    std::optional<QString> failure;
    try {
        // A database error surfaces as PostgrestException, caught first for its message; any other
        // failure falls to std::exception.
        const qint64 days = co_await simpanLabaBersih(_db, idUsaha, *range, fixedCosts(taken));
        // Closed after the store: the rows are saved, so the result is still true.
        if (!self)
            co_return true;
        co_await untilClosed(showTopToast(this, u"Tersimpan untuk "_s + QString::number(days) + u" hari"_s,
                                          AppIcon::CheckCircle));
        if (!self)
            co_return true;
        // Clean only if nothing changed while saving. The end date counts only in mode periode,
        // since mode harian ignores it. Example: an amount edited during the save makes items()
        // differ, and the form stays dirty.
        if (items() == taken && _mode == mode && _start == start && (mode == InputMode::harian || _end == end))
            _markClean();
        // Even after later edits, the day's stored costs are now what this save sent, so further
        // saves of the day are allowed.
        if (mode == InputMode::harian && _start == start)
            _biayaLoadedFor = start;   // the form now holds what is stored for the day
        co_return true;
    } catch (const PostgrestException &e) {
        failure = u"Gagal menyimpan (DB): "_s + e.message;
    } catch (const std::exception &e) {
        failure = u"Gagal menyimpan: "_s + QString::fromUtf8(e.what());
    }
    // The failure is always logged, but the toast only shows while the page exists.
    qWarning().noquote() << u"❌ "_s + *failure;
    if (self)
        co_await untilClosed(showTopToast(this, *failure, AppIcon::Warning, kFailureToast));
    co_return false;
}

// --- leaving -------------------------------------------------------------------------------------

QCoro::Task<bool> InputLabaBersihPage::confirmLeaveIfDirty()
{
    LeaveCheck check;
    // The leave dialog works only through these callbacks on this page.
    check.isDirty = [this] { return _dirty.isDirty(); };
    check.hasMeaningfulDraft = [this] { return hasMeaningfulDraft(items()); };
    check.markClean = [this] { _markClean(); };
    // Two forms of the save: one that ignores its outcome and one that reports whether it
    // succeeded.
    check.save = [this]() -> QCoro::Task<> { co_await saveLaporan(); };
    check.saveSucceeded = [this] { return saveLaporan(); };
    // The leading :: calls the free function; without it this member would call itself.
    co_return co_await ::confirmLeaveIfDirty(this, std::move(check));
}

QCoro::Task<> InputLabaBersihPage::_openLaporanLB()
{
    if (!_idUsaha)
        co_return;
    QPointer self(this);
    // Unsaved fixed costs are settled before the report opens.
    const bool leave = co_await confirmLeaveIfDirty();
    if (!self || !leave)
        co_return;
    // The net-profit report, on top of this page, so that closing it returns here.
    Navigator *nav = Navigator::of(this);
    // Without a navigator nothing opens and nothing is logged; the warning only covers a navigator
    // that refuses the route.
    if (nav && !nav->open(u"laporan_lb"_s, {{u"idUsaha"_s, _idUsaha.value_or(QString())}}))
        qWarning("Laporan laba bersih belum tersedia");
}
