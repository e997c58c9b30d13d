/*
 * Builds the text pieces of PostgREST request URLs from a project URL and plain values. inList
 * runs each member through filterText, withQuery encodes each key and value with encodeQueryPart,
 * and realtimeEndpoint builds on endpointUrl.
 */
#include "backend/rest_url.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

using namespace Qt::Literals::StringLiterals;

QString filterText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? u"true"_s : u"false"_s;
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::Double:
    case QMetaType::Float:
        // Shortest text that reads back as the same double, so 0.1 becomes "0.1" and not a long
        // expansion.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return v.toString();
    }
}

QString inList(const QVariantList &values)
{
    QStringList members;
    members.reserve(values.size());
    for (const QVariant &v : values) {
        QString s = filterText(v);
        // Backslashes are doubled before quotes are escaped; the other order would double the
        // backslash just added, so a"b gives a\"b and not a\\"b.
        s.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s);
        members << u'"' + s + u'"';
    }
    return u'(' + members.join(u',') + u')';
}

QString orderTerm(const QString &col, std::optional<bool> ascending, std::optional<bool> nullsFirst)
{
    // Pages rely on the long-standing client default: descending, nulls last.
    const bool asc = ascending.value_or(false);
    const bool first = nullsFirst.value_or(false);
    return col + (asc ? u".asc"_s : u".desc"_s) + (first ? u".nullsfirst"_s : u".nullslast"_s);
}

QByteArray encodeQueryPart(const QString &s)
{
    // Everything but the unreserved characters, so '+' (a space to PostgREST), '&', '=', ','
    // and '"' all reach the server as typed.
    return QUrl::toPercentEncoding(s);
}

QUrl withQuery(const QUrl &base, const QList<std::pair<QString, QString>> &pairs)
{
    QByteArray query;
    for (const auto &[k, v] : pairs) {
        if (!query.isEmpty())
            query += '&';
        query += encodeQueryPart(k) + '=' + encodeQueryPart(v);
    }
    // The base goes in already encoded and the query is added as bytes, so the escapes made above
    // reach the URL unchanged.
    QByteArray encoded = base.toEncoded();
    if (!query.isEmpty())
        encoded += '?' + query;
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString defaultStorageKey(const QUrl &projectUrl)
{
    const QString host = projectUrl.host();
    // Text before the first dot: "abc.example.co" gives "sb-abc-auth-token"; a host without a dot
    // is taken whole.
    return u"sb-"_s + host.section(u'.', 0, 0) + u"-auth-token"_s;
}

QUrl endpointUrl(const QUrl &projectUrl, const QString &path)
{
    QUrl u = projectUrl;
    QString p = u.path();
    while (p.endsWith(u'/'))
        p.chop(1);
    u.setPath(p + path);
    u.setQuery(QString());
    u.setFragment(QString());
    return u;
}

QUrl realtimeEndpoint(const QUrl &projectUrl)
{
    QUrl u = endpointUrl(projectUrl, u"/realtime/v1"_s);
    const QString scheme = u.scheme().toLower();
    // Schemes other than http and https are kept as they are.
    if (scheme == u"https")
        u.setScheme(u"wss"_s);
    else if (scheme == u"http")
        u.setScheme(u"ws"_s);
    return u;
}
