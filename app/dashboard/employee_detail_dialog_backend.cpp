// What the employee dialog reads and writes: the value of one mato, the profile row and its save.
#include "dashboard/employee_detail_dialog.h"

#include "format.h"
#include "widget/navigator.h"
#include "widget/pop_notifier.h"
#include "widget/style_helpers.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The seven amount columns that employeeData copies. Each one goes through pay::asInt and is
// always inserted, so the dialog gets an entry for every column even when the row lacks it.
const QStringList kAmounts{u"skor_mato"_s, u"pinjaman"_s, u"bon_makan"_s, u"bon_gudang"_s,
                           u"pot_absen"_s, u"absen"_s, u"uang_servis"_s};

// Every notice from this file is shown as an error, over page.
void notice(QWidget *page, const QString &title, const QString &message)
{
    PopNotifier::instance().show(NoticeType::Error, title, message, page);
}

} // namespace

QCoro::Task<qint64> getIncomePerMatoValue(Backend &db, QDate today)
{
    // Without a signed-in user the value is 0 with no exception, which _loadNilai counts as a
    // ready lookup, not a failed one.
    const auto user = db.auth().currentUser();
    if (!user)
        co_return 0;
    // maybeSingle gives an empty result for a missing profile. idUsaha then stays undefined and
    // the function returns 0.
    const auto profile = co_await db.from(u"profiles"_s).select(u"id_usaha"_s).eq(u"id"_s, user->id).maybeSingle();
    const QJsonValue idUsaha = profile ? profile->value(u"id_usaha"_s) : QJsonValue();
    if (!idUsaha.isString() || idUsaha.toString().isEmpty())
        co_return 0;
    // Periods are whole days: compare dates, so the last day counts all day. A corrected period
    // is saved as a new row; the newest one wins.
    const QString day = isoDate(today);
    // Start on or before today and end on or after today. The rows are sorted newest created_at
    // first, with id descending to break ties, and only the first is taken.
    const auto row = co_await db.from(u"income_per_mato"_s)
                         .select(u"income_per_mato"_s)
                         .eq(u"id_usaha"_s, idUsaha.toString())
                         .lte(u"tanggal_awal"_s, day)
                         .gte(u"tanggal_akhir"_s, day)
                         .order(u"created_at"_s, false)
                         .order(u"id"_s, false)
                         .limit(1)
                         .maybeSingle();
    if (!row)
        co_return 0;
    const QJsonValue v = row->value(u"income_per_mato"_s);
    // A stored null counts the same as no period: 0.
    if (v.isNull() || v.isUndefined())
        co_return 0;
    // Only a JSON number with no fraction passes. 1500.0 gives 1500, while 1500.5 or the string
    // "1500" reach the throw below.
    const qint64 whole = v.toInteger();
    if (!v.isDouble() || double(whole) != v.toDouble())
        throw std::runtime_error("nilai per mato bukan bilangan bulat");
    co_return whole;
}

