#!/bin/sh
# The lab guest's first process (busybox, from the initramfs that
# run_in_lab.sh makes): mounts the host's root read-only over 9p with tmpfs
# where a running system writes, becomes that root, runs the command the
# host left in the session share, records its exit code there and powers
# off. Whatever goes wrong, the guest still powers off.
export PATH=/bin
busybox mount -t proc proc /proc
busybox mount -t sysfs sysfs /sys
busybox mount -t devtmpfs devtmpfs /dev

fail() {
    echo "lab: $*" >&2
    busybox poweroff -f
}

while read -r module; do
    busybox insmod "/modules/$module" || fail "cannot load $module"
done </modules/order

root=/root
busybox mount -t 9p -o ro,trans=virtio,version=9p2000.L,msize=262144,cache=loose hostroot "$root" ||
    fail "cannot mount the host's root"
for dir in /tmp /run /var/tmp /var/log /var/lib/samba /var/cache/samba; do
    [ -d "$root$dir" ] && [ ! -L "$root$dir" ] && busybox mount -t tmpfs -o mode=1777 tmpfs "$root$dir"
done
busybox chmod 755 "$root/run"
busybox mkdir -p "$root/run/lab/session"
busybox mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 session "$root/run/lab/session" ||
    fail "cannot mount the session share"
busybox cp /bin/busybox "$root/run/lab/busybox"
for dir in /dev /proc /sys; do
    busybox mount --move "$dir" "$root$dir"
done
busybox mkdir -p "$root/dev/pts" "$root/dev/shm"
busybox mount -t devpts -o mode=620,ptmxmode=666 devpts "$root/dev/pts"
busybox mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"

# The second stage runs in the shared root, from a busybox copied to
# tmpfs since the initramfs is gone once switched from.
busybox cat >"$root/run/lab/stage2" <<'STAGE2'
bb=/run/lab/busybox
session=/run/lab/session
$bb hostname lab
$bb ip link set lo up
/sbin/modprobe virtio_rng 2>/dev/null
# The device nodes whose first open loads their module (/dev/loop-control,
# /dev/fuse, ...), as a booted system's init makes them.
$bb awk '/^[^#]/ { kind = substr($3, 1, 1); split(substr($3, 2), n, ":"); print kind, "/dev/" $2, n[1], n[2] }' \
    "/lib/modules/$($bb uname -r)/modules.devname" |
    while read -r kind node major minor; do
        [ -e "$node" ] || { $bb mkdir -p "${node%/*}"; $bb mknod -m 600 "$node" "$kind" "$major" "$minor"; }
    done
# /var/tmp on a disk, as on an installed Debian 12, where /tmp may be a
# tmpfs (which before Linux 6.6 holds no user.* extended attributes):
# an ext4 of its own on an image in memory.
if /sbin/modprobe ext4 && /sbin/mkfs.ext4 -q -F -O ^has_journal /run/lab/var-tmp.img 2G &&
    $bb mount -t ext4 -o loop /run/lab/var-tmp.img /var/tmp; then
    $bb chmod 1777 /var/tmp
else
    echo "lab: /var/tmp stays a tmpfs" >&2
fi
# What a booted system's packages find made in their tmpfs directories.
$bb mkdir -p /run/lock /run/samba /var/log/samba /var/lib/samba/private /var/cache/samba
status=125
if [ -x /bin/sh ]; then
    /bin/sh "$session/command.sh" >>"$session/stdout" 2>>"$session/stderr"
    status=$?
else
    echo "lab: the shared root has no /bin/sh" >>"$session/stderr"
fi
echo "$status" >"$session/status.new" && $bb mv "$session/status.new" "$session/status"
$bb sync
$bb poweroff -f
STAGE2
exec busybox switch_root "$root" /run/lab/busybox sh /run/lab/stage2
