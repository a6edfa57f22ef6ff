#!/usr/bin/env bash
# Builds everything (modules, tests, benchmarks) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKO_BUILD_TESTS=ON
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"

# The Windows modules under Wine, whenever the Windows toolchain is installed (.ci/run installs it).
if scripts/install-windows-toolchain.sh --check; then
  scripts/test-windows.sh --linux-build build "$@"
fi
