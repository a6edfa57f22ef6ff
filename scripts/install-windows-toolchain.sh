#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows build and its Wine tests need, when they are missing.
#
#   scripts/install-windows-toolchain.sh           # install what is missing
#   scripts/install-windows-toolchain.sh --check   # only tell (exit status 0 when all are there)
set -euo pipefail

packages=(
  cmake ninja-build ccache juce-modules-source
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  dpkg-dev googletest
  wine wine64 xvfb xauth
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done

if [[ ${1:-} == --check ]]; then
  ((${#missing[@]} == 0))
  exit
fi

((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
sudo=()
((EUID == 0)) || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
