/*
 * Lays out and paints a tabular report PDF. It has optional lead lines, a table split over pages
 * so that no row splits, a running header, a page-number footer and an optional label box after
 * the table. All measuring happens first, against the writer's device, so the metrics match the
 * painting. The box's page is decided before painting because it changes the page total shown in
 * every footer. Each page then draws its frame, the table's title row, its rows and finally the
 * grid.
 */
#include "pdf/report_pdf.h"

#include "pdf/pdf_document.h"
#include "pdf/pdf_font.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace {

// Sizes in the report structures are in points. Multiplying by kUnit turns them into device units.
constexpr qreal kUnit = kPdfUnit;
constexpr qreal kGap = 8;   // points between the header, the table and the footer

struct Layout
{
    QList<qreal> colX;       // left edge of each column, device units from the content's left
    QList<qreal> colW;
    qreal headerRowH = 0;
    QList<qreal> rowH;
    QList<QList<int>> pages; // data-row indexes per page
    qreal lastPageUsed = 0;  // height of the table on its last page
};

// Measuring and drawing share this flag, so measured heights match the wrapped text.
constexpr int kTextFlags = Qt::TextWordWrap;

// The text wraps at the cell width less its padding, kept at least 1. The 1e7 height leaves the
// wrapped height unconstrained.
qreal cellHeight(const QFontMetricsF &fm, const QString &text, qreal width, qreal pad)
{
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max<qreal>(width - 2 * pad, 1), 1e7),
                                     kTextFlags, text);
    return r.height() + 2 * pad;
}

qreal textWidth(const QFontMetricsF &fm, const QString &text)
{
    // Flags 0 mean no wrapping, so this is the width of the text on one line.
    return fm.boundingRect(QRectF(0, 0, 1e7, 1e7), 0, text).width();
}

// Each column's widest text (header or cell) with its padding: the shares of a table whose
// columns follow their content.
QList<qreal> contentShares(const ReportPdfTable &t, int cols, const QFontMetricsF &headFm,
                           const QFontMetricsF &cellFm, qreal pad)
{
    // Header entries that are missing measure as empty. Cells beyond the column count are ignored.
    QList<qreal> widths(cols, 0);
    for (int c = 0; c < cols; ++c)
        widths[c] = textWidth(headFm, t.header.value(c));
    for (const QStringList &row : t.rows)
        for (int c = 0; c < std::min<int>(row.size(), cols); ++c)
            widths[c] = std::max(widths[c], textWidth(cellFm, row[c]));
    for (qreal &w : widths)
        w += 2 * pad;
    return widths;
}

// firstH: the room for the table on its first page; laterH: on every further page.
Layout layOut(const ReportPdfTable &t, qreal contentW, qreal firstH, qreal laterH, QPaintDevice *device)
{
    Layout l;
    // There is always at least one column, even with an empty header.
    const int cols = std::max<int>(t.header.size(), 1);
    const qreal pad = t.cellPadding * kUnit;
    const QFontMetricsF headFm(pdfFont(t.headerFontSize, true), device);
    const QFontMetricsF cellFm(pdfFont(t.cellFontSize, false), device);
    QList<qreal> flex = t.columnFlex;
    if (flex.isEmpty() && t.sharesFromContent)
        flex = contentShares(t, cols, headFm, cellFm, pad);
    // Missing shares become 1 when no shares were given, and 0 otherwise. Flex {2,1} over three
    // columns becomes {2,1,0}, so the third column has no width.
    flex.resize(cols, flex.isEmpty() ? 1.0 : 0.0);
    qreal sum = 0;
    for (qreal f : flex)
        sum += std::max<qreal>(f, 0);
    // Negative shares count as zero. If every share is zero, the columns split the width equally.
    if (sum <= 0) {
        flex.fill(1.0);
        sum = cols;
    }
    qreal x = 0;
    for (int c = 0; c < cols; ++c) {
        // With contentW 1000 and flex {2,1,1}, the widths are 500, 250 and 250.
        const qreal w = contentW * std::max<qreal>(flex[c], 0) / sum;
        l.colX.append(x);
        l.colW.append(w);
        x += w;
    }
    l.headerRowH = std::max(headFm.height() + 2 * pad, t.headerMinHeight * kUnit);
    // Only columns named in the header can make the title row taller.
    for (int c = 0; c < t.header.size(); ++c)
        l.headerRowH = std::max(l.headerRowH, cellHeight(headFm, t.header[c], l.colW[c], pad));
    for (const QStringList &row : t.rows) {
        qreal h = std::max(cellFm.height() + 2 * pad, t.rowMinHeight * kUnit);
        for (int c = 0; c < std::min<int>(row.size(), cols); ++c)
            h = std::max(h, cellHeight(cellFm, row[c], l.colW[c], pad));
        l.rowH.append(h);
    }
    // Pages: the title row first, then as many rows as fit; a row never splits.
    QList<int> page;
    // Each page starts with room taken by the title row, which repeats on every page.
    qreal used = l.headerRowH;
    for (int i = 0; i < l.rowH.size(); ++i) {
        const qreal room = l.pages.isEmpty() ? firstH : laterH;
        // The first row of a page always goes in, so a row taller than the room still gets a page
        // of its own. With room 100, a title row of 20 and rows of 30, two rows fit (80); the
        // third would reach 110 and starts a new page.
        if (!page.isEmpty() && used + l.rowH[i] > room) {
            l.pages.append(page);
            page.clear();
            used = l.headerRowH;
        }
        page.append(i);
        used += l.rowH[i];
    }
    l.pages.append(page);   // at least one page, even without rows
    l.lastPageUsed = used;
    return l;
}

