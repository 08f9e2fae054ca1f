#!/bin/sh
# Installs what is missing from Debian's packages, then configures and
# builds into build/, quietly (the build's log is build/setup.log). Safe to
# run again; with everything installed it needs no root.
#   ./setup.sh                  the four programs, into build/bin
#   ./setup.sh --tests          also the test suite and the benchmarks
#   ./setup.sh --with-fuzzers   also what tests/fuzz needs (implies --tests)
set -eu
cd "$(dirname "$0")"

tests=no
fuzzers=no
for option in "$@"; do
    case "$option" in
        --tests) tests=yes ;;
        --with-fuzzers) tests=yes fuzzers=yes ;;
        *) echo "setup: unknown option $option (use --tests or --with-fuzzers)" >&2; exit 2 ;;
    esac
done

# The programs: the build, JSON, terminfo, the x86 emulator and the
# firmware images the built-in PC runs.
packages="cmake g++ make nlohmann-json3-dev libncurses-dev libx86emu-dev seabios"
# The tests and benchmarks; dpkg-dev and file build the Debian package,
# samba and smbclient are the real server ATRSET is tried against, ntfs-3g
# the real NTFS file system.
if [ "$tests" = yes ]; then
    packages="$packages libgtest-dev libvterm-dev vgabios attr e2fsprogs samba smbclient \
ntfs-3g mandoc dpkg-dev file tmux"
fi
# The fuzzers need clang with its libFuzzer runtime.
if [ "$fuzzers" = yes ]; then
    packages="$packages clang libclang-rt-14-dev"
fi

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        as_root=""
    elif command -v sudo >/dev/null 2>&1; then
        as_root="sudo"
    else
        echo "setup: these Debian packages are missing:$missing" >&2
        echo "setup: as root, run:  apt-get update && apt-get install$missing" >&2
        echo "setup: then run $0 $* again (it needs no root once they are installed)" >&2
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

if [ "$tests" = yes ]; then
    targets="all"
else
    targets="hexpeek atrset adaptid rtcday"
fi
mkdir -p build
log=build/setup.log
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build build -j"$(nproc)" --target $targets; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "setup: the build failed; the whole log is $log" >&2
    exit 1
fi
if [ "$tests" = yes ]; then
    echo "setup: built the programs, the tests and the benchmarks in build/"
else
    echo "setup: built hexpeek, atrset, adaptid and rtcday in build/bin/"
fi
