#!/usr/bin/env bash
# The Debian package as a user gets it: made by cpack from the build tree, what it holds, the
# libraries it depends on, lintian's verdict, and the programs unpacked from it.
# Usage: tests/package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail

build=$1
source=$2
version=$3
programs=(vornload vorncfg vorn)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Into a folder of its own, so that the build tree gets no package files.
arch=$(dpkg --print-architecture)
deb="$work/out/vorn_${version}_${arch}.deb"
if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack could not make the package"
fi
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$work/out")"

# From a folder whose path holds [ or ], cpack would make a package without files: refused.
odd="$work/a b[c]/out"
if (cd "$build" && cpack -G DEB -B "$odd") >"$work/odd.log" 2>&1; then
    fail "cpack made a package in a folder with brackets: $(ls "$odd")"
fi
if ! tr -s ' \n' '  ' <"$work/odd.log" | grep -q "whose path holds \[ or \]"; then
    cat "$work/odd.log"
    fail "cpack gave no reason for the refusal"
fi

contents=$(dpkg-deb -c "$deb" | awk '{ print $1, $6 }')
echo "$contents"
expect_entry() { # mode path
    grep -qxF -- "$1 $2" <<<"$contents" || fail "the package holds no $2 with mode $1"
}
for program in "${programs[@]}"; do
    expect_entry -rwxr-xr-x "./usr/bin/$program"
    expect_entry -rw-r--r-- "./usr/share/man/man1/$program.1.gz"
done
expect_entry -rw-r--r-- ./usr/share/doc/vorn/copyright
expect_entry -rw-r--r-- ./usr/share/doc/vorn/changelog.gz

changelog_version=$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
    fail "packaging/changelog's newest entry is $changelog_version, the project is $version"

dpkg -x "$deb" "$work/root"
for program in "${programs[@]}"; do
    answer=$(timeout 10 "$work/root/usr/bin/$program" --version </dev/null) ||
        fail "the unpacked $program --version failed"
    [ "$answer" = "$program $version" ] || fail "the unpacked $program --version says: $answer"
    gzip -dc "$work/root/usr/share/man/man1/$program.1.gz" | cmp -s - "$source/man/$program.1" ||
        fail "the package's $program.1 is not man/$program.1"
done

# Depends must name the package of every library the programs load, and nothing else.
owner() { # path of a library: the package that installed it
    local path=$1 alias
    case $path in
    /usr/*) alias=${path#/usr} ;; # a merged /usr: dpkg may know either name
    *) alias=/usr$path ;;
    esac
    for candidate in "$path" "$alias" "$(readlink -f "$path")"; do
        dpkg -S "$candidate" 2>/dev/null | sed -n 's/^\([^:,]*\)[:,].*/\1/p' | head -n 1 | grep . &&
            return 0
    done
    fail "no package owns $path"
}
needed=()
for program in "${programs[@]}"; do
    binary="$work/root/usr/bin/$program"
    for soname in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        # "name => path (address)", or for the dynamic loader "path (address)".
        path=$(ldd "$binary" | awk -v name="$soname" '
            $1 == name && $3 ~ /^\// { print $3 }
            $1 ~ /^\// && $2 != "=>" && substr($1, length($1) - length(name)) == "/" name { print $1 }
        ' | head -n 1)
        [ -n "$path" ] || fail "$program needs $soname, which is not found"
        package=$(owner "$path") || exit 1
        needed+=("$package")
    done
done
# vornload and vorncfg use the C library alone: the loader loads libsqlite3 itself, and only
# where an index exists.
for program in vornload vorncfg; do
    beyond=$(readelf -d "$work/root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
        grep -v -e '^libc\.so\.' -e '^ld-linux' || true)
    [ -z "$beyond" ] || fail "$program needs $(echo $beyond) beyond the C library"
done
expected=$(printf '%s\n' "${needed[@]}" | sort -u)
depends=$(dpkg-deb -f "$deb" Depends || true)
named=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (:].*//; /^$/d' | sort -u)
echo "Depends: $depends"
[ "$named" = "$expected" ] ||
    fail "Depends names $(echo $named), the programs' libraries come from $(echo $expected)"

# lintian ends with a failure status on any error; warnings are shown but allowed.
lintian --fail-on error "$deb" || fail "lintian found errors"
echo "package test passed: $(basename "$deb")"
