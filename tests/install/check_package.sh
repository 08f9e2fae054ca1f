#!/bin/sh
# Builds the Debian package in a build directory whose programs are built,
# and checks it without installing it: Debian's rules (lintian: no error,
# warning, information or pedantic note that the package does not
# override with its reason), its dependencies, then an unpacked copy
# through check_installed.sh.
#   tests/install/check_package.sh BUILD_DIR PROGRAM...
set -eu
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
package=$(ls -t "$build"/q7-utilities_*.deb | head -1)
echo "package: $package"

# lintian warns on stderr that it runs as root; anything else it says is
# a finding. Its temporary files (it leaves one behind) go in a
# directory of the check's own.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
mkdir "$unpacked/lintian-temporary"
status=0
TMPDIR="$unpacked/lintian-temporary" lintian --display-info --pedantic --fail-on error,warning,info,pedantic "$package" >"$build/lintian.log" 2>&1 ||
    status=$?
if [ "$status" -ne 0 ] || grep -qv '^running with root privileges is not recommended!$' "$build/lintian.log"; then
    echo "FAIL: lintian (exit status $status):"
    cat "$build/lintian.log"
    exit 1
fi

depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for needed in libc6 libtinfo6 libx86emu3; do
    case "$depends" in
        *"$needed"*) ;;
        *) echo "FAIL: Depends does not name $needed"; exit 1 ;;
    esac
done
rm -rf "$unpacked/lintian-temporary"
dpkg-deb -x "$package" "$unpacked"
# Stripped of symbols and of the compilers' notes.
for program in "$@"; do
    if readelf -S "$unpacked/usr/bin/$program" | grep -Eq ' \.(symtab|comment|note) '; then
        echo "FAIL: $program is not stripped: $(readelf -S "$unpacked/usr/bin/$program" | grep -E ' \.(symtab|comment|note) ')"
        exit 1
    fi
done
# The terms name files of the source by its Files: patterns: each must
# match a file there (the first line of a field, and its continuations).
source=$(cd "$here/../.." && pwd)
patterns=$(awk '/^Files:/ { sub(/^Files:/, ""); print; files = 1; next }
                files && /^[ \t]/ { print; next }
                { files = 0 }' "$unpacked/usr/share/doc/q7-utilities/copyright")
[ -n "$patterns" ] || { echo "FAIL: the copyright file has no Files: paragraph"; exit 1; }
set -f  # the patterns split at blanks, not expanded here
for pattern in $patterns; do
    set +f
    matched=no
    for path in "$source"/$pattern; do [ -e "$path" ] && matched=yes && break; done
    [ "$matched" = yes ] || { echo "FAIL: copyright: Files: $pattern matches no file of the source"; exit 1; }
    set -f
done
set +f
"$here/check_installed.sh" "$unpacked/usr" "$@"
