#!/bin/sh
# Builds the kernel's NTFS driver (ntfs3) for a Debian 12 kernel that is
# built without it, out of tree: its sources from linux-source-6.1, built
# against that kernel's headers. Cached: a module already built for the
# release is kept, and builds racing for the same cache wait for one
# another.
#
#   tests/lab/build_ntfs3.sh CACHE_DIRECTORY RELEASE
#
# Prints the module's path; exits 1, saying what is missing, if it cannot.
set -eu
[ "$#" -eq 2 ] || { echo "usage: build_ntfs3.sh CACHE_DIRECTORY RELEASE" >&2; exit 2; }
cache=$1
release=$2
module=$cache/$release/ntfs3.ko
if [ -s "$module" ]; then
    echo "$module"
    exit 0
fi

headers=/usr/src/linux-headers-$release
source_archive=/usr/src/linux-source-6.1.tar.xz
[ -e "$headers/Makefile" ] || { echo "build_ntfs3: $headers is missing (linux-headers-$release)" >&2; exit 1; }
[ -e "$source_archive" ] || { echo "build_ntfs3: $source_archive is missing (linux-source-6.1)" >&2; exit 1; }

mkdir -p "$cache/$release"
exec 9>"$cache/$release/.lock"
flock 9
if [ -s "$module" ]; then
    echo "$module"
    exit 0
fi
work=$(mktemp -d "$cache/$release/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
tar -xJf "$source_archive" -C "$work" --strip-components=3 --wildcards 'linux-source-6.1/fs/ntfs3/*'
if ! make -C "$headers" M="$work" CONFIG_NTFS3_FS=m \
    modules >"$work/build.log" 2>&1; then
    tail -n 20 "$work/build.log" >&2
    echo "build_ntfs3: the module did not build" >&2
    exit 1
fi
# Without its debugging sections, which the guest would only load and drop.
strip --strip-debug -o "$module.new" "$work/ntfs3.ko"
mv "$module.new" "$module"
echo "$module"
