#!/usr/bin/env bash
# Builds the fuzz targets of the contact datagram reader and of Win-Test's frame reader with clang
# and runs each for a bounded time (FUZZ_SECONDS, default 60, each). Findings (crash-*, leak-*,
# timeout-*) land in bench/fuzz/build/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/build"
seconds="${FUZZ_SECONDS:-60}"
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2
mkdir -p "$build/corpus" "$build/corpus-wintest"
"$build/make_seeds" "$build/corpus" "$build/corpus-wintest"
cd "$build"
QT_QPA_PLATFORM=offscreen "$build/fuzz_contact_datagram" -max_total_time="$seconds" -max_len=70000 \
  -timeout=10 -rss_limit_mb=2048 -dict="$here/contact.dict" -print_final_stats=1 "$build/corpus"
QT_QPA_PLATFORM=offscreen "$build/fuzz_wintest_frame" -max_total_time="$seconds" -max_len=70000 \
  -timeout=10 -rss_limit_mb=2048 -dict="$here/wintest.dict" -print_final_stats=1 "$build/corpus-wintest"
