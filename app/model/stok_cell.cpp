/*
 * Applies the typing rule by rebuilding the proposed text. It keeps digits and one separator,
 * trims leading zeros, restores the sign, and checks that the result parses. Any breach returns
 * previous untouched.
 */
#include "model/stok_cell.h"

using namespace Qt::StringLiterals;

namespace stok_cell {

namespace {

bool isSeparator(QChar c)
{
    return c == u'.' || c == u',';
}

} // namespace

QString edit(const QString &previous, const QString &proposed, bool signedCell)
{
    // The sign is judged before filtering; the loop itself drops "-" like any other non-digit.
    const bool negative = signedCell && proposed.trimmed().startsWith(u'-');
    QString kept;
    qsizetype separator = -1;
    for (const QChar c : proposed) {
        if (isSeparator(c)) {
            if (separator >= 0)
                return previous;
            // The separator's index in kept, recorded before it is appended.
            separator = kept.size();
        } else if (c < u'0' || c > u'9') {
            continue;
        }
        kept += c;
    }
    // Example: "1,2345" keeps separator 1 in six characters, 6 − 1 − 1 = 4 decimals, so previous
    // stays.
    if (separator >= 0 && kept.size() - separator - 1 > 3)
        return previous;
    qsizetype zeros = 0;
    // "007" stops at the last zero and becomes "7"; "0,5" stops at once because a separator
    // follows; "000" keeps one "0".
    while (zeros + 1 < kept.size() && kept.at(zeros) == u'0' && !isSeparator(kept.at(zeros + 1)))
        ++zeros;
    kept.remove(0, zeros);
    // Nothing kept means no digit was typed; a signed cell then holds just "-" so typing can
    // continue.
    if (kept.isEmpty())
        return negative ? u"-"_s : u"0"_s;
    if (isSeparator(kept.front()))
        kept.prepend(u'0');
    if (negative)
        kept.prepend(u'-');
    // Parsed with whichever separator the text holds; a failure keeps previous.
    if (!decimal::Decimal::parse(kept, kept.contains(u',') ? u',' : u'.'))
        return previous;
    return kept;
}

decimal::Decimal value(const QString &text)
{
    return decimal::Decimal::parse(text, text.contains(u',') ? u',' : u'.').value_or(decimal::Decimal());
}

} // namespace stok_cell
