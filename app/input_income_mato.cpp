/*
 * Keeps the state behind the income-per-mato page and runs its actions: choosing a period, loading
 * that period's figures, editing the employee/owner split and saving one row. Each period change
 * goes through _fetchData, which bumps _loadGeneration so that only the newest load may write
 * _labaBersih, _totalMato and _figuresFor. figuresLoaded then compares _figuresFor with the dates
 * on the pills. The split is held as _pctKaryawan, with the owner's share derived as 100 minus it,
 * and _savedPctKaryawan records what the last successful save stored, which decides the dirty
 * flag. simpanKeSupabase snapshots the figures, resolves the business ID and hands the row to
 * _store, which reuses one save ID until the backend has answered for it.
 */
#include "input_income_mato.h"

#include "model/income_mato.h"
#include "service/session.h"
#include "widget/dialogs.h"
#include "widget/input_frame.h"
#include "widget/leave_check_dialog.h"
#include "widget/navigator.h"
#include "widget/range_picker_dialog.h"
#include "widget/top_toast.h"

#include "backend/errors.h"
#include "app_clock.h"
#include "format.h"

#include <QDebug>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSlider>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace income_mato;
using period::Period;

namespace {

// How long a failure toast stays up; only the warning toasts of a refused or failed save pass it.
constexpr std::chrono::milliseconds kFailureToast{3000};

} // namespace

InputIncomeMato::InputIncomeMato(QString idUsaha, Backend &db, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _db(db)
{
    // The frame gets the leave check as a callback, so leaving through the frame goes through
    // confirmLeaveIfDirty. _buildContent runs here, before any render, because the render methods
    // use the labels it creates.
    _frame = new InputFrame({u"Update Income Per Mato"_s, _idUsaha, u"mato"_s, [this] { return confirmLeaveIfDirty(); },
                             0.28},
                            _buildContent(), this, _db);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_frame);
    // Saved and current percentage agree here, so the page starts clean until the split is moved.
    _savedPctKaryawan = _pctKaryawan;
    // No period is set yet, so _renderFigures shows the default figures instead of dashes.
    _renderPeriod();
    _renderFigures();
    _renderPct();
    _renderSaving();
    // Nothing loads until a period is chosen.
}

InputIncomeMato::~InputIncomeMato() = default;

void InputIncomeMato::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag passed in is static, so it is shared by every page of this type in the run.
    showNoticeOnce(this, _noticeShown, kNoticeTitle, noticeParagraphs(), u"incomeMatoNotice"_s);
}

bool InputIncomeMato::figuresLoaded() const
{
    // True only when a load finished for exactly the dates now on the pills. It is false while
    // loading, after a failed load, or once either date changed: figures loaded for 1–31 Jan with
    // the end then moved to 15 Jan give false until the new load lands.
    return _figuresFor && *_figuresFor == Period{_start, _end};
}

// --- loads ---------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> InputIncomeMato::_resolveidUsaha()
{
    // A page opened for a business uses that ID. Otherwise the signed-in profile's business ID is
    // asked for, and an empty answer counts as none.
    if (!_idUsaha.isEmpty())
        co_return _idUsaha;
    const std::optional<QString> id = co_await profileBusinessId(_db);
    co_return id && !id->isEmpty() ? id : std::nullopt;
}

