#!/bin/sh
# The demo: installs a compiler and a module player where missing, builds the programs into
# build-demo/, writes a folder of generated modules with the vornload.cfg that vorncfg would
# write for it, and starts the loader there. Without a module player it still starts; picking a
# file then says what to install.
set -eu

root=$(cd -- "$(dirname -- "$0")/.." && pwd)
build="$root/build-demo" # apart from build/, which holds the tests
demo="$build/demo"

"$root/scripts/install-deps.sh" demo
cmake -S "$root" -B "$build" -DVORN_TESTS=OFF -DVORN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vornload vorn make_demo_modules >/dev/null

"$build/tools/make_demo_modules" "$demo"

# Two lines, each ended by CR LF: modPath, then playerPath (the folder of the built vorn).
mod_path="$demo/"
player_path="$build/bridge/"
printf '%s\r\n%s\r\n' "$mod_path" "$player_path" > "$demo/vornload.cfg"
if [ $((${#mod_path} + ${#player_path})) -gt 107 ]; then
    echo "demo: the two paths are longer than the loader's command line allows;" >&2
    echo "      move the project to a shorter path." >&2
fi

cd -- "$demo"
exec "$build/loader/vornload"
