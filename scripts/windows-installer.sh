#!/usr/bin/env bash
# Makes the Windows installer from the folder that runs as it is, with Debian's makensis and its
# 64-bit stub: dist/windows/vakto.nsi with the folder's files listed for the install and the
# uninstall (which removes exactly those).
#   windows-installer.sh BUILD_DIR [DIST_DIR VERSION OUTFILE]
# With the build folder alone it makes BUILD_DIR/vakto-VERSION-setup.exe from
# BUILD_DIR/dist/vakto, again only when a file changed.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
version=${3:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")}
dist=$(cd "${2:-$build/dist/vakto}" && pwd)
out=${4:-$build/vakto-$version-setup.exe}
publisher=$(sed -n 's/^VAKTO_COMPANY:STRING=//p' "$build/CMakeCache.txt")
icon=$build/generated/vakto.ico
nsi=$ROOT/dist/windows/vakto.nsi
[ -f "$icon" ] || { echo "No icon at $icon: build the program first." >&2; exit 1; }

if [ -f "$out" ] && [ -z "$(find "$dist" "$nsi" "$icon" "$0" -newer "$out" | head -1)" ]; then
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# NSIS paths: the installed name below the install folder, the source as a Unix path.
( cd "$dist" && find . -type d | sort ) | while read -r d; do
    rel=${d#./}; [ "$d" = . ] && rel=
    printf 'SetOutPath "$INSTDIR%s"\n' "${rel:+\\${rel//\//\\}}"
    find "$dist/$rel" -maxdepth 1 -type f | sort | while read -r f; do
        printf 'File "%s"\n' "$f"
    done
done >"$work/files.nsh"
# Files first, deepest folders last, so that each folder is empty when it is removed.
{
    ( cd "$dist" && find . -type f | sort ) | while read -r f; do
        rel=${f#./}
        printf 'Delete "$INSTDIR\\%s"\n' "${rel//\//\\}"
    done
    ( cd "$dist" && find . -mindepth 1 -type d | sort -r ) | while read -r d; do
        rel=${d#./}
        printf 'RMDir "$INSTDIR\\%s"\n' "${rel//\//\\}"
    done
} >"$work/unfiles.nsh"
# Before anything changes: each installed file that is already there can be written.
( cd "$dist" && find . -type f | sort ) | while read -r f; do
    rel=${f#./}
    printf 'StrCpy $1 "$INSTDIR\\%s"\n${WAIT_UNTIL_WRITABLE_CALL}\n' "${rel//\//\\}"
done >"$work/writable.nsh"
makensis -V2 -NOCD -DVERSION="$version" -DPUBLISHER="$publisher" -DICON="$icon" \
    -DFILES="$work/files.nsh" -DUNFILES="$work/unfiles.nsh" -DWRITABLE="$work/writable.nsh" \
    -DOUTFILE="$out" "$nsi"
echo "Made $out"
