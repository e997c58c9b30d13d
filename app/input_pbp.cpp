/*
 * Runs the daily stock page of one business. StokTableModel holds the rows, InputPBPScreen shows
 * them in a scroll area, and InputFrame frames both. A change of date or category first passes the
 * leave check, then _load reads that day's purchases and the openings backend RPC. With no day,
 * _load reads the chosen category's purchases across all dates instead. Every load takes a new
 * generation number, and results of a load that has been overtaken are dropped. simpan sends a
 * snapshot of the rows. Before sending, it settles any earlier unanswered save of the day and
 * rebases the item versions; after conflicts it reloads.
 */
#include "input_pbp.h"

#include "input_pbp_model.h"
#include "input_pbp_screen.h"
#include "model/period.h"
#include "model/stok_day.h"
#include "model/stok_fifo.h"
#include "model/stok_report.h"
#include "model/stok_simpan.h"
#include "service/simpan_stok.h"
#include "widget/dialogs.h"
#include "widget/icons.h"
#include "widget/input_frame.h"
#include "widget/leave_check_dialog.h"
#include "widget/navigator.h"
#include "widget/top_toast.h"

#include "app_clock.h"
#include "format.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The same columns feed both purchase queries in _load, so buildRows gets rows of one shape either
// way.
const QString kPurchaseColumns = u"id,id_bahan,nama_bahan,jenis,jumlah,satuan,harga"_s;
// The stock report's destination in the drawers' table.
const QString kLaporanStokKey = u"laporan_stok"_s;

} // namespace

InputPBP::InputPBP(QString idUsaha, Backend &db, QWidget *parent)
    : QWidget(parent), _idUsaha(std::move(idUsaha)), _db(db)
{
    // The model is owned by the page; the screen gets a pointer to the same model and shows it.
    _model = new StokTableModel(this);
    _screen = new InputPBPScreen(_model);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(_screen);

    // The frame's leave callback is this page's own confirmLeaveIfDirty, so leaving through the
    // frame runs the same dirty check as a date or category change.
    _frame = new InputFrame({u"Input Persediaan Bahan Pokok"_s, _idUsaha, u"pbp"_s,
                             [this] { return confirmLeaveIfDirty(); }, 0.28},
                            scroll, this, _db);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_frame);

    connect(_screen, &InputPBPScreen::pickDateRequested, this, [this] { _pickDate(); });
    connect(_screen, &InputPBPScreen::clearDateRequested, this, [this] { changeDate(std::nullopt); });
    connect(_screen, &InputPBPScreen::presetChosen, this, [this](const QString &key) { _applyPreset(key); });
    connect(_screen, &InputPBPScreen::laporanRequested, this, [this] { _lihatLaporan(); });
    connect(_screen, &InputPBPScreen::kategoriChosen, this, [this](const QString &k) { changeKategori(k); });
    connect(_screen, &InputPBPScreen::saveRequested, this, [this] { simpan(); });
    // Search text goes straight to the model, which filters the shown rows without touching the
    // stored ones.
    connect(_screen, &InputPBPScreen::searchChanged, _model, &StokTableModel::setSearch);
    // Each accepted cell edit bumps _edits. simpan compares this count to decide whether it may
    // mark the page clean.
    connect(_model, &StokTableModel::edited, this, [this] {
        ++_edits;
        _markDirty();
    });

    _showDate();
    _load();   // the categories of every date; not awaited
}

InputPBP::~InputPBP() = default;

void InputPBP::_showDate()
{
    // Without a selected date the screen shows an em dash.
    _screen->setDateText(_selectedDate ? period::dateLabel(*_selectedDate) : u"\u2014"_s);
}

void InputPBP::_markDirty()
{
    _dirty = true;
}

void InputPBP::_markClean()
{
    _dirty = false;
}

// --- loads ---------------------------------------------------------------------------------------------

