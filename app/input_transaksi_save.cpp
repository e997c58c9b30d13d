// The sales input's save: the day's local copy, a save left unresolved earlier, then the rows typed.
// A save whose answer never came is kept (ID, groups, rows) beside the local copy until the backend
// says whether it applied it; its rows stay frozen meanwhile, so they are counted exactly once.

#include "input_transaksi_page.h"

#include "widget/icons.h"
#include "widget/top_toast.h"

#include "backend/backend.h"
#include "backend/errors.h"
#include "format.h"
#include "preferences.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QJsonObject>
#include <QScopeGuard>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

std::optional<PendingSave> readPending(const QString &key)
{
    const std::optional<QString> text = Preferences().getString(key);
    quint64 seed = 0;
    return text ? decodePendingSave(text->toUtf8(), seed) : std::nullopt;
}

// A settled save leaves the day's local copy with the rows it stored, whether or not a page is open.
void dropFromLocalCopy(const QString &key, const QString &pendingKey, const EntryRows &saved)
{
    Preferences prefs;
    prefs.remove(pendingKey);
    quint64 seed = 0;
    const std::optional<QString> stored = prefs.getString(key);
    EntryRows copy = stored ? decodeLocalCopy(stored->toUtf8(), seed) : EntryRows{};
    removeTaken(copy, saved);
    prefs.setString(key, QString::fromUtf8(encodeLocalCopy(copy)));
}

// A refusal the backend answered before touching the day (a 4xx): nothing of the save counted. A 5xx
// may come from a gateway that lost the answer, so the save stays pending (resending it is safe).
bool refusedOutright(const PostgrestException &e)
{
    return e.status >= 400 && e.status < 500;
}

} // namespace

void InputTransaksiPage::_freezePending()
{
    const std::optional<PendingSave> pending = readPending(pendingSaveKey(_idUsaha, _tanggal));
    _frozen = pending ? takenUids(_rows, pending->rows) : QSet<quint64>{};
}

// The saved rows leave the day's local copy, and the page when it still shows that day.
void InputTransaksiPage::_dropSavedRows(const QString &key, const QDate &tanggal, const EntryRows &saved)
{
    dropFromLocalCopy(key, pendingSaveKey(_idUsaha, tanggal), saved);
    if (_tanggal != tanggal)
        return;
    removeTaken(_rows, saved);
    _frozen.clear();
    _rebuildCards(RowKind::Penjualan);
    _rebuildCards(RowKind::Beban);
    _updateTotals();
    if (_rows.isEmpty())
        _markClean();
}

QCoro::Task<> InputTransaksiPage::_send(QDate tanggal, QJsonArray groups, QString saveId)
{
    // Built before the await: g++ 12 miscompiles an initializer list inside a co_await operand.
    QJsonObject args;
    args.insert(u"p_id_usaha"_s, _idUsaha);
    args.insert(u"p_tanggal"_s, isoDate(tanggal));
    args.insert(u"p_created_at"_s, isoLocalDateTime());
    args.insert(u"p_groups"_s, groups);
    args.insert(u"p_id_simpan"_s, saveId);
    co_await _db.rpc(u"simpan_transaksi_harian"_s, args);
}

// A save of the day left without an answer is sent again under its own ID: the backend counts an ID
// once, so this stores it when the first never arrived and changes nothing when it did (should the
// lost request still arrive later, it is that ID again). Throws when this cannot be settled now; the
// save then stays pending.
QCoro::Task<> InputTransaksiPage::_resolvePending(QString key, QDate tanggal)
{
    const QString pendingKey = pendingSaveKey(_idUsaha, tanggal);
    const std::optional<PendingSave> pending = readPending(pendingKey);
    if (!pending)
        co_return;
    QPointer self(this);
    try {
        co_await _send(tanggal, pending->groups, pending->id);
    } catch (const PostgrestException &e) {
        if (refusedOutright(e)) {   // none of it counted: its rows are free to be saved anew
            Preferences().remove(pendingKey);
            if (self)
                _unfreeze();
        }
        throw;
    }
    if (self)
        _dropSavedRows(key, tanggal, pending->rows);
    else
        dropFromLocalCopy(key, pendingKey, pending->rows);
}

