#!/usr/bin/env bash
# Installs what the build, the tests and the local run need on Debian bookworm.
# Idempotent and quiet when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config git python3 ccache
  qt6-base-dev qt6-svg-dev qcoro-qt6-dev qt6-charts-dev qt6-pdf-dev qt6-websockets-dev qt6-httpserver-dev
  qtkeychain-qt6-dev libqt6opengl6-dev libgl-dev libxkbcommon-dev qt6-qpa-plugins
  postgresql-15 postgresql-contrib postgresql-15-pgtap libpq-dev
  poppler-utils xvfb xauth fonts-dejavu-core wrk
  nodejs clang-19 libclang-rt-19-dev
)
# deps.sh --list: the packages above, one a line (scripts/check_deps.sh reads them).
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}" npm
  exit 0
fi

# deps.sh --run: what scripts/run.sh needs, without the conformance suite's client.
for_run=""
[ "${1:-}" = "--run" ] && for_run=1

# The list found installed is kept in a stamp; while the package database has not changed since,
# the check is skipped.
pkg_stamp="$here/.deps/packages.stamp"
printf -v want '%s\n' "${packages[@]}"
seen=""
if [ -f "$pkg_stamp" ] && [ "$pkg_stamp" -nt /var/lib/dpkg/status ]; then
  IFS= read -r -d '' seen <"$pkg_stamp" || true   # the whole file: it holds no NUL to stop at
fi
if [ "$seen" != "$want" ] || ! command -v npm >/dev/null; then
  # One query for the whole list: a package is there when some instance of it is installed.
  declare -A installed=()
  while read -r name status; do
    [ "$status" = installed ] && installed[$name]=1
  done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
  missing=()
  for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  command -v npm >/dev/null || missing+=(npm)
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    "$here/scripts/apt_install.sh" "${missing[@]}"
  fi
  mkdir -p "$here/.deps"
  printf '%s' "$want" >"$pkg_stamp"
fi

# The conformance suite's official client, pinned by its lock file.
conf="$here/tests/conformance"
if [ -z "$for_run" ] && [ -f "$conf/package-lock.json" ]; then
  stamp="$conf/node_modules/.lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$conf/package-lock.json" "$stamp"; then
    (cd "$conf" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    cp "$conf/package-lock.json" "$stamp"
  fi
fi

# The Poppins font files (SIL Open Font License) from npm; the build embeds them when present and
# falls back to a close sans-serif otherwise.
fonts="$here/.deps/fonts"
if [ ! -f "$fonts/node_modules/@fontsource/poppins/files/poppins-latin-400-normal.woff2" ]; then
  mkdir -p "$fonts"
  (cd "$fonts" && npm install --no-audit --no-fund --no-save --loglevel=error @fontsource/poppins@5.3.0 >/dev/null) \
    || echo "Poppins could not be fetched from npm; the application uses a close sans-serif." >&2
fi

# The Arimo font files (SIL Open Font License) from npm, the typeface of the report PDFs: the build
# embeds them, so a PDF's pages break alike on every machine.
pdf_fonts="$here/.deps/pdf-fonts"
if [ ! -f "$pdf_fonts/node_modules/@fontsource/arimo/files/arimo-latin-700-normal.woff2" ]; then
  mkdir -p "$pdf_fonts"
  (cd "$pdf_fonts" && npm install --no-audit --no-fund --no-save --loglevel=error @fontsource/arimo@5.3.0 >/dev/null) \
    || echo "Arimo could not be fetched from npm; report PDFs use the machine's Helvetica." >&2
fi

# The Material Design icon SVGs (Apache-2.0) from npm; the build embeds the ones the pages use.
icons="$here/.deps/icons"
if [ ! -f "$icons/node_modules/@material-design-icons/svg/package.json" ] \
   || ! grep -q '"version": "0.14.15"' "$icons/node_modules/@material-design-icons/svg/package.json"; then
  mkdir -p "$icons"
  (cd "$icons" && npm install --no-audit --no-fund --no-save --loglevel=error @material-design-icons/svg@0.14.15 >/dev/null) \
    || { echo "The Material Design icons could not be fetched from npm; the build needs them." >&2; exit 1; }
fi
