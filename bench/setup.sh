#!/usr/bin/env bash
# Installs what the benchmark suite needs beyond the build itself: the Lua 5.4 interpreter and
# compiler (reference programs and the compile-speed check) and GNU time (peak memory).
# Python 3 is taken as found on the PATH. Idempotent: when everything is there it only checks.
set -euo pipefail

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi

packages=(lua5.4 time)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "bench setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! command -v python3 >/dev/null; then
  echo "bench setup: python3 is not on the PATH" >&2
  exit 1
fi
