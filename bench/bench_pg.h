#pragma once
// One direct SQL statement for the benchmarks' references, its failure written to stderr.

#include <libpq-fe.h>

#include <QByteArray>
#include <QList>

#include <cstdio>

namespace bench {

inline void execDirect(PGconn *conn, const QByteArray &sql, const QList<QByteArray> &params, const char *what)
{
    QList<const char *> values;
    for (const QByteArray &p : params)
        values << p.constData();
    PGresult *r = PQexecParams(conn, sql.constData(), int(values.size()), nullptr, values.constData(), nullptr,
                               nullptr, 0);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        std::fprintf(stderr, "%s failed: %s\n", what, PQerrorMessage(conn));
    PQclear(r);
}

} // namespace bench
