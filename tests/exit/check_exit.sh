#!/usr/bin/env bash
# The program ends within 5 s of its window closing, in every state of the link: never
# connected, logged in, during a log-in the server never greets, during a store the server never
# confirms, after a failed log-in, and during the pause before a retry. The real program runs on
# an X server (Xvfb) with a window manager (openbox), which closes the window as its title bar's
# close button does (wmctrl -c); on Windows the same through Wine, where the window manager's
# close becomes Windows' WM_CLOSE. Each close also writes the settings back, and each window
# carries Vakto's icon.
#   check_exit.sh linux BUILD_DIR      the Linux program, BUILD_DIR/vakto
#   check_exit.sh windows BUILD_DIR    vakto.exe of BUILD_DIR/dist/vakto under Wine
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
system=$1
build=$(cd "$2" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
tools=(Xvfb openbox wmctrl xdotool)
[ "$system" = windows ] && tools+=(wine wineserver)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 0; }
done

# The program shows its window on the X server, whatever platform the test run chose for others.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    sleep 0.5
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    [ "$system" = windows ] && WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q '#' && break; sleep 0.1; done

if [ "$system" = windows ]; then
    [ -f "$build/dist/vakto/vakto.exe" ] || fail "no $build/dist/vakto: run scripts/windows.sh first"
    export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    program_files=$build/dist/vakto
    program_name=vakto.exe
else
    [ -x "$build/vakto" ] || fail "no $build/vakto"
    program_files=$build/vakto
    program_name=vakto
fi

# A free port on loopback that nothing listens on.
closed_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# One state: $1 its name, $2 the page server ("none", "page", "greeting", "store"), $3 AutoConnect,
# $4 what is done before the close ("nothing", "log-in" and the command log line to wait for).
run_state() {
    local name=$1 server=$2 auto=$3 wait_for=$4
    local dir=$work/$name
    mkdir -p "$dir/station" "$dir/program"
    cp -a "$program_files" "$dir/program/"
    local port
    case $server in
    none) port=$(closed_port) ;;
    page)
        mkdir -p "$dir/root"
        PAGE_SERVER_PASSWORD=secret /usr/bin/python3 "$ROOT/scripts/page_server.py" --root "$dir/root" \
            --user vakto --port-file "$dir/port" --command-log "$dir/commands.log" >/dev/null 2>&1 &
        pids+=($!) ;;
    greeting|store)
        /usr/bin/python3 "$ROOT/tests/session/stalling_ftp_server.py" "$dir/port" "$dir/stored" "$server" &
        pids+=($!) ;;
    esac
    if [ "$server" != none ]; then
        for _ in $(seq 1 100); do [ -s "$dir/port" ] && break; sleep 0.1; done
        [ -s "$dir/port" ] || fail "$name: the page server did not start"
        port=$(cat "$dir/port")
    fi
    # The settings file lies beside the program: the copy's own.
    local settings=$dir/program/vakto.ini
    [ "$system" = windows ] && settings=$dir/program/vakto/vakto.ini
    printf '[Vakto]\r\nHost=127.0.0.1\r\nPort=%s\r\nAutoConnect=%s\r\nStartDate=\r\n' "$port" "$auto" \
        >"$settings"
    printf '1;1;1;Waiting for the link;1234\r\n' >"$dir/station/VaktoHistory.txt"
    printf '1;1;1;Waiting for the link\r\n' >"$dir/station/VaktoOutgoing.txt"

    local program=$dir/program/$(basename "$program_files")
    [ "$system" = windows ] && program=$program/$program_name
    if [ "$system" = windows ]; then
        ( cd "$dir/station" && VAKTO_CALL=AB1CD VAKTO_PASSWORD=secret exec wine "$program" ) >"$dir/out" 2>&1 &
    else
        ( cd "$dir/station" && VAKTO_CALL=AB1CD VAKTO_PASSWORD=secret exec "$program" ) >"$dir/out" 2>&1 &
    fi
    local vakto=$!
    pids+=($vakto)
    local window=
    for _ in $(seq 1 300); do
        window=$(xdotool search --onlyvisible --name 'AB1CD' 2>/dev/null | head -1 || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "$name: the window did not show: $(cat "$dir/out")"
    # The window system has Vakto's icon for the window (title bar, task bar, window switcher).
    xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q 'Icon ([0-9]* x [0-9]*)' ||
        fail "$name: the window carries no icon"

    if [ "$wait_for" != nothing ]; then
        # The connection button (Alt+O) logs in; it is pressed again only while nothing has
        # reached the server (a press during the log-in would give it up).
        local log=$dir/commands.log
        [ "$server" = page ] || log=$dir/stored.log
        for _ in $(seq 1 20); do
            xdotool windowfocus "$window" 2>/dev/null || true
            xdotool key --window "$window" alt+o 2>/dev/null || xdotool key alt+o
            if [ "$server" = none ]; then sleep 1; break; fi
            for _ in $(seq 1 10); do [ -s "$log" ] && break 2; sleep 0.1; done
        done
        if [ "$server" != none ]; then
            for _ in $(seq 1 100); do grep -qs "$wait_for" "$log" && break; sleep 0.1; done
            grep -qs "$wait_for" "$log" || fail "$name: the server never saw $wait_for: $(tr '\n' ' ' <"$log" 2>/dev/null)"
        fi
    fi

    local start
    start=$(date +%s%N)
    wmctrl -i -c "$window"
    for _ in $(seq 1 50); do kill -0 "$vakto" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$vakto" 2>/dev/null && fail "$name: the program still runs 5 s after its window closed"
    local ms=$(( ($(date +%s%N) - start) / 1000000 ))
    wait "$vakto"
    local code=$?
    [ "$code" -eq 0 ] || fail "$name: the program ended with exit code $code: $(cat "$dir/out")"
    grep -qa 'StartDate=[0-9]\{4\}-' "$settings" || fail "$name: the settings were not written back"
    [ -s "$dir/station/VaktoOutgoing.txt" ] || [ "$server" = page ] ||
        fail "$name: the queue was lost: nothing was confirmed by the server"
    echo "PASSED: $name: ended $ms ms after its window closed"
}

run_state never-connected none 0 nothing
run_state logged-in page 0 'CWD dxp/dovaze/input'
run_state during-a-log-in greeting 0 CONNECT
run_state during-a-store store 0 STOR
run_state after-a-failed-log-in none 0 log-in
run_state during-a-retry-pause none 1 log-in
echo "PASSED: the program ends within 5 s of its window closing in all six states"
