#!/bin/sh
# The demo: installs a compiler and the libraries vorn plays with where missing, builds the
# programs into build-demo/, writes a folder of generated modules with the vornload.cfg that
# vorncfg would write for it, and starts the loader there. Without a sound device the songs
# play silently, and the now-playing screen says what to install.
set -eu

root=$(cd -- "$(dirname -- "$0")/.." && pwd)
build="$root/build-demo" # apart from build/, which holds the tests
demo="$build/demo"

"$root/scripts/install-deps.sh" demo
cmake -S "$root" -B "$build" -DVORN_TESTS=OFF -DVORN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vornload vorn make_demo_modules >/dev/null

"$build/tools/make_demo_modules" "$demo"

# Two lines, each ended by CR LF: modPath, then playerPath (the folder of the built vorn).
# Both relative to the demo folder, where the loader runs: the project's own path, however
# long or whatever characters it holds, never reaches the settings or the command line.
printf '%s\r\n%s\r\n' "./" "../player/" > "$demo/vornload.cfg"

cd -- "$demo"
exec "$build/loader/vornload"
