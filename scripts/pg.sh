#!/usr/bin/env bash
# A throw-away PostgreSQL cluster in a folder of our own; the system's cluster is never touched.
#   pg.sh start DIR   initdb when new, start on a free 127.0.0.1 port (the folder's last one when it is
#                     free, so servers that knew it find it again), print the port
#   pg.sh stop DIR    stop it
#   pg.sh port DIR    print the port of a running cluster (exit 1 when it is not running)
set -euo pipefail
cmd=${1:?usage: pg.sh start|stop|port DIR}
dir=$(mkdir -p "${2:?usage: pg.sh start|stop|port DIR}" && cd "$2" && pwd)
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
data="$dir/data"

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

running() { [ -f "$data/postmaster.pid" ] && as_owner "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1; }

case "$cmd" in
  start)
    if running; then cat "$dir/port"; exit 0; fi
    if [ ! -f "$data/PG_VERSION" ]; then
      [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
      as_owner "$bin/initdb" -D "$data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
    fi
    saved=$(cat "$dir/port" 2>/dev/null || true)
    port=$(python3 - "$saved" <<'PY'
import socket, sys
def bind(port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)   # as PostgreSQL binds
    try:
        s.bind(("127.0.0.1", port))
        return s.getsockname()[1]
    except OSError:
        return None
    finally:
        s.close()
saved = sys.argv[1]
print((saved.isdigit() and bind(int(saved))) or bind(0))
PY
)
    # Logical replication level lets the local backend follow changes if it wants to.
    as_owner "$bin/pg_ctl" -D "$data" -l "$dir/postgres.log" -w -t 60 \
      -o "-p $port -k $data -c listen_addresses=127.0.0.1 -c wal_level=logical -c max_connections=200 -c fsync=off" \
      start >/dev/null
    echo "$port" > "$dir/port"
    echo "$port"
    ;;
  stop)
    if running; then as_owner "$bin/pg_ctl" -D "$data" -m fast -w stop >/dev/null; fi
    ;;
  port)
    running && cat "$dir/port"
    ;;
  *) echo "usage: pg.sh start|stop|port DIR" >&2; exit 2 ;;
esac
