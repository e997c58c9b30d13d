#!/usr/bin/env bash
# Checks that a second scripts/run.sh is cheap: once its build and local backend are there, doing
# the same steps again configures nothing, compiles nothing, applies no migration and starts no
# server. The backend lives in a folder of its own, stopped at the end.
set -euo pipefail
source "$(dirname "$0")/common.sh"

rundir="$build/pg-rerun-check"
fail() { echo "check_rerun: $*" >&2; exit 1; }
cleanup() {
  local pid
  pid=$(cat "$rundir/server/server.pid" 2>/dev/null || true)
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  "$here/scripts/pg.sh" stop "$rundir" || true
  rm -rf "$rundir"
}
trap cleanup EXIT
# Port 0: the server takes a free one at the bind (a probed one could be taken before it binds).
export LORENTA_PORT=0

# run_steps: what scripts/run.sh does before it opens the window.
run_steps() {
  "$here/scripts/deps.sh" --run
  lorenta_build lorenta lorenta-server
  lorenta_local_backend "$rundir"
}

run_steps >/dev/null   # the first run: whatever it takes
first_server=$(<"$rundir/server/server.pid")
first_port=$(<"$rundir/server/port")
marker="$build/.rerun-marker"
touch "$marker"
sleep 1

out=$(run_steps 2>&1) || fail "the second run failed: $out"
[ -z "$out" ] || fail "the second run printed (a migration applied, a warning?): $out"
[ ! "$build/configure.log" -nt "$marker" ] || fail "the second run configured again: $(<"$build/configure.log")"
# Ninja's own lines of a build with nothing to do: the check of the globbed source folders, and "no work".
log=$(grep -vE '^(\[0/[0-9]+\] Re-checking globbed directories\.\.\.|ninja: no work to do\.)$' "$build/build.log" || true)
[ -z "$log" ] || fail "the second run's build did some work: $(head -20 <<<"$log")"
[ "$(<"$rundir/server/server.pid")" = "$first_server" ] || fail "the second run started another server"
newer=$(cd "$build" && find . -newer "$marker" \( -name '*.o' -o -name '*.a' -o -name lorenta -o -name lorenta-server \) -print)
[ -z "$newer" ] || fail "the second run wrote build outputs: $newer"

# A rebuilt server takes the place of the running one, at the same address.
touch "$build/server/lorenta-server"
sleep 1
run_steps >/dev/null || fail "the run after a rebuilt server failed"
[ "$(<"$rundir/server/server.pid")" != "$first_server" ] || fail "the old server kept running after a rebuild"
! kill -0 "$first_server" 2>/dev/null || fail "the old server was not stopped"
[ "$(<"$rundir/server/port")" = "$first_port" ] || fail "the new server moved to another port"
[ "$(curl -s -o /dev/null -w '%{http_code}' "$SERVER_URL/nowhere")" = 404 ] || fail "the new server does not answer"
echo "check_rerun: a second run configures nothing, compiles nothing, applies no migration; a rebuilt server is restarted"
