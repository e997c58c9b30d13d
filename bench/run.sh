#!/usr/bin/env bash
# Builds in release mode, seeds a throw-away cluster with years of two businesses' data, runs each
# benchmark several times and writes bench/RESULTS.md (median, spread, ratio to its reference).
#   bench/run.sh            the full run (installs wrk and LibreOffice when missing)
#   bench/run.sh --tiny     each benchmark once on two weeks of data, in the test build (CI)
#   bench/run.sh --only-server   B1 and B2 alone (the local server against libpq and pgbench),
#                           building only what they need; prints the results, bench/RESULTS.md is kept
#   bench/run.sh --only NAME     bench/NAME.cpp alone, building only what it needs; its rows of
#                           bench/RESULTS.md are replaced, the others kept
set -euo pipefail
tiny="" only_server="" only=""
[ "${1:-}" = "--tiny" ] && tiny=1
[ "${1:-}" = "--only-server" ] && only_server=1
[ "${1:-}" = "--only" ] && only=${2:?"--only needs a benchmark name (bench/NAME.cpp)"}
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "$tiny" ]; then
  export LORENTA_BUILD=${LORENTA_BUILD:-$here/build}
else
  export LORENTA_BUILD=${LORENTA_BUILD:-$here/build-bench} LORENTA_BUILD_TYPE=Release
fi
source "$here/scripts/common.sh"
[ -z "${DISPLAY:-}" ] && export QT_QPA_PLATFORM=offscreen

