#!/bin/sh
# In the lab: an SMB share served by Samba in the guest and mounted by the
# kernel's cifs client (SMB 3.1.1, over the loopback).
#
#   mount_cifs.sh SERVER_DIRECTORY MOUNT_POINT [GUEST_ACCOUNT [MOUNT_OPTIONS]]
#   mount_cifs.sh --stop SERVER_DIRECTORY MOUNT_POINT
#
# The server keeps its configuration, state and log in SERVER_DIRECTORY
# (smb.conf, for smbclient -s); its share is SERVER_DIRECTORY/disk/share, on
# an ext4 image of its own, since the guest's tmpfs holds no user.* xattrs
# and Samba keeps each file's attribute word in user.DOSATTRIB. Files are
# served as GUEST_ACCOUNT (root unless given). The share is //127.0.0.1/share;
# MOUNT_OPTIONS go beside vers=3.1.1,guest.
set -eu
usage() {
    echo "usage: mount_cifs.sh SERVER_DIRECTORY MOUNT_POINT [GUEST_ACCOUNT [MOUNT_OPTIONS]]" >&2
    echo "       mount_cifs.sh --stop SERVER_DIRECTORY MOUNT_POINT" >&2
    exit 2
}
if [ "${1:-}" = --stop ]; then
    [ "$#" -eq 3 ] || usage
    server=$2
    ! mountpoint -q "$3" || umount "$3"
    if [ -s "$server/pid/smbd.pid" ]; then
        kill "$(cat "$server/pid/smbd.pid")" 2>/dev/null || true
        while kill -0 "$(cat "$server/pid/smbd.pid" 2>/dev/null)" 2>/dev/null; do sleep 0.1; done
    fi
    ! mountpoint -q "$server/disk" || umount "$server/disk"
    exit 0
fi
[ "$#" -ge 2 ] && [ "$#" -le 4 ] || usage
server=$1
point=$2
guest=${3:-root}
options=vers=3.1.1,guest${4:+,$4}

mkdir -p "$server/disk" "$point"
for directory in private lock state cache pid ncalrpc; do
    mkdir -p "$server/$directory"
done
if ! mountpoint -q "$server/disk"; then
    truncate -s 64M "$server/disk.img"
    mkfs.ext4 -q -F "$server/disk.img"
    mount -o loop "$server/disk.img" "$server/disk"
    mkdir -p "$server/disk/share"
    chmod 777 "$server/disk/share"
fi
cat >"$server/smb.conf" <<CONF
[global]
  server role = standalone server
  interfaces = 127.0.0.1
  bind interfaces only = yes
  hosts allow = 127.0.0.1
  disable netbios = yes
  smb ports = 445
  private dir = $server/private
  lock directory = $server/lock
  state directory = $server/state
  cache directory = $server/cache
  pid directory = $server/pid
  ncalrpc dir = $server/ncalrpc
  log file = $server/smbd.log
  log level = 1
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  map to guest = Bad User
  guest account = $guest
  unix extensions = no
  store dos attributes = yes
  map archive = no
  map hidden = no
  map system = no
  map readonly = no
[share]
  path = $server/disk/share
  guest ok = yes
  guest only = yes
  read only = no
CONF
smbd -D -s "$server/smb.conf" -l "$server"
tries=0
until smbclient -s "$server/smb.conf" -N -m SMB3 //127.0.0.1/share -c 'ls' >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ]; then
        tail -n 20 "$server/smbd.log" >&2
        echo "mount_cifs: smbd took no connection within 30 s" >&2
        exit 1
    fi
    sleep 0.1
done
mount -t cifs //127.0.0.1/share "$point" -o "$options"
