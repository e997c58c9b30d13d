/*
 * Reads the request-level parts of a REST call other than the query string: the Prefer header, the
 * page a read asks for, and the JSON body of a write. parsePrefer records recognised preferences
 * along with the exact items it applied. requestedPage combines offset and limit from a
 * ParsedQuery with an optional Range header and caps the result at maxRows. parseWriteBody turns a
 * body into an array of objects, or returns a RestFailure built by the rest_answers helpers.
 */
#include "rest_request.h"

#include "json_nul.h"
#include "rest_answers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

namespace lorenta::rest {

namespace {

// "Range: 0-19" or "10-"; nullopt when absent or not understood (ignored, as PostgREST does).
std::optional<std::pair<qint64, std::optional<qint64>>> parseRange(const QByteArray &header)
{
    QByteArray v = header.trimmed();
    if (v.startsWith("items="))
        v = v.mid(6);
    const qsizetype dash = v.indexOf('-');
    // A missing start, as in "-5" or an empty header, is refused.
    if (dash <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 from = v.left(dash).toLongLong(&ok);
    if (!ok || from < 0)
        return std::nullopt;
    if (dash + 1 == v.size())
        return std::pair{from, std::optional<qint64>()};
    const qint64 to = v.mid(dash + 1).toLongLong(&ok);
    // An end before the start, as in "9-5", is refused.
    if (!ok || to < from)
        return std::nullopt;
    return std::pair{from, std::optional<qint64>(to)};
}

// Ranges reach the largest 64-bit number; their sums stop there instead of wrapping round.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace

Preferences parsePrefer(const QByteArray &header)
{
    Preferences p;
    if (header.isEmpty())   // most requests: nothing to split
        return p;
    // Unknown items are ignored and left out of applied. A later item overrides an earlier one:
    // "return=minimal,return=representation" asks for representation.
    for (QByteArray item : header.split(',')) {
        item = item.trimmed();
        if (item == "return=representation") {
            p.representation = true;
            p.applied << item;
        } else if (item == "return=minimal" || item == "return=headers-only") {
            p.representation = false;
            p.applied << item;
        } else if (item == "resolution=merge-duplicates" || item == "resolution=ignore-duplicates") {
            // mid(11) drops "resolution=", keeping "merge-duplicates" or "ignore-duplicates".
            p.resolution = QString::fromLatin1(item.mid(11));
            p.applied << item;
        } else if (item == "missing=default") {
            p.missingDefault = true;
            p.applied << item;
        } else if (item == "count=exact" || item == "count=planned" || item == "count=estimated") {
            p.count = true;
            p.countApplied = item;
            p.applied << item;
        }
    }
    return p;
}

// The rows a read asks for: offset and limit, narrowed by a Range header, at most max rows.
ReadPage requestedPage(const ParsedQuery &q, const HttpRequest &request, qint64 maxRows)
{
    qint64 offset = q.offset.value_or(0);
    std::optional<qint64> limit = q.limit;
    if (const auto range = parseRange(request.header("range"))) {
        const qint64 lo = std::max(offset, range->first);
        std::optional<qint64> hi;
        if (range->second)
            hi = *range->second;
        if (limit) {
            // The last row the limit allows: offset 10 and limit 20 give 29.
            const qint64 last = saturatingAdd(offset, *limit - 1);
            hi = hi ? std::min(*hi, last) : last;
        }
        offset = lo;
        // With offset 0, limit 20 and "Range: 5-9", lo is 5 and hi is min(9, 19) = 9, so the page
        // is offset 5, limit 5.
        limit = hi ? std::max<qint64>(0, saturatingAdd(*hi - lo, 1)) : std::optional<qint64>();
    }
    return ReadPage{offset, std::min<qint64>(limit.value_or(maxRows), maxRows)};
}

std::variant<WriteBody, RestFailure> parseWriteBody(const QByteArray &body, bool allowArray)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return invalidBody();
    if (const QString field = fieldWithNul(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
        !field.isEmpty())
        return nulInBody(field);
    if (doc.isObject())
        return WriteBody{QJsonArray{doc.object()}, '[' + body + ']'};
    if (!allowArray)
        return invalidBody();
    for (const QJsonValue &v : doc.array())
        if (!v.isObject())
            return invalidBody(u"All object keys must match"_qs);
    return WriteBody{doc.array(), body};
}

} // namespace lorenta::rest
