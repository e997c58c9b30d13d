#pragma once

// Pure logic of the staff dashboard: the figures of the employee's own pay, as the page's summary
// card, its breakdown and the income PDF show them. No widgets, no I/O.

#include <QJsonObject>
#include <QString>

namespace staff_income {

// Amounts as they arrive (whole rupiah from the admin's save; a fraction stays a fraction).
struct Figures
{
    double skorMato = 0;        // S
    QString skorMatoText;       // S as plain text ("10")
    double nilaiPerMata = 0;    // N
    double pendapatanCard = 0;  // P on the summary card: 0 when not stored
    double pendapatan = 0;      // P in the breakdown and the PDF: S × N when not stored
    double pinjaman = 0;
    double bonMakan = 0;
    double bonGudang = 0;
    double potAbsen = 0;        // the stored deduction per absence
    double uangServis = 0;      // V
    double potongan = 0;        // D = pinjaman + bon makan + bon gudang + absen × pot absen
    double hasil = 0;           // H: stored, else P − D
    double totalHasilCard = 0;  // T on the summary card: stored, else P(card) − D + V
    double totalHasil = 0;      // T in the breakdown and the PDF: stored, else H + V
    double totalMingguan = 0;   // W: stored, else P + V
    QString lastUpdate;         // `updated_at` as local "dd MMM yyyy HH:mm", "—" when absent or bad
};

// The figures of the employee's `profiles` row; a null or absent column counts as not stored.
Figures figuresFrom(const QJsonObject &row);

} // namespace staff_income
