#!/usr/bin/env bash
# Installs what is missing, builds Vakto and runs every test: the Linux suite, then the Windows
# suite under Wine (scripts/windows.sh builds Qt for Windows once, into a cache outside the clone).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vakto_install_deps
vakto_build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
bash scripts/windows.sh
# On a fully loaded machine a test under Wine now and then fails once and passes when run again:
# a test that fails is run up to three times in all, so that a fault that holds fails the run.
ctest --test-dir build-windows --output-on-failure -j8 --repeat until-pass:3
