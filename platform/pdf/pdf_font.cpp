/*
 * Chooses the PDF typeface. The embedded Arimo files are registered once, on first use, and their
 * family name is cached. pdfFont falls back to Helvetica when that name is empty.
 */
#include "pdf/pdf_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// The family the embedded files declare, or empty when they are not in the build.
const QString &embeddedFamily()
{
    static const QString family = [] {
        QString found;
        for (const char *file : {":/pdf-fonts/arimo-latin-400-normal.woff2", ":/pdf-fonts/arimo-latin-700-normal.woff2"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            // If either file fails to load, the cached family is empty and both weights fall back.
            if (id < 0)
                return QString();
            found = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        return found;
    }();
    return family;
}

} // namespace

QFont pdfFont(qreal pointSize, bool bold)
{
    QFont f(pdfFontEmbedded() ? embeddedFamily() : QStringLiteral("Helvetica"));
    f.setStyleHint(QFont::Helvetica);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

bool pdfFontEmbedded()
{
    return !embeddedFamily().isEmpty();
}
