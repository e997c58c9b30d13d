#pragma once
// The content of "Laporan Pendapatan Karyawan": the staff member's pay breakdown as flowing text,
// from the figures of his profile row and what the dashboard knows of the business and the account.

#include "model/staff_income.h"
#include "pdf/text_pdf.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace staff_income_pdf {

struct Heading
{
    std::optional<QString> namaUsaha;   // none: "NAMA USAHA"
    std::optional<QString> lokasi;      // as stored; none: "-"
    std::optional<QString> email;       // none: no "Email Karyawan: " line
    QDateTime printedAt;
};

TextPdf document(const staff_income::Figures &figures, const Heading &heading);

} // namespace staff_income_pdf
