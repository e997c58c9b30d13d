/*
 * Turns the net-profit form and the daily recaps into what a save stores and what the page shows.
 * fixedCosts sums the fixed-cost rows per kind. buildRows then indexes the three recaps by day
 * through indexByDay and keyDate, and makes one DayRow per day, booking the fixed costs on the
 * last day. simpanArgs serialises those rows, and reloadItems goes back from a stored day to form
 * rows. Whole-rupiah sums pass through checkedAdd, which throws std::overflow_error instead of
 * wrapping.
 */
#include "model/laba_bersih.h"

#include "format.h"

#include <QJsonDocument>

#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace laba_bersih {

namespace {

// The compiler builtin detects signed overflow. displaySum catches the resulting exception and
// returns none, while fixedCosts and total let it propagate.
qint64 checkedAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        throw std::overflow_error("Jumlah biaya melebihi batas yang dapat dihitung");
    return sum;
}

// A stored fixed cost: 0 when absent, none when it is not a whole number.
std::optional<qint64> storedWhole(const QJsonObject &row, const QString &column)
{
    const QJsonValue v = row.value(column);
    if (v.isNull() || v.isUndefined())
        return 0;
    // toInteger returns the fallback when the value is not a double holding an exact integer. So a
    // fraction such as 1.5, or a string, yields none.
    const qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 whole = v.toInteger(sentinel);
    if (!v.isDouble() || whole == sentinel)
        return std::nullopt;
    return whole;
}

// Ten characters is the length of an ISO date, so "2025-01-31T10:00:00" keys as "2025-01-31".
QString cut10(const QString &text)
{
    return text.size() >= 10 ? text.left(10) : text;
}

} // namespace

QString jenisLabel(JenisBiaya jenis)
{
    switch (jenis) {
    case JenisBiaya::sewa:
        return u"Sewa & Penyusutan"_s;
    case JenisBiaya::servis:
        return u"Servis Kantor"_s;
    case JenisBiaya::lainnya:
        // lainnya breaks out of the switch, so the final return also covers any value outside the
        // three enumerators.
        break;
    }
    return u"Lainnya"_s;
}

QString deleteTitle(const BiayaItem &item)
{
    QString label = jenisLabel(item.jenis);
    // Only lainnya rows use their typed name; sewa and servis keep the kind's label even if nama
    // holds text.
    if (item.jenis == JenisBiaya::lainnya) {
        const QString nama = item.nama.trimmed();
        label = nama.isEmpty() ? u"Biaya Lainnya"_s : u"Biaya \""_s + nama + u"\""_s;
    }
    return u"Hapus "_s + label + u"?"_s;
}

qint64 parseNominal(const QString &text)
{
    // Any value parseGroupedDigits cannot give collapses to 0.
    return parseGroupedDigits(text).value_or(0);
}

QString nominalText(qint64 nominal)
{
    // Zero and negative amounts give an empty field rather than "0".
    return nominal > 0 ? formatNumber(nominal) : QString();
}

QList<BiayaItem> defaultItems()
{
    return {BiayaItem{}};
}

bool hasMeaningfulDraft(const QList<BiayaItem> &items)
{
    // A name on a sewa or servis row does not count, because only lainnya rows use nama.
    for (const BiayaItem &item : items)
        if (item.nominal > 0 || (item.jenis == JenisBiaya::lainnya && !item.nama.trimmed().isEmpty()))
            return true;
    return false;
}

qint64 FixedCosts::total() const
{
    // Both additions are checked, so a total beyond qint64 throws.
    return checkedAdd(checkedAdd(sewa, servis), lain);
}

FixedCosts fixedCosts(const QList<BiayaItem> &items)
{
    FixedCosts out;
    QStringList names;
    for (const BiayaItem &item : items) {
        switch (item.jenis) {
        case JenisBiaya::sewa:
            out.sewa = checkedAdd(out.sewa, item.nominal);
            break;
        case JenisBiaya::servis:
            out.servis = checkedAdd(out.servis, item.nominal);
            break;
        case JenisBiaya::lainnya: {
            out.lain = checkedAdd(out.lain, item.nominal);
            const QString nama = item.nama.trimmed();
            // A lainnya row with neither name nor amount adds no name, and one with only an amount
            // is listed as "Lainnya". Example: "Air" 50.000, an unnamed 10.000 and a blank 0 give
            // lain 60.000 and "Air | Lainnya".
            if (!nama.isEmpty() || item.nominal > 0)
                names << (nama.isEmpty() ? u"Lainnya"_s : nama);
            break;
        }
        }
    }
    out.namaLain = names.join(u" | "_s).trimmed();
    return out;
}

Range displayRange(InputMode mode, QDate start, QDate end)
{
    // In harian mode the end collapses to the start, giving one day. Otherwise a reversed pair is
    // swapped, so 10 Jan–3 Jan shows as 3 Jan–10 Jan.
    const QDate e = mode == InputMode::harian ? start : end;
    return start > e ? Range{e, start} : Range{start, e};
}

