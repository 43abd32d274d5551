#!/usr/bin/env bash
# Windows' session end (log-off, shutdown, restart) while a store runs, under Wine and Xvfb:
# vakto.exe on Windows' own window system logs in to a page server that never answers the store,
# and wineboot --end-session ends the session meanwhile. Within the seconds Windows gives, the
# program writes its settings back, keeps the queue (the store was never confirmed) and ends.
#   check_session_end.sh BUILD_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in wine Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 0; }
done
[ -f "$build/dist/vakto/vakto.exe" ] || fail "no $build/dist/vakto: run scripts/windows.sh first"

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
wineboot -i >/dev/null 2>&1
wineserver -w

/usr/bin/python3 "$ROOT/tests/session/stalling_ftp_server.py" "$work/port" "$work/stored" &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "the page server did not start"

# The program's own copy, so that its settings file lies beside it, and the station's folder
# with one record waiting in the queue.
cp -a "$build/dist/vakto" "$work/program"
mkdir "$work/station"
printf '[Vakto]\r\nHost=127.0.0.1\r\nPort=%s\r\nStartDate=\r\nHeight=100\r\n' "$(cat "$work/port")" >"$work/program/vakto.ini"
printf '1;1;1;Waiting for the link;1234\r\n' >"$work/station/VaktoHistory.txt"
printf '1;1;1;Waiting for the link\r\n' >"$work/station/VaktoOutgoing.txt"

( cd "$work/station" && VAKTO_CALL=AB1CD VAKTO_PASSWORD=secret exec wine "$work/program/vakto.exe" ) \
    >"$work/vakto.out" 2>&1 &
vakto=$!
pids+=($vakto)
disown $vakto  # Windows ends it: no word of the kill
window=
for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name 'AB1CD' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "the window did not show: $(cat "$work/vakto.out")"
# The connection button (Alt+O) logs in; the log-in stores the waiting queue. The key is pressed
# again only while no log-in has begun (a press during the log-in would give it up).
for _ in $(seq 1 20); do
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool key --window "$window" alt+o 2>/dev/null || xdotool key alt+o
    for _ in $(seq 1 10); do grep -qsx USER "$work/stored.log" && break 2; sleep 0.1; done
done
grep -qsx USER "$work/stored.log" || fail "the connection button did not log in"
for _ in $(seq 1 200); do [ -e "$work/stored" ] && break; sleep 0.1; done
[ -e "$work/stored" ] || fail "the store did not start: $(tr '\n' ' ' <"$work/stored.log")"

start=$(date +%s%N)
wineboot --end-session >/dev/null 2>&1 || true
for _ in $(seq 1 150); do kill -0 "$vakto" 2>/dev/null || break; sleep 0.1; done
kill -0 "$vakto" 2>/dev/null && fail "the program still runs 15 s after the session end"
ms=$(( ($(date +%s%N) - start) / 1000000 ))

settings=$(tr -d '\r' <"$work/program/vakto.ini")
grep -qx 'StartDate=[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]' <<<"$settings" ||
    fail "the settings were not written back at the session end: $settings"
grep -qx 'Height=[0-9]*' <<<"$settings" && ! grep -qx 'Height=100' <<<"$settings" ||
    fail "the window's height was not written back: $settings"
grep -qx 'Host=127.0.0.1' <<<"$settings" || fail "the settings lost their Host line: $settings"
# The log-in marked the queued record delayed; the store was never confirmed, so it waits still.
[ "$(cat "$work/station/VaktoOutgoing.txt")" = $'1;1;0;Waiting for the link\r' ] ||
    fail "the queue: $(cat -A "$work/station/VaktoOutgoing.txt")"
[ "$(cat "$work/station/VaktoHistory.txt")" = $'1;1;0;Waiting for the link;1234\r' ] ||
    fail "the history: $(cat -A "$work/station/VaktoHistory.txt")"
echo "PASSED: the session end during a store: ended after $ms ms, settings written back, queue kept"
