/*
 * Turns stored transaction rows, given as JSON objects, into the report's per-day rows, either in
 * one call or page by page through `DayFold`. It also supplies the sortable column list, the sort
 * entry point, period presets, a day's detail, totals and activity-log texts. Cells are read
 * through `jsonText`, so string, number and bool cells all compare as text. Sorting goes through
 * report_sort, with `compareRows` comparing two rows on a column of `columns()`.
 */
#include "model/transaksi_report.h"

#include "format.h"

#include <QLocale>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace transaksi_report {

namespace {

using report_sort::sortDate;
using report_sort::threeWay;

double numberOf(const DayRow &row, const QString &key)
{
    if (key == u"penjualan")
        return row.penjualan;
    if (key == u"beban_usaha")
        return row.bebanUsaha;
    // Every other key, "laba_kotor" included, reads the gross profit.
    return row.labaKotor;
}

// Three-way comparison of two rows on one column (no column: by date).
int compareRows(const DayRow &a, const DayRow &b, std::optional<int> column)
{
    // Without a column the rows sort by date. With a column, the index must be valid in
    // `columns()`.
    const ColType type = column ? columns().at(*column).type : ColType::Date;
    switch (type) {
    case ColType::Date:
        return threeWay(sortDate(a.tanggal), sortDate(b.tanggal));
    case ColType::Number: {
        const QString &key = columns().at(*column).key;
        return threeWay(numberOf(a, key), numberOf(b, key));
    }
    case ColType::Text:
        // Both notes are lower-cased first, so "Abc" and "aBC" tie even though the comparison is
        // case-sensitive.
        return QString::compare(a.keterangan.toLower(), b.keterangan.toLower(), Qt::CaseSensitive);
    }
    // Reached only for a type value outside the three listed.
    return 0;
}

} // namespace

QString jsonText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole values under 9e15 in magnitude print without a fraction, so 5000.0 gives "5000".
        // Other values print with 17 significant digits, so 2.5 gives "2.5".
        if (std::trunc(d) == d && std::abs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // Null, undefined, arrays and objects all give empty text.
        return {};
    }
}

void DayFold::add(const QJsonArray &stored)
{
    for (const QJsonValue &value : stored) {
        const QJsonObject row = value.toObject();
        const QString day = jsonText(row.value(u"tanggal"));
        // Rows without a date are skipped entirely: no amount, id or note is taken from them.
        if (day.isEmpty())
            continue;
        // `_indexOf` maps a date to its position in `_days`. This keeps one row per date in
        // first-seen order across every `add()` call.
        auto it = _indexOf.constFind(day);
        if (it == _indexOf.constEnd()) {
            it = _indexOf.insert(day, _days.size());
            _days.append(DayRow{day, 0, 0, 0, {}, {}});
        }
        DayRow &d = _days[*it];
        // The stored ID is a uuid column.
        if (const QUuid id(row.value(u"id").toString()); !id.isNull())
            d.ids.append(id);
        // Only the magnitude is summed, so -5000 counts as 5000. A kind other than the two known
        // ones adds to no total, but its id and note are still taken.
        const double amount = std::abs(lenientNumber(row.value(u"jumlah")));
        const QString kind = jsonText(row.value(u"jenis_transaksi")).toLower();
        if (kind == u"penjualan")
            d.penjualan += amount;
        else if (kind == u"beban_usaha")
            d.bebanUsaha += amount;
        // The first non-blank note of the day wins, and later notes are ignored.
        const QString note = jsonText(row.value(u"keterangan")).trimmed();
        if (!note.isEmpty() && d.keterangan.isEmpty())
            d.keterangan = note;
    }
}

QList<DayRow> DayFold::finish()
{
    // Moving the list out and clearing the index leaves the fold empty, ready for a new read.
    QList<DayRow> days = std::exchange(_days, {});
    _indexOf.clear();
    for (DayRow &d : days) {
        // Gross profit is computed only here, after every page has been added.
        d.labaKotor = d.penjualan - d.bebanUsaha;
        if (d.keterangan.isEmpty())
            d.keterangan = kNoNote;
    }
    return days;
}

QList<DayRow> foldDays(const QJsonArray &stored)
{
    DayFold fold;
    fold.add(stored);
    return fold.finish();
}

