#!/usr/bin/env bash
# Runs each pgTAP file of a folder in a database of its own (a fresh copy of the schema next to
# LORENTA_TEST_PG), so rows other tests write meanwhile cannot change what it counts.
# Fails on any "not ok" or plan mismatch.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: pgtap.sh DIR}
: "${LORENTA_TEST_PG:?LORENTA_TEST_PG is not set (run scripts/test.sh)}"
export PGOPTIONS="-c client_min_messages=warning"
db="lorenta_pgtap_$$"
admin="$LORENTA_TEST_PG dbname=postgres"
conn="$LORENTA_TEST_PG dbname=$db"
psql "$admin" -X -q -c "create database $db" || exit 1
trap 'psql "$admin" -X -q -c "drop database if exists $db with (force)"' EXIT
"$here/scripts/migrate.sh" "$conn" --local || exit 1
psql "$conn" -X -q -c "create extension if not exists pgtap" || exit 1

passed=0 failed=0
for f in $(ls "$dir"/*.sql 2>/dev/null | sort); do
  out=$(psql "$conn" -X -q -tA -v ON_ERROR_STOP=1 -f "$f" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || grep -qE '^not ok|^# Looks like' <<<"$out"; then
    echo "FAIL $(basename "$f")"; echo "$out" | grep -vE '^ok ' ; failed=$((failed+1))
  else
    echo "ok   $(basename "$f") ($(grep -c '^ok ' <<<"$out") assertions)"; passed=$((passed+1))
  fi
done
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
