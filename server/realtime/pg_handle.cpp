/*
 * Thin wrappers over libpq: exec passes every parameter as text to PQexecParams, and the other
 * helpers read the status, the error text and the cell values of a result that exec's caller owns.
 */
#include "realtime/pg_handle.h"

#include <vector>

namespace realtime_db {

Result exec(PGconn *conn, const QByteArray &sql, const QList<QByteArray> &params)
{
    std::vector<const char *> values;
    values.reserve(size_t(params.size()));
    // A null QByteArray becomes a null pointer, which libpq sends as SQL NULL; an empty but
    // non-null one is sent as an empty string.
    for (const QByteArray &p : params)
        values.push_back(p.isNull() ? nullptr : p.constData());
    return Result(PQexecParams(conn, sql.constData(), int(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0));
}

bool ok(const PGresult *r)
{
    // A null result counts as a fatal error, so it never reads as success.
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

QString errorOf(PGconn *conn, const PGresult *r)
{
    const char *msg = r ? PQresultErrorMessage(r) : nullptr;
    // Falls back to the connection's message when the result is null or carries no text.
    if (!msg || !*msg)
        msg = PQerrorMessage(conn);
    return QString::fromUtf8(msg).trimmed();
}

QByteArray value(const PGresult *r, int row, int col)
{
    if (PQgetisnull(r, row, col))
        return {};
    return QByteArray(PQgetvalue(r, row, col), PQgetlength(r, row, col));
}

QByteArray quoteIdent(const QString &name)
{
    QByteArray n = name.toUtf8();
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

} // namespace realtime_db
