#!/bin/sh
# ADAPTID's whole-process cost against an empty program linked the same
# way, on the built-in PC, in one run.
#   bench/adaptid.sh BUILD_DIR
set -eu
build=$1
here=$(dirname "$0")
echo "== adaptid, built-in PC"
"$here/startup_ratio.sh" "$build" adaptid
