#!/usr/bin/env bash
# Fails when an object file built for AVX2 (*Avx2.cpp.o) defines code that other files could share:
# a weak function there (an inline function or a template instantiation compiled into it) may be the
# copy the linker keeps for every caller, and would then run AVX2 instructions on processors without
# them. Its own functions (kernels called only where the processor has AVX2) are fine.
set -euo pipefail
(($# > 0)) || { echo "usage: check-avx2-objects.sh OBJECT..." >&2; exit 1; }
# CMake hands each target's objects as one ;-separated list.
IFS='; ' read -ra objects <<<"$*"
checked=0
failed=0
for object in "${objects[@]}"; do
  [[ $object == *Avx2.cpp.o* ]] || continue
  [[ -f $object ]] || { echo "no such object: $object" >&2; exit 1; }
  checked=$((checked + 1))
  # nm types of code another file could also define: W (weak function), i (indirect function).
  shared=$(nm --defined-only -g "$object" | awk '$2 ~ /^[Wi]$/ { print $3 }')
  if [[ -n $shared ]]; then
    echo "$object shares AVX2 code:" >&2
    c++filt <<<"$shared" >&2
    failed=1
  fi
done
((checked > 0)) || { echo "no AVX2 object among the arguments" >&2; exit 1; }
((failed == 0)) && echo "$checked AVX2 objects keep their code to themselves"
exit "$failed"
