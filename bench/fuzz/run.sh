#!/usr/bin/env bash
# Builds the fuzz target of the contact datagram reader with clang and runs it for a bounded time
# (FUZZ_SECONDS, default 60). Findings (crash-*, leak-*, timeout-*) land in bench/fuzz/build/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/build"
seconds="${FUZZ_SECONDS:-60}"
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2
mkdir -p "$build/corpus"
"$build/make_seeds" "$build/corpus"
cd "$build"
QT_QPA_PLATFORM=offscreen "$build/fuzz_contact_datagram" -max_total_time="$seconds" -max_len=70000 \
  -timeout=10 -rss_limit_mb=2048 -dict="$here/contact.dict" -print_final_stats=1 "$build/corpus"