void InputTransaksiPage::_unfreeze()
{
    _frozen.clear();
    _rebuildCards(RowKind::Penjualan);
    _rebuildCards(RowKind::Beban);
}

QCoro::Task<bool> InputTransaksiPage::simpan()
{
    _saveToPrefs();   // the local copy first, also while another save runs
    if (_saving) {
        showTopToast(this, u"Penyimpanan sebelumnya masih berjalan, tunggu sebentar"_s, AppIcon::Info);
        co_return false;
    }
    co_return co_await _simpanKeSupabase();
}

// "Simpan sekarang" of the leave check: waits for a running save, then saves what is left; the page
// may be left only when everything typed is stored.
QCoro::Task<bool> InputTransaksiPage::_saveForLeave()
{
    QPointer self(this);
    if (_saving) {
        const bool stored = co_await qCoro(this, &InputTransaksiPage::saveFinished);
        if (!self || !stored)
            co_return false;
        if (!_dirty.isDirty())
            co_return true;
    }
    co_return co_await simpan();
}

QCoro::Task<bool> InputTransaksiPage::_simpanKeSupabase()
{
    QPointer self(this);
    const auto user = _db.auth().currentUser();
    if (!user) {
        co_await untilClosed(showTopToast(this, u"Anda belum login"_s, AppIcon::Info));
        co_return false;
    }

    // What this save takes, kept apart from the page: rows typed and days chosen while it runs are
    // neither wiped nor saved to the wrong day.
    const QDate tanggal = _tanggal;
    const QString key = _generatePrefsKey();
    const QString pendingKey = pendingSaveKey(_idUsaha, tanggal);
    bool stored = false;
    _saving = true;
    const auto done = qScopeGuard([&] {
        if (self) {
            self->_saving = false;
            emit self->saveFinished(stored);
        }
    });

    std::optional<QString> failure;
    try {
        const bool hadPending = readPending(pendingKey).has_value();
        co_await _resolvePending(key, tanggal);
        if (!self)
            co_return false;

        const EntryRows taken = _tanggal == tanggal ? _rows : EntryRows{};
        const QList<GroupDelta> groups = buildGroupedDelta(taken);
        if (groups.isEmpty() && !hadPending) {
            co_await untilClosed(showTopToast(this, u"Tidak ada data untuk disimpan"_s, AppIcon::Info));
            co_return false;
        }
        if (!groups.isEmpty()) {
            const PendingSave pending{QUuid::createUuid().toString(QUuid::WithoutBraces), groupsToJson(groups), taken};
            // Kept before sending: a lost answer, or the page closing meanwhile, leaves it to settle.
            Preferences().setString(pendingKey, QString::fromUtf8(encodePendingSave(pending)));
            _frozen = takenUids(_rows, taken);
            _rebuildCards(RowKind::Penjualan);
            _rebuildCards(RowKind::Beban);
            try {
                co_await _send(tanggal, pending.groups, pending.id);
            } catch (const PostgrestException &e) {
                if (refusedOutright(e)) {
                    Preferences().remove(pendingKey);
                    if (self)
                        _unfreeze();
                }
                throw;
            }
            if (!self) {
                dropFromLocalCopy(key, pendingKey, taken);
                co_return true;
            }
            _dropSavedRows(key, tanggal, taken);
        }
        stored = true;

        co_await untilClosed(showTopToast(this, u"Data berhasil disimpan (terakumulasi)"_s, AppIcon::CheckCircle));
        if (!self)
            co_return true;
        if (_tanggal == tanggal)
            co_await fetchSavedForDate();
        co_return true;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    qWarning().noquote() << u"❌ Error saat simpan: "_s + *failure + u"\n"_s;
    if (self)
        co_await untilClosed(showTopToast(self, u"Gagal menyimpan data: "_s + *failure, AppIcon::Warning,
                                          std::chrono::milliseconds(2200)));
    co_return false;
}
