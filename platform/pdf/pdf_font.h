#pragma once

// The typeface of every report PDF: Arimo, whose letters take the room of Helvetica's, embedded in
// the build, so that line heights and page breaks are the same on every machine whatever fonts it
// has. Without the embedded files (the build could not fetch them) it is the machine's Helvetica.

#include <QFont>

QFont pdfFont(qreal pointSize, bool bold);

// Whether the PDFs use the embedded typeface.
bool pdfFontEmbedded();
