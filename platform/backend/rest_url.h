#pragma once
// Pure pieces of REST URLs: filter values, in-lists, order terms, query encoding.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>

// A value as PostgREST reads it in a filter: text as is, booleans true/false, dates in ISO 8601.
QString filterText(const QVariant &v);
// "(\"a\",\"b\\\"c\")": every member double-quoted, with " and \ escaped by a backslash.
QString inList(const QVariantList &values);
// "col.desc.nullslast" when no direction is given; nulls last unless nullsFirst says otherwise.
QString orderTerm(const QString &col, std::optional<bool> ascending, std::optional<bool> nullsFirst);
// Percent-encodes a query key or value so that PostgREST reads it back unchanged ('+' included).
QByteArray encodeQueryPart(const QString &s);
// Joins encoded key=value pairs onto base ("…/rest/v1/table").
QUrl withQuery(const QUrl &base, const QList<std::pair<QString, QString>> &pairs);

// "sb-" + first label of the host + "-auth-token".
QString defaultStorageKey(const QUrl &projectUrl);
// The project URL with the given path appended ("/rest/v1"); a trailing slash is ignored.
QUrl endpointUrl(const QUrl &projectUrl, const QString &path);
// Realtime endpoint: http -> ws, https -> wss, + "/realtime/v1".
QUrl realtimeEndpoint(const QUrl &projectUrl);
