#!/usr/bin/env bash
# small_drive.sh mount|unmount DIR: a small filesystem (a 256 KB tmpfs) at DIR
# for the full-drive tests, which fill it. CTest mounts it before those tests
# (fixture small_drive) and takes it away after them, whatever they did.
# Where nothing can be mounted (not root, or a container without the right),
# DIR stays an ordinary empty folder without the marker file, and the tests
# skip and say so: they never fill any other filesystem.
set -u
action=$1 dir=$2
marker=$dir/.ostrel-small-drive
case $action in
  mount)
    # Left over from an interrupted run.
    if mountpoint -q "$dir" 2>/dev/null; then umount "$dir" || exit 1; fi
    mkdir -p "$dir"
    if out=$(mount -t tmpfs -o size=256k,mode=0777 ostrel-small-drive "$dir" 2>&1); then
      : >"$marker"
      echo "small drive: a 256 KB tmpfs at $dir"
    else
      echo "small drive: no tmpfs could be mounted here ($out); the full-drive tests skip"
    fi
    ;;
  unmount)
    if mountpoint -q "$dir" 2>/dev/null && ! umount "$dir"; then
      echo "small drive: $dir could not be unmounted" >&2
      exit 1
    fi
    rmdir "$dir" 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 mount|unmount DIR" >&2
    exit 2
    ;;
esac
exit 0
