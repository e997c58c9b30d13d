#include "backend/rest_json.h"

#include "backend/errors.h"

#include <QJsonDocument>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

QJsonValue jsonValueOf(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return QJsonValue::Null;
    // QJsonDocument reads only objects and arrays; wrapping also takes scalars.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']');
    const QJsonArray a = doc.array();
    return a.isEmpty() ? QJsonValue(QJsonValue::Null) : a.first();
}

QJsonArray rowsOf(const QByteArray &body)
{
    const QJsonValue v = jsonValueOf(body);
    if (v.isArray())
        return v.toArray();
    if (v.isObject())
        return QJsonArray{v};
    return {};
}

QJsonArray pageRowsOf(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw BackendError(u"Jawaban server tidak terbaca utuh."_s);
    return doc.array();
}

std::optional<ArrayOutline> outlineArray(QByteArrayView body)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const qsizetype n = body.size();
    qsizetype i = 0;
    while (i < n && blank(body[i]))
        ++i;
    if (i == n || body[i] != '[')
        return std::nullopt;
    ArrayOutline out;
    int depth = 1;
    bool inElement = false, inString = false;
    const auto begin = [&](qsizetype at) {
        if (depth == 1 && !inElement) {
            inElement = true;
            if (++out.count == 1)
                out.firstBegin = at;
            out.lastBegin = at;
        }
    };
    for (++i; i < n; ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"') {
                inString = false;
                if (depth == 1)
                    out.lastEnd = i + 1;
            }
            continue;
        }
        if (blank(c))
            continue;
        if (c == '"') {
            begin(i);
            inString = true;
        } else if (c == '[' || c == '{') {
            begin(i);
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0)
                break;
            if (depth == 1)
                out.lastEnd = i + 1;
        } else if (c == ',') {
            if (depth == 1) {
                if (!inElement)
                    return std::nullopt;
                inElement = false;
                if (out.count == 1)
                    out.firstEnd = out.lastEnd;
            }
        } else {
            begin(i);
            if (depth == 1)
                out.lastEnd = i + 1;
        }
    }
    if (depth != 0 || (out.count > 0 && !inElement))   // cut off, or a comma before the bracket
        return std::nullopt;
    if (out.count == 1)
        out.firstEnd = out.lastEnd;
    for (++i; i < n; ++i)
        if (!blank(body[i]))
            return std::nullopt;
    return out;
}

std::optional<qint64> totalOfContentRange(const QByteArray &contentRange)
{
    const int slash = contentRange.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 total = contentRange.mid(slash + 1).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(total) : std::nullopt;
}

std::optional<QJsonObject> atMostOneRow(const QJsonArray &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    if (rows.size() > 1)
        throw PostgrestException(u"JSON object requested, multiple (or no) rows returned"_s, u"PGRST116"_s,
                                 u"Results contain %1 rows, application/vnd.pgrst.object+json requires 1 row"_s
                                     .arg(rows.size()),
                                 QString(), 406);
    return rows.first().toObject();
}

QString cleanColumns(const QString &columns)
{
    QString out;
    bool quoted = false;
    for (const QChar c : columns) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && c.isSpace())
            continue;
        out += c;
    }
    return out;
}

QStringList unionOfKeys(const QJsonArray &rows)
{
    QStringList keys;
    QSet<QString> seen;
    for (const QJsonValue &row : rows) {
        const QJsonObject o = row.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!seen.contains(it.key())) {
                seen.insert(it.key());
                keys << it.key();
            }
        }
    }
    return keys;
}

QString quotedColumns(const QStringList &columns)
{
    QStringList quoted;
    for (const QString &c : columns)
        quoted << u'"' + c + u'"';
    return quoted.join(u',');
}
