#!/usr/bin/env bash
# Applies the schema to a database: the local-only platform SQL first (what a hosted project
# already has), then db/migrations in order. Each file is applied once and recorded.
#   migrate.sh CONNINFO [--local]   (--local also applies server/sql)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
conn=${1:?usage: migrate.sh CONNINFO [--local]}
psql_q=(psql "$conn" -X -q -v ON_ERROR_STOP=1)

"${psql_q[@]}" -c "create schema if not exists lorenta_meta;
  create table if not exists lorenta_meta.applied (name text primary key, applied_at timestamptz not null default now());"

apply_dir() {
  local prefix=$1 folder=$2
  for f in $(ls "$folder"/*.sql 2>/dev/null | sort); do
    local name="$prefix/$(basename "$f")"
    local done_already
    done_already=$("${psql_q[@]}" -tA -c "select 1 from lorenta_meta.applied where name = '$name'")
    [ -n "$done_already" ] && continue
    { echo "begin;"; cat "$f"; echo; echo "insert into lorenta_meta.applied(name) values ('$name');"; echo "commit;"; } \
      | "${psql_q[@]}" -f - >/dev/null
  done
}

[ "${2:-}" = "--local" ] && apply_dir local "$here/server/sql"
apply_dir migrations "$here/db/migrations"