const QList<ColSpec> &columns()
{
    static const QList<ColSpec> cols{
        {QStringLiteral("Tanggal"), QStringLiteral("tanggal"), ColType::Date},
        {QStringLiteral("Penjualan"), QStringLiteral("penjualan"), ColType::Number},
        {QStringLiteral("Beban Usaha"), QStringLiteral("beban_usaha"), ColType::Number},
        {QStringLiteral("Laba Kotor"), QStringLiteral("laba_kotor"), ColType::Number},
        {QStringLiteral("Keterangan"), QStringLiteral("keterangan"), ColType::Text},
    };
    return cols;
}

bool applySort(QList<DayRow> &rows, SortState &state, std::optional<int> column,
               std::optional<bool> ascending)
{
    // With no rows the function returns before `request`, so the sort state is left untouched.
    if (rows.isEmpty())
        return true;
    // If the request is refused, the rows keep their order.
    if (!report_sort::request(state, columns(), column, ascending))
        return false;
    report_sort::sortRows(rows, state, compareRows);
    return true;
}

QString sortBadgeText(const SortState &state)
{
    return report_sort::badgeText(state, columns());
}

const period::Presets &presets()
{
    return period::reportPresets();
}

std::optional<Period> presetPeriod(const QString &key, QDate today)
{
    return period::pick(presets(), key, today);
}


QString resolveLabel(const QJsonObject &stored)
{
    // Labels are tried in precedence order: custom_label, sub_kategori, kategori, keterangan. The
    // first non-blank one is used, else the em dash.
    for (const char *key : {"custom_label", "sub_kategori", "kategori", "keterangan"}) {
        const QString text = jsonText(stored.value(QLatin1String(key))).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return kNoNote;
}

DayDetail buildDayDetail(const QJsonArray &stored)
{
    DayDetail detail;
    for (const QJsonValue &value : stored) {
        const QJsonObject row = value.toObject();
        const DetailItem item{resolveLabel(row), std::abs(lenientNumber(row.value(u"jumlah")))};
        // Anything not "penjualan" (case-insensitively), including a missing kind, counts as an
        // expense here. `DayFold`, by contrast, ignores unknown kinds.
        if (jsonText(row.value(u"jenis_transaksi")).toLower() == u"penjualan") {
            detail.penjualan.append(item);
            detail.totalPenjualan += item.jumlah;
        } else {
            detail.beban.append(item);
            detail.totalBeban += item.jumlah;
        }
    }
    return detail;
}

Totals sumTotals(const QList<DayRow> &rows)
{
    Totals t;
    for (const DayRow &r : rows) {
        t.penjualan += r.penjualan;
        t.bebanUsaha += r.bebanUsaha;
        // Gross profit is summed from the rows' own values, so it only matches the sales minus
        // expenses of rows that have gone through `finish()`.
        t.labaKotor += r.labaKotor;
    }
    return t;
}

QString noteLogDetail(const QString &day, const QString &note)
{
    // An empty note is written as "(kosong)".
    return QStringLiteral("Ubah keterangan ") + day + QStringLiteral(" menjadi: \"")
        + (note.isEmpty() ? QStringLiteral("(kosong)") : note) + u'"';
}

QStringList sortedDays(QStringList days)
{
    // A plain text sort puts "yyyy-MM-dd" dates in calendar order.
    std::sort(days.begin(), days.end());
    return days;
}

QString selectedDeleteLogDetail(const QStringList &days)
{
    return QStringLiteral("Hapus %1 tanggal: ").arg(days.size()) + days.join(QStringLiteral(", "));
}

QString periodDeleteLogDetail(const Period &period)
{
    return QStringLiteral("Hapus semua transaksi periode ") + periodLabel(period);
}

QStringList listedDays(const QList<DayRow> &rows)
{
    QStringList days;
    // Empty dates are skipped here. `rowKeys` below keeps one key per row, including empty ones,
    // so its keys stay aligned with row indexes.
    for (const DayRow &r : rows)
        if (!r.tanggal.isEmpty())
            days.append(r.tanggal);
    return days;
}

bool allListedSelected(const QList<DayRow> &rows, const QSet<QString> &selected)
{
    return report_sort::allKeysSelected(listedDays(rows), selected);
}

QStringList rowKeys(const QList<DayRow> &rows)
{
    QStringList keys;
    for (const DayRow &r : rows)
        keys.append(r.tanggal);
    return keys;
}

} // namespace transaksi_report
