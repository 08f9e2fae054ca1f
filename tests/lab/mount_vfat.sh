#!/bin/sh
# In the lab: a FAT volume of its own, mounted by the kernel's vfat.
#
#   mount_vfat.sh IMAGE MOUNT_POINT [MOUNT_OPTIONS]
#
# Makes IMAGE (a 32 MiB FAT16 file system) if it is not there, and mounts it
# on MOUNT_POINT (made if missing) through a loop device, with
# MOUNT_OPTIONS (e.g. uid=1000,sys_immutable) beside the loop. Once
# unmounted, the image is what mtools read (mattrib -i IMAGE ::NAME).
set -eu
[ "$#" -ge 2 ] && [ "$#" -le 3 ] || { echo "usage: mount_vfat.sh IMAGE MOUNT_POINT [MOUNT_OPTIONS]" >&2; exit 2; }
image=$1
point=$2
options=loop${3:+,$3}
if [ ! -e "$image" ]; then
    truncate -s 32M "$image"
    mkfs.vfat -F 16 -n LAB "$image" >/dev/null
fi
mkdir -p "$point"
mount -t vfat -o "$options" "$image" "$point"
