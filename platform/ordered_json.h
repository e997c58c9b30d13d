#pragma once

// QJsonObject sorts its keys; a stored JSON text whose key order matters is written and read here.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A JSON object's members in text order; each value is kept as its JSON text.
using OrderedMembers = QList<std::pair<QString, QByteArray>>;

QByteArray jsonText(const QJsonValue &value);                // compact
QByteArray jsonObjectText(const OrderedMembers &members);    // values already JSON text

// Members of the object `text` holds, in order (a repeated key keeps its first place and its last
// value); nullopt when `text` is not valid JSON or not an object.
std::optional<OrderedMembers> jsonObjectMembers(QByteArrayView text);
QJsonValue jsonValue(QByteArrayView text);   // one JSON value; undefined when unreadable
