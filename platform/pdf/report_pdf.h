#pragma once

// Multi-page report documents: A4, 24 pt margins, a running header (title at the left, a
// caption at the right) and footer ("Hal. n/N") on every page, and one bordered table whose
// title row repeats at the top of each page. Optionally: no running header or footer, lines of
// text before the table on the first page, a borderless table with coloured header, minimum row
// heights, alternate fills and column shares measured from the content, and a box after the
// table (on a new page when it does not fit under the last row).

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <optional>

struct ReportPdfTable
{
    QStringList header;
    QList<QStringList> rows;
    QList<Qt::Alignment> headerAlignment;   // per column; missing entries are centred
    QList<Qt::Alignment> cellAlignment;     // per column; missing entries are right-aligned
    QList<qreal> columnFlex;                // shares of the content width; empty: equal shares
    qreal headerFontSize = 10;
    qreal cellFontSize = 9;
    qreal cellPadding = 5;
    QColor headerFill = QColor(224, 224, 224);
    QColor headerText = Qt::black;
    QColor border = QColor(117, 117, 117);
    qreal borderWidth = 0.3;                // 0: no border and no grid lines
    qreal headerMinHeight = 0;              // points
    qreal rowMinHeight = 0;
    QColor alternateFill;                   // valid: the 2nd, 4th, … data rows get it
    bool sharesFromContent = false;         // with no columnFlex: shares follow the widest text
};

// A line of text before the table: text at the left, an optional text at the right, both centred
// on the line's height.
struct ReportPdfLine
{
    QString text;
    qreal fontSize = 12;
    bool bold = false;
    QString right;
    qreal rightFontSize = 12;
    qreal spaceAfter = 0;   // points below the line
};

// A box after the table, at the right edge: a bold label, a gap, then the text, on one line.
struct ReportPdfBox
{
    QString label;
    QString text;
    qreal fontSize = 12;
    qreal labelGap = 10;
    qreal padding = 8;
    QColor border = QColor(158, 158, 158);
    qreal borderWidth = 1;
    qreal radius = 6;
    qreal spaceBefore = 12;
};

struct ReportPdf
{
    QString title;          // bold, titleFontSize
    QString headerRight;    // for example the period label
    qreal titleFontSize = 16;
    qreal captionFontSize = 10;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    qreal margin = 24;      // points, all four sides; the paper format's own margins do not apply
    bool runningHeader = true;   // title and headerRight on every page
    bool footer = true;          // "Hal. n/N" on every page
    QList<ReportPdfLine> lead;   // before the table, on the first page
    qreal leadSpaceAfter = 0;    // points between the lead lines and the table
    ReportPdfTable table;
    std::optional<ReportPdfBox> box;
};

// The finished document. Throws std::runtime_error when it cannot be written.
QByteArray renderReportPdf(const ReportPdf &report);
