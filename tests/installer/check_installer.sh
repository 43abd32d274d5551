#!/usr/bin/env bash
# The Windows installer under Wine, in a Wine prefix of its own: a silent install over an older
# version, what it leaves (the program's files, the Start-menu entry, the entry among the
# installed programs), the version the installed program says, and a silent uninstall, which
# removes exactly those and never the settings, the journal files or the ADIF log.
#   check_installer.sh BUILD_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
dist=$build/dist/vakto
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v wine >/dev/null || { echo "SKIPPED: wine is not installed"; exit 0; }
command -v makensis >/dev/null || fail "makensis is missing (package nsis; scripts/windows.sh installs it)"
[ -f "$dist/vakto.exe" ] || fail "no $dist: run scripts/windows.sh first"

work=$(mktemp -d)
export WINEPREFIX=$work/prefix
xvfb=
trap 'wineserver -k >/dev/null 2>&1 || true; { [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; }; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no Linux menu entries for the Start-menu entry.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1
wineserver -w

bash "$ROOT/scripts/windows-installer.sh" "$build"
setup=$build/vakto-$version-setup.exe
[ -f "$setup" ] || fail "no $setup"

programs="$WINEPREFIX/drive_c/Program Files/Vakto"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vakto.lnk"
roaming="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/vakto"
local_data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/vakto"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vakto'

run() { wine "$@" >/dev/null 2>&1; local rc=$?; wineserver -w; return $rc; }
# A value of the installed programs' entry, as Windows' reg prints it; empty when it is missing.
value() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^  /, ""); print }'; }
key_exists() { wine reg query "$key" >/dev/null 2>&1; }
station_files() {
    local folder=$1
    mkdir -p "$folder"
    printf '[Vakto]\r\nMsgCount=7\r\n' >"$folder/vakto.ini"
    printf '2024-01-15 1234|1|0|-1|a line\r\n' >"$folder/VaktoHistory.txt"
    printf 'queued\r\n' >"$folder/VaktoOutgoing.txt"
    printf 'Vakto by QX7K\r\n<EOH>\r\n' >"$folder/VaktoLog.adi"
    ( cd "$folder" && sha256sum vakto.ini VaktoHistory.txt VaktoOutgoing.txt VaktoLog.adi ) >"$work/$2.sums"
}
station_files_kept() { ( cd "$1" && sha256sum -c --quiet "$work/$2.sums" ) || fail "$3: the station's files in $1 changed"; }

# --- An older version: its own files, one that the new version no longer has.
cp -a "$dist" "$work/old"
echo old >"$work/old/old-only.txt"
bash "$ROOT/scripts/windows-installer.sh" "$build" "$work/old" 0.9.0.0 "$work/old-setup.exe" >/dev/null
run "$work/old-setup.exe" /S || fail "the older version's silent install failed"
[ -f "$programs/old-only.txt" ] || fail "the older version is not installed"
[ "$(value DisplayVersion)" = 0.9.0.0 ] || fail "the older version's entry: $(value DisplayVersion)"
# The station worked with it: settings and journals beside the program (a portable folder) and
# in the user's folders (the Start-menu entry's data folder, Qt's configuration folder).
station_files "$programs" programs
station_files "$roaming" roaming
station_files "$local_data" local

# --- The install over it, silent.
run "$setup" /S || fail "the silent install failed"
( cd "$dist" && find . -type f ) | while read -r f; do
    cmp -s "$dist/$f" "$programs/$f" || fail "installed ${f#./} differs from the build's folder"
done
[ -f "$programs/uninstall.exe" ] || fail "no uninstaller"
[ ! -e "$programs/old-only.txt" ] || fail "the older version's own file is still there"
station_files_kept "$programs" programs "install over an older version"
station_files_kept "$roaming" roaming "install over an older version"
station_files_kept "$local_data" local "install over an older version"
# Nothing else in the folder: the build's files, the uninstaller and the station's.
extra=$(cd "$programs" && find . -type f | sed 's|^\./||' | sort | grep -vxF -f <(cd "$dist" && find . -type f | sed 's|^\./||') |
        grep -vxF -e uninstall.exe -e vakto.ini -e VaktoHistory.txt -e VaktoOutgoing.txt -e VaktoLog.adi || true)
[ -z "$extra" ] || fail "unexpected files installed: $extra"

