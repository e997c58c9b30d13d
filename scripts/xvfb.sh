#!/usr/bin/env bash
# xvfb.sh SCREEN COMMAND...: runs COMMAND on a virtual X display of its own (SCREEN as 1440x900x24)
# and ends the display after it. Not xvfb-run -a: that one takes the first display number without
# a lock file and only then starts Xvfb on it, so two started at the same moment on a shared
# machine can pick the same number, and one fails. Xvfb -displayfd takes a free number itself.
set -euo pipefail
screen=$1
shift
numberfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$numberfile" 2>"$numberfile.log" &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -f "$numberfile" "$numberfile.log"
}
trap cleanup EXIT
# The number is written once the display takes clients; the bound only stops a hang.
for _ in $(seq 1 300); do
  [ -s "$numberfile" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb stopped at start:" >&2; cat "$numberfile.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$numberfile" ] || { echo "Xvfb took no display in 30 s" >&2; exit 1; }
DISPLAY=:$(tr -d '[:space:]' <"$numberfile")
export DISPLAY
"$@"
