#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time.
#   fuzz.sh [SECONDS]   (default 60 per target; LORENTA_FUZZ_SECONDS also sets it)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${LORENTA_FUZZ_SECONDS:-60}}
build=${LORENTA_FUZZ_BUILD:-$here/build-fuzz}

"$here/scripts/deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-19 -DLORENTA_FUZZ=ON >/dev/null
targets=$(cd "$here/server/fuzz" && ls *.cpp | sed 's/\.cpp$//; s/^/fuzz_/')
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $targets >"$build/fuzz-build.log" 2>&1 \
  || { tail -60 "$build/fuzz-build.log" >&2; exit 1; }

for t in $targets; do
  name=${t#fuzz_}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  [ -d "$here/server/fuzz/corpus/$name" ] && cp -n "$here/server/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  echo "fuzzing $name for ${seconds}s"
  (cd "$build" && "$build/server/fuzz/$t" -max_total_time="$seconds" -max_len=65536 -print_final_stats=0 "$corpus" \
     >"$build/$t.log" 2>&1) || { tail -40 "$build/$t.log" >&2; echo "fuzz target $t failed" >&2; exit 1; }
done
echo "fuzzing passed"
