#!/usr/bin/env bash
# Installs what the build needs, builds everything (plug-in, tests, benchmarks)
# and runs the whole test suite on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
scripts/with-display.sh ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"
