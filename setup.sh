#!/bin/sh
# Installs what the build and the tests need from Debian's packages (only
# what is missing; safe to run again), then configures and builds into
# build/. With --with-fuzzers it also installs what tests/fuzz needs.
set -eu
cd "$(dirname "$0")"

packages="cmake g++ make nlohmann-json3-dev libgtest-dev libvterm-dev libncurses-dev \
libx86emu-dev seabios vgabios attr e2fsprogs hyperfine"
# The fuzzers need clang with its libFuzzer runtime.
if [ "${1:-}" = "--with-fuzzers" ]; then
    packages="$packages clang libclang-rt-14-dev"
fi

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
    echo "setup: installing$missing"
    $as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
