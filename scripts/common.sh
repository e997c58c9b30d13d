# Shared by run.sh and test.sh: build, the throw-away cluster, the local backend server.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LORENTA_BUILD:-$here/build}
jobs=${LORENTA_JOBS:-$(nproc)}
# The one compiler the project builds with (scripts/deps.sh installs it).
cxx=clang++-19
export PGOPTIONS="-c client_min_messages=warning"
# Let checkouts in sibling folders share cached objects (paths are hashed relative to the parent).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$here")} CCACHE_NOHASHDIR=true

# lorenta_build [TARGET...]: configures the build the one way every script does (so that none undoes
# another's: the backend is chosen when the application starts, not here) and builds the targets,
# all of them when none is named.
lorenta_build() {
  cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="${LORENTA_BUILD_TYPE:-Debug}" >/dev/null
  local targets=()
  (($#)) && targets=(--target "$@")
  if ! cmake --build "$build" -j"$jobs" "${targets[@]}" >"$build/build.log" 2>&1; then
    grep -E -B2 -A6 'error|Error' "$build/build.log" | head -120 >&2
    echo "Build failed; the whole log is $build/build.log" >&2
    return 1
  fi
  grep -E 'warning:' "$build/build.log" >&2 || true
}

# lorenta_database DIR DBNAME [fresh]: starts the cluster in DIR, makes DBNAME, applies the schema.
# Sets PG_PORT and PG_CONN.
lorenta_database() {
  local dir=$1 db=$2 fresh=${3:-}
  PG_PORT=$("$here/scripts/pg.sh" start "$dir")
  local admin="host=127.0.0.1 port=$PG_PORT user=postgres dbname=postgres"
  if [ -n "$fresh" ]; then
    psql "$admin" -X -q -c "drop database if exists $db with (force)" >/dev/null
  fi
  if ! psql "$admin" -X -tA -c "select 1 from pg_database where datname = '$db'" | grep -q 1; then
    psql "$admin" -X -q -c "create database $db" >/dev/null
  fi
  PG_CONN="host=127.0.0.1 port=$PG_PORT user=postgres dbname=$db"
  "$here/scripts/migrate.sh" "$PG_CONN" --local
}

# lorenta_server DIR PORT: starts lorenta-server on PORT over PG_CONN with its data in DIR,
# waits until it answers. Sets SERVER_PID, SERVER_URL and ANON_KEY.
lorenta_server() {
  local dir=$1 port=$2 bin="$build/server/lorenta-server"
  mkdir -p "$dir"
  rm -f "$dir/ready"
  "$bin" --db "$PG_CONN" --port "$port" --data-dir "$dir" >"$dir/server.log" 2>&1 &
  SERVER_PID=$!
  echo "$SERVER_PID" > "$dir/server.pid"
  for _ in $(seq 1 150); do
    [ -f "$dir/ready" ] && break
    if ! kill -0 "$SERVER_PID" 2>/dev/null; then
      echo "lorenta-server stopped at start; its log:" >&2; cat "$dir/server.log" >&2; return 1
    fi
    sleep 0.2
  done
  [ -f "$dir/ready" ] || { echo "lorenta-server did not become ready" >&2; return 1; }
  SERVER_URL="http://127.0.0.1:$port"
  ANON_KEY=$(cat "$dir/anon_key")
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
