#!/usr/bin/env bash
# Runs each pgTAP file of a folder against LORENTA_TEST_PG; fails on any "not ok" or plan mismatch.
set -uo pipefail
dir=${1:?usage: pgtap.sh DIR}
: "${LORENTA_TEST_PG:?LORENTA_TEST_PG is not set (run scripts/test.sh)}"
passed=0 failed=0
for f in $(ls "$dir"/*.sql 2>/dev/null | sort); do
  out=$(psql "$LORENTA_TEST_PG" -X -q -tA -v ON_ERROR_STOP=1 -f "$f" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || grep -qE '^not ok|^# Looks like' <<<"$out"; then
    echo "FAIL $(basename "$f")"; echo "$out" | grep -vE '^ok ' ; failed=$((failed+1))
  else
    echo "ok   $(basename "$f") ($(grep -c '^ok ' <<<"$out") assertions)"; passed=$((passed+1))
  fi
done
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