"$here/scripts/deps.sh"
need=(wrk)
[ -z "$tiny" ] && [ -z "$only_server" ] && [ -z "$only" ] && need+=(libreoffice-calc)
missing=()
for p in "${need[@]}"; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p"); done
if ((${#missing[@]})); then
  echo "Installing for the benchmarks: ${missing[*]}"
  "$here/scripts/apt_install.sh" "${missing[@]}"
fi
if [ -n "$only_server" ] || [ -n "$only" ]; then
  lorenta_configure
  cmake --build "$build" -j"$jobs" --target lorenta-server "bench_${only:-rest_latency}" >"$build/build.log" 2>&1 ||
    { tail -40 "$build/build.log" >&2; exit 1; }
elif [ -z "$tiny" ]; then
  lorenta_build
fi

if [ -n "$tiny" ]; then days=14 runs=1 requests=20 duration=5s; else days=$((5 * 365)) runs=5 requests=300 duration=10s; fi

pgdir="$build/pg-bench"
out="$build/bench-out"
mkdir -p "$out"
cleanup() {
  [ -n "${SERVER_PID:-}" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  "$here/scripts/pg.sh" stop "$pgdir" || true
}
trap cleanup EXIT

echo "Seeding $days days of two businesses…"
lorenta_database "$pgdir" lorenta_bench fresh
psql "$PG_CONN" -X -q -v days="$days" -f "$here/bench/seed.sql" >/dev/null
lorenta_server "$pgdir/server" 0

usaha=USH-BEN-MAL-001
token=$(curl -sf -X POST "$SERVER_URL/auth/v1/token?grant_type=password" \
  -H "apikey: $ANON_KEY" -H 'Content-Type: application/json' \
  -d '{"email":"user1@usaha1.bench","password":"bench-password"}' |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["access_token"])')

results="$out/results.txt"
: > "$results"
run() { local o; o=$("$@"); echo "$o" >> "$results"; grep -v '^RESULT' <<<"$o" || true; }
tool() { echo "$build/bench/bench_$1"; }
common=(--url "$SERVER_URL" --anon "$ANON_KEY" --token "$token" --conninfo "$PG_CONN" --usaha "$usaha"
        --email user1@usaha1.bench --password bench-password --runs "$runs")

# B1 and B2, unless one benchmark alone was asked for.
if [ -z "$only" ]; then
echo "B1: one-row REST read against the same transaction through libpq"
run "$(tool rest_latency)" "${common[@]}" --requests "$requests"

echo "B2: small-read throughput under 50 connections against pgbench"
# pgbench runs the server's transaction for the read (role, claims, query in one pipeline), so
# both sides pay for row-level security.
python3 - "$token" "$usaha" > "$out/pgbench.sql" <<'PY'
import base64, json, sys
token, usaha = sys.argv[1], sys.argv[2]
payload = token.split(".")[1]
claims = json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))
claims["role"] = "authenticated"
q = lambda s: "'" + s.replace("'", "''") + "'"
print("\\startpipeline")
print("begin isolation level read committed read only;")
# A space after each colon: pgbench reads ":name" in a script as a variable.
print(f"select set_config('role', 'authenticated', true), set_config('request.jwt.claims', {q(json.dumps(claims))}, true), "
      f"set_config('request.jwt.claim.sub', {q(claims['sub'])}, true);")
print(f"select id_usaha, nama_usaha, lokasi from public.usaha where id_usaha = {q(usaha)};")
print("commit;")
print("\\endpipeline")
PY
url="$SERVER_URL/rest/v1/usaha?select=id_usaha,nama_usaha,lokasi&id_usaha=eq.$usaha"
srv_rps=() pg_rps=() p95=()
for _ in $(seq 1 "$runs"); do
  w=$(BENCH_ANON="$ANON_KEY" BENCH_TOKEN="$token" wrk -t4 -c50 -d"$duration" -s "$here/bench/wrk_p95.lua" "$url")
  srv_rps+=("$(awk '/^RPS/ {print $2}' <<<"$w")"); p95+=("$(awk '/^P95_US/ {print $2}' <<<"$w")")
  errors=$(awk '/^ERRORS/ {print $2}' <<<"$w")
  [ "$errors" = "0" ] || echo "  wrk saw $errors failed requests"
  pg=$(pgbench -n -M prepared -c 50 -j 4 -T "${duration%s}" -f "$out/pgbench.sql" "$PG_CONN" 2>"$out/pgbench.err") ||
    { echo "  pgbench failed:"; tail -3 "$out/pgbench.err"; }
  pg_rps+=("$(awk '/^tps/ {print $3; exit}' <<<"$pg")")
done
python3 - "$results" "${srv_rps[*]}" "${pg_rps[*]}" "${p95[*]}" <<'PY'
import statistics, sys
path, srv, pg, p95 = sys.argv[1], *[list(map(float, a.split())) or [0.0] for a in sys.argv[2:]]
m, r = statistics.median(srv), statistics.median(pg)
line = "|".join(["RESULT", "B2", "small-read throughput, 50 connections (lorenta-server via wrk)", "req/s",
                 f"{m:.0f}", f"{min(srv):.0f}..{max(srv):.0f}", "pgbench, the same transaction",
                 f"{r:.0f}", f"{r / m:.2f}" if m and r else "-", f"p95 latency {statistics.median(p95) / 1000:.2f} ms"])
print(line); open(path, "a").write(line + "\n")
PY

fi

[ -n "$only_server" ] && { echo "Server benchmarks done:"; grep '^RESULT|B[12]|' "$results"; exit 0; }

benches=(client_read save_day pdf_report startup dashboard_charts log_page save_laba_bersih laporan_lb laporan_stok save_bahan_pokok stok_day)
[ -n "$only" ] && benches=("$only")
for b in "${benches[@]}"; do
  [ -x "$(tool $b)" ] || { echo "bench_$b is not built; skipped"; continue; }
  echo "bench_$b"
  extra=()
  [ -n "$tiny" ] && extra+=(--tiny)
  run "$(tool $b)" "${common[@]}" --out "$out" "${extra[@]}"
done

[ -n "$tiny" ] && { echo "Tiny run done: $(grep -c '^RESULT' "$results") results"; exit 0; }

if [ -n "$only" ]; then
  # The rows of this benchmark's ids take the place of the old ones; new ids go after the last row.
  python3 - "$results" "$here/bench/RESULTS.md" "$only" "$runs" <<'PY'
import datetime, sys
results, path, name, runs = sys.argv[1:5]
new = []
for line in open(results):
    if line.startswith("RESULT|"):
        f = line.rstrip("\n").split("|")
        new.append((f[1], f"| {f[1]} | {f[2]} | {f[4]} {f[3]} | {f[5]} | {f[6]} | {f[7]} | {f[8]} | {f[9]} |"))
ids = {i for i, _ in new}
out, placed = [], False
for line in open(path).read().splitlines():
    cells = line.split("|")
    if line.startswith("| ") and len(cells) > 2 and cells[1].strip() in ids:
        if not placed:
            out.extend(row for _, row in new)
            placed = True
        continue
    out.append(line)
if not placed:
    last = max(i for i, l in enumerate(out) if l.startswith("| "))
    out[last + 1:last + 1] = [row for _, row in new]
day = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
out += ["", f"{', '.join(sorted(ids))}: from a later `bench/run.sh --only {name}` run ({day}, same machine, "
            f"median of {runs} runs)."]
open(path, "w").write("\n".join(out) + "\n")
PY
  echo "Updated bench/RESULTS.md with the rows of bench_$only"
  exit 0
fi

{
  echo "# Benchmark results"
  echo
  echo "Machine: $(nproc) cores, $(free -g | awk '/^Mem/ {print $2}') GiB; $(date -u +%Y-%m-%d). Data: two businesses,"
  echo "$days days each (bench/seed.sql). Each figure is the median of $runs runs, with the smallest and"
  echo "largest run beside it; the ratio is the figure against its reference on the same machine in the same"
  echo "run (above 1: slower, or less throughput, than the reference)."
  echo
  echo "| id | what | median | spread | reference | reference median | ratio | note |"
  echo "|---|---|---|---|---|---|---|---|"
  awk -F'|' '/^RESULT/ {printf "| %s | %s | %s %s | %s | %s | %s | %s | %s |\n", $2, $3, $5, $4, $6, $7, $8, $9, $10}' "$results"
} > "$here/bench/RESULTS.md"
echo "Wrote bench/RESULTS.md"
