#!/usr/bin/env bash
# Cross-builds the image libraries that Debian's JUCE expects from the system (libpng and
# libjpeg-turbo) for 64-bit Windows, from Debian's own source packages, into <build>/deps/prefix.
#
#   scripts/build-windows-deps.sh [BUILD_DIR]   # default: build-windows
#
# Debian's mingw-w64 ships zlib (libz-mingw-w64-dev) but neither of these. The sources come from
# the machine's own apt archives: their deb-src twins are derived at run time into a private apt
# state, so the system's apt configuration is left untouched.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$(realpath -m "${1:-build-windows}")
deps=$build_dir/deps
prefix=$deps/prefix
stamp=$prefix/.complete
toolchain=$PWD/cmake/toolchains/mingw-w64-x86_64.cmake
source_packages=(libpng1.6 libjpeg-turbo)

[[ -f $stamp ]] && exit 0

apt_state=$deps/apt
sources=$deps/src
rm -rf "$apt_state" "$sources" "$prefix" "$deps/build"
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$apt_state/sources.list.d" "$sources"

# One-line entries: "deb ..." becomes "deb-src ...".
derive_list() {
  sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$1"
}

# deb822 stanzas that list "deb" in Types become the same stanza with Types: deb-src.
derive_sources() {
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       {
         out = ""; binary = 0; n = split($0, lines, "\n")
         for (i = 1; i <= n; i++) {
           line = lines[i]
           if (line ~ /^[[:space:]]*#/) continue
           if (line ~ /^Types:/) {
             if (line ~ /[[:space:]]deb([[:space:]]|$)/) binary = 1
             line = "Types: deb-src"
           }
           out = out line "\n"
         }
         if (binary) print out
       }' "$1"
}

[[ -f /etc/apt/sources.list ]] && derive_list /etc/apt/sources.list >"$apt_state/sources.list"
touch "$apt_state/sources.list"
for file in /etc/apt/sources.list.d/*.list; do
  [[ -f $file ]] && derive_list "$file" >"$apt_state/sources.list.d/$(basename "$file")"
done
for file in /etc/apt/sources.list.d/*.sources; do
  [[ -f $file ]] && derive_sources "$file" >"$apt_state/sources.list.d/$(basename "$file")"
done

apt_options=(
  -o "Dir::Etc::SourceList=$apt_state/sources.list"
  -o "Dir::Etc::SourceParts=$apt_state/sources.list.d"
  -o "Dir::State::Lists=$apt_state/lists"
  -o "Dir::Cache=$apt_state/cache"
  -o "APT::Sandbox::User=$(id -un)"
  -o "Acquire::Languages=none"
)

echo "Fetching Debian sources: ${source_packages[*]}"
# An archive without source indexes must not stop the others; apt-get source then tells.
apt-get "${apt_options[@]}" -q update >"$deps/apt-update.log" 2>&1 || cat "$deps/apt-update.log" >&2

# The candidate version first, then every other version the archives list, newest first: a
# mirror may lack the files of the newest one.
fetch_source() {
  local package=$1 version
  local versions=("")
  mapfile -t -O 1 versions < <(apt-cache "${apt_options[@]}" showsrc "$package" |
    sed -n 's/^Version: //p' | sort -u -r -V)
  for version in "${versions[@]}"; do
    if (cd "$sources" && apt-get "${apt_options[@]}" -q source "$package${version:+=$version}") \
      >>"$deps/apt-source.log" 2>&1; then
      return 0
    fi
    echo "Source of $package${version:+ $version} not available, trying an older version" >&2
  done
  cat "$deps/apt-source.log" >&2
  return 1
}

for package in "${source_packages[@]}"; do
  fetch_source "$package"
done

source_dir() {
  find "$sources" -mindepth 1 -maxdepth 1 -type d -name "$1-*" -print -quit
}

mingw_root=/usr/x86_64-w64-mingw32
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -Wno-dev)

# Output goes to a log that is shown only when a step fails.
quietly() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1 || {
    cat "$log" >&2
    return 1
  }
}

quietly "$deps/jpeg.log" cmake -S "$(source_dir libjpeg-turbo)" -B "$deps/build/jpeg" "${common[@]}" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
quietly "$deps/jpeg.log" cmake --build "$deps/build/jpeg" --target install
# JUCE's loader defines JPEG_INTERNALS, so jpeglib.h also pulls in the internal header.
cp "$(source_dir libjpeg-turbo)/jpegint.h" "$prefix/include/"

quietly "$deps/png.log" cmake -S "$(source_dir libpng1.6)" -B "$deps/build/png" "${common[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DZLIB_INCLUDE_DIR="$mingw_root/include" -DZLIB_LIBRARY="$mingw_root/lib/libz.a"
quietly "$deps/png.log" cmake --build "$deps/build/png" --target install

touch "$stamp"
echo "Windows image libraries in $prefix"
