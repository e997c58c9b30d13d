// The sales input's save: the day's local copy, a save left unresolved earlier, then the rows typed.
// A save whose answer never came is kept (ID, groups, rows) beside the local copy until the backend
// says whether it applied it; its rows stay frozen meanwhile, so they are counted exactly once.
// The backend closes a save it is asked about and never applied, so a request still on its way
// cannot count those amounts after the page has released them.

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

// Asks the backend whether the day's held save was applied. It answers once a save of the day still
// running has ended, and closes a save it never applied, so the answer is final even if the request
// is still on its way. Applied: its rows leave the page and the local copy. Not applied: they are
// free to be saved anew. Nullopt when nothing is held; throws when the backend cannot be asked, and
// the save stays held.
QCoro::Task<std::optional<bool>> InputTransaksiPage::_settlePending(QString key, QDate tanggal)
{
    const QString pendingKey = pendingSaveKey(_idUsaha, tanggal);
    const std::optional<PendingSave> pending = readPending(pendingKey);
    if (!pending)
        co_return std::nullopt;
    QJsonObject args;
    args.insert(u"p_id_usaha"_s, _idUsaha);
    args.insert(u"p_tanggal"_s, isoDate(tanggal));
    args.insert(u"p_id_simpan"_s, pending->id);
    QPointer self(this);
    const QJsonValue applied = co_await _db.rpc(u"status_simpan_transaksi_harian"_s, args);
    if (!applied.isBool())
        throw BackendError(u"Status penyimpanan tidak terbaca"_s);
    if (applied.toBool()) {
        if (self)
            _dropSavedRows(key, tanggal, pending->rows);
        else
            dropFromLocalCopy(key, pendingKey, pending->rows);
    } else {
        Preferences().remove(pendingKey);
        if (self && _tanggal == tanggal)
            _unfreeze();
    }
    co_return applied.toBool();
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
        // A save of the day left without an answer is settled first: nothing new goes out for the
        // day while it is not known whether those amounts were counted.
        const std::optional<bool> settled = co_await _settlePending(key, tanggal);
        if (!self)
            co_return false;

        const EntryRows taken = _tanggal == tanggal ? _rows : EntryRows{};
        const QList<GroupDelta> groups = buildGroupedDelta(taken);
        if (groups.isEmpty() && settled != true) {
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
            std::exception_ptr sendFailure;
            try {
                co_await _send(tanggal, pending.groups, pending.id);
            } catch (...) {
                sendFailure = std::current_exception();
            }
            if (sendFailure) {
                // No answer, or a refusal that may be the answer to the network layer's own resend of
                // a request that went through (a 4xx says only that this arrival was not applied):
                // the backend says which.
                std::optional<bool> applied;
                try {
                    applied = co_await _settlePending(key, tanggal);
                } catch (const std::exception &e) {
                    qWarning().noquote() << u"Status simpan belum terjawab: "_s + QString::fromUtf8(e.what());
                }
                if (applied != true)
                    std::rethrow_exception(sendFailure);   // rows free again, or still held
                if (!self)
                    co_return true;
            } else if (!self) {
                dropFromLocalCopy(key, pendingKey, taken);
                co_return true;
            } else {
                _dropSavedRows(key, tanggal, taken);
            }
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
