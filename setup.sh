#!/bin/sh
# Installs what is missing from Debian's packages, then configures and
# builds into build/, quietly (the build's log is build/setup.log). Safe to
# run again; with everything installed it needs no root.
set -eu
cd "$(dirname "$0")"

usage() {
    cat <<'EOF_USAGE'
usage: ./setup.sh [--tests] [--with-fuzzers] [--package]

Installs the Debian packages the build needs (as root, or through sudo)
and builds the four programs into build/bin/.

  --tests          also the test suite and the benchmarks, and what they need
  --with-fuzzers   also what tests/fuzz needs (clang and libFuzzer); implies --tests
  --package        also the Debian package, build/q7-utilities_VERSION_ARCH.deb
  --help           this text

The build runs one job per processor; CMAKE_BUILD_PARALLEL_LEVEL, when set,
says how many instead:  CMAKE_BUILD_PARALLEL_LEVEL=4 ./setup.sh --tests
EOF_USAGE
}

tests=no
fuzzers=no
package=no
for option in "$@"; do
    case "$option" in
        --tests) tests=yes ;;
        --with-fuzzers) tests=yes fuzzers=yes ;;
        --package) package=yes ;;
        --help|-h) usage; exit 0 ;;
        *) echo "setup: unknown option $option (./setup.sh --help lists the options)" >&2; exit 2 ;;
    esac
done

# CMake's own setting for how many jobs a build runs, if given; else one
# for each processor.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
case "$jobs" in
    ''|*[!0-9]*|0*)
        echo "setup: CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs, 1 or more, not \"$jobs\"" >&2
        exit 2 ;;
esac

# The programs: the build, JSON, terminfo's header, the x86 emulator and
# the firmware images the built-in PC runs.
packages="cmake g++ make nlohmann-json3-dev libncurses-dev libx86emu-dev seabios"
# The tests and benchmarks: the test framework, a terminal emulator and
# tmux for the terminal tests, a second video BIOS, the attribute and ACL tools,
# samba and smbclient as the real server ATRSET is tried against, ntfs-3g
# the real NTFS file system, dosfstools and mtools to make a FAT volume and
# read its names on disk, man-db and mandoc for the manual pages, the
# locale sources for the terminal's character sets, and what the package
# check needs. Then the lab (tests/lab): Debian 12's own kernel, its
# headers and its sources (for the NTFS driver it is built without), QEMU
# to boot it, busybox for its first root, and the tools of the file
# systems tried there: FAT's (mkfs.vfat, mtools), the SMB
# client's mount helper.
if [ "$tests" = yes ]; then
    packages="$packages libgtest-dev libvterm-dev tmux vgabios attr acl e2fsprogs samba smbclient \
ntfs-3g man-db mandoc locales dpkg-dev file lintian \
linux-image-amd64 linux-headers-amd64 linux-source-6.1 qemu-system-x86 busybox-static \
dosfstools mtools cifs-utils xz-utils"
fi
# The fuzzers need clang with its libFuzzer runtime.
if [ "$fuzzers" = yes ]; then
    packages="$packages clang libclang-rt-14-dev"
fi
# The package: dpkg-shlibdeps finds its dependencies, file tells it which
# files are programs.
if [ "$package" = yes ]; then
    packages="$packages dpkg-dev file"
fi

missing=""
for p in $packages; do
    case " $missing " in *" $p "*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        as_root=""
    elif command -v sudo >/dev/null 2>&1; then
        as_root="sudo"
    else
        echo "setup: these Debian packages are missing:$missing" >&2
        echo "setup: as root, run: apt-get update && apt-get install$missing" >&2
        echo "setup: then run $(echo "$0" "$@") again (it needs no root once they are installed)" >&2
        exit 1
    fi
    echo "setup: installing$missing"
    $as_root apt-get update -qq
    # Debian's samba package starts and enables its own file-sharing
    # service; the tests start a private smbd of their own on 127.0.0.1.
    # A service that setup brings in is kept from starting (policy-rc.d,
    # which the package scripts ask before starting anything) and left
    # disabled. An existing policy is not touched.
    new_samba=no policy=""
    case " $missing " in
        *" samba "*) new_samba=yes; [ -e /usr/sbin/policy-rc.d ] || policy=/usr/sbin/policy-rc.d ;;
    esac
    if [ -n "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | $as_root tee "$policy" >/dev/null
        $as_root chmod 755 "$policy"
        trap '$as_root rm -f "$policy"' EXIT
    fi
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
    if [ -n "$policy" ]; then
        $as_root rm -f "$policy"
        trap - EXIT
    fi
    if [ "$new_samba" = yes ]; then
        for service in smbd nmbd samba-ad-dc; do
            if command -v systemctl >/dev/null 2>&1; then
                $as_root systemctl disable "$service" >/dev/null 2>&1 || true
            elif command -v update-rc.d >/dev/null 2>&1; then
                $as_root update-rc.d "$service" disable >/dev/null 2>&1 || true
            fi
        done
        echo "setup: samba's own system service was left stopped and disabled"
    fi
fi

# A tree set up once with the tests keeps them configured.
if [ "$tests" = yes ]; then
    configure="-DQ7_TESTS=ON"
    targets="all"
else
    configure=""
    targets="programs"
fi
mkdir -p build
log=build/setup.log
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $configure &&
       cmake --build build -j"$jobs" --target $targets; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "setup: the build failed; the whole log is $log" >&2
    exit 1
fi
if [ "$tests" = yes ]; then
    echo "setup: built the programs, the tests and the benchmarks in build/"
else
    echo "setup: built the programs in build/bin/"
fi

# The package holds what `programs` built; cpack builds nothing itself.
# Every file in it is dated by the last commit (or, outside a git tree,
# by the changelog's latest entry), unless SOURCE_DATE_EPOCH says
# otherwise: the same commit packs the same bytes wherever and whenever.
if [ "$package" = yes ]; then
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        # A tree of another owner is still read (git's safe.directory).
        if ! { [ -e .git ] && SOURCE_DATE_EPOCH=$(git -c safe.directory="$(pwd)" log -1 --format=%ct 2>/dev/null); }; then
            SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l cmake/debian/changelog -STimestamp)
        fi
        export SOURCE_DATE_EPOCH
    fi
    if ! (cd build && cpack -G DEB) >>"$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "setup: the package failed; the whole log is $log" >&2
        exit 1
    fi
    echo "setup: packed $(ls -t build/q7-utilities_*.deb | head -1)"
fi
