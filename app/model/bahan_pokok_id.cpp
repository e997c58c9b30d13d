/*
 * Hands out and returns item IDs by changing the caller's used and reused lists in place.
 * generateId first tries a freed ID of the category that nothing else holds. Otherwise it numbers
 * past the highest ID under the prefix, and either way it records the result in used. freeId moves
 * an ID from used to reused, and renumberIfTaken replaces an ID that the stored items already
 * hold.
 */
#include "model/bahan_pokok_id.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace bahan_pokok_id {

namespace {

// Splits on grapheme boundaries so a character made of several code points stays whole.
QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

// Every ID that counts as taken: rows, stored items and the lists of every category.
QSet<QString> takenIds(const IdLists &used, const IdLists &reused, const Held &held)
{
    QSet<QString> taken = held.rowIds;
    taken.unite(held.storedIds);
    for (const IdLists *lists : {&used, &reused})
        for (const auto &[jenis, ids] : lists->entries())
            for (const QString &id : ids)
                taken.insert(id);
    return taken;
}

// True when anything but the freed entry at reused[jenis][index] holds `id`.
bool heldElsewhere(const QString &id, const QString &jenis, qsizetype index, const IdLists &used,
                   const IdLists &reused, const Held &held)
{
    // The index excludes only the candidate entry itself, so a duplicate of the same ID elsewhere
    // in reused still blocks it.
    if (held.holds(id))
        return true;
    for (const auto &[j, ids] : used.entries())
        if (ids.contains(id))
            return true;
    for (const auto &[j, ids] : reused.entries())
        for (qsizetype i = 0; i < ids.size(); ++i)
            if (ids[i] == id && !(j == jenis && i == index))
                return true;
    return false;
}

QString nextNumbered(const QString &prefix, const QSet<QString> &taken)
{
    // Only IDs made of the exact prefix followed by digits count: "USHABC-SAY012" gives 12, and
    // "USHABC-SAYX1" is ignored.
    const QRegularExpression numbered(u"^"_s + QRegularExpression::escape(prefix) + u"(\\d+)$"_s);
    qint64 n = 0;
    for (const QString &id : taken) {
        const QRegularExpressionMatch m = numbered.match(id);
        if (!m.hasMatch())
            continue;
        bool ok = false;
        const qint64 v = m.captured(1).toLongLong(&ok);
        if (ok && v < std::numeric_limits<qint64>::max() / 2)   // absurd numbers count 0
            n = std::max(n, v);
    }
    QString candidate;
    // Pads to three digits: the highest 11 gives "USHABC-SAY012", and 999 gives "1000"; any
    // candidate already taken is skipped.
    do
        candidate = prefix + QString::number(++n).rightJustified(3, u'0');
    while (taken.contains(candidate));
    return candidate;
}

} // namespace

QString categoryCode(const QString &jenis)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    // Upper-cased and split on runs of whitespace, with empty parts dropped.
    const QStringList words = jenis.trimmed().toUpper().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return u"XXX"_s;
    if (words.size() == 1) {
        QStringList g = graphemes(words.first());
        while (g.size() < 3)
            g << u"X"_s;
        return g.mid(0, 3).join(QString());
    }
    const QStringList first = graphemes(words[0]);
    const QStringList second = graphemes(words[1]);
    // Words after the second are ignored: "BUMBU DAPUR KERING" gives B, D, R.
    return first.first() + second.first() + second.last();
}

QString usahaPrefix(const QString &idUsaha)
{
    QString out;
    for (QChar c : idUsaha)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
    // Only ASCII letters and digits are kept, so other characters vanish from the prefix.
    return out.toUpper().left(6);
}

QString itemPrefix(const QString &idUsaha, const QString &jenis)
{
    return usahaPrefix(idUsaha) + u'-' + categoryCode(jenis);
}

QString generateId(const QString &jenis, const QString &idUsaha, IdLists &used, IdLists &reused, const Held &held)
{
    const QString prefix = itemPrefix(idUsaha, jenis);
    if (reused.contains(jenis)) {
        const QStringList freed = reused.value(jenis);
        for (qsizetype i = 0; i < freed.size(); ++i) {
            // A freed ID under a different prefix, from another business or another category code,
            // is never returned here.
            if (!freed[i].startsWith(prefix) || heldElsewhere(freed[i], jenis, i, used, reused, held))
                continue;
            const QString id = freed[i];
            // freed is a copy of reused[jenis] taken before any change, so index i still points at
            // the same entry.
            reused[jenis].removeAt(i);
            used[jenis].append(id);
            return id;
        }
    }
    const QString id = nextNumbered(prefix, takenIds(used, reused, held));
    used[jenis].append(id);
    return id;
}

void freeId(const QString &jenis, const QString &id, IdLists &used, IdLists &reused)
{
    // The ID joins the freed list even when it was not in the handed-out list.
    reused[jenis].append(id);
    if (used.contains(jenis))
        used[jenis].removeOne(id);
}

std::optional<QString> renumberIfTaken(const QString &jenis, const QString &id, const QString &idUsaha,
                                       IdLists &used, IdLists &reused, const Held &held)
{
    // Only a collision with a stored item forces a new ID; collisions with other rows are not
    // checked here.
    if (!held.storedIds.contains(id))
        return std::nullopt;
    // The old ID leaves used first, but it stays in held.storedIds, so generateId cannot hand it
    // back.
    if (used.contains(jenis))
        used[jenis].removeOne(id);
    return generateId(jenis, idUsaha, used, reused, held);
}

} // namespace bahan_pokok_id
