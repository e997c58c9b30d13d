#include "pdf_readback.h"

#include <QBuffer>
#include <QPdfDocument>

PdfReadBack readPdf(QByteArray bytes)
{
    QPdfDocument doc;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    doc.load(&buffer);
    PdfReadBack r;
    for (int i = 0; i < doc.pageCount(); ++i) {
        r.pageSizes.append(doc.pagePointSize(i).toSize());
        r.pageTexts.append(doc.getAllText(i).text());
    }
    return r;
}
