#!/bin/sh
# In the lab: an NTFS volume of its own, mounted by the kernel's NTFS
# driver (ntfs3, which run_in_lab.sh built and named in LAB_NTFS3_MODULE).
#
#   mount_ntfs3.sh IMAGE MOUNT_POINT [MOUNT_OPTIONS]
#
# Makes IMAGE (a 64 MiB NTFS volume) if it is not there and mounts it on
# MOUNT_POINT (made if missing). A volume fresh from mkntfs has an MFT that
# 6.1's ntfs3 cannot extend (creating a file answers ENOSPC), so ntfs-3g
# first creates and removes some files there, as a volume that has been in
# use has. Once unmounted, the image is what ntfsinfo reads.
set -eu
[ "$#" -ge 2 ] && [ "$#" -le 3 ] || { echo "usage: mount_ntfs3.sh IMAGE MOUNT_POINT [MOUNT_OPTIONS]" >&2; exit 2; }
image=$1
point=$2
if [ ! -d /sys/module/ntfs3 ]; then
    [ -n "${LAB_NTFS3_MODULE:-}" ] ||
        { echo "mount_ntfs3: no ntfs3 module: ${LAB_NTFS3_MISSING:-run inside tests/lab/run_in_lab.sh}" >&2; exit 1; }
    insmod "$LAB_NTFS3_MODULE"
fi
mkdir -p "$point"
if [ ! -e "$image" ]; then
    truncate -s 64M "$image"
    mkntfs --force --fast --quiet --label LAB "$image" 2>"$image.log" || { cat "$image.log" >&2; exit 1; }
    # In the foreground, so that its last write is known to be done.
    ntfs-3g -o no_detach "$image" "$point" 2>>"$image.log" &
    ntfs3g=$!
    until mountpoint -q "$point"; do
        kill -0 "$ntfs3g" 2>/dev/null || { cat "$image.log" >&2; echo "mount_ntfs3: ntfs-3g did not mount $image" >&2; exit 1; }
        sleep 0.1
    done
    mkdir "$point/.lab-use"
    for n in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do
        : >"$point/.lab-use/$n"
    done
    rm -r "$point/.lab-use"
    umount "$point"
    wait "$ntfs3g"
    rm -f "$image.log"
fi
mount -t ntfs3 -o "loop${3:+,$3}" "$image" "$point"