QCoro::Task<> InputIncomeMato::_fetchData()
{
    // Whatever was shown belongs to another period now; an older load still running is dropped.
    const quint64 generation = ++_loadGeneration;
    // Resetting _figuresFor before rendering makes the labels show dashes while the new load runs.
    _figuresFor.reset();
    _renderFigures();
    // With a date missing there is nothing to load, but loadFinished still fires for anyone
    // waiting on it.
    if (!_start.isValid() || !_end.isValid()) {
        emit loadFinished();
        co_return;
    }
    const Period range{_start, _end};
    // The page can be destroyed while an await is pending; self is checked after each resume
    // before any member is touched.
    QPointer self(this);
    try {
        const std::optional<QString> id = co_await _resolveidUsaha();
        // If the page is gone or a newer load has started, this one stops and leaves the figures
        // to the newer load.
        if (!self || generation != _loadGeneration)
            co_return;
        // No business ID: the figures stay unloaded, and the save later refuses on that.
        if (!id) {
            emit loadFinished();
            co_return;
        }
        // Whole calendar days; the read pages past the backend's row cap.
        const QJsonArray labaRows = co_await _db.from(u"laba_bersih"_s)
                                        .select(u"total_laba_bersih, tanggal"_s)
                                        .eq(u"id_usaha"_s, *id)
                                        .gte(u"tanggal"_s, isoDate(range.start))
                                        .lte(u"tanggal"_s, isoDate(range.end))
                                        .order(u"tanggal"_s, true)
                                        .execute();
        if (!self || generation != _loadGeneration)
            co_return;
        // The mato total comes from every profile of the business; it is not limited by the
        // period.
        const QJsonArray matoRows =
            co_await _db.from(u"profiles"_s).select(u"skor_mato"_s).eq(u"id_usaha"_s, *id).execute();
        if (!self || generation != _loadGeneration)
            co_return;
        // All three fields are written together after the last await, so a dropped load never
        // leaves a half-updated set.
        const decimal::Decimal laba = sumLabaBersih(labaRows);
        const qint64 mato = sumMato(matoRows);
        _labaBersih = laba;
        _totalMato = mato;
        _figuresFor = range;
        _renderFigures();
    } catch (const std::exception &e) {
        // A stale load's failure is dropped the same way as a stale result.
        if (!self || generation != _loadGeneration)
            co_return;
        // No message: the figures stay "not loaded" and the save says so.
        qWarning().noquote() << u"Angka periode tidak termuat: "_s + QString::fromUtf8(e.what());
    }
    emit loadFinished();
}

// --- period --------------------------------------------------------------------------------------

QCoro::Task<> InputIncomeMato::applyPreset(QString key)
{
    // An unknown key, or one period::pick cannot resolve for today, leaves the period unchanged.
    const std::optional<Period> p = period::pick(presets(), key, app_clock::today());
    if (!p)
        co_return;
    co_await setRange(*p);
}

QCoro::Task<> InputIncomeMato::setRange(Period range)
{
    _start = range.start;
    _end = range.end;
    _renderPeriod();
    co_await _fetchData();
}

QCoro::Task<> InputIncomeMato::setStartDate(QDate day)
{
    _start = day;
    _renderPeriod();
    co_await _fetchData();   // loads once both dates are set
}

QCoro::Task<> InputIncomeMato::setEndDate(QDate day)
{
    _end = day;
    _renderPeriod();
    co_await _fetchData();
}

void InputIncomeMato::clearDates()
{
    // Bumping the generation makes any load in flight discard its answer, so it cannot refill the
    // figures after the clear. No load follows, so loadFinished is not emitted here.
    ++_loadGeneration;
    _start = QDate();
    _end = QDate();
    _labaBersih = {};
    _totalMato = 0;
    _figuresFor.reset();
    _renderPeriod();
    _renderFigures();
}

QCoro::Task<> InputIncomeMato::_selectDate(bool start)
{
    const QDate today = app_clock::today();
    QPointer self(this);
    const std::optional<QDate> picked = co_await askDay(this, today, firstDate(), today,
                                                        start ? u"startDatePicker"_s : u"endDatePicker"_s);
    // Each date is picked on its own and is not checked against the other one; a start after the
    // end is refused only when saving.
    if (!self || !picked)
        co_return;
    if (start)
        co_await setStartDate(*picked);
    else
        co_await setEndDate(*picked);
}

QCoro::Task<> InputIncomeMato::_openRangePicker()
{
    const QDate today = app_clock::today();
    // Both initial dates are clamped between firstDate() and today. An unset start opens on the
    // start of today's month as period::monthOf gives it, and an unset end opens on today.
    const auto inBounds = [&](QDate d) { return std::clamp(d, firstDate(), today); };
    const DateRange initial{inBounds(_start.isValid() ? _start : period::monthOf(today).start),
                            inBounds(_end.isValid() ? _end : today)};
    QPointer self(this);
    const std::optional<DateRange> chosen = co_await pickDateRange(this, initial, firstDate(), today);
    if (!self || !chosen)
        co_return;
    co_await setRange(*chosen);
}

// --- percentage ----------------------------------------------------------------------------------

void InputIncomeMato::setPctPemilik(int pemilik)
{
    // Out-of-range values are clamped: 120 becomes 100, leaving karyawan at 0. The field is
    // rewritten so it shows the clamped owner value.
    pemilik = std::clamp(pemilik, 0, 100);
    _pctKaryawan = 100 - pemilik;
    _pctField->setText(QString::number(pemilik));
    _renderPct();
    _renderFigures();
    _updateDirty();
}

