#!/usr/bin/env bash
# Cross-builds the Windows modules with their tests and runs the tests under Wine. The comparison
# with the Linux build renders the Linux modules of LINUX_BUILD_DIR (default: build), which is
# configured and brought up to date here as far as the comparison needs it.
#
#   scripts/test-windows.sh [--linux-build LINUX_BUILD_DIR] [CTEST_ARGUMENTS...]
set -euo pipefail
cd "$(dirname "$0")/.."

linux_build=build
if [[ ${1:-} == --linux-build ]]; then
  linux_build=${2:?--linux-build needs a folder}
  shift 2
fi
linux_build=$(realpath -m "$linux_build")

scripts/install-deps.sh test
cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKO_BUILD_TESTS=ON >/dev/null
cmake --build "$linux_build" --parallel "$(nproc)" --target ko_windows_match \
  KoCompressor_VST3 KoGate_VST3 KoDeEsser_VST3 KoEQ_VST3

scripts/build-windows.sh -DKO_BUILD_WINDOWS_TESTS=ON -DKO_LINUX_BUILD_DIR="$linux_build"

# One virtual display for the whole run: every Wine process of the prefix, its desktop included,
# must see the same one, or the editors' windows cannot be drawn.
export WINEPREFIX=$PWD/build-windows/wine
stop_wine() { [[ -d $WINEPREFIX ]] && wineserver -k 2>/dev/null || true; }
stop_wine
trap stop_wine EXIT
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --test-dir build-windows --output-on-failure --parallel "$(nproc)" "$@"
