/*
 * Reads the daily net-profit view rows into Row values and shapes them for the report: sorting,
 * the order column, cells, totals, and the delete and PDF texts. The list from columns() is the
 * one table these parts share. Sorting looks its keys up there, cellTexts walks it from the second
 * entry, and amountOf maps its keys to Row fields. gatherFixedCosts rewrites rows in place before
 * totals or cells are built from them.
 */
#include "model/laba_bersih_report.h"

#include "format.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace laba_bersih_report {

namespace {

// Amounts are rounded to whole rupiah only when shown; Rows and Totals keep exact Decimals.
QString rupiah(Decimal amount)
{
    return formatRupiah(amount.rounded());
}

// A row's date: an ISO date, or the date of an ISO date-time; invalid when neither.
QDate dateOf(const QString &tanggal)
{
    // A plain ISO date is tried first, then the date part of an ISO date-time. Failing both gives
    // an invalid QDate, which gatherFixedCosts skips.
    const QDate d = QDate::fromString(tanggal, Qt::ISODate);
    return d.isValid() ? d : QDateTime::fromString(tanggal, Qt::ISODate).date();
}

} // namespace

const QList<report_sort::ColSpec> &columns()
{
    using report_sort::ColType;
    // Built once. An entry's index is the column number SortState and applySort use, so the order
    // must match the table's columns.
    static const QList<report_sort::ColSpec> cols{
        {u"Tanggal"_s, u"tanggal"_s, ColType::Date},
        {u"Penjualan"_s, u"penjualan"_s, ColType::Number},
        {u"Beban Pokok"_s, u"hpp"_s, ColType::Number},
        {u"Laba Kotor"_s, u"laba_kotor"_s, ColType::Number},
        {u"Beban Usaha"_s, u"beban_usaha"_s, ColType::Number},
        {u"Sewa & Penyusutan"_s, u"sewa_penyusutan"_s, ColType::Number},
        {u"Servis Kantor"_s, u"servis_kantor"_s, ColType::Number},
        {u"Biaya Lain"_s, u"biaya_lain"_s, ColType::Number},
        {u"Laba Bersih"_s, u"laba_bersih"_s, ColType::Number},
    };
    return cols;
}

Decimal amountOf(const Row &r, const QString &key)
{
    // Keys map to fields through this table. An unknown key, tanggal included, gives a default
    // Decimal.
    const std::pair<const char16_t *, const Decimal *> amounts[] = {
        {u"penjualan", &r.penjualan},           {u"hpp", &r.hpp},
        {u"laba_kotor", &r.labaKotor},          {u"beban_usaha", &r.bebanUsaha},
        {u"sewa_penyusutan", &r.sewaPenyusutan}, {u"servis_kantor", &r.servisKantor},
        {u"biaya_lain", &r.biayaLain},          {u"laba_bersih", &r.labaBersih},
    };
    for (const auto &[name, amount] : amounts)
        if (key == QStringView(name))
            return *amount;
    return {};
}

bool applySort(QList<Row> &rows, SortState &state, std::optional<int> column, std::optional<bool> ascending)
{
    if (!report_sort::request(state, columns(), column, ascending))
        return false;
    report_sort::sortRows(rows, state, [](const Row &a, const Row &b, std::optional<int> col) {
        // With no sort column, or on the Date column, rows compare by their tanggal through
        // sortDate. Any other column compares the Decimal stored under its key.
        if (!col || columns().at(*col).type == report_sort::ColType::Date)
            return report_sort::threeWay(report_sort::sortDate(a.tanggal), report_sort::sortDate(b.tanggal));
        const QString &key = columns().at(*col).key;
        return report_sort::threeWay(amountOf(a, key), amountOf(b, key));
    });
    return true;
}

QString sortBadgeText(const SortState &state)
{
    return report_sort::badgeText(state, columns());
}

QString orderColumn(const SortState &state)
{
    // With no sort column, the order falls back to the date. Three keys are renamed for the
    // query's order, and the others, such as penjualan, pass through unchanged.
    const QString key = state.column ? columns().at(*state.column).key : u"tanggal"_s;
    if (key == u"tanggal")
        return u"periode"_s;
    if (key == u"hpp")
        return u"beban_pokok"_s;
    if (key == u"biaya_lain")
        return u"nilai_biaya_lain"_s;
    return key;
}

const period::Presets &presets()
{
    return period::reportPresets();
}

QStringList cellTexts(const Row &r)
{
    // The first cell is the date label; the loop starts at index 1 so the date column is not
    // formatted as money.
    QStringList cells{period::dateLabel(r.tanggal)};
    for (qsizetype i = 1; i < columns().size(); ++i)
        cells << rupiah(amountOf(r, columns().at(i).key));
    return cells;
}

QStringList rowKeys(const QList<Row> &rows)
{
    QStringList keys;
    // Each row is identified by its tanggal text.
    for (const Row &r : rows)
        keys << r.tanggal;
    return keys;
}

