#!/usr/bin/env bash
# Cross-builds the four VST3 modules for 64-bit Windows into build-windows/VST3, and their debug
# information into build-windows/debug, installing what the build needs (Debian's mingw-w64, and
# libpng and libjpeg built from Debian's sources).
#
#   scripts/build-windows.sh [CMAKE_ARGUMENTS...]   # extra arguments go to the configure step
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-windows

scripts/install-windows-toolchain.sh
scripts/build-windows-deps.sh "$build_dir"

# JUCE's CMake package lives in the Linux tree; juceaide runs on the build machine.
juce_config=$(dpkg -L juce-modules-source | grep '/JUCEConfig\.cmake$')
juce_config=${juce_config%%$'\n'*}

cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJUCE_DIR="$(dirname "$juce_config")" \
  -DKO_BUILD_TESTS=OFF \
  -DKO_BUILD_WINDOWS_TESTS=OFF \
  "$@"
cmake --build "$build_dir" --parallel "$(nproc)"

echo
echo "Windows VST3 modules:"
ls -d "$build_dir"/VST3/*.vst3
echo "Their debug information (not shipped):"
ls "$build_dir"/debug/*.debug
