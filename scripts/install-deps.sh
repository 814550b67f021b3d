#!/usr/bin/env bash
# Installs the Debian packages that are missing: for the demo (the compiler, the module
# decoder and the sound library; pipewire-alsa or pulseaudio make the sound audible, and
# without them the demo plays silently), or for building and testing everything (openmpt123
# renders the modules that the tests compare vorn's sound with), with any extra packages named.
# Usage: scripts/install-deps.sh demo | scripts/install-deps.sh [extra package ...]
set -euo pipefail

if [ "${1:-}" = demo ]; then
    packages=(cmake make g++ pkg-config libopenmpt-dev libasound2-dev libarchive-dev libsystemd-dev
              libsqlite3-dev libebur128-dev)
else
    # openmpt123: the reference render the sound tests compare with; groff-base, dpkg-dev,
    # binutils and lintian: the manual page and package tests; strace: the benchmark that
    # counts the loader's system calls; libarchive-tools: bsdtar, which packs the archives
    # the tests play; tmux and screen: the tests and the benchmark that run the programs
    # inside them; ffmpeg: ffprobe reads back the WAV files' tags; dbus-daemon, dbus-bin and
    # playerctl: a private session bus, its monitor and a media control client for the MPRIS
    # tests.
    packages=(cmake make g++ pkg-config libopenmpt-dev libasound2-dev libgtest-dev libbenchmark-dev
              libvterm-dev libebur128-dev openmpt123 groff-base dpkg-dev binutils lintian strace libarchive-dev
              libarchive-tools tmux screen ffmpeg libsystemd-dev dbus-daemon dbus-bin playerctl libsqlite3-dev "$@")
fi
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