std::optional<Range> saveRange(InputMode mode, QDate start, QDate end)
{
    const QDate e = mode == InputMode::harian ? start : end;
    // Unlike displayRange, an invalid date or a reversed pair is refused here rather than swapped.
    if (!start.isValid() || !e.isValid() || start > e)
        return std::nullopt;
    return Range{start, e};
}

std::optional<qint64> displaySum(const QJsonArray &recapRows, const QString &column)
{
    qint64 sum = 0;
    for (const QJsonValue &row : recapRows) {
        const QJsonValue v = row.toObject().value(column);
        // Null and absent cells are skipped, which counts them as 0.
        if (v.isNull() || v.isUndefined())
            continue;
        // Any exception is caught, the overflow from checkedAdd included, so an unreadable value
        // and a sum past qint64 both give none. Each value is truncated before adding: 10,7 and
        // 20,6 give 30, not 31.
        try {
            const auto d = Decimal::fromJsonNumber(v);
            if (!d)
                return std::nullopt;
            sum = checkedAdd(sum, d->truncated());
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    return sum;
}

Decimal DayRow::labaKotor() const
{
    return penjualan - bebanPokok;
}

Decimal DayRow::totalLabaBersih() const
{
    // Fixed costs are whole rupiah turned into Decimal, so the whole subtraction stays in exact
    // decimal arithmetic.
    return penjualan - bebanPokok - bebanUsaha - Decimal::fromWhole(sewa) - Decimal::fromWhole(servis)
           - Decimal::fromWhole(nilaiLain);
}

QHash<QString, Decimal> indexByDay(const QJsonArray &rows, const QString &column, bool magnitude)
{
    QHash<QString, Decimal> out;
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const QJsonValue v = row.value(column);
        Decimal amount;
        // A row with no value still enters the index, with a zero amount. insert replaces any
        // earlier entry for the same day key.
        if (!v.isNull() && !v.isUndefined()) {
            const auto d = Decimal::fromJsonNumber(v);
            if (!d)
                throw std::runtime_error((u"Nilai "_s + column + u" bukan angka: "_s + keyDate(v)).toStdString());
            // With magnitude set, abs makes a negative HPP or beban usaha recap still subtract as
            // a cost.
            amount = magnitude ? d->abs() : *d;
        }
        out.insert(keyDate(row.value(u"tanggal")), amount);
    }
    return out;
}

QList<DayRow> buildRows(const Range &range, const Recaps &recaps, const FixedCosts &costs)
{
    // The recaps are indexed before the range check, so a bad recap value throws even when the
    // range yields no rows.
    const auto omzet = indexByDay(recaps.omzet, u"total_omzet"_s, false);
    const auto hpp = indexByDay(recaps.bahanPokok, u"total"_s, true);
    const auto beban = indexByDay(recaps.bebanUsaha, u"total_beban_usaha"_s, true);
    QList<DayRow> rows;
    // An invalid or reversed range gives an empty list.
    if (!range.start.isValid() || !range.end.isValid() || range.start > range.end)
        return rows;
    rows.reserve(range.start.daysTo(range.end) + 1);
    for (QDate d = range.start; d <= range.end; d = d.addDays(1)) {
        const QString key = isoDate(d);
        DayRow row;
        row.tanggal = d;
        // QHash::value returns a default Decimal for a day missing from a recap.
        row.penjualan = omzet.value(key);
        row.bebanPokok = hpp.value(key);
        row.bebanUsaha = beban.value(key);
        // Booking the costs on the last day only means summing the stored days counts them once.
        // Example: 1–3 Jan with sewa 300.000 stores 0, 0, 300.000.
        if (d == range.end) {
            row.sewa = costs.sewa;
            row.servis = costs.servis;
            row.nilaiLain = costs.lain;
            row.biayaLain = costs.namaLain;
        }
        (void)row.totalLabaBersih();   // a row whose sums cannot be counted fails here, before any request
        rows << row;
    }
    return rows;
}

QJsonObject simpanArgs(const QString &idUsaha, const Range &range, const QList<DayRow> &rows,
                       const QDateTime &builtAt)
{
    // One stamp from builtAt is shared by every row, so all days of a save carry the same
    // updated_at.
    const QString stamp = isoLocalDateTime(builtAt);
    QJsonArray out;
    for (const DayRow &r : rows)
        out.append(QJsonObject{
            {u"tanggal"_s, isoDate(r.tanggal)},
            {u"penjualan"_s, r.penjualan.toJson()},
            {u"beban_pokok_penjualan"_s, r.bebanPokok.toJson()},
            {u"laba_kotor"_s, r.labaKotor().toJson()},
            {u"beban_usaha"_s, r.bebanUsaha.toJson()},
            {u"sewa_penyusutan"_s, r.sewa},
            {u"servis_kantor"_s, r.servis},
            {u"nilai_biaya_lain"_s, r.nilaiLain},
            {u"biaya_lain"_s, r.biayaLain},
            {u"total_laba_bersih"_s, r.totalLabaBersih().toJson()},
            {u"updated_at"_s, stamp},
        });
    return QJsonObject{{u"p_id_usaha"_s, idUsaha},
                       {u"p_tanggal_awal"_s, isoDate(range.start)},
                       {u"p_tanggal_akhir"_s, isoDate(range.end)},
                       {u"p_rows"_s, out}};
}

QString keyDate(const QVariant &value)
{
    // An invalid or null variant gives the empty key.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        // The date-time is moved to local time before its date is taken, so a UTC instant near
        // midnight keys to the local day.
        return isoDate(value.toDateTime().toLocalTime().date());
    case QMetaType::QDate:
        return isoDate(value.toDate());
    default:
        return cut10(value.toString());
    }
}

