#!/bin/sh
# Runs a command as root inside Debian 12's own kernel (linux-image-amd64,
# 6.1) booted under QEMU, and powers the guest off after it. The guest's
# root is this system's root, shared read-only over 9p, with tmpfs over the
# directories a running system writes (/tmp, /run, /var/log, Samba's
# state) and /var/tmp on an ext4 of its own, as on an installed system's
# disk (guest_init.sh); the command runs in the same directory, with the same
# environment, its output passed out as it comes and its exit code passed
# out as this script's.
#
#   tests/lab/run_in_lab.sh COMMAND [ARGUMENT...]
#
# Exit codes beside the command's own: 125 the lab booted but the command's
# end was never reported (the guest's console log is shown), 69 no lab can
# be made here (what is missing is said).
#
# Settings, from the environment: LAB_ACCEL (kvm or tcg; by default KVM
# where it can boot this kernel, else TCG), LAB_MEMORY (MiB, 1024),
# LAB_CPUS (2), LAB_TIMEOUT (seconds before the guest is stopped, 3600),
# LAB_KERNEL (the release, by default the newest 6.1 with its modules),
# LAB_CACHE (where what is built for the lab is kept, by default
# ~/.cache/q7-lab).
#
# The kernel's NTFS driver, which Debian 12 builds without, is built once
# for the release (build_ntfs3.sh) and named to the command in
# LAB_NTFS3_MODULE; where it cannot be, LAB_NTFS3_MISSING says why.
set -eu
lab_dir=$(cd "$(dirname "$0")" && pwd)
# A normal user's PATH lacks the system directories where modprobe is, and
# where the command, root in the guest, finds mkfs.vfat, smbd and the rest.
case ":$PATH:" in
    *:/usr/sbin:*) ;;
    *) PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin; export PATH ;;
esac

cannot() {
    echo "run_in_lab: $*" >&2
    exit 69
}

[ "$#" -gt 0 ] || { echo "usage: run_in_lab.sh COMMAND [ARGUMENT...]" >&2; exit 2; }

