#pragma once

// Multi-page report documents: A4, 24 pt margins, a running header (title at the left, a
// caption at the right) and footer ("Hal. n/N") on every page, and one bordered table whose
// title row repeats at the top of each page.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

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
    QColor border = QColor(117, 117, 117);
    qreal borderWidth = 0.3;
};

struct ReportPdf
{
    QString title;          // bold, titleFontSize
    QString headerRight;    // for example the period label
    qreal titleFontSize = 16;
    qreal captionFontSize = 10;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    qreal margin = 24;      // points, all four sides; the paper format's own margins do not apply
    ReportPdfTable table;
};

// The finished document. Throws std::runtime_error when it cannot be written.
QByteArray renderReportPdf(const ReportPdf &report);
