/*
 * Lays out the income PDF as a run of TextPdf calls in top-to-bottom order: the heading block, the
 * "Ringkasan" summary, the "Rincian Pendapatan" breakdown, and a closing note. Every label/value
 * pair goes through kv, which fixes size 11. money adds rupiah formatting on top of kv. The
 * summary uses the breakdown figures (pendapatan, totalHasil) rather than the card ones, so both
 * sections show the same totals.
 */
#include "model/staff_income_pdf.h"

#include "format.h"

using namespace Qt::StringLiterals;

namespace staff_income_pdf {

TextPdf document(const staff_income::Figures &f, const Heading &h)
{
    TextPdf doc;
    const auto kv = [&doc](const QString &label, const QString &value, bool bold = false) {
        doc.pair(label, value, 11, bold);
    };
    const auto money = [&kv](const QString &label, double amount, bool bold = false) {
        kv(label, formatRupiahReal(amount), bold);
    };

    // The business name is uppercased as the title; without one, the placeholder stands in its
    // place.
    doc.line(h.namaUsaha ? h.namaUsaha->toUpper() : u"NAMA USAHA"_s, 18, true);
    doc.space(2);
    doc.line(u"Laporan Pendapatan Karyawan"_s, 12);
    doc.space(8);
    // The location, not the name: the name stands in the first line.
    doc.pair(u"usaha: "_s + h.lokasi.value_or(u"-"_s),
             u"Dicetak: "_s + formatTanggalWaktu(h.printedAt, u"dd MMM yyyy HH:mm"_s), 10, false, 6, 0);
    // Without an email the line and its 2-point gap are both left out.
    if (h.email) {
        doc.space(2);
        doc.line(u"Email Karyawan: "_s + *h.email, 10);
    }
    doc.space(16);

    doc.heading(u"Ringkasan"_s);
    doc.space(8);
    money(u"Pendapatan"_s, f.pendapatan);
    // Potongan counts absences times the per-absence deduction.
    money(u"Potongan"_s, f.potongan);
    money(u"Servis"_s, f.uangServis);
    doc.rule();
    money(u"Total Hasil"_s, f.totalHasil, true);
    doc.space(16);

    doc.heading(u"Rincian Pendapatan"_s);
    doc.space(8);
    kv(u"Skor Mato"_s, f.skorMatoText);
    money(u"Nilai/Mata"_s, f.nilaiPerMata);
    kv(u"Terakhir update"_s, f.lastUpdate);
    doc.space(6);
    money(u"Pinjaman"_s, f.pinjaman);
    money(u"Bon Makan"_s, f.bonMakan);
    money(u"Bon Gudang"_s, f.bonGudang);
    // This shows the per-absence amount, not absences × it, so the deduction lines above need not
    // add up to Potongan.
    money(u"Potongan Absen"_s, f.potAbsen);
    money(u"Uang Servis"_s, f.uangServis);
    doc.rule();
    money(u"Total Mingguan"_s, f.totalMingguan, true);
    // Hasil and Total Hasil come straight from the Figures, so they show stored values when the
    // row holds them.
    money(u"Hasil"_s, f.hasil, true);
    money(u"Total Hasil"_s, f.totalHasil, true);
    doc.space(20);
    doc.line(u"Catatan: PDF ini hanya berisi bagian \"Pendapatan Saya\" (grafik tidak disertakan)."_s, 9);
    return doc;
}

} // namespace staff_income_pdf
