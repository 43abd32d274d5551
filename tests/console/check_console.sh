#!/usr/bin/env bash
# --help, --version and a wrong command line print in the console vakto.exe was started from,
# although it is a window program: started under Wine from a console program that hands it no
# standard handles (as a command prompt does), in a console window under Xvfb. Wine hands such a
# window program the console's handles by itself, so this shows where the texts land; the attach
# to the parent's console that Windows needs is not exercised under Wine.
#   check_console.sh BUILD_DIR CONSOLE_PARENT_EXE
set -euo pipefail
build=$(cd "$1" && pwd)
parent=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in wine xvfb-run; do
    command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 0; }
done
program=$build/dist/vakto/vakto.exe
[ -f "$program" ] || fail "no $program: run scripts/windows.sh first"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w

windows_program=$(winepath -w "$program" 2>/dev/null)
# What the console shows after the program ended, with its exit code on the last line.
shown() {
    rm -f "$work/shown.txt"
    xvfb-run -a wine wineconsole "$parent" "$windows_program" "$1" "$(winepath -w "$work/shown.txt" 2>/dev/null)" \
        </dev/null >/dev/null 2>&1 || true
    wineserver -w
    [ -f "$work/shown.txt" ] || fail "the console program wrote nothing for $1"
    tr -d '\r' <"$work/shown.txt"
}

out=$(shown --version)
grep -qx "Vakto $version" <<<"$out" || fail "--version: $out"
grep -qx 'exit 0' <<<"$out" || fail "--version: $out"

out=$(shown --help)
grep -q '^  --version         show the program' <<<"$out" || fail "--help: $out"
grep -qx 'exit 0' <<<"$out" || fail "--help: $out"

out=$(shown --bogus)
grep -qxF 'vakto: unknown option "--bogus".' <<<"$out" || fail "a wrong command line: $out"
grep -qxF "Try 'vakto --help' for more information." <<<"$out" || fail "a wrong command line: $out"
grep -qx 'exit 2' <<<"$out" || fail "a wrong command line: $out"
echo "PASSED: --version, --help and a wrong command line print in the console vakto.exe was started from"
