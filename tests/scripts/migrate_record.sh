#!/usr/bin/env bash
# scripts/migrate.sh keeps a record of what it applied: a second run applies nothing, a new file
# alone is applied, a changed applied file stops the run with nothing applied, rows recorded before
# checksums were kept are taken as they stand, and one file's session settings never reach the next.
set -euo pipefail
: "${LORENTA_TEST_PG:?LORENTA_TEST_PG is not set (run scripts/test.sh)}"
export PGOPTIONS="-c client_min_messages=warning"
tree=$(mktemp -d)
db="lorenta_migrate_$$"
admin="$LORENTA_TEST_PG dbname=postgres"
conn="$LORENTA_TEST_PG dbname=$db"
cleanup() {
  psql "$admin" -X -q -c "drop database if exists $db with (force)" || true
  rm -rf "$tree"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# A tree of its own: migrate.sh applies the db/migrations beside it.
mkdir -p "$tree/scripts" "$tree/db/migrations"
cp "$(cd "$(dirname "$0")/../.." && pwd)/scripts/migrate.sh" "$tree/scripts/"
migrate() { "$tree/scripts/migrate.sh" "$conn"; }
q() { psql "$conn" -X -tA -c "$1"; }
psql "$admin" -X -q -c "create database $db"

m="$tree/db/migrations"
printf "set search_path = nowhere;\ncreate table public.a (x int);\n" >"$m/0001_a.sql"
printf "create table b (x int);\ninsert into b values (1);\n" >"$m/0002_b.sql"
out=$(migrate) || fail "a fresh database: $out"
[ "$out" = "Schema: applied 2 files, migrations/0001_a.sql to migrations/0002_b.sql" ] || fail "a fresh database printed: $out"
[ "$(q 'select count(*) from public.b')" = 1 ] || fail "0002 did not run in the public schema"

out=$(migrate) || fail "a second run: $out"
[ -z "$out" ] || fail "a second run printed: $out"
[ "$(q 'select count(*) from public.b')" = 1 ] || fail "a second run applied 0002 again"

printf "insert into b values (2);\n" >"$m/0003_c.sql"
out=$(migrate) || fail "a new file: $out"
[ "$out" = "Schema: applied migrations/0003_c.sql" ] || fail "a new file printed: $out"
[ "$(q 'select count(*) from public.b')" = 2 ] || fail "the new file was not applied once"

printf "\ninsert into b values (9);\n" >>"$m/0002_b.sql"
printf "insert into b values (4);\n" >"$m/0004_d.sql"
if err=$(migrate 2>&1); then fail "a changed applied file did not stop the run"; fi
grep -q 'migrations/0002_b.sql (applied ' <<<"$err" || fail "the message does not name the changed file: $err"
[ "$(q 'select count(*) from public.b')" = 2 ] || fail "rows were added although the run stopped"
[ -z "$(q "select 1 from lorenta_meta.applied where name = 'migrations/0004_d.sql'")" ] \
  || fail "a new file was applied although the run stopped"

# Rows from before checksums were kept: the files as they stand are taken as the ones applied.
rm "$m/0004_d.sql"
q "update lorenta_meta.applied set checksum = null" >/dev/null
out=$(migrate) || fail "records without checksums: $out"
[ -z "$out" ] || fail "records without checksums printed: $out"
[ "$(q 'select count(*) from lorenta_meta.applied where checksum is null')" = 0 ] || fail "checksums were not filled in"
[ "$(q 'select count(*) from public.b')" = 2 ] || fail "records without checksums applied a file again"
echo "migrate.sh keeps its record"
