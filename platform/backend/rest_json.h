#pragma once
// Pure reading of REST answers.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include <optional>

// Rows of an answer: an array as is, an object as one row, an empty body as none.
QJsonArray rowsOf(const QByteArray &body);
// The rows of one page of a list read: an array of objects. Unlike rowsOf, text that is not a
// whole array (an answer cut off mid-row) throws BackendError instead of reading as no rows.
QJsonArray pageRowsOf(const QByteArray &body);
// Where the top-level elements of an array text lie, found by a scan that parses none of them:
// their count and the bytes of the last one. nullopt when the text is not one whole array.
struct ArrayOutline
{
    qsizetype count = 0;
    qsizetype firstBegin = 0;
    qsizetype firstEnd = 0;   // one past the first element's last byte
    qsizetype lastBegin = 0;
    qsizetype lastEnd = 0;    // one past the last element's last byte
};
std::optional<ArrayOutline> outlineArray(QByteArrayView body);
// The rows of one page of a list read as the server wrote them: each element's text, checked
// against JSON's grammar and never parsed into values. An element with blanks outside its strings
// comes without them; escapes stay as they came. Throws BackendError, as pageRowsOf does, for text
// that is not a whole array, and for an element that is not an object.
QList<QByteArray> pageRowTextsOf(QByteArrayView body);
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
