#!/usr/bin/env bash
# apt_install.sh PACKAGE...: installs Debian packages, waiting for a package lock another installer holds
# (a desktop's updater, a second checkout) instead of failing at once.
set -euo pipefail
sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
# dpkg's own wait covers install; apt-get update's lists lock has none, so it is retried.
apt_opts=(-o DPkg::Lock::Timeout=600)
waited=0
until out=$("${sudo_cmd[@]}" apt-get "${apt_opts[@]}" update -qq 2>&1); do
  if ! grep -q 'Could not get lock' <<<"$out" || ((waited >= 600)); then
    echo "$out" >&2; exit 1
  fi
  ((waited == 0)) && echo "Waiting for another package installer to finish..." >&2
  sleep 5; waited=$((waited + 5))
done
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${apt_opts[@]}" install -y -qq --no-install-recommends "$@" >/dev/null