QList<Row> readRows(const QJsonArray &viewRows)
{
    QList<Row> rows;
    rows.reserve(viewRows.size());
    for (const QJsonValue &value : viewRows) {
        const QJsonObject r = value.toObject();
        const auto num = [&r](const char16_t *key) { return Decimal::fromJsonLenient(r.value(QStringView(key))); };
        const QJsonValue tanggal = r.value(u"tanggal");
        // A non-string tanggal becomes empty. versi comes from toInteger, giving 0 when it is
        // absent or not whole.
        rows << Row{tanggal.isString() ? tanggal.toString() : QString(),
                    num(u"penjualan"), num(u"hpp"), num(u"laba_kotor"), num(u"beban_usaha"),
                    num(u"sewa_penyusutan"), num(u"servis_kantor"), num(u"biaya_lain"), num(u"laba_bersih"),
                    r.value(u"versi").toInteger()};
    }
    return rows;
}

qint64 newestVersi(const QList<Row> &rows)
{
    // Starting at 0 makes an empty list, or rows without versi, give 0.
    qint64 newest = 0;
    for (const Row &r : rows)
        newest = std::max(newest, r.versi);
    return newest;
}

void gatherFixedCosts(QList<Row> &rows)
{
    // rows[latest] below needs at least one row.
    if (rows.isEmpty())
        return;
    Decimal sewa, servis;
    qsizetype latest = 0;
    QDate latestDate;
    // Sewa and servis are summed over all rows while the row with the latest valid date is
    // tracked. The first such row wins a tie, and index 0 is used if no date parses. Example: sewa
    // 100, 0, 200 on 1, 2, 3 Jan becomes 0, 0, 300.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        sewa += rows[i].sewaPenyusutan;
        servis += rows[i].servisKantor;
        const QDate d = dateOf(rows[i].tanggal);
        if (d.isValid() && (!latestDate.isValid() || d > latestDate)) {
            latestDate = d;
            latest = i;
        }
    }
    for (Row &r : rows)
        r.sewaPenyusutan = r.servisKantor = Decimal();
    rows[latest].sewaPenyusutan = sewa;
    rows[latest].servisKantor = servis;
}

Totals sumTotals(const QList<Row> &rows)
{
    Totals t;
    // Laba kotor and laba bersih are summed as stored, not recomputed from the other totals.
    for (const Row &r : rows) {
        t.penjualan += r.penjualan;
        t.hpp += r.hpp;
        t.labaKotor += r.labaKotor;
        t.bebanUsaha += r.bebanUsaha;
        t.sewa += r.sewaPenyusutan;
        t.servis += r.servisKantor;
        t.biayaLain += r.biayaLain;
        t.labaBersih += r.labaBersih;
    }
    return t;
}

QString periodLabel(const QDate &start, const QDate &end)
{
    // With both bounds unset the label is a single "Semua" rather than "Semua — Semua".
    if (!start.isValid() && !end.isValid())
        return u"Semua"_s;
    const auto side = [](const QDate &d) { return d.isValid() ? formatTanggal(d, u"d MMM yyyy"_s) : u"Semua"_s; };
    return side(start) + u" — "_s + side(end);
}

QString selectedDeleteLogDetail(qsizetype count, const QString &periodLabel)
{
    return u"Delete Selected | Jumlah: "_s + QString::number(count) + u" | Periode: "_s + periodLabel;
}

QString allDeleteLogDetail(const QString &periodLabel, const Totals &t)
{
    // The log keeps the totals of what was deleted, each rounded to whole rupiah.
    return u"Delete All | Periode: "_s + periodLabel + u" | Penjualan: "_s + rupiah(t.penjualan) + u" | HPP: "_s
           + rupiah(t.hpp) + u" | Laba Kotor: "_s + rupiah(t.labaKotor) + u" | Beban Usaha: "_s
           + rupiah(t.bebanUsaha) + u" | Sewa&Peny: "_s + rupiah(t.sewa) + u" | Servis: "_s + rupiah(t.servis)
           + u" | Biaya Lain: "_s + rupiah(t.biayaLain) + u" | Laba Bersih: "_s + rupiah(t.labaBersih);
}

QString deleteSelectedQuestion(qsizetype count)
{
    return QString::number(count) + u" data harian akan dihapus permanen."_s;
}

QString deleteAllQuestion(const QString &periodLabel)
{
    return u"Semua data harian pada periode "_s + periodLabel + u" akan dihapus permanen."_s;
}

QStringList pdfRecapRow(const QString &periodLabel, const Totals &t)
{
    // The period label takes the date column's place; the amounts follow in the same order as
    // columns().
    return {periodLabel,        rupiah(t.penjualan), rupiah(t.hpp),    rupiah(t.labaKotor), rupiah(t.bebanUsaha),
            rupiah(t.sewa),     rupiah(t.servis),    rupiah(t.biayaLain), rupiah(t.labaBersih)};
}

} // namespace laba_bersih_report
