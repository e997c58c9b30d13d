/*
 * Installs in the database a row trigger that sends every insert, update and delete of a published
 * table as JSON on a notification channel, and attaches it to each table of one publication. Both
 * entry points take a transaction-scoped advisory lock and then run their SQL in one transaction,
 * so servers starting together install one after another and a failure leaves nothing half made.
 * The full install also creates the schema, the helper functions and the publication when they are
 * absent. The lighter call only adds the trigger to published tables still without one.
 */
#include "realtime/change_capture.h"

#include "realtime/pg_handle.h"

using namespace Qt::StringLiterals;

namespace {

// Serialises installs of concurrently starting servers (create or replace is not safe
// against itself).
constexpr const char *kLock = "select pg_advisory_xact_lock(7245120731)";

// The seq counter is kept in a transaction-local setting, so it restarts with each transaction and
// only numbers the notifications within it. A message of 7900 bytes or more is rebuilt with only
// the primary key columns of the row and a truncated flag, to stay under the notification size
// limit. The trigger returns null, which for an after trigger changes nothing.
// capture_published_tables skips tables that already carry the trigger, so running it again adds
// nothing twice.
constexpr const char *kInstall = R"SQL(
create schema if not exists lorenta_realtime;
grant usage on schema lorenta_realtime to public;

create or replace function lorenta_realtime.primary_key_of(rel oid, r jsonb) returns json
language sql stable set search_path = pg_catalog as $fn$
  select json_object_agg(a.attname, r -> a.attname::text)
    from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey)
   where i.indrelid = rel and i.indisprimary
$fn$;

create or replace function lorenta_realtime.capture() returns trigger
language plpgsql set search_path = pg_catalog as $fn$
declare
  -- Identical payloads in one transaction would be folded into one notification.
  seq int := coalesce(nullif(current_setting('lorenta_realtime.seq', true), ''), '0')::int + 1;
  msg text;
begin
  perform set_config('lorenta_realtime.seq', seq::text, true);
  msg := json_build_object('schema', tg_table_schema, 'table', tg_table_name, 'type', tg_op,
           'xid', txid_current(), 'seq', seq,
           'record', case when tg_op <> 'DELETE' then row_to_json(new) end,
           'old_record', case when tg_op <> 'INSERT' then row_to_json(old) end)::text;
  if octet_length(msg) >= 7900 then
    msg := json_build_object('schema', tg_table_schema, 'table', tg_table_name, 'type', tg_op,
             'xid', txid_current(), 'seq', seq, 'truncated', true,
             'record', case when tg_op <> 'DELETE' then lorenta_realtime.primary_key_of(tg_relid, to_jsonb(new)) end,
             'old_record', case when tg_op <> 'INSERT' then lorenta_realtime.primary_key_of(tg_relid, to_jsonb(old)) end)::text;
  end if;
  perform pg_notify('lorenta_realtime', msg);
  return null;
end
$fn$;

create or replace function lorenta_realtime.capture_published_tables() returns void
language plpgsql set search_path = pg_catalog as $fn$
declare t record;
begin
  for t in select p.schemaname, p.tablename
             from pg_publication_tables p
             join pg_namespace n on n.nspname = p.schemaname
             join pg_class c on c.relnamespace = n.oid and c.relname = p.tablename
            where p.pubname = 'supabase_realtime'
              and not exists (select 1 from pg_trigger g
                               where g.tgrelid = c.oid and g.tgname = 'lorenta_realtime_capture')
  loop
    execute format('create trigger lorenta_realtime_capture after insert or update or delete on %I.%I '
                   'for each row execute function lorenta_realtime.capture()', t.schemaname, t.tablename);
  end loop;
end
$fn$;

do $do$ begin
  if not exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
    create publication supabase_realtime;
  end if;
end $do$;
)SQL";

// Runs begin, each text in order and commit, stopping at the first failure. The error text, when a
// pointer is given, comes from the step that failed; a failing statement is followed by a rollback
// before false is returned.
bool runInTransaction(PGconn *conn, const QList<const char *> &statements, QString *error)
{
    using namespace realtime_db;
    Result begin = exec(conn, "begin");
    if (!ok(begin.get())) {
        if (error)
            *error = errorOf(conn, begin.get());
        return false;
    }
    for (const char *sql : statements) {
        // Multi-statement text runs through the simple protocol.
        Result r(PQexec(conn, sql));
        if (!ok(r.get())) {
            if (error)
                *error = errorOf(conn, r.get());
            Result rollback(PQexec(conn, "rollback"));
            return false;
        }
    }
    Result commit = exec(conn, "commit");
    if (!ok(commit.get())) {
        if (error)
            *error = errorOf(conn, commit.get());
        return false;
    }
    return true;
}

} // namespace

bool installChangeCapture(PGconn *conn, QString *error)
{
    // The lock statement comes first so that it is held through the install until the commit
    // releases it.
    return runInTransaction(conn, {kLock, kInstall, "select lorenta_realtime.capture_published_tables()"}, error);
}

bool captureNewlyPublishedTables(PGconn *conn, QString *error)
{
    return runInTransaction(conn, {kLock, "select lorenta_realtime.capture_published_tables()"}, error);
}
