# Shared by run.sh and test.sh: build, the throw-away cluster, the local backend server.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LORENTA_BUILD:-$here/build}
jobs=${LORENTA_JOBS:-$(nproc)}
# The one compiler the project builds with (scripts/deps.sh installs it).
cxx=clang++-19
export PGOPTIONS="-c client_min_messages=warning"
# Let checkouts in sibling folders share cached objects (paths are hashed relative to the parent).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$here")} CCACHE_NOHASHDIR=true

# One generator for every build folder of ours: Ninja's build with nothing to do costs a fraction of
# the Makefiles' walk over every target.
export CMAKE_GENERATOR=Ninja

# cache_value NAME: the value of NAME in the build's CMake cache (empty when unset).
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null; }

# lorenta_configure: configures the build the one way every script does (so that none undoes
# another's: the backend is chosen when the application starts, not here), and only when the build has
# no cache, or one that differs from these settings, or the downloaded assets changed since (the
# configure looks for them); cmake --build itself configures again when a CMakeLists changed.
# Writes the configure's output to $build/configure.log.
lorenta_configure() {
  local type=${LORENTA_BUILD_TYPE:-Debug} cache="$build/CMakeCache.txt" fresh=()
  # configure.log is written at each configure (the cache is not when nothing in it changed).
  if [ -f "$cache" ] && [ -f "$build/build.ninja" ] && [ -f "$build/configure.log" ] \
     && [ "$(cache_value CMAKE_GENERATOR)" = Ninja ] \
     && [ "$(cache_value CMAKE_CXX_COMPILER)" = "$cxx" ] && [ "$(cache_value CMAKE_BUILD_TYPE)" = "$type" ] \
     && [ -z "$(find "$here/.deps" -mindepth 1 -maxdepth 2 ! -name packages.stamp -newer "$build/configure.log" \
                 2>/dev/null | head -n1)" ]; then
    return 0
  fi
  # A folder of another generator (the Makefiles of older checkouts) cannot switch in place.
  [ -f "$cache" ] && [ "$(cache_value CMAKE_GENERATOR)" != Ninja ] && fresh=(--fresh)
  mkdir -p "$build"
  if ! cmake "${fresh[@]}" -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$type" \
       >"$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    return 1
  fi
}

# lorenta_build [TARGET...]: configures when needed and builds the targets, all of them when none is
# named. The build's output goes to $build/build.log.
lorenta_build() {
  lorenta_configure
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
# waits until it answers. PORT 0 takes a free one. Sets SERVER_PID, SERVER_PORT, SERVER_URL and
# ANON_KEY.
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
  # The ready file names the port: the one asked for, or the one the system chose for 0.
  SERVER_PORT=$(<"$dir/ready")
  SERVER_URL="http://127.0.0.1:$SERVER_PORT"
  ANON_KEY=$(cat "$dir/anon_key")
}

# lorenta_local_backend DIR: scripts/run.sh's backend: the cluster in DIR with the database
# "lorenta" and its schema, and lorenta-server over it (on LORENTA_PORT, 54321 unless set, or a free
# port when that one is taken), each started unless it is running. Sets SERVER_URL and ANON_KEY.
lorenta_local_backend() {
  local rundir=$1
  lorenta_database "$rundir" lorenta
  local srvdir="$rundir/server" port=${LORENTA_PORT:-54321}
  # A server started before lorenta-server was rebuilt would go on answering with the old code.
  if [ -f "$srvdir/server.pid" ] && [ "$build/server/lorenta-server" -nt "$srvdir/server.pid" ]; then
    local old
    old=$(<"$srvdir/server.pid")
    if kill "$old" 2>/dev/null; then
      for _ in $(seq 1 100); do kill -0 "$old" 2>/dev/null || break; sleep 0.1; done
    fi
    [ -f "$srvdir/port" ] && port=$(<"$srvdir/port")
    rm -f "$srvdir/server.pid"
  fi
  if [ -f "$srvdir/server.pid" ] && kill -0 "$(<"$srvdir/server.pid")" 2>/dev/null; then
    [ -f "$srvdir/port" ] && port=$(<"$srvdir/port")
    SERVER_URL="http://127.0.0.1:$port"; ANON_KEY=$(<"$srvdir/anon_key")
  else
    if ! python3 -c "import socket,sys; s=socket.socket(); s.bind(('127.0.0.1',$port))" 2>/dev/null; then
      port=0
    fi
    lorenta_server "$srvdir" "$port"
    echo "$SERVER_PORT" > "$srvdir/port"
  fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
