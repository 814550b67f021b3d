#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [build directory] [cmake options ...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
shift || true
scripts/install-deps.sh
cmake -S . -B "$build" -DVORN_TESTS=ON "$@"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"
