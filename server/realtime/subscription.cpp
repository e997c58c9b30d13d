/*
 * Turns one postgres_changes entry of a join's config into a ChangeBinding, checking its event,
 * schema, table and filter in turn. It gives the binding an id hashed from the entry's JSON, so an
 * identical entry gets the same id on every join.
 */
#include "realtime/subscription.h"

#include <QCryptographicHash>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

qint64 changeBindingId(const QJsonObject &params)
{
    // QJsonObject keeps its keys sorted, so equal parameters give equal text.
    const QByteArray text = QJsonDocument(params).toJson(QJsonDocument::Compact);
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
    quint32 h = 0;
    for (int i = 0; i < 4; ++i)
        h = (h << 8) | quint8(digest[i]);
    // The first four digest bytes are read big-endian and masked to their low 27 bits, so the id
    // lies between 0 and 134217727.
    return qint64(h & 0x7FFFFFF);   // fits every client's integer type
}

std::optional<ChangeBinding> parseChangeBinding(const QJsonObject &params, QString *error)
{
    auto fail = [error](const QString &msg) {
        if (error)
            *error = msg;
        return std::nullopt;
    };
    const QJsonValue event = params.value("event"_L1);
    const QJsonValue schema = params.value("schema"_L1);
    const QJsonValue table = params.value("table"_L1);
    const QJsonValue filter = params.value("filter"_L1);

    ChangeBinding b;
    // The event is matched without regard to case, so "insert" passes; a missing or non-string
    // event becomes empty and fails.
    b.event = event.isString() ? event.toString().toUpper() : QString();
    if (b.event != u"*" && b.event != u"INSERT" && b.event != u"UPDATE" && b.event != u"DELETE")
        return fail(u"postgres_changes event must be one of *, INSERT, UPDATE, DELETE"_s);
    if (!schema.isString() || schema.toString().isEmpty())
        return fail(u"postgres_changes needs a schema"_s);
    b.schema = schema.toString();
    if (!table.isUndefined() && !table.isNull()) {
        if (!table.isString())
            return fail(u"postgres_changes table must be a string"_s);
        b.table = table.toString();
        if (b.table == u"*")
            b.table.clear();
    }
    // An empty filter string counts as no filter at all.
    if (!filter.isUndefined() && !filter.isNull() && filter != QJsonValue(QString())) {
        if (!filter.isString())
            return fail(u"postgres_changes filter must be a string"_s);
        if (b.table.isEmpty())
            return fail(u"a postgres_changes filter needs a table"_s);
        const FilterParseResult f = parseChangeFilter(filter.toString());
        if (!f.filter)
            return fail(f.error);
        b.filter = f.filter;
    }
    // The id hashes the whole entry as given, so the same binding written with "insert" rather
    // than "INSERT", or with any extra key, gets another id.
    b.id = changeBindingId(params);
    return b;
}
