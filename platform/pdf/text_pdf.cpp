/*
 * TextPdf's builder methods each append one TextPdfItem and return the builder, so calls chain;
 * renderTextPdf then walks the items once, top to bottom, keeping a running y offset inside the
 * content rectangle of a PdfDocument. Each item's height is measured with the writer's font
 * metrics before it is drawn. The room() check moves the item to a new page when it would cross
 * the bottom, unless the page is still empty, where a taller item is drawn anyway. The painter
 * must be ended before finish() returns the bytes.
 */
#include "pdf/text_pdf.h"

#include "pdf/pdf_document.h"
#include "pdf/pdf_font.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace {

// Converts the point values stored in items into the painter's units; every size, padding and gap
// below is multiplied by it.
constexpr qreal kUnit = kPdfUnit;
constexpr qreal kRuleSpace = 4;     // points above and below a rule
constexpr qreal kRuleWidth = 0.5;   // points
// Used both to measure and to draw line text, so the measured height matches what is painted.
constexpr int kFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// Empty text still takes one line's height, so an empty line() leaves a blank line; the 1e7 height
// lets wrapping alone decide the result, and the width is kept at least 1.
qreal textHeight(const QFontMetricsF &fm, const QString &text, qreal width)
{
    if (text.isEmpty())
        return fm.height();
    return fm.boundingRect(QRectF(0, 0, std::max<qreal>(width, 1), 1e7), kFlags, text).height();
}

} // namespace

TextPdf &TextPdf::line(const QString &text, qreal size, bool bold)
{
    TextPdfItem item;
    item.text = text;
    item.size = size;
    item.bold = bold;
    _items.append(item);
    return *this;
}

TextPdf &TextPdf::pair(const QString &label, const QString &value, qreal size, bool bold, qreal gap, qreal padding)
{
    TextPdfItem item;
    item.kind = TextPdfItem::Kind::Pair;
    item.text = label;
    item.value = value;
    item.size = size;
    item.bold = bold;
    item.gap = gap;
    item.padding = padding;
    _items.append(item);
    return *this;
}

// A Space keeps its height in the padding field.
TextPdf &TextPdf::space(qreal points)
{
    TextPdfItem item;
    item.kind = TextPdfItem::Kind::Space;
    item.padding = points;
    _items.append(item);
    return *this;
}

TextPdf &TextPdf::rule()
{
    TextPdfItem item;
    item.kind = TextPdfItem::Kind::Rule;
    _items.append(item);
    return *this;
}

TextPdf &TextPdf::pageBreak()
{
    TextPdfItem item;
    item.kind = TextPdfItem::Kind::PageBreak;
    _items.append(item);
    return *this;
}

QByteArray renderTextPdf(const TextPdf &doc)
{
    // The inner block ends all painting before pdf.finish() produces the bytes.
    PdfDocument pdf(doc.orientation, doc.margin);
    {
        QPdfWriter &writer = pdf.writer();
        const QRectF content = pdf.content();

        QPainter p;
        pdf.begin(p);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Distance from the top of the content area, in painter units; it goes back to 0 on each
        // new page.
        qreal y = 0;
        const auto newPage = [&] {
            if (!writer.newPage())
                throw std::runtime_error("Halaman PDF baru tidak dapat dibuat");
            y = 0;
        };
        // Starts a new page when h does not fit below y, unless the page is still empty.
        const auto room = [&](qreal h) {
            if (y > 0 && y + h > content.height())
                newPage();
        };
        for (const TextPdfItem &item : doc.items()) {
            const qreal pad = item.padding * kUnit;
            switch (item.kind) {
            case TextPdfItem::Kind::PageBreak:
                // Unconditional, unlike room(), so two page breaks in a row leave a blank page.
                newPage();
                break;
            case TextPdfItem::Kind::Space:
                // A space never carries over: at the foot of a page it simply ends it.
                y = std::min(y + pad, content.height());
                break;
            case TextPdfItem::Kind::Rule: {
                // The rule is drawn through the middle of a band kRuleSpace points high on each
                // side.
                const qreal h = 2 * kRuleSpace * kUnit;
                room(h);
                p.setPen(QPen(QColor(117, 117, 117), kRuleWidth * kUnit));
                p.drawLine(QPointF(0, y + h / 2), QPointF(content.width(), y + h / 2));
                y += h;
                break;
            }
            case TextPdfItem::Kind::Line: {
                const QFont font = pdfFont(item.size, item.bold);
                // Height is the wrapped text plus padding above and below; the drawn rectangle
                // leaves the padding out.
                const qreal h = textHeight(QFontMetricsF(font, &writer), item.text, content.width()) + 2 * pad;
                room(h);
                p.setPen(Qt::black);
                p.setFont(font);
                p.drawText(QRectF(0, y + pad, content.width(), h - 2 * pad), kFlags, item.text);
                y += h;
                break;
            }
            case TextPdfItem::Kind::Pair: {
                const QFont font = pdfFont(item.size, item.bold);
                const QFontMetricsF fm(font, &writer);
                // The value keeps its width (up to half the line); the label wraps in what is left.
                const qreal valueW = std::min(fm.horizontalAdvance(item.value) + kUnit, content.width() / 2);
                // Example: content 600 wide and a value 400 wide gives valueW 300, so the value
                // wraps right-aligned in 300 and the label gets 300 minus the gap.
                const qreal labelW = std::max<qreal>(content.width() - valueW - item.gap * kUnit, 1);
                // The row is as tall as the taller of its two wrapped blocks.
                const qreal h = std::max(textHeight(fm, item.text, labelW), textHeight(fm, item.value, valueW)) + 2 * pad;
                room(h);
                p.setPen(Qt::black);
                p.setFont(font);
                p.drawText(QRectF(0, y + pad, labelW, h - 2 * pad), kFlags, item.text);
                p.drawText(QRectF(content.width() - valueW, y + pad, valueW, h - 2 * pad),
                           Qt::TextWordWrap | Qt::AlignRight | Qt::AlignTop, item.value);
                y += h;
                break;
            }
            }
        }
        if (!p.end())
            throw std::runtime_error("Dokumen PDF tidak dapat diselesaikan");
    }
    return pdf.finish();
}
