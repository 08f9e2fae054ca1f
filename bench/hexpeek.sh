#!/bin/sh
# HEXPEEK's whole-process cost against an empty program linked the same
# way, for the kinds of run a user makes. The goal is a median ratio of 1.5
# or below for each.
#   bench/hexpeek.sh [BUILD_DIR]      (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
ratio="$here/startup_ratio.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== dumps on the built-in PC, output redirected"
sh "$ratio" "$build" hexpeek '&H40:0'
sh "$ratio" "$build" hexpeek '&HF000:&HFFF0'
echo "== usage screen"
sh "$ratio" "$build" hexpeek '?'
echo "== run-time error report"
EXIT=255 sh "$ratio" "$build" hexpeek '47104:0'

echo "== dump on a virtual screen"
cat > "$work/virtual.json" <<JSON
{"console": {"output": "console"}, "screen": {}}
JSON
Q7_MACHINE="$work/virtual.json" sh "$ratio" "$build" hexpeek '&HB800:0'

echo "== dump on a virtual screen, snapshot written at the end"
cat > "$work/screen.json" <<JSON
{"console": {"output": "console"}, "screen": {"snapshot": "$work/snapshot.json"}}
JSON
Q7_MACHINE="$work/screen.json" sh "$ratio" "$build" hexpeek '&HB800:0'

# Laid over the free memory from 3000:0000 to 7FFF:000F: an image over
# the vector table would take the program's DOS calls with it, to run its
# bytes as guest code: nothing printed, and the run stopped (exit 2).
echo "== a saved 320 KiB memory image laid under the dump"
head -c 327680 /dev/urandom > "$work/memory.bin"
cat > "$work/image.json" <<JSON
{"memory": [{"at": "3000:0000", "file": "$work/memory.bin"}]}
JSON
Q7_MACHINE="$work/image.json" sh "$ratio" "$build" hexpeek '&H5234:&H5678'
