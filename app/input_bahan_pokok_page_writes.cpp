// The purchase page's save and category deletion (its loads and screen are in
// input_bahan_pokok_page.cpp); the backend steps and the local copy are input_bahan_pokok_page_save's.
#include "input_bahan_pokok_page.h"
#include "input_bahan_pokok_page_save.h"

#include "input_bahan_pokok_page_screen.h"
#include "model/bahan_pokok_hapus.h"
#include "model/bahan_pokok_id.h"
#include "model/bahan_pokok_list.h"
#include "model/stok_simpan.h"
#include "service/simpan_stok.h"
#include "widget/dialogs.h"
#include "widget/theme.h"
#include "widget/top_toast.h"

#include "format.h"
#include "preferences.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using bahan_pokok_entry::ItemRow;
using bahan_pokok_entry::Items;
using namespace bahan_pokok_page;

// A save or category deletion of the day whose answer never came is asked about before the day is
// read or saved again; when the backend cannot be asked now, the versions it was sent with still
// keep it from landing over anything newer.
QCoro::Task<> InputBahanPokokPage::_settleDay(QDate day)
{
    if (!_idUsahaDb)
        co_return;
    const QString idUsaha = *_idUsahaDb;
    QPointer self(this);
    std::optional<simpan_stok::Settled> deletion;
    try {
        deletion = co_await simpan_stok::settle(_db, stok_simpan::kHapusJenisBahanPokok, idUsaha, day);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self)
        co_return;
    if (deletion && deletion->answer)
        if (const std::optional<QString> jenis = bahan_pokok_hapus::pendingJenis(deletion->pending.rows))
            _takeDeletion(idUsaha, *jenis, *deletion->answer);   // the caller's reads bring back what it left
    if (_savingDay && *_savingDay == day)
        co_return;   // the save that runs settles its own
    std::optional<simpan_stok::Settled> earlier;
    try {
        earlier = co_await simpan_stok::settle(_db, stok_simpan::kBahanPokok, idUsaha, day);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || !earlier || !earlier->answer)
        co_return;
    _tellOutcome(_takeAnswer(day, idUsaha, earlier->pending.rows, *earlier->answer));
}

// A save's answer into the day's rows: those the page shows, or the day's local copy when another
// day is shown now. The local copy is written again either way.
bahan_pokok_save::Outcome InputBahanPokokPage::_takeAnswer(const QDate &tanggal, const QString &idUsaha,
                                                          const QJsonArray &sent, const QJsonObject &answer)
{
    const QJsonObject versions = answer.value(u"versi"_s).toObject();
    if (_storedIds)
        for (auto it = versions.begin(); it != versions.end(); ++it)
            _storedIds->insert(it.key());
    if (tanggal == _tanggal) {
        const bahan_pokok_save::Outcome out = bahan_pokok_save::applyAnswer(_items, _usedIds, sent, answer);
        _renumberClashes(out);
        if (out.changed)
            _render();
        writeDay(tanggal, bahan_pokok_copy::encodeDay(_items, _usedIds, _reusedIds, idUsaha));
        return out;
    }
    return answerIntoCopy(tanggal, idUsaha, sent, answer);
}

// An item stored under a new number may meet a new item of the page that holds that number and is
// not stored yet: that one gets the next free number.
void InputBahanPokokPage::_renumberClashes(const bahan_pokok_save::Outcome &outcome)
{
    for (const auto &r : outcome.renamed) {
        bool seen = false;
        for (auto &category : _items) {
            for (ItemRow &row : category.rows) {
                if (row.id != r.ke)
                    continue;
                if (!row.baru && !seen) {
                    seen = true;   // the item that was stored under it
                    continue;
                }
                if (_usedIds.contains(category.nama))
                    _usedIds[category.nama].removeOne(row.id);
                const bahan_pokok_id::Held held{bahan_pokok_list::rowIds(_items), _storedIds.value_or(QSet<QString>())};
                row.id = bahan_pokok_id::generateId(category.nama, _prefixId(), _usedIds, _reusedIds, held);
            }
        }
    }
}

