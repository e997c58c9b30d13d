#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away cluster and the local backend, runs every test.
# Extra arguments go to ctest (for example: scripts/test.sh -L unit).
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$here/scripts/deps.sh"
lorenta_build
"$here/scripts/check_deps.sh" "$build"

pgdir="$build/pg-test"
cleanup() {
  [ -n "${SERVER_PID:-}" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  "$here/scripts/pg.sh" stop "$pgdir" || true
}
trap cleanup EXIT

lorenta_database "$pgdir" lorenta_test fresh
psql "$PG_CONN" -X -q -c "create extension if not exists pgtap" >/dev/null
export LORENTA_TEST_PG="$PG_CONN"

lorenta_server "$pgdir/server" 0
export LORENTA_TEST_URL="$SERVER_URL" LORENTA_TEST_ANON_KEY="$ANON_KEY"

cd "$build"
ctest --output-on-failure -j"$jobs" "$@"