# The Start-menu entry "Vakto" starts the program with its data folder.
[ -f "$menu" ] || fail "no Start-menu entry Vakto.lnk"
mapfile -t lnk < <(/usr/bin/python3 "$ROOT/tests/installer/read_lnk.py" "$menu")
[ "${lnk[0],,}" = 'c:\program files\vakto\vakto.exe' ] || fail "the Start-menu entry starts ${lnk[0]}"
[ "${lnk[1]}" = --in-data-folder ] || fail "the Start-menu entry's arguments: ${lnk[1]}"

# The entry among the installed programs.
[ "$(value DisplayName)" = Vakto ] || fail "DisplayName: $(value DisplayName)"
[ "$(value DisplayVersion)" = "$version" ] || fail "DisplayVersion: $(value DisplayVersion)"
publisher=$(sed -n 's/^VAKTO_COMPANY:STRING=//p' "$build/CMakeCache.txt")
[ "$(value Publisher)" = "$publisher" ] || fail "Publisher: $(value Publisher)"
[ "$(value DisplayIcon)" = 'C:\Program Files\Vakto\vakto.exe,0' ] || fail "DisplayIcon: $(value DisplayIcon)"
[ "$(value InstallLocation)" = 'C:\Program Files\Vakto' ] || fail "InstallLocation: $(value InstallLocation)"
[ "$(value UninstallString)" = '"C:\Program Files\Vakto\uninstall.exe"' ] || fail "UninstallString: $(value UninstallString)"
[ "$(value QuietUninstallString)" = '"C:\Program Files\Vakto\uninstall.exe" /S' ] || fail "QuietUninstallString: $(value QuietUninstallString)"
[ "$(value NoModify)" = 0x1 ] && [ "$(value NoRepair)" = 0x1 ] || fail "NoModify, NoRepair"
size_kb=$(( $(value EstimatedSize) ))
dist_kb=$(( $(du -sk --apparent-size "$dist" | cut -f1) ))
[ "$size_kb" -ge $((dist_kb * 9 / 10)) ] && [ "$size_kb" -le $((dist_kb * 12 / 10 + 200)) ] ||
    fail "EstimatedSize $size_kb KiB for a folder of $dist_kb KiB"
echo "installed: $(cd "$dist" && find . -type f | wc -l) files and the uninstaller, $size_kb KiB, the entry and the Start-menu entry"

# The installed program says its version, read from its file.
said=$(wine "$programs/vakto.exe" --version 2>/dev/null | tr -d '\r')
wineserver -w
[ "$said" = "Vakto $version" ] || fail "the installed program says: $said"