void InputBahanPokokPage::_tellOutcome(const bahan_pokok_save::Outcome &outcome)
{
    ToastOptions options;
    options.duration = 4200ms;
    if (!outcome.renamed.isEmpty())
        showTopToast(this, bahan_pokok_save::renamedMessage(outcome.renamed), options);
    if (!outcome.kept.isEmpty()) {
        options.background = theme::failureToast();
        options.icon = AppIcon::Warning;
        showTopToast(this, bahan_pokok_save::keptMessage(outcome.kept), options);
    }
}

// --- category deletion -----------------------------------------------------------------------------------

// Under an ID and the versions the page read: a deletion told failed and arriving later leaves
// what was saved meanwhile, and one whose answer was lost is asked about and taken once.
QCoro::Task<> InputBahanPokokPage::hapusJenis(QString jenis)
{
    if (!_idUsahaDb)
        co_return;
    QPointer self(this);
    const bool yes = co_await askConfirm(this, u"Hapus Kategori?"_s,
                                         u"Semua item & histori dengan kategori \""_s + jenis + u"\" akan dihapus."_s);
    if (!self || !yes || !_idUsahaDb)
        co_return;
    const QString idUsaha = *_idUsahaDb;
    const QDate tanggal = _tanggal;
    const bahan_pokok_entry::Category *category = bahan_pokok_entry::findCategory(_items, jenis);
    const QJsonArray barang = category ? bahan_pokok_hapus::shownItems(*category) : QJsonArray();
    try {
        // One kept deletion of the day at a time: an earlier one is asked about first.
        const std::optional<simpan_stok::Settled> earlier =
            co_await simpan_stok::settle(_db, stok_simpan::kHapusJenisBahanPokok, idUsaha, tanggal);
        if (!self)
            co_return;
        if (earlier && earlier->answer)
            if (const std::optional<QString> was = bahan_pokok_hapus::pendingJenis(earlier->pending.rows))
                _takeDeletion(idUsaha, *was, *earlier->answer);
        const QJsonObject answer = co_await bahan_pokok_page::hapusJenis(_db, idUsaha, tanggal, jenis, barang);
        if (!self)
            co_return;
        if (_takeDeletion(idUsaha, jenis, answer))
            co_await _refresh();   // what it left comes back: category, items and the day's rows
        else
            co_await _fetchItemTemplatesFromDB();
        if (!self)
            co_return;
        _markDirty();
    } catch (const std::exception &e) {
        if (self)
            _showSnackPopup(u"Gagal menghapus: "_s + QString::fromUtf8(e.what()), true);
    }
}

// The category leaves the page and the local copy of the day shown; a popup says so and names the
// items the deletion left. True when it left any (the page then reads them back).
bool InputBahanPokokPage::_takeDeletion(const QString &idUsaha, const QString &jenis, const QJsonObject &answer)
{
    ++_deletions;   // reads begun before it would bring the category back
    _items.removeIf([&](const bahan_pokok_entry::Category &c) { return c.nama == jenis; });
    _usedIds.remove(jenis);
    _reusedIds.remove(jenis);
    _provisional.removeIf([&](const auto &p) { return p.first == jenis; });
    _expanded.remove(jenis);
    _render();
    Preferences prefs;
    using namespace bahan_pokok_copy;
    const DayTexts texts = readDay(prefs, idUsaha, _tanggal);
    if (const auto text = withoutCategory(texts, jenis, idUsaha))
        prefs.setString(texts.legacy ? legacyItemsKey(_tanggal) : itemsKey(idUsaha, _tanggal), *text);
    const QStringList kept = stok_simpan::conflictNames(answer);
    const QString message = bahan_pokok_hapus::deletedMessage(jenis, kept);
    if (kept.isEmpty()) {
        _showSnackPopup(message);
        return false;
    }
    ToastOptions options;
    options.duration = 4200ms;
    options.background = theme::failureToast();
    options.icon = AppIcon::Warning;
    showTopToast(this, message, options);
    return true;
}

