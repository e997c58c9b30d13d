#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <libpq-fe.h>

#include <memory>

// Small RAII helpers over libpq for the realtime feed's own connections.
namespace realtime_db {

struct ConnDeleter
{
    void operator()(PGconn *c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Runs one statement with text parameters (a null QByteArray is SQL NULL), types left to
// the server to infer. Blocking: call it only from the feed's own thread.
Result exec(PGconn *conn, const QByteArray &sql, const QList<QByteArray> &params = {});

bool ok(const PGresult *r);
QString errorOf(PGconn *conn, const PGresult *r);
QByteArray value(const PGresult *r, int row, int col);   // null QByteArray for SQL NULL

// "schema"."name" with embedded quotes doubled.
QByteArray quoteIdent(const QString &name);

} // namespace realtime_db
