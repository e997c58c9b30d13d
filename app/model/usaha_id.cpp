/*
 * Builds and reads business IDs of the form USH-AAA-BBB-NNN. Text is reduced to upper-case ASCII
 * words, and letter codes are picked from those words. Generated IDs get fixed three-letter codes,
 * while the live preview gets shorter, variable-length ones. `nextId` finds the highest running
 * number among the stored IDs and steps upward past any ID already taken. `formatTyped` and
 * `UsahaIdFormatter` reshape an ID as it is typed.
 */
#include "model/usaha_id.h"

#include <QSet>

#include <limits>

using namespace Qt::StringLiterals;

namespace usaha_id {

namespace {

constexpr qsizetype kCodeLetters = 9;      // "USH" and the two three-letter codes
// Together with `kCodeLetters`, this caps a typed ID at 28 characters before dashes are added.
constexpr qsizetype kMaxNumberDigits = 19; // the digits of the largest signed 64-bit integer

bool isAsciiUpper(QChar c) { return c >= u'A' && c <= u'Z'; }

QString letters(QChar a, QChar b, QChar c)
{
    const QChar chars[] = {a, b, c};
    return QString(chars, 3);
}

// Only A, E, I, O and U count as vowels, so Y is a consonant.
bool isConsonant(QChar c) { return isAsciiUpper(c) && !u"AEIOU"_s.contains(c); }

QStringList words(const QString &text)
{
    return onlyLetters(text).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
}

// First letter of the first word, first letter of the second, last letter of the last.
QString severalWords(const QStringList &w)
{
    // Needs at least two words. For example, "Toko Maju Jaya" gives T, M and A, that is "TMA".
    return letters(w.first().front(), w.at(1).front(), w.last().back());
}

QString oneWordName(const QString &w)
{
    // "Sari" gives "SAI". A one-letter word "A" gives "AAA".
    return letters(w.front(), w.size() > 1 ? w.at(1) : w.front(), w.back());
}

// Takes the first letter, then the first consonant after it, then the last consonant. "BANDUNG"
// gives "BNG". The backward search also checks index 0, so "BAA" gives "BAB".
QString oneWordLocation(const QString &w)
{
    QChar second;
    for (qsizetype i = 1; i < w.size() && second.isNull(); ++i)
        if (isConsonant(w.at(i)))
            second = w.at(i);
    if (second.isNull())
        second = w.size() > 1 ? w.at(1) : w.front();

    QChar third;
    for (qsizetype i = w.size() - 1; i >= 0 && third.isNull(); --i)
        if (isConsonant(w.at(i)))
            third = w.at(i);
    if (third.isNull())
        third = w.back();
    return letters(w.front(), second, third);
}

QString fixed3(QString code)
{
    // Pads with X, or cuts, to exactly three characters.
    return code.leftJustified(3, u'X', true);
}

QString buildId(const QString &nameCode, const QString &locCode, qint64 number)
{
    // The number is padded to at least three digits: 7 becomes "007", while 1234 stays as it is.
    return u"USH-"_s + nameCode + u'-' + locCode + u'-' + QString::number(number).rightJustified(3, u'0');
}

} // namespace

const QRegularExpression &pattern()
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(u"USH-[A-Z]{3}-[A-Z]{3}-([0-9]{3,})"_s));
    return re;
}

QString onlyLetters(const QString &text)
{
    // Characters outside ASCII A-Z become blanks after upper-casing. For example, "Café" turns
    // into "CAF".
    QString out = text.toUpper();
    for (QChar &c : out)
        if (!isAsciiUpper(c) && !c.isSpace())
            c = u' ';
    return out.trimmed();
}

QString nameCode3(const QString &businessName)
{
    const QStringList w = words(businessName);
    if (w.isEmpty())
        return u"XXX"_s;
    return fixed3(w.size() == 1 ? oneWordName(w.first()) : severalWords(w));
}

QString locCode3(const QString &location)
{
    const QStringList w = words(location);
    if (w.isEmpty())
        return u"XXX"_s;
    return fixed3(w.size() == 1 ? oneWordLocation(w.first()) : severalWords(w));
}

QString nameCodeDyn(const QString &businessName)
{
    const QStringList w = words(businessName);
    if (w.isEmpty())
        return {};
    if (w.size() > 1)
        return severalWords(w);
    // A one-letter single word is kept as it is: "A" stays "A", not "AAA".
    return w.first().size() == 1 ? w.first() : oneWordName(w.first());
}

QString locCodeDyn(const QString &location)
{
    const QStringList w = words(location);
    if (w.isEmpty())
        return {};
    if (w.size() > 1)
        return severalWords(w);
    // The code is cut to the word's length. "BO" gives "BOB" from `oneWordLocation`, which is cut
    // to "BO".
    return oneWordLocation(w.first()).left(w.first().size());
}

QString previewText(const QString &businessName, const QString &location)
{
    QString name = nameCodeDyn(businessName);
    QString loc = locCodeDyn(location);
    if (name.isEmpty())
        name = u"NAMA USAHA"_s;
    if (loc.isEmpty())
        loc = u"LOKASI"_s;
    return u"USH - "_s + name + u" - "_s + loc + u" - XXX"_s;
}

std::optional<qint64> runningNumber(const QString &storedId)
{
    const QRegularExpressionMatch m = pattern().match(storedId.toUpper());
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = m.captured(1).toLongLong(&ok);
    // Digits too large for qint64 make `toLongLong` fail, and that gives 0 rather than nullopt.
    return ok ? n : 0;
}

QString nextId(const QString &nameCode, const QString &locCode, const QStringList &storedIds)
{
    QSet<QString> taken;
    qint64 highest = 0;
    for (const QString &stored : storedIds) {
        const QString id = stored.toUpper();
        // IDs are compared in upper case, so a lower-case stored ID still blocks its candidate.
        taken.insert(id);
        if (const auto n = runningNumber(id))
            highest = std::max(highest, *n);
    }
    // The overflow check comes before the increment, so the counter never wraps. The loop ends at
    // the first candidate not in `taken`.
    for (qint64 n = highest;;) {
        if (n == std::numeric_limits<qint64>::max())
            throw NumberExhausted();
        const QString candidate = buildId(nameCode, locCode, ++n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

QString formatTyped(const QString &text)
{
    QString plain;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Only ASCII letters and digits survive, and letters are upper-cased.
        if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
            plain += c.toUpper();
    }
    plain.truncate(kCodeLetters + kMaxNumberDigits);

    QString out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // Dashes go before positions 3, 6 and 9 only. For example, "ushabcdef12" becomes
        // "USH-ABC-DEF-12".
        if (i > 0 && i % 3 == 0 && i <= kCodeLetters)
            out += u'-';
        out += plain.at(i);
    }
    return out;
}

} // namespace usaha_id

UsahaIdFormatter::EditValue UsahaIdFormatter::formatEditUpdate(const EditValue &, const EditValue &newValue)
{
    const QString text = usaha_id::formatTyped(newValue.text);
    // The old value is ignored, and the cursor always goes to the end of the rewritten text.
    return {text, int(text.size())};
}

QValidator::State UsahaIdFormatter::validate(QString &input, int &pos) const
{
    const EditValue v = formatEditUpdate({}, {input, pos});
    input = v.text;
    pos = v.cursor;
    // The input has already been rewritten in place, so it is always accepted.
    return Acceptable;
}
