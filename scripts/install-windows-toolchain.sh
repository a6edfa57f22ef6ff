#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows build and its Wine tests need, when they are missing.
#
#   scripts/install-windows-toolchain.sh           # install what is missing
#   scripts/install-windows-toolchain.sh --check   # only tell (exit status 0 when all are there)
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"

packages=(
  cmake ninja-build ccache patch juce-modules-source
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  dpkg-dev googletest
  wine wine64 xvfb xauth
)

if [[ ${1:-} == --check ]]; then
  [[ -z $(missing_packages "${packages[@]}") ]]
  exit
fi

install_missing_packages "${packages[@]}"