QJsonObject employeeData(const QJsonObject &row)
{
    // updated_at is kept only when it is a string; any other type becomes null.
    QJsonObject d{{u"id"_s, row.value(u"id"_s)},
                  {u"nama"_s, pay::asStr(row.value(u"nama"_s))},
                  {u"jabatan"_s, pay::asStr(row.value(u"jabatan"_s))},
                  {u"updated_at"_s, row.value(u"updated_at"_s).isString() ? row.value(u"updated_at"_s) : QJsonValue()}};
    for (const QString &c : kAmounts)
        d.insert(c, pay::asInt(row.value(c)));
    return d;
}
QCoro::Task<> EmployeeDetailDialog::_loadNilai(NilaiLookup lookup)
{
    // The dialog can be destroyed while the lookup is awaited; self turns null then, and no member
    // is touched.
    QPointer self(this);
    QString error;
    qint64 value = 0;
    try {
        // Any std::exception from the lookup marks it Failed, and value stays 0.
        value = co_await lookup(_db);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    _nilai = value;
    // A value of 0 without an exception is still Ready.
    _lookup = error.isEmpty() ? Lookup::Ready : Lookup::Failed;
    if (!error.isEmpty()) {
        _values[u"Nilai per mato"_s]->setToolTip(plainToolTip(error));
        notice(_page, u"Nilai per mato tidak termuat"_s, u"Gagal memuat data: "_s + error);
    }
    // Refresh after the state is set so the shown value and the action button reflect it, then
    // tell listeners the lookup is settled.
    _refresh();
    emit lookupSettled();
}

QCoro::Task<> EmployeeDetailDialog::save()
{
    // Ignores calls outside edit mode and calls while a save is already in flight.
    if (!_editing || _saving)
        co_return;
    // Formats the fields before _input reads them.
    _formatAllCurrencyControllers();
    const QPointer<QWidget> page = _page;
    if (_lookup != Lookup::Ready) {
        // Without the value of one mato the gross pay would be stored as 0.
        notice(page, u"Gagal update"_s, u"Tidak dapat menyimpan: nilai per mato belum termuat"_s);
        co_return;
    }
    const pay::PayInput in = _input();
    const pay::PayBreakdown b = pay::breakdown(in);
    // The dereferences of b's members below rely on complete() having held.
    if (!b.complete()) {
        notice(page, u"Gagal update"_s, u"Tidak dapat menyimpan: jumlah terlalu besar"_s);
        co_return;
    }
    const QJsonObject values{
        {u"jabatan"_s, _fields.value(u"jabatan"_s)->text().trimmed()},
        {u"skor_mato"_s, in.mato},
        {u"nilai_per_mata"_s, in.nilaiPerMata},
        {u"pendapatan"_s, *b.pendapatan},
        {u"pinjaman"_s, in.pinjaman},
        {u"bon_makan"_s, in.bonMakan},
        {u"bon_gudang"_s, in.bonGudang},
        {u"pot_absen"_s, in.potAbsen},
        {u"absen"_s, in.absen},
        {u"uang_servis"_s, in.uangServis},
        {u"total_mingguan"_s, *b.totalMingguan},
        {u"hasil"_s, *b.hasil},
        {u"total_hasil"_s, *b.totalHasil},
        {u"updated_at"_s, distinctStamp(_versions)},
    };
    const QVariant id = _data.value(u"id"_s).toVariant();
    // The row as this dialog read it, or as one of its own saves left it (one whose answer was lost,
    // or this one sent twice): anything else is another device's newer pay, never overwritten.
    _versions.append(values.value(u"updated_at"_s).toVariant());
    // Copied after the append, so a resend of this same save still matches its own stamp.
    const QVariantList expected = _versions;
    Backend &db = _db;
    QPointer self(this);
    // Set before the first await so a second save() stops at the guard; _refresh then shows the
    // busy state.
    _saving = true;
    _refresh();
    bool newer = false;
    std::optional<QJsonObject> fresh;
    try {
        // Conditional update: it matches only the row with this id whose updated_at is one of
        // expected. Selecting id makes an empty result mean nothing changed.
        const QJsonArray changed = co_await db.from(u"profiles"_s)
                                       .update(values)
                                       .eq(u"id"_s, id)
                                       .oneOf(u"updated_at"_s, expected)
                                       .select(u"id"_s)
                                       .execute();
        if (changed.isEmpty()) {
            // An employee who left, or one of another business, changes nothing and is a failure;
            // one whose pay was saved elsewhere meanwhile is shown as it is now.
            fresh = co_await db.from(u"profiles"_s).select(u"*"_s).eq(u"id"_s, id).maybeSingle();
            if (!fresh)
                throw std::runtime_error("data karyawan tidak ditemukan");
            newer = true;
            throw std::runtime_error("data karyawan sudah diubah di perangkat lain, data terbaru dimuat");
        }
        if (!self)
            co_return;
        _saving = false;
        // Closes with Accepted, which openPegawaiDetail reports as true.
        accept();
        co_return;
    } catch (const std::exception &e) {
        // The notice uses the copied page pointer, so it needs only the dialog, not its members,
        // to still exist.
        if (self)
            notice(page, u"Gagal update"_s, u"Tidak dapat menyimpan: "_s + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // On a conflict the fresh row replaces _data and the fields are refilled from it.
    if (newer && fresh) {
        _data = employeeData(*fresh);
        _fill();
    }
    // Every failure path ends here and leaves the dialog editable again.
    _saving = false;
    _refresh();
}
QCoro::Task<bool> openPegawaiDetail(QWidget *page, QJsonObject row, Backend &db)
{
    QPointer<QWidget> p(page);
    const QJsonValue id = row.value(u"id"_s);
    // With no id, the card's own row is used as it is.
    if (!id.isNull() && !id.isUndefined()) {
        try {
            // A missing row keeps the card's row; a read error is only logged.
            if (const auto fresh = co_await db.from(u"profiles"_s).select(u"*"_s).eq(u"id"_s, id.toVariant()).maybeSingle())
                row = *fresh;
        } catch (const std::exception &e) {
            qDebug().noquote() << u"Profil karyawan tidak dapat dibaca ulang: "_s + QString::fromUtf8(e.what());
        }
    }
    // The page may be destroyed or unmounted while the re-read is awaited.
    if (!p || !isMounted(p))
        co_return false;
    // The phone layout is chosen from the page window's size.
    const bool phone = pay::dialogSize(p->window()->size()).phone;
    auto *dialog = new EmployeeDetailDialog(db, employeeData(row), phone, p);
    QPointer<EmployeeDetailDialog> d(dialog);
    dialog->show();
    // Suspends until the dialog finishes, then reports whether it was accepted.
    const int result = co_await qCoro(dialog, &QDialog::finished);
    // The dialog is parented to the page, so it may already be gone here.
    if (d)
        d->deleteLater();
    co_return result == QDialog::Accepted;
}
