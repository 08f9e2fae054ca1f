#!/bin/sh
# Checks an installed copy of the programs, as a user would meet it:
#   tests/install/check_installed.sh PREFIX PROGRAM...
# PREFIX holds bin/, share/man/ and share/doc/q7-utilities/ (a prefix of
# `cmake --install`, or usr/ of an unpacked Debian package); the PROGRAMs
# are those the build installs. Each program must start with no library
# but the system's, run outside the build tree with a clean environment,
# and print its lines with CR LF into a file; every manual page must
# render. Prints one line per failure, exits 1 if any.
set -u
prefix=$(cd "$1" && pwd)
shift
programs="$*"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ -n "$programs" ] || fail "no programs named"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Self-contained: no run path, and every library it needs from the system.
for program in $programs; do
    binary="$prefix/bin/$program"
    [ -x "$binary" ] || { fail "$binary missing"; continue; }
    if readelf -d "$binary" | grep -Eq 'RPATH|RUNPATH'; then
        fail "$program carries a run path: $(readelf -d "$binary" | grep -E 'RPATH|RUNPATH')"
    fi
    ldd "$binary" | grep -q 'not found' && fail "$program: a library is not found: $(ldd "$binary" | grep 'not found')"
    for library in $(ldd "$binary" | awk '$2 == "=>" { print $3 }'); do
        case "$library" in
            /lib/*|/lib64/*|/usr/lib/*|/usr/lib64/*) ;;
            *) fail "$program loads $library, which is not a system library" ;;
        esac
    done
done

# Runs from an empty directory with a clean environment; output to a file.
# expect_run NAME STATUS EXPECTED_OUTPUT_FILE PROGRAM [ARGS...]
expect_run() {
    name=$1 status=$2 expected=$3; shift 3
    # A sanitized build's settings pass through.
    (cd "$work/cwd" && env -i PATH=/usr/bin:/bin ${machine:+Q7_MACHINE=$machine} \
        ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
        "$prefix/bin/$@" >"$work/out" 2>"$work/err" </dev/null)
    got=$?
    [ "$got" -eq "$status" ] || fail "$name: exit status $got, expected $status; stderr: $(head -c 300 "$work/err")"
    if [ -n "$expected" ] && ! cmp -s "$expected" "$work/out"; then
        fail "$name: output differs: $(od -c "$work/out" | head -20)"
    fi
}
mkdir "$work/cwd"
crlf() { printf '%s\r\n' "$@"; }

printf '{"clock": {"date": "2024-12-31"}}' >"$work/clock.json"
crlf "Q7 Demo of reading the RTC Date using interrupts" "Century.....:  20" "Year........:  24" \
    "Month.......:  12" "Day.........:  31" >"$work/rtcday.expected"
machine=$work/clock.json expect_run "rtcday over a described clock" 0 "$work/rtcday.expected" rtcday

crlf "" "Q7 Demo of Dumping Memory v1.0         Linux stand-in edition" "" "" \
    "0B 20 26 48 46 46 30 3A - 26 48 38 30 0D 00 00 00 " >"$work/hexpeek.expected"
machine='' expect_run "hexpeek of its command tail" 0 "" hexpeek '&HFF0:&H80'
head -c "$(wc -c <"$work/hexpeek.expected")" "$work/out" | cmp -s - "$work/hexpeek.expected" ||
    fail "hexpeek of its command tail: $(od -c "$work/out" | head -12)"
machine='' expect_run "hexpeek with a number that does not fit" 255 "" hexpeek 47104:0
grep -q "Overflow in module HEXPEEK  at address " "$work/out" || fail "hexpeek: no Overflow report: $(cat "$work/out")"

: >"$work/cwd/notes.txt"
machine='' expect_run "atrset listing a file" 0 "" atrset '*.txt'
grep -q "^NOTES.TXT      0            A             A *$(printf '\r')\$" "$work/out" ||
    fail "atrset: NOTES.TXT not listed: $(od -c "$work/out" | head -20)"

machine='' expect_run "adaptid" 0 "" adaptid
grep -q "^VESA extensions confirmed" "$work/out" || fail "adaptid: $(cat "$work/out")"

printf '{"screne": {}}' >"$work/bad.json"
machine=$work/bad.json expect_run "rtcday over a bad description" 2 "" rtcday
[ -s "$work/out" ] && fail "bad description: something on standard output"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "bad description: not one line on standard error: $(cat "$work/err")"

# Manual pages, compressed: each renders with man, names itself for
# whatis, and is lint-clean.
pages=""
for program in $programs; do pages="$pages man1/$program.1.gz"; done
for page in $pages man5/q7-machine.5.gz; do
    file="$prefix/share/man/$page"
    [ -f "$file" ] || { fail "$page missing"; continue; }
    MANWIDTH=80 man -l "$file" >"$work/page" 2>"$work/page.err" || fail "$page does not render: $(cat "$work/page.err")"
    [ -s "$work/page.err" ] && fail "$page: $(cat "$work/page.err")"
    grep -q "^EXIT STATUS\|^DIAGNOSTICS" "$work/page" || fail "$page: no EXIT STATUS or DIAGNOSTICS section"
    lexgrog "$file" >/dev/null || fail "$page: no whatis line"
    mandoc -Tlint -Wwarning "$file" >"$work/lint" 2>&1 || fail "$page: $(cat "$work/lint")"
    # It says the same in the C locale as under UTF-8: beyond the quotes,
    # dashes, hyphens and signs that render there as their ASCII forms,
    # it shows no character ASCII lacks (an e with an accent would show
    # as a bare e).
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null |
        sed "s/[‘’]/'/g; s/[“”]/\"/g; s/[‐−—–]/-/g; s/×/x/g" | LC_ALL=C grep -n '[^	 -~]' >"$work/non-ascii" &&
        fail "$page shows characters the C locale cannot: $(cat "$work/non-ascii")"
done

doc="$prefix/share/doc/q7-utilities"
for document in README.md.gz copyright; do
    [ -f "$doc/$document" ] || fail "share/doc/q7-utilities/$document missing"
done
# Debian's rule for documents: every one over 4 kB is compressed, the
# terms aside, which stay plain.
for document in $(find "$doc" -type f -size +4k ! -name '*.gz' ! -name copyright); do
    fail "${document#"$prefix"/} is over 4 kB and not compressed"
done
gzip -dc "$doc/README.md.gz" >"$work/README.md" 2>/dev/null || fail "share/doc/q7-utilities/README.md.gz does not unpack"
# Every document the README links to is installed beside it, and every
# link between the documents leads to one.
for document in $(grep -o '](docs/[^)]*)' "$work/README.md" | sed 's/^](//; s/)$//' | sort -u); do
    [ -f "$doc/$document" ] || fail "share/doc/q7-utilities/$document, which the README links to, is missing"
done
for linking in "$doc"/docs/*.md.gz; do
    for document in $(gzip -dc "$linking" | grep -o '](\(\.\./\)\{0,1\}[A-Za-z0-9_-]*\.md[^)]*)' | sed 's/^](//; s/)$//' | sort -u); do
        [ -f "$doc/docs/$document" ] || fail "${linking#"$doc"/} links to $document, which is not installed"
    done
done
# The installed documents speak of the installed programs, not of the
# source tree: its setup and build directory, its folders of sources,
# tests and benchmarks, or the stand-in's classes.
source_tree='setup\.sh|build/bin|(^|[^A-Za-z0-9_.-])(tests|bench|pc|common|runner|cmake|\.ci)/|pc::'
for document in "$work/README.md" "$doc"/docs/*.md.gz; do
    if gzip -dcf "$document" | grep -nE "$source_tree" >"$work/mentions" 2>&1; then
        fail "${document##*/} speaks of the source tree: $(cat "$work/mentions")"
    fi
done

[ "$failures" -eq 0 ] && echo "installed programs, manual pages and documents in $prefix: all checks passed"
[ "$failures" -eq 0 ]
