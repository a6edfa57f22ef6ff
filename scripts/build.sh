#!/usr/bin/env bash
# Builds the four VST3 modules (Release) into build/VST3, installing what the build needs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKO_BUILD_TESTS=OFF
cmake --build build --parallel "$(nproc)"

echo
echo "VST3 modules:"
ls -d build/VST3/*.vst3