void drawRow(QPainter &p, const Layout &l, const QStringList &cells, qreal y, qreal h,
             const QList<Qt::Alignment> &align, Qt::Alignment fallback, qreal pad)
{
    for (int c = 0; c < l.colW.size(); ++c) {
        const QRectF inner(l.colX[c] + pad, y + pad, l.colW[c] - 2 * pad, h - 2 * pad);
        // Columns without their own alignment use the fallback. Missing cells draw as empty text.
        const Qt::Alignment a = c < align.size() ? align[c] : fallback;
        p.drawText(inner, int(a) | kTextFlags, c < cells.size() ? cells[c] : QString());
    }
}

} // namespace

QByteArray renderReportPdf(const ReportPdf &report)
{
    PdfDocument pdf(report.orientation, report.margin);
    {
        QPdfWriter &writer = pdf.writer();
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Sistem Keuangan Lorenta"));
        const QRectF content = pdf.content();
        const QFont titleFont = pdfFont(report.titleFontSize, true);
        const QFont captionFont = pdfFont(report.captionFontSize, false);
        const QFont headFont = pdfFont(report.table.headerFontSize, true);
        const QFont cellFont = pdfFont(report.table.cellFontSize, false);
        // The title and the caption share one line, so the band is as tall as the taller font.
        const qreal headerH = std::max(QFontMetricsF(titleFont, &writer).height(),
                                       QFontMetricsF(captionFont, &writer).height());
        const qreal footerH = QFontMetricsF(captionFont, &writer).height();
        // Room is set aside for the header and footer only when they are shown.
        const qreal top = report.runningHeader ? headerH + kGap * kUnit : 0;
        const qreal bottom = report.footer ? footerH + kGap * kUnit : 0;

        // The lines before the table, each as high as its larger font.
        QList<qreal> leadH;
        qreal leadTotal = 0;
        for (const ReportPdfLine &line : report.lead) {
            const qreal h = std::max(QFontMetricsF(pdfFont(line.fontSize, line.bold), &writer).height(),
                                     line.right.isEmpty() ? 0.0
                                                          : QFontMetricsF(pdfFont(line.rightFontSize, false), &writer).height());
            leadH.append(h);
            leadTotal += h + line.spaceAfter * kUnit;
        }
        if (!report.lead.isEmpty())
            leadTotal += report.leadSpaceAfter * kUnit;

        const qreal laterH = content.height() - top - bottom;
        // The first page also holds the lead lines, so its table room is smaller by leadTotal.
        const Layout l = layOut(report.table, content.width(), laterH - leadTotal, laterH, &writer);
        const qreal pad = report.table.cellPadding * kUnit;

        // The box: under the last row when it fits there, else at the top of a page of its own.
        QFont boxFont, boxBold;
        qreal boxW = 0, boxH = 0, boxLabelW = 0;
        bool boxOnNewPage = false;
        if (report.box) {
            const ReportPdfBox &b = *report.box;
            boxFont = pdfFont(b.fontSize, false);
            boxBold = pdfFont(b.fontSize, true);
            const QFontMetricsF fm(boxFont, &writer), bm(boxBold, &writer);
            boxLabelW = bm.horizontalAdvance(b.label);
            boxW = 2 * b.padding * kUnit + boxLabelW + b.labelGap * kUnit + fm.horizontalAdvance(b.text);
            // A box wider than the content is clipped to the content width.
            boxW = std::min(boxW, content.width());
            boxH = 2 * b.padding * kUnit + std::max(fm.height(), bm.height());
            // When the table fits on one page, that page also holds the lead lines, so the box has
            // less room.
            const qreal room = l.pages.size() == 1 ? laterH - leadTotal : laterH;
            boxOnNewPage = l.lastPageUsed + b.spaceBefore * kUnit + boxH > room;
        }
        const int tablePages = int(l.pages.size());
        // The total is known before painting because every footer prints "page/total".
        const int pageCount = tablePages + (boxOnNewPage ? 1 : 0);

        QPainter p;
        pdf.begin(p);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Square caps stretch each line by half the pen width, which closes the grid's corners.
        QPen gridPen(report.table.border, report.table.borderWidth * kUnit, Qt::SolidLine, Qt::SquareCap);
        const auto pageFrame = [&](int page) {
            p.setPen(Qt::black);
            if (report.runningHeader) {
                const QRectF headerRect(content.left(), content.top(), content.width(), headerH);
                p.setFont(titleFont);
                p.drawText(headerRect, Qt::AlignLeft | Qt::AlignVCenter, report.title);
                p.setFont(captionFont);
                p.drawText(headerRect, Qt::AlignRight | Qt::AlignVCenter, report.headerRight);
            }
            if (report.footer) {
                p.setFont(captionFont);
                p.drawText(QRectF(content.left(), content.bottom() - footerH, content.width(), footerH),
                           Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("Hal. %1/%2").arg(page + 1).arg(pageCount));
            }
        };
        // y keeps the bottom of the last row painted, where a box that fits is placed.
        qreal y = 0;
        for (int page = 0; page < tablePages; ++page) {
            // The writer starts with one page, so only later pages need newPage.
            if (page > 0 && !writer.newPage())
                throw std::runtime_error("Halaman PDF baru tidak dapat dibuat");
            pageFrame(page);
            qreal tableTop = top;
            if (page == 0) {
                for (int i = 0; i < report.lead.size(); ++i) {
                    const ReportPdfLine &line = report.lead[i];
                    const QRectF rect(content.left(), tableTop, content.width(), leadH[i]);
                    p.setFont(pdfFont(line.fontSize, line.bold));
                    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, line.text);
                    if (!line.right.isEmpty()) {
                        p.setFont(pdfFont(line.rightFontSize, false));
                        p.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, line.right);
                    }
                    tableTop += leadH[i] + line.spaceAfter * kUnit;
                }
                if (!report.lead.isEmpty())
                    tableTop += report.leadSpaceAfter * kUnit;
            }

            // Title row, then this page's rows.
            const qreal tableW = l.colX.last() + l.colW.last();
            // Collects the y of each horizontal rule: the table top, under the title row and under
            // each data row.
            QList<qreal> lines{tableTop, tableTop + l.headerRowH};
            p.fillRect(QRectF(0, tableTop, tableW, l.headerRowH), report.table.headerFill);
            p.setFont(headFont);
            // The pen is already black from pageFrame, so it changes only for another header
            // colour.
            if (report.table.headerText != QColor(Qt::black))
                p.setPen(report.table.headerText);
            drawRow(p, l, report.table.header, tableTop, l.headerRowH, report.table.headerAlignment,
                    Qt::AlignCenter, pad);
            p.setPen(Qt::black);
            p.setFont(cellFont);
            y = tableTop + l.headerRowH;
            for (int i : l.pages[page]) {
                // Stripes follow the row's index in the whole table, not its place on the page, so
                // the pattern carries across page breaks.
                if (report.table.alternateFill.isValid() && i % 2 == 1)
                    p.fillRect(QRectF(0, y, tableW, l.rowH[i]), report.table.alternateFill);
                drawRow(p, l, report.table.rows[i], y, l.rowH[i], report.table.cellAlignment,
                        Qt::AlignRight | Qt::AlignVCenter, pad);
                y += l.rowH[i];
                lines.append(y);
            }
            if (report.table.borderWidth > 0) {
                p.setPen(gridPen);
                for (qreal ly : lines)
                    p.drawLine(QPointF(0, ly), QPointF(tableW, ly));
                // The extra pass draws the right edge at tableW.
                for (int c = 0; c <= l.colW.size(); ++c) {
                    const qreal x = c < l.colW.size() ? l.colX[c] : tableW;
                    p.drawLine(QPointF(x, tableTop), QPointF(x, y));
                }
            }
        }
        if (report.box) {
            const ReportPdfBox &b = *report.box;
            // On a page of its own, the box starts just under the running header. Otherwise it
            // sits spaceBefore below the last row.
            if (boxOnNewPage) {
                if (!writer.newPage())
                    throw std::runtime_error("Halaman PDF baru tidak dapat dibuat");
                pageFrame(pageCount - 1);
                y = top;
            } else {
                y += b.spaceBefore * kUnit;
            }
            const QRectF box(content.right() - boxW, y, boxW, boxH);
            if (b.borderWidth > 0) {
                p.setPen(QPen(b.border, b.borderWidth * kUnit));
                p.setBrush(Qt::NoBrush);
                // Insetting by half the pen width keeps the stroke inside the box's rectangle.
                const qreal inset = b.borderWidth * kUnit / 2;
                p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), b.radius * kUnit, b.radius * kUnit);
            }
            p.setPen(Qt::black);
            const QRectF inner = box.adjusted(b.padding * kUnit, b.padding * kUnit, -b.padding * kUnit, -b.padding * kUnit);
            p.setFont(boxBold);
            p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, b.label);
            p.setFont(boxFont);
            // The text starts after the bold label's width plus the gap.
            p.drawText(inner.adjusted(boxLabelW + b.labelGap * kUnit, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, b.text);
        }
        // The painter must end before finish reads the bytes.
        if (!p.end())
            throw std::runtime_error("Dokumen PDF tidak dapat diselesaikan");
    }
    return pdf.finish();
}
