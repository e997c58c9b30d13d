#pragma once
// Direct SQL for the benchmarks' references: one statement run once, and a query timed alone on a
// connection opened before the clock starts (no client start, no connection set-up in the figure).

#include <libpq-fe.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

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

// One open connection; queryMs runs a query and reads every row of its text answer, as psql would
// before printing it.
class PgSession
{
public:
    explicit PgSession(const QString &conninfo) : _conn(PQconnectdb(conninfo.toUtf8().constData()))
    {
        if (PQstatus(_conn) != CONNECTION_OK)
            std::fprintf(stderr, "reference connection failed: %s\n", PQerrorMessage(_conn));
    }
    ~PgSession() { PQfinish(_conn); }
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    // Milliseconds until every statement of sql answered; -1 on a failure. Rows read: *rows.
    double queryMs(const QString &sql, qint64 *rows = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        if (!PQsendQuery(_conn, sql.toUtf8().constData()))
            return -1;
        qint64 n = 0;
        bool ok = true;
        while (PGresult *r = PQgetResult(_conn)) {
            const ExecStatusType status = PQresultStatus(r);
            ok = ok && (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK);
            const int tuples = PQntuples(r), fields = PQnfields(r);
            for (int i = 0; i < tuples; ++i)
                for (int j = 0; j < fields; ++j)
                    _sink += PQgetlength(r, i, j);
            n += tuples;
            PQclear(r);
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        if (!ok)
            std::fprintf(stderr, "reference query failed: %s\n", PQerrorMessage(_conn));
        if (rows)
            *rows = n;
        return ok ? ms : -1;
    }

private:
    PGconn *_conn;
    qint64 _sink = 0;
};

} // namespace bench
