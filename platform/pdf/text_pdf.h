#pragma once

// Flowing-text documents: lines, label-and-value rows, spaces, horizontal rules and page breaks,
// laid out top to bottom and carried over to a new page where the next item does not fit.
// A4 portrait with 24 pt margins unless told otherwise; no header, footer or page numbers.

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QString>

struct TextPdfItem
{
    enum class Kind { Line, Pair, Space, Rule, PageBreak };
    Kind kind = Kind::Line;
    QString text;        // the line, or the pair's label (which takes the width the value leaves)
    QString value;       // the pair's value, at the right
    qreal size = 11;     // points
    bool bold = false;
    qreal gap = 6;       // points between a pair's label and value
    qreal padding = 0;   // points above and below the item; a Space's height
};

class TextPdf
{
public:
    TextPdf &line(const QString &text, qreal size = 11, bool bold = false);
    TextPdf &heading(const QString &text, qreal size = 14) { return line(text, size, true); }
    // The label taking the remaining width, gap points, then the value; both aligned at the top.
    TextPdf &pair(const QString &label, const QString &value, qreal size = 11, bool bold = false,
                  qreal gap = 6, qreal padding = 2);
    TextPdf &space(qreal points);
    TextPdf &rule();
    TextPdf &pageBreak();

    const QList<TextPdfItem> &items() const { return _items; }

    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    qreal margin = 24;   // points, all four sides; the paper format's own margins do not apply

private:
    QList<TextPdfItem> _items;
};

// The finished document, with no title or author of its own. Throws std::runtime_error when it
// cannot be written.
QByteArray renderTextPdf(const TextPdf &doc);
