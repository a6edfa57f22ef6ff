#!/usr/bin/env bash
# Redraws resources/kologo.png and resources/ko-moon-1024.png with the embedded bold face.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build-artwork -G Ninja -DCMAKE_BUILD_TYPE=Release -DKO_BUILD_TESTS=OFF >/dev/null
cmake --build build-artwork --target ko_render_artwork
build-artwork/scripts/artwork/ko_render_artwork resources
echo "Images drawn into resources/."
