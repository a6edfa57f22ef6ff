#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, when they are missing.
#
#   scripts/install-deps.sh build   # what the VST3 modules need
#   scripts/install-deps.sh test    # that, plus what the tests and benchmarks need
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"

what=${1:-build}

packages=(
  cmake ninja-build g++ pkg-config ccache patch
  juce-modules-source
  libfreetype-dev libfontconfig-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
  libasound2-dev libpng-dev libjpeg-dev zlib1g-dev
)

if [[ $what == test ]]; then
  packages+=(libgtest-dev libbenchmark-dev xvfb xauth libxtst-dev)
  # The embedded fonts' sources (scripts/update-fonts.sh) and the check of their tables.
  packages+=(fonts-manrope fonts-karmilla fonts-inter-variable python3)
  # qemu-user runs the engines and the built modules on an emulated processor without AVX.
  packages+=(qemu-user)
fi

install_missing_packages "${packages[@]}"
