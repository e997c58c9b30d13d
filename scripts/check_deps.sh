#!/usr/bin/env bash
# Keeps scripts/deps.sh complete: every package folder the CMake configure step found under /usr must
# belong to a package that deps.sh names, or to a hard dependency (Depends, not Recommends) of one.
#   check_deps.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache="${1:?usage: check_deps.sh BUILD_DIR}/CMakeCache.txt"
[ -f "$cache" ] || { echo "no CMake cache at $cache" >&2; exit 2; }

mapfile -t listed < <("$here/scripts/deps.sh" --list)
# The closure of the listed packages over hard dependencies, without architecture suffixes.
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
            --no-replaces --no-enhances "${listed[@]}" 2>/dev/null \
          | sed -n 's/^\([^ <][^ ]*\)$/\1/p; s/^ *\(Pre\)\?Depends: \([^<][^ ]*\)$/\2/p' \
          | sed 's/:.*$//' | sort -u)
[ -n "$closure" ] || { echo "apt-cache depends gave nothing: run apt-get update first" >&2; exit 2; }

missing=()
while IFS= read -r dir; do
  [ -d "$dir" ] || continue
  # A folder can hold files of several packages (Qt6OpenGL has qt6-base-dev's plugin list): the
  # package is the one that owns its config file.
  name=$(basename "$dir")
  config=""
  for f in "$dir/${name}Config.cmake" "$dir/${name,,}-config.cmake"; do [ -f "$f" ] && config=$f && break; done
  owners=$(dpkg -S "${config:-$dir}" 2>/dev/null | sed 's/: .*$//' | tr ',' '\n' | sed 's/^ *//; s/:.*$//' | sort -u)
  [ -n "$owners" ] || continue
  if ! grep -qxF -f <(printf '%s\n' $owners) <<<"$closure"; then
    missing+=("$(printf '%s' "$owners" | tr '\n' '/') (for $dir)")
  fi
done < <(sed -n 's/^[A-Za-z0-9_]*_DIR:[A-Z]*=\(\/usr\/.*\)$/\1/p' "$cache" | sort -u)

if ((${#missing[@]})); then
  echo "scripts/deps.sh does not install these packages that the build found:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "deps check: every package folder of the build comes from scripts/deps.sh"
