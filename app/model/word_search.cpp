#include "model/word_search.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace word_search {

bool matchStartOfWordSequence(const QString &text, const QString &query)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QStringList tokens = query.trimmed().toLower().split(blanks, Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return true;
    // Without Unicode properties \b counts only ASCII letters, digits and "_" as word characters,
    // as ECMAScript does; "any character but a line break" is spelt out for the same reason.
    QString pattern = u"\\b"_s + QRegularExpression::escape(tokens.first());
    for (qsizetype i = 1; i < tokens.size(); ++i)
        pattern += u"(?:[^\\n\\r\\x{2028}\\x{2029}]*\\b"_s + QRegularExpression::escape(tokens[i]) + u')';
    return QRegularExpression(pattern).match(text.toLower()).hasMatch();
}

bool isItemMatch(const QString &id, const QString &nama, const QString &query)
{
    return matchStartOfWordSequence(id, query) || matchStartOfWordSequence(nama, query);
}

} // namespace word_search
