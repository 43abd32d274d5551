#!/usr/bin/env bash
# Installs what is missing, builds Vakto, starts a local stand-in page server on loopback and
# starts Vakto pointed at it through its settings file.
#   VAKTO_CALL      the station's callsign (default XX9ABC)
#   VAKTO_WORKDIR   where the station's journal files and the server's files go (default ./run)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
source scripts/deps.sh
vakto_install_deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAKTO_WARNINGS_AS_ERRORS=OFF >/dev/null
cmake --build build --target vakto -j"$(nproc)"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Vakto is built (build/vakto) but there is no display to show its window:" >&2
    echo "DISPLAY and WAYLAND_DISPLAY are not set. Run this from a desktop session (or under xvfb-run)." >&2
    exit 1
fi

work=${VAKTO_WORKDIR:-$top/run}
call=${VAKTO_CALL:-XX9ABC}
account=$(sed -n 's/^VAKTO_FTP_ACCOUNT:STRING=//p' build/CMakeCache.txt)
mkdir -p "$work/page-server" "$work/station"
# A fresh password for the local server each run; it reaches Vakto through its environment only.
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')

rm -f "$work/page-server.port"
PAGE_SERVER_PASSWORD=$password /usr/bin/python3 scripts/page_server.py --root "$work/page-server" --user "$account" \
    --host 127.0.0.1 --port 0 --port-file "$work/page-server.port" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/page-server.port" ] && break; sleep 0.1; done
if [ ! -s "$work/page-server.port" ]; then
    echo "The local page server did not start." >&2
    exit 1
fi
port=$(cat "$work/page-server.port")

# Point the settings file beside the program at the local server; every other line stays. A
# settings file made here gets the window's designed height (511), so that the window opens at
# its full size; later runs keep the height Vakto stored at exit.
/usr/bin/python3 scripts/set_server.py build/vakto.ini 127.0.0.1 "$port" 511

echo "Local page server: ftp://127.0.0.1:$port, account \"$account\"."
echo "Uploaded files land in $work/page-server/dxp/dovaze/input"
echo "Station journal files: $work/station"
cd "$work/station"
VAKTO_PASSWORD=$password "$top/build/vakto" --call "$call"
