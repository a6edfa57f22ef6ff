#!/usr/bin/env bash
# Fails when a shipped Windows module carries its debug information rather than linking to it: the
# module must hold no DWARF sections, stay within MAX_BYTES and name DEBUG_FILE in its
# .gnu_debuglink with that file's CRC, and the debug file must name the module's exported
# GetPluginFactory at the address the module exports it at, as the README's lookup asks it.
#
#   check-module-debug-file.sh MODULE DEBUG_FILE MAX_BYTES
set -euo pipefail

module=$1
debug_file=$2
max_bytes=$3
tools=x86_64-w64-mingw32

[[ -f $module ]] || { echo "no module at $module" >&2; exit 1; }
[[ -f $debug_file ]] || { echo "no debug file at $debug_file" >&2; exit 1; }

status=0
fail() {
  echo "$module: $*" >&2
  status=1
}

debug_sections=$($tools-objdump -h "$module" | awk '$2 ~ /^\.debug_/ { printf "%s ", $2 }')
[[ -z $debug_sections ]] || fail "carries debug sections: $debug_sections"

size=$(stat -c %s "$module")
((size <= max_bytes)) || fail "$size bytes, more than $max_bytes"

# The link: the file's name, NUL-padded to four bytes, then the file's CRC-32, little-endian.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
$tools-objcopy --dump-section .gnu_debuglink="$scratch/link" "$module" "$scratch/module" 2>/dev/null || true
if [[ -s $scratch/link ]]; then
  link_name=$(head -c -4 "$scratch/link" | tr -d '\0')
  link_crc=$(tail -c 4 "$scratch/link" | od -An -tx4 | tr -d ' ')
  # gzip's trailer holds the same CRC-32 of its input.
  file_crc=$(gzip -1 -c "$debug_file" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' ')
  [[ $link_name == "$(basename "$debug_file")" ]] || fail "links to '$link_name', not $(basename "$debug_file")"
  [[ $link_crc == "$file_crc" ]] || fail "links to CRC $link_crc, $debug_file has $file_crc"
else
  fail "has no .gnu_debuglink"
fi

# objdump lists the exported names with their index in the address table.
exports=$($tools-objdump -p "$module")
image_base=$(awk '$1 == "ImageBase" { print $2 }' <<<"$exports")
index=$(sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] GetPluginFactory$/\1/p' <<<"$exports")
rva=$(awk -v i="$index" '$1 == "[" && $2 == i "]" && $6 == "Export" { print $5 }' <<<"$exports")

if [[ -z $image_base || -z $index || -z $rva ]]; then
  fail "GetPluginFactory is not in its export table"
else
  address=$(printf '0x%x' $((0x$image_base + 0x$rva)))
  mapfile -t named < <($tools-addr2line -f -C -e "$debug_file" "$address")
  [[ ${named[0]:-} == GetPluginFactory && ${named[1]:-} == *juce_VST3_Wrapper.cpp:[0-9]* ]] ||
    fail "$debug_file names $address '${named[*]:-}', not GetPluginFactory in juce_VST3_Wrapper.cpp"
fi

((status == 0)) && echo "$module: $size bytes, no debug sections, linked to $debug_file"
exit $status
