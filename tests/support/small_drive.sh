#!/usr/bin/env bash
# small_drive.sh mount|unmount DIR: a small filesystem (a 256 KB tmpfs) at DIR
# for the full-drive tests, which fill it, and a read-only one beside it at
# DIR-readonly (its marker written before it is made read-only) for the saves
# that must fail there. CTest mounts them before those tests (fixture
# small_drive) and takes them away after them, whatever they did.
# Where nothing can be mounted (not root, or a container without the right),
# DIR stays an ordinary empty folder without the marker file, and the tests
# skip and say so: they never fill any other filesystem.
set -u
action=$1 dir=$2
readonly_dir=$dir-readonly
marker=$dir/.ostrel-small-drive
case $action in
  mount)
    # Left over from an interrupted run.
    for d in "$dir" "$readonly_dir"; do
      if mountpoint -q "$d" 2>/dev/null; then umount "$d" || exit 1; fi
      mkdir -p "$d"
    done
    if out=$(mount -t tmpfs -o size=256k,mode=0777 ostrel-small-drive "$dir" 2>&1); then
      : >"$marker"
      echo "small drive: a 256 KB tmpfs at $dir"
    else
      echo "small drive: no tmpfs could be mounted here ($out); the full-drive tests skip"
    fi
    if mount -t tmpfs -o size=64k,mode=0777 ostrel-readonly-drive "$readonly_dir" 2>/dev/null; then
      if : >"$readonly_dir/.ostrel-small-drive" && mount -o remount,ro "$readonly_dir"; then
        echo "small drive: a read-only tmpfs at $readonly_dir"
      else
        umount "$readonly_dir"
      fi
    fi
    ;;
  unmount)
    for d in "$dir" "$readonly_dir"; do
      if mountpoint -q "$d" 2>/dev/null && ! umount "$d"; then
        echo "small drive: $d could not be unmounted" >&2
        exit 1
      fi
      rmdir "$d" 2>/dev/null || true
    done
    ;;
  *)
    echo "usage: $0 mount|unmount DIR" >&2
    exit 2
    ;;
esac
exit 0
