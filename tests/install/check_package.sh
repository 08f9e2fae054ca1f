#!/bin/sh
# Builds the Debian package in a build directory and checks it without
# installing it: its dependencies, then an unpacked copy through
# check_installed.sh.
#   tests/install/check_package.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
package=$(ls -t "$build"/q7-utilities_*.deb | head -1)
echo "package: $package"
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for needed in libc6 libtinfo6 libx86emu3; do
    case "$depends" in
        *"$needed"*) ;;
        *) echo "FAIL: Depends does not name $needed"; exit 1 ;;
    esac
done
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
"$here/check_installed.sh" "$unpacked/usr"
