#!/bin/sh
# A case of the suite that runs inside the lab: run_in_lab.sh with the
# command, for ctest. Where no lab can be made here (no Debian 12 kernel,
# no QEMU), the case skips (77) saying why; with Q7_REQUIRE_ALL=1, where
# setup.sh has installed all the lab needs, it fails instead.
"$(dirname "$0")/run_in_lab.sh" "$@"
status=$?
if [ "$status" -eq 69 ]; then
    if [ "${Q7_REQUIRE_ALL:-}" = 1 ]; then
        echo "lab_case: Q7_REQUIRE_ALL=1: the lab must boot here" >&2
        exit 1
    fi
    exit 77
fi
exit "$status"
