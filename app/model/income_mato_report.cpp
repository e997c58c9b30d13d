/*
 * Turns stored income_per_mato rows into Records and builds the report's texts from them: each
 * row's six cells, the summed totals row, the range title, and the delete questions and log
 * details. readRecords comes first, and cells, sumTotals and totalsRow then work on its Records.
 * rangeTitle's text is passed on to the log and question builders.
 */
#include "model/income_mato_report.h"

#include "format.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace income_mato_report {

namespace {

// Rounding to whole rupiah happens only here, at display. The Record keeps the exact Decimal, so
// sumTotals adds unrounded values.
QString rupiah(Decimal amount)
{
    return formatRupiah(amount.rounded());
}

// Whole mato counts print as integers. A fractional total goes through the double overload instead
// of being truncated, so it keeps its fraction.
QString mato(Decimal points)
{
    return points.isWhole() ? formatNumber(points.truncated()) : formatNumber(points.toDouble());
}

// A JSON string is used as is, and a number is written as plain decimal text through Decimal.
// Either way selection and deletion compare one form. Any other type, null included, gives an
// empty id.
QString idText(const QJsonValue &id)
{
    if (id.isString())
        return id.toString();
    if (id.isDouble())
        return Decimal::fromJsonLenient(id).toPlain();
    return {};
}

// A missing or unparsable date shows an en dash in place of a date.
QString dayOrDash(const QDate &d, const QString &pattern)
{
    return d.isValid() ? formatTanggal(d, pattern) : u"–"_s;
}

} // namespace

QList<Record> readRecords(const QJsonArray &stored)
{
    QList<Record> out;
    out.reserve(stored.size());
    for (const QJsonValue &value : stored) {
        const QJsonObject r = value.toObject();
        const auto num = [&r](const char16_t *key) { return Decimal::fromJsonLenient(r.value(QStringView(key))); };
        // Only ISO date text parses; anything else leaves an invalid QDate, which cells then shows
        // as a dash.
        const auto date = [&r](const char16_t *key) {
            return QDate::fromString(r.value(QStringView(key)).toString(), Qt::ISODate);
        };
        out << Record{idText(r.value(u"id")), date(u"tanggal_awal"), date(u"tanggal_akhir"),
                      num(u"total_laba_bersih"), num(u"bagian_karyawan"), num(u"bagian_direksi"),
                      num(u"total_mato"), num(u"income_per_mato")};
    }
    return out;
}

bool overlaps(const QDate &awal, const QDate &akhir, const QDate &start, const QDate &end)
{
    // Two periods overlap when the stored one ends on or after the range start and begins on or
    // before the range end. Example: stored 1–31 Jan against a range of 31 Jan–5 Feb matches,
    // because 31 Jan ≥ 31 Jan and 1 Jan ≤ 5 Feb. A range of 1–5 Feb does not match.
    return (!start.isValid() || akhir >= start) && (!end.isValid() || awal <= end);
}

QStringList cells(const Record &r)
{
    return {dayOrDash(r.tanggalAwal, u"d MMM"_s) + u" - "_s + dayOrDash(r.tanggalAkhir, u"d MMM yyyy"_s),
            rupiah(r.totalLabaBersih),
            rupiah(r.bagianKaryawan),
            rupiah(r.bagianDireksi),
            mato(r.totalMato),
            rupiah(r.incomePerMato)};
}

qint64 Totals::incomeMato() const
{
    // The value is recomputed from the summed shares and mato, not by adding each row's rounded
    // income_per_mato. So 1.000 over 3 mato gives one rounded 333.
    return mato > Decimal() ? decimal::ratioRounded(karyawan, mato) : 0;
}

Totals sumTotals(const QList<Record> &records)
{
    Totals t;
    // The records' incomePerMato is not summed; totalsRow derives that cell through incomeMato.
    for (const Record &r : records) {
        t.laba += r.totalLabaBersih;
        t.karyawan += r.bagianKaryawan;
        t.direksi += r.bagianDireksi;
        t.mato += r.totalMato;
    }
    return t;
}

QStringList totalsRow(const Totals &t)
{
    // The last value is already whole rupiah, so it goes to formatRupiah directly without rupiah's
    // rounding.
    return {u"TOTAL"_s, rupiah(t.laba), rupiah(t.karyawan), rupiah(t.direksi), mato(t.mato),
            formatRupiah(t.incomeMato())};
}

QString rangeTitle(const QDate &start, const QDate &end)
{
    const auto side = [](const QDate &d) { return d.isValid() ? formatTanggal(d, u"d MMM yyyy"_s) : u"Semua"_s; };
    return side(start) + u" — "_s + side(end);
}

QString selectedDeleteLogDetail(qsizetype count, const QString &rangeTitle)
{
    return u"Delete Selected | Jumlah: "_s + QString::number(count) + u" | Periode: "_s + rangeTitle;
}

QString allDeleteLogDetail(const QString &rangeTitle)
{
    return u"Delete All | Periode: "_s + rangeTitle;
}

QString deleteSelectedQuestion(qsizetype count)
{
    return QString::number(count) + u" data akan dihapus permanen."_s;
}

QString deleteAllQuestion(const QString &rangeTitle)
{
    return u"Semua income per mato pada periode "_s + rangeTitle + u" akan dihapus permanen."_s;
}

} // namespace income_mato_report
