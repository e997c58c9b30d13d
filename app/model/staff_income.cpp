/*
 * Turns an employee's profiles row into the figures the summary card, the breakdown and the income
 * PDF show. Each column is read through stored, so a null or absent column counts as not stored. A
 * stored value always wins; otherwise the figure is derived from fields set earlier, which is why
 * pendapatan comes before hasil and hasil before totalHasil. The card variants differ from the
 * breakdown ones only in taking 0, not S × N, for a missing pendapatan.
 */
#include "staff_income.h"

#include "format.h"

#include <QDateTime>
#include <QJsonValue>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace staff_income {

namespace {

std::optional<double> stored(const QJsonObject &row, const QString &column)
{
    const QJsonValue v = row.value(column);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return lenientNumber(v);
}

// Whole values below 9e15 go through qint64, so 10.0 prints as "10"; the bound keeps the cast
// inside the range where doubles still hold exact integers. Anything else, such as 2.5, prints in
// its shortest round-trip form.
QString plainNumber(double v)
{
    if (v == std::trunc(v) && std::fabs(v) < 9e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString lastUpdateText(const QJsonValue &v)
{
    // An empty, missing or non-ISO value gives an invalid QDateTime and so the dash.
    const QDateTime at = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!at.isValid())
        return u"\u2014"_s;
    return formatTanggalWaktu(at.toLocalTime(), u"dd MMM yyyy HH:mm"_s);
}

} // namespace

Figures figuresFrom(const QJsonObject &row)
{
    Figures f;
    const auto num = [&](const char *column) { return stored(row, QString::fromLatin1(column)).value_or(0); };
    f.skorMato = num("skor_mato");
    f.skorMatoText = plainNumber(f.skorMato);
    f.nilaiPerMata = num("nilai_per_mata");
    const auto pendapatan = stored(row, u"pendapatan"_s);
    f.pendapatanCard = pendapatan.value_or(0);
    // Example: S 10 and N 5000 with no stored pendapatan give 50000 here, while pendapatanCard
    // stays 0.
    f.pendapatan = pendapatan.value_or(f.skorMato * f.nilaiPerMata);
    f.pinjaman = num("pinjaman");
    f.bonMakan = num("bon_makan");
    f.bonGudang = num("bon_gudang");
    f.potAbsen = num("pot_absen");
    f.uangServis = num("uang_servis");
    // The admin's save deducts every absence; counting them here keeps
    // Pendapatan − Potongan + Servis equal to the stored take-home.
    f.potongan = f.pinjaman + f.bonMakan + f.bonGudang + num("absen") * f.potAbsen;
    // Example: P 50000 and D 12000 with no stored hasil give 38000.
    f.hasil = stored(row, u"hasil"_s).value_or(f.pendapatan - f.potongan);
    const auto totalHasil = stored(row, u"total_hasil"_s);
    // With no stored pendapatan either, the card's T is 0 − D + V, while the breakdown's T below
    // is H + V.
    f.totalHasilCard = totalHasil.value_or(f.pendapatanCard - f.potongan + f.uangServis);
    f.totalHasil = totalHasil.value_or(f.hasil + f.uangServis);
    f.totalMingguan = stored(row, u"total_mingguan"_s).value_or(f.pendapatan + f.uangServis);
    f.lastUpdate = lastUpdateText(row.value(u"updated_at"_s));
    return f;
}

} // namespace staff_income
