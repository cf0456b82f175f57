#!/usr/bin/env bash
# Installs the Debian packages and locales that building and testing Tavrin need.
# Idempotent: when everything is already there it only checks and returns.
set -euo pipefail

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi

packages=(
  g++ clang clang-format-14 cmake ninja-build pkg-config lld
  libgtest-dev libicu-dev libclang-rt-14-dev
  libpcre2-dev libzip-dev libpugixml-dev python3-openpyxl
  qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev libqt6svg6 libgl-dev xvfb xauth fonts-dejavu-core
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales that the regional-settings tests read (the tool's own texts are Croatian).
wanted_locales=(hr_HR.UTF-8 de_DE.UTF-8 en_US.UTF-8)
generate=0
for l in "${wanted_locales[@]}"; do
  if ! locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}"; then
    generate=1
    grep -qx "$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  fi
done
if ((generate)); then
  echo "setup: generating locales ${wanted_locales[*]}"
  "${as_root[@]}" locale-gen >/dev/null
fi