QCoro::Task<> InputPBP::_load()
{
    // The day and category are copied now, so choices changed during the awaits below do not leak
    // into this load's queries.
    const quint64 generation = ++_loadGeneration;
    const std::optional<QDate> day = _selectedDate;
    const std::optional<QString> kategori = _selectedKategori;
    // Nothing of the day shown before stays under the new day or category.
    _model->clear();
    _loading = true;
    _screen->setLoading(true);
    // After every co_await the page may already be destroyed; the QPointer is checked before any
    // member is touched.
    QPointer self(this);
    // Captures by reference and is called only at the end of a load that is still current. A stale
    // load leaves the loading flag to the newer load.
    const auto finish = [&] {
        _loading = false;
        _screen->setLoading(false);
        emit loadFinished();
    };
    std::optional<QString> failure;
    try {
        QJsonArray purchases;
        QHash<QString, stok_fifo::Opening> openings;
        QStringList entries;
        if (day) {
            // A save of this day whose answer never came is settled first, so that it cannot land
            // after this read; when the backend cannot be asked, the versions read still keep it out.
            if (!_saving) {
                try {
                    // Any failure of the settle call is ignored, and the reads go ahead anyway.
                    co_await simpan_stok::settle(_db, stok_simpan::kLaporanStok, _idUsaha, *day);
                } catch (const std::exception &) {
                }
                if (!self)
                    co_return;
            }
            // The day's purchases of every category (an item bought in any of them is not carried)
            // and what the backend knows of each item before the day, side by side.
            QJsonObject args;
            args.insert(u"p_id_usaha"_s, _idUsaha);
            args.insert(u"p_tanggal"_s, isoDate(*day));
            QCoro::Task<QJsonArray> bought = _db.from(u"bahan_pokok"_s)
                                                 .select(kPurchaseColumns)
                                                 .eq(u"id_usaha"_s, _idUsaha)
                                                 .eq(u"tanggal"_s, isoDate(*day))
                                                 .execute();
            QCoro::Task<QJsonValue> opening = _db.rpc(u"stok_pembuka"_s, args);
            purchases = co_await std::move(bought);
            const QJsonValue answer = co_await std::move(opening);
            if (!self)
                co_return;
            // The openings answer is parsed into a per-item table. The category names found in
            // purchases and openings together become the drop-down entries.
            openings = stok_fifo::parseOpenings(answer.toArray());
            entries = stok_report::categoryEntries(
                QJsonArray::fromStringList(stok_fifo::categoryNames(purchases, openings)));
        } else {
            // Without a day, the categories come from the category view of the business alone.
            const QJsonArray names = co_await _db.from(u"bahan_pokok_kategori_v"_s)
                                         .select(u"jenis"_s)
                                         .eq(u"id_usaha"_s, _idUsaha)
                                         .execute();
            if (!self)
                co_return;
            entries = stok_report::categoryEntries(names);
            // Without a day the category's purchases of every date are listed.
            if (const auto kept = stok_report::keptCategory(entries, kategori);
                kept && generation == _loadGeneration) {
                QueryBuilder query = _db.from(u"bahan_pokok"_s).select(kPurchaseColumns).eq(u"id_usaha"_s, _idUsaha);
                if (const auto jenis = stok_report::kategoriFilter(*kept))
                    query.eq(u"jenis"_s, *jenis);
                purchases = co_await query.order(u"id"_s, true).execute();
                if (!self)
                    co_return;
            }
        }
        if (generation != _loadGeneration)
            co_return;   // overtaken by the load of another day or category
        _kategoriList = entries;
        // The chosen category is recomputed from the new entries, so a category the day does not
        // have stops being selected.
        _selectedKategori = stok_report::keptCategory(entries, kategori);
        _screen->setCategories(_kategoriList, _selectedKategori);
        // Without a kept category the model stays as cleared at the start of the load, with no
        // rows.
        if (_selectedKategori)
            _model->setDay(stok_fifo::buildRows(purchases, openings, *_selectedKategori), openings);
        // Freshly loaded rows hold no edits of the user.
        _markClean();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // A failure of an overtaken load is dropped silently; only the current load reports.
    if (!self || generation != _loadGeneration)
        co_return;
    if (failure) {
        // No rows: a save now answers that there is nothing to store instead of storing zeros.
        _model->clear();
        _screen->setCategories(_kategoriList, _selectedKategori);
        // The message names the materials when a category was asked for, and the categories
        // otherwise.
        showTopToast(this, (kategori ? u"Gagal memuat bahan: "_s : u"Gagal memuat kategori: "_s) + *failure,
                     AppIcon::Warning);
    }
    // loadFinished is emitted only here, after the current load ends, whether it succeeded or
    // failed.
    finish();
}

// --- changes the screen asks for -----------------------------------------------------------------------

QCoro::Task<> InputPBP::changeDate(std::optional<QDate> day)
{
    QPointer self(this);
    // If the leave check answers no, the date is not changed and nothing is reloaded.
    const bool go = co_await confirmLeaveIfDirty();
    if (!self || !go)
        co_return;
    // A nullopt day clears the date; the next load then lists categories and purchases of every
    // date.
    _selectedDate = day;
    _showDate();
    co_await _load();
}

QCoro::Task<> InputPBP::changeKategori(QString kategori)
{
    QPointer self(this);
    const bool go = co_await confirmLeaveIfDirty();
    if (!self)
        co_return;
    if (!go) {
        // The drop-down has already moved to the new category, so it is reset to the one still
        // chosen.
        _screen->setCategories(_kategoriList, _selectedKategori);   // the drop-down shows what is still chosen
        co_return;
    }
    _selectedKategori = kategori;
    co_await _load();
}

QCoro::Task<> InputPBP::_pickDate()
{
    QPointer self(this);
    const QDate today = app_clock::today();
    // The picker runs from stok_day's first date up to today, opening at the current choice or the
    // default that stok_day gives.
    const std::optional<QDate> picked = co_await askDay(this, stok_day::pickerInitialDate(_selectedDate, today),
                                                        stok_day::pickerFirstDate(), today, u"stokDatePicker"_s);
    if (!self || !picked)
        co_return;
    co_await changeDate(*picked);
}

QCoro::Task<> InputPBP::_applyPreset(QString key)
{
    // A key for which presetDay gives no day changes nothing.
    if (const std::optional<QDate> day = stok_day::presetDay(key, app_clock::now()))
        co_await changeDate(*day);
}

QCoro::Task<> InputPBP::_lihatLaporan()
{
    QPointer self(this);
    const bool go = co_await confirmLeaveIfDirty();
    if (!self || !go)
        co_return;
    // Without a Navigator above this widget the request is dropped.
    if (Navigator *nav = Navigator::of(this))
        nav->open(kLaporanStokKey, {{u"idUsaha"_s, _idUsaha}});
}

// --- leave check ---------------------------------------------------------------------------------------

QCoro::Task<bool> InputPBP::confirmLeaveIfDirty()
{
    // The shared leave dialog reads the dirty flag, clears it, or saves through these three
    // callbacks.
    LeaveCheck check;
    check.isDirty = [this] { return _dirty; };
    check.markClean = [this] { _markClean(); };
    check.saveSucceeded = [this] { return simpan(); };   // "Simpan sekarang" goes on only once saved
    co_return co_await ::confirmLeaveIfDirty(this, std::move(check));
}

// --- save ----------------------------------------------------------------------------------------------

QCoro::Task<bool> InputPBP::simpan()
{
    // A second press while a save runs returns false at once, without a message.
    if (_saving)
        co_return false;
    if (!_selectedDate) {
        showTopToast(this, u"Pilih tanggal terlebih dahulu"_s, AppIcon::Info);
        co_return false;
    }
    // A category of only spaces counts as none.
    if (!_selectedKategori || _selectedKategori->trimmed().isEmpty()) {
        showTopToast(this, u"Pilih kategori terlebih dahulu"_s, AppIcon::Info);
        co_return false;
    }
    // An open cell hands its text over before the rows are taken.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();

    const QDate day = *_selectedDate;
    const quint64 generation = _loadGeneration;   // the rows shown belong to this load
    QPointer self(this);
    std::optional<QString> failure;
    QStringList conflicts;
    // Compared at the end: one edit during the save moves _edits past this value, and the page
    // stays dirty.
    const quint64 editsAtStart = _edits;
    try {
        // The rows as they are now: edits made while the save runs are not in it and stay unsaved.
        QList<stok_fifo::Row> rows;
        QList<decimal::Decimal> awal, ambil;
        const QList<decimal::Decimal> allAwal = _model->awalValues(), allAmbil = _model->ambilValues();
        // The same index i reads the row, its Stok Awal and its Pemakaian, so the three kept lists
        // stay aligned.
        for (int i = 0; i < _model->rows().size(); ++i) {
            if (_model->rows()[i].idBahan.trimmed().isEmpty())
                continue;   // a row without an item ID cannot be stored against an item
            rows.append(_model->rows()[i]);
            awal.append(allAwal[i]);
            ambil.append(allAmbil[i]);
        }
        // This return comes before _saving is set, so no busy state needs undoing.
        if (rows.isEmpty()) {
            showTopToast(this, u"Tidak ada data bahan untuk disimpan"_s, AppIcon::Info);
            co_return false;
        }
        QJsonArray saved = stok_fifo::saveRows(rows, awal, ambil, _model->openings());
        QJsonObject args;
        args.insert(u"p_id_usaha"_s, _idUsaha);
        args.insert(u"p_tanggal"_s, isoDate(day));
        // If kategoriFilter gives no filter, p_kategori is sent as JSON null.
        const auto kategori = stok_report::kategoriFilter(*_selectedKategori);
        args.insert(u"p_kategori"_s, kategori ? QJsonValue(*kategori) : QJsonValue(QJsonValue::Null));

        // From here on, every path that still has the page ends by calling done, which clears the
        // busy state.
        _saving = true;
        _screen->setSaving(true);
        // A save of this day whose answer never came is settled first: the versions it stored are
        // the ones these rows stand on now.
        const std::optional<simpan_stok::Settled> earlier =
            co_await simpan_stok::settle(_db, stok_simpan::kLaporanStok, _idUsaha, day);
        if (!self)
            co_return false;
        // The versions the earlier save stored move both the payload and, for the same load, the
        // model. This way the payload does not carry versions the backend has already replaced.
        if (earlier && earlier->answer) {
            const auto moves = stok_simpan::rebases(earlier->pending.rows, *earlier->answer);
            saved = stok_simpan::rebased(saved, moves);
            if (generation == _loadGeneration)
                _model->rebase(moves);
        }
        args.insert(u"p_rows"_s, saved);
        const QJsonObject answer = co_await simpan_stok::send(_db, stok_simpan::kLaporanStok, u"simpan_laporan_stok"_s,
                                                              args, _idUsaha, day, saved);
        // With the page gone, the result depends on the answer alone: true only when it names no
        // conflicts.
        if (!self)
            co_return stok_simpan::conflictNames(answer).isEmpty();
        // The versions in the answer are written back, so the next save of these rows stands on
        // them.
        if (generation == _loadGeneration)
            _model->rebase(stok_simpan::rebases(saved, answer));
        conflicts = stok_simpan::conflictNames(answer);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return false;
    const auto done = [this] {
        _saving = false;
        _screen->setSaving(false);
    };
    if (failure) {
        // The toast is awaited until it closes, so the save button stays busy while the error
        // shows.
        co_await untilClosed(showTopToast(this, u"Gagal menyimpan: "_s + *failure, AppIcon::Warning,
                                          std::chrono::milliseconds(4200)));
        if (self)
            done();
        co_return false;
    }
    if (!conflicts.isEmpty()) {
        // The other rows are stored; the ones changed elsewhere show what is stored now.
        co_await untilClosed(showTopToast(this, stok_simpan::stokConflictMessage(conflicts), AppIcon::Warning,
                                          std::chrono::milliseconds(4200)));
        if (!self)
            co_return false;
        done();
        if (generation == _loadGeneration)
            co_await _load();
        co_return false;
    }
    co_await untilClosed(showTopToast(this, u"Data stok berhasil disimpan"_s, AppIcon::CheckCircle));
    if (!self)
        co_return true;
    if (_edits == editsAtStart)
        _markClean();
    done();
    co_return true;
}
