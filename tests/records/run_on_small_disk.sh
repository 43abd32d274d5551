#!/usr/bin/env bash
# Runs the full-disk tests of the Windows build on a small drive: a tmpfs of 512 KiB mounted in a
# mount namespace of its own, in which the test program runs under Wine with a Wine prefix of its
# own, so that Wine's server (started in the same namespace) sees the mount too. Without the
# right to mount it says so and counts as skipped.
#   run_on_small_disk.sh FOLDER WINE_PREFIX EMULATOR TEST_PROGRAM GTEST_FILTER
set -uo pipefail
if [ -z "${VAKTO_IN_SMALL_DISK_NAMESPACE:-}" ]; then
    command -v unshare >/dev/null || { echo "SKIPPED: unshare (util-linux) is missing"; exit 0; }
    VAKTO_IN_SMALL_DISK_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
folder=$1 prefix=$2 emulator=$3 program=$4 filter=$5
mkdir -p "$folder"
mount -t tmpfs -o size=512k,mode=0755 tmpfs "$folder" 2>/dev/null ||
    { echo "SKIPPED: no tmpfs can be mounted here"; exit 0; }
VAKTO_SMALL_DISK="Z:$folder" VAKTO_WINEPREFIX="$prefix" "$emulator" "$program" --gtest_filter="$filter"
status=$?
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
exit $status
