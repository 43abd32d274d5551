#!/usr/bin/env bash
# Installs what is missing, builds Vakto and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vakto_install_deps
vakto_build
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
