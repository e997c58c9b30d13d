#!/usr/bin/env bash
# Checks that choosing a backend rebuilds nothing: after scripts/test.sh's build, the build of
# scripts/run.sh compiles no object, nor does it again with another port and key; and a change of a
# build setting itself (a hosted build's URL) recompiles the one file that holds the settings.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$here/scripts/deps.sh"
marker="$build/.rebuild-marker"
# rebuilt: the objects written since the marker, one a line, relative to the build.
rebuilt() { (cd "$build" && find . -name '*.o' -newer "$marker" | sed 's|^\./||' | sort); }
mark() { touch "$marker"; sleep 1; }
fail() { echo "check_rebuild: $*" >&2; exit 1; }

lorenta_build   # as scripts/test.sh does
mark
LORENTA_PORT=54321 lorenta_build lorenta lorenta-server   # as scripts/run.sh does
[ -z "$(rebuilt)" ] || fail "scripts/run.sh recompiled after scripts/test.sh's build: $(rebuilt | tr '\n' ' ')"

mark
LORENTA_PORT=54399 LORENTA_SUPABASE_ANON_KEY=another.anon.key lorenta_build lorenta lorenta-server
[ -z "$(rebuilt)" ] || fail "another port and key recompiled: $(rebuilt | tr '\n' ' ')"

old_url=$(sed -n 's/^LORENTA_SUPABASE_URL:STRING=//p' "$build/CMakeCache.txt")
restore() { cmake -S "$here" -B "$build" -DLORENTA_SUPABASE_URL="$old_url" >/dev/null; }
trap restore EXIT
mark
cmake -S "$here" -B "$build" -DLORENTA_SUPABASE_URL="https://rebuild-check.example" >/dev/null
cmake --build "$build" -j"$jobs" --target lorenta lorenta-server >"$build/build.log" 2>&1 || fail "the build failed; see $build/build.log"
expected="platform/CMakeFiles/lorenta_platform.dir/app_settings.cpp.o"
[ "$(rebuilt)" = "$expected" ] || fail "a new backend URL recompiled more than $expected: $(rebuilt | tr '\n' ' ')"
restore
trap - EXIT
lorenta_build lorenta lorenta-server
echo "check_rebuild: a backend of another port or key rebuilds nothing; a build setting, one file"
