#pragma once
// A PDF read back through QtPdf: each page's size in points and its text.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QStringList>

struct PdfReadBack
{
    QList<QSize> pageSizes;
    QStringList pageTexts;
};

PdfReadBack readPdf(QByteArray bytes);
