#!/usr/bin/env bash
# Installs what is missing, builds Vakto and runs every test: the Linux suite, then the Windows
# suite under Wine (scripts/windows.sh builds Qt for Windows once, into a cache outside the clone).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vakto_install_deps
bash scripts/check-commits.sh
# A compiler warning fails the test build (the program's own build only warns).
vakto_build -DVAKTO_WARNINGS_AS_ERRORS=ON
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
VAKTO_WARNINGS_AS_ERRORS=ON bash scripts/windows.sh
# A test known to fail now and then under Wine (tests/flaky-under-wine.txt, each with its
# reason) is run again and named; any other failure fails the run.
bash scripts/ctest-flaky.sh build-windows tests/flaky-under-wine.txt -j8