QString keyDate(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::String:
        return cut10(value.toString());
    case QJsonValue::Array:
        // Arrays and objects key as their compact JSON text, cut to ten characters.
        return cut10(QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Object:
        return cut10(QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
    default:
        // Numbers and booleans go through the QVariant overload, which keys them as their string
        // form cut to ten characters.
        return keyDate(value.toVariant());
    }
}

std::optional<QList<BiayaItem>> reloadItems(const std::optional<QJsonObject> &stored)
{
    // No stored row reads as an empty object. Its absent columns count 0, so the result is
    // defaultItems.
    const QJsonObject row = stored.value_or(QJsonObject{});
    const auto sewa = storedWhole(row, u"sewa_penyusutan"_s);
    const auto servis = storedWhole(row, u"servis_kantor"_s);
    const auto nilai = storedWhole(row, u"nilai_biaya_lain"_s);
    // One non-whole amount refuses the whole reload.
    if (!sewa || !servis || !nilai)
        return std::nullopt;
    const QJsonValue names = row.value(u"biaya_lain");
    // A non-string biaya_lain counts as no name.
    const QString nama = names.isString() ? names.toString() : QString();

    QList<BiayaItem> items;
    if (*sewa > 0)
        items << BiayaItem{JenisBiaya::sewa, {}, *sewa};
    if (*servis > 0)
        items << BiayaItem{JenisBiaya::servis, {}, *servis};
    // The stored joined names become one lainnya row. A negative stored amount turns into 0
    // through max, while a named row is still kept.
    if (*nilai > 0 || !nama.isEmpty())
        items << BiayaItem{JenisBiaya::lainnya, nama, std::max<qint64>(*nilai, 0)};
    // If no row survives, the form falls back to the single empty sewa row.
    return items.isEmpty() ? defaultItems() : items;
}

Preview preview(QDate start, QDate end, const FixedCosts &costs)
{
    Preview p;
    // A reversed range gives a day count of 0 or less (3 Jan to 1 Jan gives −1), so no division
    // happens below.
    p.days = start.isValid() && end.isValid() ? start.daysTo(end) + 1 : 0;
    if (p.days > 0) {
        // Integer division truncates: 100.000 over 3 days gives 33.333.
        p.sewa = costs.sewa / p.days;
        p.servis = costs.servis / p.days;
        p.lain = costs.lain / p.days;
    }
    return p;
}

QString previewText(QDate start, QDate end, const FixedCosts &costs)
{
    const Preview p = preview(start, end, costs);
    const QString pattern = u"d MMM yyyy"_s;
    return u"Rentang: "_s + formatTanggal(start, pattern) + u" — "_s + formatTanggal(end, pattern) + u" • "_s
           + QString::number(p.days) + u" hari • Estimasi per-hari: Sewa "_s + formatRupiah(p.sewa) + u", Servis "_s
           + formatRupiah(p.servis) + u", Lain "_s + formatRupiah(p.lain);
}

FieldValue formatNominalEdit(const FieldValue &oldValue, const FieldValue &newValue)
{
    // An emptied field stays empty, with the selection the edit produced.
    if (newValue.text.isEmpty())
        return newValue;
    QString digits;
    for (const QChar c : newValue.text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // Text with no digit clears the field but keeps the edit's selection.
    if (digits.isEmpty())
        return FieldValue{QString(), newValue.selectionStart, newValue.selectionEnd};
    qsizetype first = 0;
    // Leading zeros go, but the last digit is kept, so "000" becomes "0".
    while (first < digits.size() - 1 && digits[first] == u'0')
        ++first;
    digits = digits.mid(first);
    // A 16th digit returns the old value unchanged, so toLongLong below cannot overflow.
    if (digits.size() > kMaxNominalDigits)
        return oldValue;
    const QString text = formatNumber(digits.toLongLong());
    // The caret is put at the end because regrouping moves the digits.
    return FieldValue{text, int(text.size()), int(text.size())};
}

} // namespace laba_bersih