// --- save ------------------------------------------------------------------------------------------------

QCoro::Task<bool> InputBahanPokokPage::simpan()
{
    if (_saving)
        co_return false;
    if (!_idUsahaDb || _idUsahaDb->isEmpty()) {
        _showSnackPopup(u"Gagal menyimpan: ID usaha belum tersedia. Coba lagi."_s, true);
        co_return false;
    }
    // What this save takes: edits, refreshes and other days meanwhile change the page, not the save.
    const QString idUsaha = *_idUsahaDb;
    const QDate tanggal = _tanggal;
    Items items = _items;
    const auto used = _usedIds;
    const auto reused = _reusedIds;
    const quint64 serial = _editSerial;

    try {
        bahan_pokok_save::purchaseRecords(items);   // every row checked before anything is written
    } catch (const bahan_pokok_save::SaveRefused &e) {
        _showSnackPopup(u"Gagal menyimpan: "_s + QString::fromUtf8(e.what()), true);
        co_return false;
    }

    QPointer self(this);
    if (const QList<ItemRow> asked = bahan_pokok_save::pointQuantities(items); !asked.isEmpty()) {
        _saving = true;   // one question at a time
        const bool go = co_await askConfirm(this, u"Periksa jumlah"_s, bahan_pokok_save::pointQuantityQuestion(asked),
                                            u"Simpan"_s);
        if (!self)
            co_return false;
        _saving = false;
        if (!go)
            co_return false;   // nothing written; the page stays as typed
    }
    _saving = true;
    _savingDay = tanggal;
    _screen->setSaving(true);
    std::optional<QString> failure;
    bahan_pokok_save::Outcome outcome;
    try {
        writeDay(tanggal, bahan_pokok_copy::encodeDay(items, used, reused, idUsaha));
        // A save of the day whose answer never came goes first: its new IDs and versions are what
        // these rows stand on now.
        const std::optional<simpan_stok::Settled> earlier =
            co_await simpan_stok::settle(_db, stok_simpan::kBahanPokok, idUsaha, tanggal);
        if (!self)
            co_return false;
        if (earlier && earlier->answer) {
            auto handed = used;
            bahan_pokok_save::applyAnswer(items, handed, earlier->pending.rows, *earlier->answer);
            outcome = _takeAnswer(tanggal, idUsaha, earlier->pending.rows, *earlier->answer);
        }
        const QJsonArray records = bahan_pokok_save::purchaseRecords(items);
        if (!records.isEmpty()) {
            QJsonObject args;
            args.insert(u"p_id_usaha"_s, idUsaha);
            args.insert(u"p_tanggal"_s, isoDate(tanggal));
            args.insert(u"p_rows"_s, records);
            const QJsonArray sent = bahan_pokok_save::sentRows(items);
            const QJsonObject answer = co_await simpan_stok::send(_db, stok_simpan::kBahanPokok, u"simpan_bahan_pokok"_s,
                                                                  args, idUsaha, tanggal, sent);
            if (!self) {
                answerIntoCopy(tanggal, idUsaha, sent, answer);
                co_return answer.value(u"bentrok"_s).toArray().isEmpty();
            }
            const bahan_pokok_save::Outcome now = _takeAnswer(tanggal, idUsaha, sent, answer);
            outcome.renamed += now.renamed;
            outcome.kept += now.kept;
        }
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return false;
    _saving = false;
    _savingDay.reset();
    _screen->setSaving(false);
    if (failure) {
        _showSnackPopup(u"Gagal menyimpan: "_s + *failure, true);
        co_return false;
    }
    if (tanggal == _tanggal && serial == _editSerial)
        _markClean();
    if (outcome.kept.isEmpty())
        _showSnackPopup(u"Data berhasil disimpan"_s);
    _tellOutcome(outcome);
    co_return outcome.kept.isEmpty();
}
