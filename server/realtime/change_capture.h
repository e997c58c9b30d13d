#pragma once

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>

// Row triggers that hand every committed change of a table in the supabase_realtime publication
// to the NOTIFY channel below, as a JSON text {schema, table, type, record, old_record}. A row
// too large for NOTIFY's 8000 bytes is sent as its primary key with "truncated": true, and the
// listener reads it again.
inline constexpr const char *kChangeChannel = "lorenta_realtime";

// Creates the schema, functions and the publication when missing, then a trigger on every
// published table that has none. Idempotent and safe to run from several servers at once.
bool installChangeCapture(PGconn *conn, QString *error);

// Adds the trigger to published tables that gained none since the last run (cheap).
bool captureNewlyPublishedTables(PGconn *conn, QString *error);
