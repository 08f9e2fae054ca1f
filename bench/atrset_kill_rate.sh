#!/bin/sh
# How often kill -9 during an ATRSET run leaves a file half set, and how
# many of those the same command run again leaves so: /R+ over 0644 files
# as the superuser, /H+ and /H- over read-only files as a normal user.
#   bench/atrset_kill_rate.sh [BUILD_DIR] [OTHER_ATRSET]
# With OTHER_ATRSET (a build of another commit) both run in turn, the
# other first. Run as the superuser; the normal user is a uid of its own
# (RUN_UID, default 54351). FILES and KILLS set the sizes (10,000 files and
# 100 kills for /R+; a tenth of the files and 400 kills for the others).
set -eu
build=${1:-build}
other=${2:-}
uid=${RUN_UID:-54351}
files=${FILES:-10000}
kills=${KILLS:-100}
if [ "$(id -u)" -ne 0 ]; then
    echo "atrset_kill_rate: run as the superuser (its files are given to a user of their own)" >&2
    exit 2
fi
rate="$build/bench/atrset_kill_rate"
for atrset in $other "$build/bin/atrset"; do
    echo "== $atrset"
    "$rate" "$atrset" read_only_set "$files" "$kills"
    for case in hidden_on_read_only hidden_cleared_on_read_only hidden_on_read_only_mode_alone; do
        "$rate" "$atrset" "$case" "$((files / 10))" "$((kills * 4))" "$uid"
    done
done
