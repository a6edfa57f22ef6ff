#!/usr/bin/env bash
# Fails when a module's shared object leaves symbols for the host to resolve: hosts that bind
# everything at load time would refuse to load it.
set -euo pipefail
module=${1:?usage: check-undefined-symbols.sh MODULE.so}
[[ -f $module ]] || { echo "no such module: $module" >&2; exit 1; }
report=$(ldd -r "$module" 2>&1)
if grep -E 'undefined symbol|not found' <<<"$report"; then
  exit 1
fi
echo "$module: all symbols resolve"
