#!/usr/bin/env bash
# Builds and runs the application against the local backend: a PostgreSQL cluster and
# lorenta-server of our own, started when they are not running, the schema applied.
set -euo pipefail
source "$(dirname "$0")/common.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
No display found (DISPLAY and WAYLAND_DISPLAY are empty), so the window cannot open.
Run it on a desktop session, or give it a virtual display:
  xvfb-run -a -s '-screen 0 1440x900x24' scripts/run.sh
MSG
  exit 1
fi

"$here/scripts/deps.sh" --run
# The window and the local backend only; the tests and benchmarks are scripts/test.sh's.
lorenta_build lorenta lorenta-server
lorenta_local_backend "$build/pg-run"
echo "Local backend at $SERVER_URL (database port $PG_PORT); it keeps running after the window closes."

# The backend is chosen at start: another port or key rebuilds nothing. Options given to this
# script (--url, --anon-key, --web-site) win over these.
export LORENTA_SUPABASE_URL="$SERVER_URL" LORENTA_SUPABASE_ANON_KEY="$ANON_KEY" LORENTA_WEB_SITE="$SERVER_URL"
exec "$build/app/lorenta" "$@"