# The kernel: Debian 12's, as linux-image-amd64 installs it, with the
# modules its guest loads from the shared root.
release=${LAB_KERNEL:-}
if [ -z "$release" ]; then
    for kernel in $(ls -1 /boot/vmlinuz-6.1.*-amd64 2>/dev/null | sort -V); do
        candidate=${kernel#/boot/vmlinuz-}
        [ -d "/lib/modules/$candidate/kernel" ] && release=$candidate
    done
fi
[ -n "$release" ] || cannot "no Debian 12 kernel here (./setup.sh --tests installs linux-image-amd64)"
kernel=/boot/vmlinuz-$release
modules=/lib/modules/$release
[ -r "$kernel" ] || cannot "$kernel cannot be read"
[ -d "$modules/kernel" ] || cannot "$modules is missing (linux-image-$release)"
for tool in qemu-system-x86_64 busybox modprobe timeout tail; do
    command -v "$tool" >/dev/null 2>&1 || cannot "$tool is missing (./setup.sh --tests installs it)"
done
busybox=$(command -v busybox)

# The directory the command runs in must be one the guest sees as here.
here=$(pwd -P)
for covered in /tmp /run /var/tmp /var/log /var/lib/samba /var/cache/samba /dev /proc /sys; do
    case "$here/" in
        "$covered"/*) cannot "the guest has its own $covered, so it cannot run in $here; run from elsewhere" ;;
    esac
done

# KVM only where the processor itself virtualises (a kvm_intel or kvm_amd
# host); a paravirtual /dev/kvm cannot boot this kernel.
accel=${LAB_ACCEL:-}
if [ -z "$accel" ]; then
    accel=tcg
    if [ -r /dev/kvm ] && [ -w /dev/kvm ] && { [ -d /sys/module/kvm_intel ] || [ -d /sys/module/kvm_amd ]; }; then
        accel=kvm
    fi
fi
case "$accel" in
    kvm) accel_options="-accel kvm -cpu host" ;;
    tcg) accel_options="-accel tcg,thread=multi -cpu max" ;;
    *) echo "run_in_lab: LAB_ACCEL is kvm or tcg, not \"$accel\"" >&2; exit 2 ;;
esac

session=$(mktemp -d "${TMPDIR:-/tmp}/lab.XXXXXX")
qemu_pid=
finish() {
    status=$?
    if [ -n "$qemu_pid" ]; then
        kill "$qemu_pid" 2>/dev/null || true
        wait "$qemu_pid" 2>/dev/null || true
    fi
    rm -rf "$session"
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

cache=${LAB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/q7-lab}
if ntfs3_module=$("$lab_dir/build_ntfs3.sh" "$cache" "$release" 2>"$session/ntfs3-build.log"); then
    # Where the guest sees it, wherever the cache is.
    cp "$ntfs3_module" "$session/ntfs3.ko"
    LAB_NTFS3_MODULE=/run/lab/session/ntfs3.ko
    export LAB_NTFS3_MODULE
else
    LAB_NTFS3_MISSING=$(tail -n 1 "$session/ntfs3-build.log")
    export LAB_NTFS3_MISSING
fi

# The command as a script the guest's shell runs: this environment, this
# directory, the arguments each quoted whole.
quote() {
    printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}
{
    echo '# The command from the host, with its environment and directory.'
    export -p | grep -Ev '^export (PWD|OLDPWD|SHLVL|_|TERM|DISPLAY|SSH_[A-Z_]*)='
    printf 'cd %s || exit 125\n' "$(quote "$here")"
    printf 'exec'
    for argument in "$@"; do
        printf ' %s' "$(quote "$argument")"
    done
    printf ' </dev/null\n'
} >"$session/command.sh"
: >"$session/stdout"
: >"$session/stderr"

# The first root: busybox, the modules that reach the shared root, and the
# init that mounts it; the guest's own /init is tests/lab/guest_init.sh.
initramfs=$session/initramfs
mkdir -p "$initramfs/bin" "$initramfs/modules" "$initramfs/dev" "$initramfs/proc" "$initramfs/sys" "$initramfs/root"
cp "$busybox" "$initramfs/bin/busybox"
ln -s busybox "$initramfs/bin/sh"
modprobe -S "$release" -a --show-depends virtio_pci 9pnet_virtio 9p virtio_console |
    awk '$1 == "insmod" { print $2 }' |
    while read -r module; do
        name=$(basename "$module")
        [ -e "$initramfs/modules/$name" ] && continue
        cp "$module" "$initramfs/modules/$name"
        echo "$name" >>"$initramfs/modules/order"
    done
cp "$lab_dir/guest_init.sh" "$initramfs/init"
chmod 755 "$initramfs/init"
(cd "$initramfs" && find . | "$busybox" cpio -o -H newc 2>/dev/null) >"$session/initramfs.cpio"
rm -rf "$initramfs"

timeout --foreground -s KILL "${LAB_TIMEOUT:-3600}" qemu-system-x86_64 \
    -nodefaults -no-user-config -nographic -no-reboot $accel_options \
    -machine pc -m "${LAB_MEMORY:-1024}" -smp "${LAB_CPUS:-2}" \
    -kernel "$kernel" -initrd "$session/initramfs.cpio" \
    -append "console=ttyS0 panic=-1 loglevel=4 lab.release=$release" \
    -serial "file:$session/console.log" \
    -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$session,mount_tag=session,security_model=none,multidevs=remap" \
    -device virtio-rng-pci \
    </dev/null 2>"$session/qemu.log" &
qemu_pid=$!

# The command's output as it comes: each stream until the guest is gone.
tail -q -n +1 -s 0.2 --pid="$qemu_pid" -f "$session/stdout" &
out_pid=$!
tail -q -n +1 -s 0.2 --pid="$qemu_pid" -f "$session/stderr" >&2 &
err_pid=$!
qemu_status=0
wait "$qemu_pid" || qemu_status=$?
qemu_pid=
wait "$out_pid" "$err_pid" || true

if [ -s "$session/status" ]; then
    exit "$(cat "$session/status")"
fi
{
    echo "run_in_lab: the guest ended (qemu's status $qemu_status) without the command's exit code"
    sed 's/^/qemu: /' "$session/qemu.log"
    tail -n 40 "$session/console.log" | sed 's/^/console: /'
} >&2
exit 125
