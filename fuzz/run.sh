#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (Debian's clang and libclang-rt-14-dev) into
# build-fuzz/ and runs each for a bounded time (FUZZ_SECONDS, default 60, each), starting from
# its seed corpus. Findings (crash-*, leak-*, timeout-*) land in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVAKTO_BUILD_FUZZ=ON -DVAKTO_BUILD_TESTS=OFF -DVAKTO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_ftp_replies fuzz_contact_datagram fuzz_wintest_frame
mkdir -p "$build/findings"
for target in ftp_replies contact_datagram wintest_frame; do
    # The fuzzer adds what it finds to a copy of the seeds, never to the tracked corpus.
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    cp -n fuzz/corpus/$target/* "$corpus/"
    dict=()
    case $target in
        contact_datagram) dict=(-dict=fuzz/contact.dict) ;;
        wintest_frame) dict=(-dict=fuzz/wintest.dict) ;;
    esac
    QT_QPA_PLATFORM=offscreen "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=70000 \
        -timeout=10 -rss_limit_mb=2048 "${dict[@]}" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" "$corpus"
done
