#!/usr/bin/env bash
# scripts/pg.sh start on a folder it used before comes back on the same port while that port is
# free, so a server that was told the port finds its database again; a taken port gives a new one.
set -euo pipefail
pg="$(cd "$(dirname "$0")/../.." && pwd)/scripts/pg.sh"
dir=$(mktemp -d)
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  "$pg" stop "$dir" || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

first=$("$pg" start "$dir")
"$pg" stop "$dir"
again=$("$pg" start "$dir")
[ "$again" = "$first" ] || fail "restart moved from port $first to $again"
"$pg" stop "$dir"

python3 - "$first" "$dir/held" <<'PY' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()
open(sys.argv[2], "w").close()
time.sleep(600)
PY
holder=$!
for _ in $(seq 1 100); do [ -f "$dir/held" ] && break; sleep 0.1; done
[ -f "$dir/held" ] || fail "could not hold port $first"
moved=$("$pg" start "$dir")
[ "$moved" != "$first" ] || fail "started on port $first although it is taken"
[ "$("$pg" port "$dir")" = "$moved" ] || fail "pg.sh port does not give the new port"
echo "PASS: port $first kept across restarts, $moved when it was taken"
