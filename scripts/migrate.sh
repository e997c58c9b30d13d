#!/usr/bin/env bash
# Applies the schema to a database: the local-only platform SQL first (what a hosted project
# already has), then db/migrations in order. Each file is applied once, in a transaction of its own,
# and recorded with its checksum; the files run in one psql session, each starting as a fresh
# session would. A file changed after it was applied stops the run before anything is applied
# (applying it again could run its statements twice over the rows they made).
#   migrate.sh CONNINFO [--local]   (--local also applies server/sql)
# Prints one line naming what it applied, nothing when the database was up to date.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
conn=${1:?usage: migrate.sh CONNINFO [--local]}
psql_q=(psql "$conn" -X -q -v ON_ERROR_STOP=1)

# One round trip: the record, made when missing, and what it holds.
declare -A applied_sum=() applied_at=()
while IFS='|' read -r name sum at; do
  [ -n "$name" ] || continue
  applied_sum[$name]=$sum applied_at[$name]=$at
done < <("${psql_q[@]}" -tA -F '|' -c "set client_min_messages = warning;
  create schema if not exists lorenta_meta;
  create table if not exists lorenta_meta.applied (name text primary key, applied_at timestamptz not null default now());
  alter table lorenta_meta.applied add column if not exists checksum text;
  select name, coalesce(checksum, ''), to_char(applied_at, 'YYYY-MM-DD HH24:MI') from lorenta_meta.applied")

# quote VAR TEXT: sets VAR to TEXT as an SQL string literal (no subshell: a fork a file adds up).
quote() { printf -v "$1" "'%s'" "${2//\'/\'\'}"; }

script="" names=() changed=()
add_dir() {
  local prefix=$1 folder=$2 sum f qf qname
  compgen -G "$folder/*.sql" >/dev/null || return 0
  while read -r sum f; do
    local name="$prefix/${f##*/}"
    quote qf "$f"; quote qname "$name"
    if [ -z "${applied_sum[$name]+set}" ]; then
      script+="begin;
\\i $qf
insert into lorenta_meta.applied(name, checksum) values ($qname, '$sum');
commit;
discard all;
"
      names+=("$name")
    elif [ -z "${applied_sum[$name]}" ]; then
      # Applied before checksums were kept: the file as it stands is taken as the one applied.
      script+="update lorenta_meta.applied set checksum = '$sum' where name = $qname and checksum is null;
"
    elif [ "${applied_sum[$name]}" != "$sum" ]; then
      changed+=("$name (applied ${applied_at[$name]})")
    fi
  done < <(sha256sum "$folder"/*.sql)
}

[ "${2:-}" = "--local" ] && add_dir local "$here/server/sql"
add_dir migrations "$here/db/migrations"

if ((${#changed[@]})); then
  {
    echo "migrate.sh: these files changed after they were applied to this database:"
    printf '  %s\n' "${changed[@]}"
    echo "Nothing was applied. A migration is applied once: put the change in a new migration, or"
    echo "undo it; or start from an empty database (for scripts/run.sh's: stop its lorenta-server,"
    echo "scripts/pg.sh stop build/pg-run, and remove build/pg-run)."
  } >&2
  exit 1
fi
[ -n "$script" ] || exit 0
"${psql_q[@]}" -f - <<<"$script" >/dev/null
if ((${#names[@]} == 1)); then
  echo "Schema: applied ${names[0]}"
elif ((${#names[@]})); then
  echo "Schema: applied ${#names[@]} files, ${names[0]} to ${names[-1]}"
fi
exit 0
