#!/usr/bin/env bash
# Redraws resources/kologo.png and resources/ko-moon-1024.png with the embedded bold face.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target ko_render_artwork
build/scripts/artwork/ko_render_artwork resources
echo "Images drawn into resources/."