# --- While Vakto runs, or while another program holds one of its files, neither the setup nor the
# uninstaller changes anything: silent, they end with exit code 2 or 3.
installed_sums() { ( cd "$programs" && find . -type f | sort | xargs -d '\n' sha256sum ); }
unchanged() {
    [ "$(installed_sums)" = "$before" ] || fail "$1: the installed files changed"
    [ "$(value DisplayVersion)" = "$version" ] || fail "$1: the installed programs' entry changed"
    [ -f "$menu" ] || fail "$1: the Start-menu entry is gone"
}
before=$(installed_sums)
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    # The setup's and the uninstaller's own windows: their titles name the version, with no
    # blank at the end. Each is left at its first page and ended with the Wine session.
    if command -v xdotool >/dev/null; then
        title_of() {
            local name=$1 window=
            for _ in $(seq 1 150); do
                window=$(DISPLAY=:$(cat "$work/display") xdotool search --onlyvisible --name "^$name" 2>/dev/null | head -1 || true)
                [ -n "$window" ] && break
                sleep 0.1
            done
            [ -n "$window" ] || fail "no window titled $name; there are: $(DISPLAY=:$(cat "$work/display") xdotool search --onlyvisible --name "." getwindowname %@ 2>/dev/null | tr "\n" "|")"
            DISPLAY=:$(cat "$work/display") xdotool getwindowname "$window"
        }
        ( export DISPLAY=:$(cat "$work/display"); exec wine "$setup" ) >/dev/null 2>&1 &
        title=$(title_of "Vakto $version Setup")
        [ "$title" = "Vakto $version Setup" ] || fail "the setup's title: '$title'"
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w
        ( export DISPLAY=:$(cat "$work/display"); exec wine "$programs/uninstall.exe" ) >/dev/null 2>&1 &
        title=$(title_of "Vakto $version Uninstall")
        [ "$title" = "Vakto $version Uninstall" ] || fail "the uninstaller's title: '$title'"
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w
        [ "$(installed_sums)" = "$before" ] || fail "a setup left at its first page changed the installed files"
        echo "the setup's and the uninstaller's titles: 'Vakto $version Setup', 'Vakto $version Uninstall'"
    fi
    ( export DISPLAY=:$(cat "$work/display"); VAKTO_CALL=AB1CD VAKTO_PASSWORD=secret exec wine "$programs/vakto.exe" --in-data-folder ) >/dev/null 2>&1 &
    vakto=$!
    # It runs once its mutex is there: the setup, asked, says so.
    for _ in $(seq 1 100); do
        rc=0; wine "$setup" /S >/dev/null 2>&1 || rc=$?
        [ "$rc" = 2 ] && break
        sleep 0.2
    done
    [ "$rc" = 2 ] || fail "the silent install while Vakto runs ended with $rc, not 2"
    unchanged "the install while Vakto runs"
    kill -0 "$vakto" 2>/dev/null || fail "Vakto ended before the uninstall was tried"
    # Run in place (_?=, a path without blanks: Wine quotes an argument that has one), so that
    # its exit code is its own, not that of the copy it starts.
    rc=0; wine "$programs/uninstall.exe" /S '_?=C:\PROGRA~1\Vakto' >/dev/null 2>&1 || rc=$?
    for _ in $(seq 1 25); do [ "$(installed_sums)" = "$before" ] || break; sleep 0.2; done
    [ "$rc" = 2 ] || fail "the silent uninstall while Vakto runs ended with $rc, not 2"
    unchanged "the uninstall while Vakto runs"
    kill "$vakto" 2>/dev/null || true; wait "$vakto" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    echo "while Vakto runs: the silent install and uninstall end with 2 and change nothing"
else
    echo "not checked: the setup while Vakto runs (Xvfb is not installed)"
fi
if [ -f "$build/hold_file.exe" ]; then
    WINEPATH=$(sed -n 's/^export WINEPATH="\(.*\)"$/\1/p' "$build/wine-run.sh") \
        wine "$build/hold_file.exe" 'C:\Program Files\Vakto\Qt6Core.dll' 30000 >"$work/held" 2>/dev/null &
    holder=$!
    for _ in $(seq 1 100); do grep -qs held "$work/held" && break; sleep 0.1; done
    grep -qs held "$work/held" || fail "the file could not be held: $(cat "$work/held")"
    rc=0; wine "$setup" /S >/dev/null 2>&1 || rc=$?
    [ "$rc" = 3 ] || fail "the silent install over a held file ended with $rc, not 3"
    unchanged "the install over a held file"
    kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true
    wineserver -w
    echo "a held file: the silent install ends with 3 and changes nothing"
fi

# --- The silent uninstall: the program, its entries and nothing else.
run "$programs/uninstall.exe" /S || fail "the silent uninstall failed"
# The uninstaller runs from a copy of itself that ends after this one.
for _ in $(seq 1 50); do [ -e "$programs/uninstall.exe" ] || break; sleep 0.2; wineserver -w; done
left=$(cd "$programs" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$left" = "VaktoHistory.txt VaktoLog.adi VaktoOutgoing.txt vakto.ini " ] || fail "after the uninstall the folder holds: $left"
[ -z "$(cd "$programs" && find . -mindepth 1 -type d)" ] || fail "folders left after the uninstall"
station_files_kept "$programs" programs uninstall
station_files_kept "$roaming" roaming uninstall
station_files_kept "$local_data" local uninstall
[ ! -e "$menu" ] || fail "the Start-menu entry is still there"
! key_exists || fail "the entry among the installed programs is still there"

# --- Without station files beside it, nothing of the program is left.
rm -f "$programs"/*
run "$setup" /S || fail "the second silent install failed"
run "$programs/uninstall.exe" /S || fail "the second silent uninstall failed"
for _ in $(seq 1 50); do [ -e "$programs" ] || break; sleep 0.2; wineserver -w; done
[ ! -e "$programs" ] || fail "the empty program folder is still there: $(ls -A "$programs")"
station_files_kept "$roaming" roaming "second uninstall"
echo "PASSED: silent install over 0.9.0.0, Start-menu entry, installed-programs entry, version $version, silent uninstall"
