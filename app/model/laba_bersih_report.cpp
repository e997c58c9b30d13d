#include "model/laba_bersih_report.h"

#include "format.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace laba_bersih_report {

namespace {

QString rupiah(Decimal amount)
{
    return formatRupiah(amount.rounded());
}

// A row's date: an ISO date, or the date of an ISO date-time; invalid when neither.
QDate dateOf(const QString &tanggal)
{
    const QDate d = QDate::fromString(tanggal, Qt::ISODate);
    return d.isValid() ? d : QDateTime::fromString(tanggal, Qt::ISODate).date();
}

} // namespace

QList<Row> readRows(const QJsonArray &viewRows)
{
    QList<Row> rows;
    rows.reserve(viewRows.size());
    for (const QJsonValue &value : viewRows) {
        const QJsonObject r = value.toObject();
        const auto num = [&r](const char16_t *key) { return Decimal::fromJsonLenient(r.value(QStringView(key))); };
        const QJsonValue tanggal = r.value(u"tanggal");
        rows << Row{tanggal.isString() ? tanggal.toString() : QString(),
                    num(u"penjualan"), num(u"hpp"), num(u"laba_kotor"), num(u"beban_usaha"),
                    num(u"sewa_penyusutan"), num(u"servis_kantor"), num(u"biaya_lain"), num(u"laba_bersih")};
    }
    return rows;
}

void gatherFixedCosts(QList<Row> &rows)
{
    if (rows.isEmpty())
        return;
    Decimal sewa, servis;
    qsizetype latest = 0;
    QDate latestDate;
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
    return u"Delete All | Periode: "_s + periodLabel + u" | Penjualan: "_s + rupiah(t.penjualan) + u" | HPP: "_s
           + rupiah(t.hpp) + u" | Laba Kotor: "_s + rupiah(t.labaKotor) + u" | Beban Usaha: "_s
           + rupiah(t.bebanUsaha) + u" | Sewa&Peny: "_s + rupiah(t.sewa) + u" | Servis: "_s + rupiah(t.servis)
           + u" | Biaya Lain: "_s + rupiah(t.biayaLain) + u" | Laba Bersih: "_s + rupiah(t.labaBersih);
}

QStringList pdfRecapRow(const QString &periodLabel, const Totals &t)
{
    return {periodLabel,        rupiah(t.penjualan), rupiah(t.hpp),    rupiah(t.labaKotor), rupiah(t.bebanUsaha),
            rupiah(t.sewa),     rupiah(t.servis),    rupiah(t.biayaLain), rupiah(t.labaBersih)};
}

} // namespace laba_bersih_report
