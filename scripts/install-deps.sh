#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, where they are missing.
# Usage: scripts/install-deps.sh [extra package ...]
set -euo pipefail

packages=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev libvterm-dev xmp "$@")
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
run_as_root=()
[ "$(id -u)" -eq 0 ] || run_as_root=(sudo)
"${run_as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