void InputIncomeMato::_onPctTyped(const QString &text)
{
    // pctFieldEdit turns the typed text into an owner percentage and may return replacement text
    // for the field. The percentage is stored only when it differs from the current owner share.
    const PctField field = pctFieldEdit(text);
    if (field.pemilik != pctPemilik())
        _pctKaryawan = 100 - field.pemilik;
    if (field.replaceText) {
        _pctField->setText(*field.replaceText);
        // The cursor goes to the end of the replaced text, so typing continues after it.
        _pctField->setCursorPosition(int(field.replaceText->size()));
    }
    _renderPct();
    _renderFigures();
    _updateDirty();
}

void InputIncomeMato::_updateDirty()
{
    // Dirtiness is derived, not toggled: saved 50, moved to 60, then back to 50 gives a clean page
    // again.
    if (_pctKaryawan == _savedPctKaryawan)
        _markClean();
    else
        _markDirty();
}

void InputIncomeMato::_markDirty()
{
    _dirty.set(true);
}

void InputIncomeMato::_markClean()
{
    _dirty.set(false);
}

// --- save ----------------------------------------------------------------------------------------

QCoro::Task<bool> InputIncomeMato::simpanKeSupabase()
{
    if (_saving)
        co_return false;   // one save at a time: a second click, or the leave check meanwhile
    QPointer self(this);
    // These refusals come before _saving is raised, so they do not block a later save.
    if (!_db.auth().currentUser()) {
        co_await untilClosed(showTopToast(this, u"Anda belum login"_s, AppIcon::Info));
        co_return false;
    }
    if (!_start.isValid() || !_end.isValid()) {
        co_await untilClosed(showTopToast(this, u"Pilih tanggal terlebih dahulu"_s, AppIcon::Info));
        co_return false;
    }
    const Period range{_start, _end};
    // Dates picked one at a time can be reversed; that range is refused here.
    if (range.start > range.end) {
        co_await untilClosed(showTopToast(this, u"Rentang tanggal tidak valid"_s, AppIcon::Info));
        co_return false;
    }

    // What this save stores, taken before the first await; raised before it too, so that a
    // double click inserts one row.
    const bool figuresOk = figuresLoaded();
    const decimal::Decimal laba = _labaBersih;
    const qint64 mato = _totalMato;
    const int pct = _pctKaryawan;
    _saving = true;
    _renderSaving();
    // The guard lowers _saving on every exit after this point, and only while the page still
    // exists.
    const auto done = qScopeGuard([&] {
        if (self) {
            self->_saving = false;
            self->_renderSaving();
        }
    });

    const std::optional<QString> id = co_await _resolveidUsaha();
    if (!self)
        co_return false;
    if (!id) {
        co_await untilClosed(showTopToast(this, u"ID usaha tidak ditemukan"_s, AppIcon::Warning));
        co_return false;
    }
    // The ID is resolved first, so a missing business is reported before unloaded figures are.
    if (!figuresOk) {
        // Never one period's figures under another period's dates.
        co_await untilClosed(showTopToast(this, u"Angka periode ini belum termuat. Pilih periode lagi."_s,
                                          AppIcon::Warning, kFailureToast));
        co_return false;
    }

    std::optional<QString> failure;
    bool newerStored = false;
    try {
        // The shares are computed from the snapshot, not the live fields, so a percentage moved
        // during the awaits does not enter this row.
        const QJsonObject row =
            incomeRow(*id, range.start, range.end, shares(laba, pct, mato), app_clock::now());
        co_await _store(*id, row);
    } catch (const PostgrestException &e) {
        failure = u"Gagal menyimpan (DB): "_s + e.message;
        // 40001 is the refusal described above _store: a newer overlapping row was stored
        // meanwhile. After the toast the figures are reloaded.
        newerStored = e.code == u"40001"_s;
    } catch (const std::exception &e) {
        failure = u"Gagal menyimpan: "_s + QString::fromUtf8(e.what());
    }
    if (failure) {
        qWarning().noquote() << u"❌ "_s + *failure;
        if (self)
            co_await untilClosed(showTopToast(this, *failure, AppIcon::Warning, kFailureToast));
        if (self && newerStored)
            co_await _fetchData();   // what the other save was made of
        co_return false;   // still dirty: the percentage was not stored
    }
    // The page closed after a successful store: the result is true and no member is touched.
    if (!self)
        co_return true;
    co_await untilClosed(showTopToast(this, u"Data berhasil disimpan"_s, AppIcon::CheckCircle));
    if (!self)
        co_return true;
    // The stored percentage, not the current one, becomes the saved value. A split changed during
    // the save therefore leaves the page dirty.
    _savedPctKaryawan = pct;
    _updateDirty();
    co_return true;
}

