#pragma once
// Pure reading of REST answers.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>

// Rows of an answer: an array as is, an object as one row, an empty body as none.
QJsonArray rowsOf(const QByteArray &body);
// Any JSON text, bare scalars included; an empty body is null.
QJsonValue jsonValueOf(const QByteArray &body);
// The total of "0-999/2500"; nullopt for "*" or a malformed header.
std::optional<qint64> totalOfContentRange(const QByteArray &contentRange);
// nullopt for no row, the row for one, PostgrestException PGRST116 for several.
std::optional<QJsonObject> atMostOneRow(const QJsonArray &rows);
// Column list without blanks outside double quotes ("nama, role" -> "nama,role").
QString cleanColumns(const QString &columns);
// Keys of every object, in order of first appearance.
QStringList unionOfKeys(const QJsonArray &rows);
// "\"a\",\"b\"" for the columns= parameter of a bulk insert.
QString quotedColumns(const QStringList &columns);
