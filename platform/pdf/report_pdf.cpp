#include "pdf/report_pdf.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <stdexcept>

namespace {

// Device units per point: fine enough that text metrics are not rounded to whole points.
constexpr int kResolution = 720;
constexpr qreal kUnit = kResolution / 72.0;
constexpr qreal kGap = 8;   // points between the header, the table and the footer

QFont pdfFont(qreal pointSize, bool bold)
{
    QFont f(QStringLiteral("Helvetica"));
    f.setStyleHint(QFont::Helvetica);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

struct Layout
{
    QList<qreal> colX;       // left edge of each column, device units from the content's left
    QList<qreal> colW;
    qreal headerRowH = 0;
    QList<qreal> rowH;
    QList<QList<int>> pages; // data-row indexes per page
};

constexpr int kTextFlags = Qt::TextWordWrap;

qreal cellHeight(const QFontMetricsF &fm, const QString &text, qreal width, qreal pad)
{
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max<qreal>(width - 2 * pad, 1), 1e7),
                                     kTextFlags, text);
    return r.height() + 2 * pad;
}

Layout layOut(const ReportPdfTable &t, qreal contentW, qreal tableH, QPaintDevice *device)
{
    Layout l;
    const int cols = std::max<int>(t.header.size(), 1);
    QList<qreal> flex = t.columnFlex;
    flex.resize(cols, flex.isEmpty() ? 1.0 : 0.0);
    qreal sum = 0;
    for (qreal f : flex)
        sum += std::max<qreal>(f, 0);
    if (sum <= 0) {
        flex.fill(1.0);
        sum = cols;
    }
    qreal x = 0;
    for (int c = 0; c < cols; ++c) {
        const qreal w = contentW * std::max<qreal>(flex[c], 0) / sum;
        l.colX.append(x);
        l.colW.append(w);
        x += w;
    }
    const qreal pad = t.cellPadding * kUnit;
    const QFontMetricsF headFm(pdfFont(t.headerFontSize, true), device);
    const QFontMetricsF cellFm(pdfFont(t.cellFontSize, false), device);
    l.headerRowH = headFm.height() + 2 * pad;
    for (int c = 0; c < t.header.size(); ++c)
        l.headerRowH = std::max(l.headerRowH, cellHeight(headFm, t.header[c], l.colW[c], pad));
    for (const QStringList &row : t.rows) {
        qreal h = cellFm.height() + 2 * pad;
        for (int c = 0; c < std::min<int>(row.size(), cols); ++c)
            h = std::max(h, cellHeight(cellFm, row[c], l.colW[c], pad));
        l.rowH.append(h);
    }
    // Pages: the title row first, then as many rows as fit; a row never splits.
    QList<int> page;
    qreal used = l.headerRowH;
    for (int i = 0; i < l.rowH.size(); ++i) {
        if (!page.isEmpty() && used + l.rowH[i] > tableH) {
            l.pages.append(page);
            page.clear();
            used = l.headerRowH;
        }
        page.append(i);
        used += l.rowH[i];
    }
    l.pages.append(page);   // at least one page, even without rows
    return l;
}

void drawRow(QPainter &p, const Layout &l, const QStringList &cells, qreal y, qreal h,
             const QList<Qt::Alignment> &align, Qt::Alignment fallback, qreal pad)
{
    for (int c = 0; c < l.colW.size(); ++c) {
        const QRectF inner(l.colX[c] + pad, y + pad, l.colW[c] - 2 * pad, h - 2 * pad);
        const Qt::Alignment a = c < align.size() ? align[c] : fallback;
        p.drawText(inner, int(a) | kTextFlags, c < cells.size() ? cells[c] : QString());
    }
}

} // namespace

QByteArray renderReportPdf(const ReportPdf &report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        throw std::runtime_error("Dokumen PDF tidak dapat dibuat");
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Sistem Keuangan Lorenta"));
        const QMarginsF margins(report.margin, report.margin, report.margin, report.margin);
        if (!writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), report.orientation, margins,
                                              QPageLayout::Point, QMarginsF())))
            throw std::runtime_error("Tata letak halaman PDF tidak berlaku");

        const QRectF content(QPointF(0, 0), writer.pageLayout().paintRectPixels(kResolution).size());
        const QFont titleFont = pdfFont(report.titleFontSize, true);
        const QFont captionFont = pdfFont(report.captionFontSize, false);
        const QFont headFont = pdfFont(report.table.headerFontSize, true);
        const QFont cellFont = pdfFont(report.table.cellFontSize, false);
        const qreal headerH = std::max(QFontMetricsF(titleFont, &writer).height(),
                                       QFontMetricsF(captionFont, &writer).height());
        const qreal footerH = QFontMetricsF(captionFont, &writer).height();
        const qreal tableTop = headerH + kGap * kUnit;
        const qreal tableH = content.height() - tableTop - footerH - kGap * kUnit;
        const Layout l = layOut(report.table, content.width(), tableH, &writer);
        const qreal pad = report.table.cellPadding * kUnit;
        const int pageCount = int(l.pages.size());

        QPainter p;
        if (!p.begin(&writer))
            throw std::runtime_error("Dokumen PDF tidak dapat ditulis");
        p.setRenderHint(QPainter::TextAntialiasing);
        QPen gridPen(report.table.border, report.table.borderWidth * kUnit, Qt::SolidLine, Qt::SquareCap);
        for (int page = 0; page < pageCount; ++page) {
            if (page > 0 && !writer.newPage())
                throw std::runtime_error("Halaman PDF baru tidak dapat dibuat");
            p.setPen(Qt::black);
            const QRectF headerRect(content.left(), content.top(), content.width(), headerH);
            p.setFont(titleFont);
            p.drawText(headerRect, Qt::AlignLeft | Qt::AlignVCenter, report.title);
            p.setFont(captionFont);
            p.drawText(headerRect, Qt::AlignRight | Qt::AlignVCenter, report.headerRight);
            p.drawText(QRectF(content.left(), content.bottom() - footerH, content.width(), footerH),
                       Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("Hal. %1/%2").arg(page + 1).arg(pageCount));

            // Title row, then this page's rows.
            const qreal tableW = l.colX.last() + l.colW.last();
            QList<qreal> lines{tableTop, tableTop + l.headerRowH};
            p.fillRect(QRectF(0, tableTop, tableW, l.headerRowH), report.table.headerFill);
            p.setFont(headFont);
            drawRow(p, l, report.table.header, tableTop, l.headerRowH, report.table.headerAlignment,
                    Qt::AlignCenter, pad);
            p.setFont(cellFont);
            qreal y = tableTop + l.headerRowH;
            for (int i : l.pages[page]) {
                drawRow(p, l, report.table.rows[i], y, l.rowH[i], report.table.cellAlignment,
                        Qt::AlignRight | Qt::AlignVCenter, pad);
                y += l.rowH[i];
                lines.append(y);
            }
            p.setPen(gridPen);
            for (qreal ly : lines)
                p.drawLine(QPointF(0, ly), QPointF(tableW, ly));
            for (int c = 0; c <= l.colW.size(); ++c) {
                const qreal x = c < l.colW.size() ? l.colX[c] : tableW;
                p.drawLine(QPointF(x, tableTop), QPointF(x, y));
            }
        }
        if (!p.end())
            throw std::runtime_error("Dokumen PDF tidak dapat diselesaikan");
    }
    return bytes;
}