// One save under an ID chosen once: sent twice it stores one row. While an earlier save's outcome is
// unknown, the same row goes again under that ID; another row first has the backend close it, so it
// cannot land beside the new one later. The save carries the newest row ID read just before, and the
// backend refuses it (40001) should a newer row of an overlapping period be stored by then.
QCoro::Task<> InputIncomeMato::_store(QString idUsaha, QJsonObject row)
{
    QPointer self(this);
    Backend &db = _db;   // the page may close while this runs; the save still finishes
    // A different row while one is unsettled: status_simpan is asked about the old ID first, and
    // only after it answers is the old save forgotten. If that call throws, _unsettled stays and
    // the next save asks again.
    if (_unsettled && !sameSave(_unsettled->row, row)) {
        QJsonObject ask;
        ask.insert(u"p_id_usaha"_s, idUsaha);
        ask.insert(u"p_jenis"_s, u"income_per_mato"_s);
        ask.insert(u"p_id_simpan"_s, _unsettled->id);
        co_await db.rpc(u"status_simpan"_s, ask);
        if (!self)
            co_return;
        _unsettled.reset();
    }
    // A fresh UUID is made only when nothing is unsettled; a retry of the same row keeps its ID.
    if (!_unsettled)
        _unsettled = Unsettled{QUuid::createUuid().toString(QUuid::WithoutBraces), row};
    const QString idSimpan = _unsettled->id;
    const std::optional<QJsonObject> newest = co_await db.from(u"income_per_mato"_s)
                                                  .select(u"id"_s)
                                                  .eq(u"id_usaha"_s, idUsaha)
                                                  .order(u"id"_s, false)
                                                  .limit(1)
                                                  .maybeSingle();
    // versi is the highest existing row id for the business, or 0 when it has none.
    const qint64 versi = newest ? newest->value(u"id"_s).toInteger() : 0;
    co_await db.rpc(u"simpan_income_per_mato"_s, simpanArgs(row, idSimpan, versi));
    // Cleared only on a plain answer for this same ID. If the rpc throws, the entry stays, so the
    // next save of the same row reuses the ID.
    if (self && _unsettled && _unsettled->id == idSimpan)
        _unsettled.reset();
}

// --- leaving -------------------------------------------------------------------------------------

QCoro::Task<bool> InputIncomeMato::confirmLeaveIfDirty()
{
    LeaveCheck check;
    check.isDirty = [this] { return _dirty.isDirty(); };
    // hasMeaningfulDraft compares the percentages directly instead of reading the dirty flag.
    check.hasMeaningfulDraft = [this] { return _pctKaryawan != _savedPctKaryawan; };
    check.markClean = [this] { _markClean(); };
    check.save = [this]() -> QCoro::Task<> { co_await simpanKeSupabase(); };
    check.saveSucceeded = [this] { return simpanKeSupabase(); };
    check.text = u"Kamu sudah mengubah persentase tapi belum menekan Simpan. Mau gimana?"_s;
    co_return co_await ::confirmLeaveIfDirty(this, std::move(check));
}

QCoro::Task<> InputIncomeMato::_openLaporanIncomeMato()
{
    // Without a fixed business ID the report is not opened; the button is disabled in that case
    // too.
    if (_idUsaha.isEmpty())
        co_return;
    QPointer self(this);
    const bool leave = co_await confirmLeaveIfDirty();
    if (!self || !leave)
        co_return;
    // The report on top of this page, which keeps its period, figures and percentage below it.
    Navigator *nav = Navigator::of(this);
    // The warning is logged only when a navigator exists and refuses the route; with no navigator
    // nothing happens.
    if (nav && !nav->open(u"laporan_mato"_s, {{u"idUsaha"_s, _idUsaha}}))
        qWarning("Laporan income per mato belum tersedia");
}
