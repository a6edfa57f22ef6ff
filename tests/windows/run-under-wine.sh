#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix, which is created on first use.
#
#   run-under-wine.sh PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail

prefix=$1
shift

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all

# One wineboot for all the tests that start at once; no Mono or Gecko installer prompts.
if [[ ! -f $prefix/.initialised ]]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [[ ! -f $prefix/.initialised ]]; then
      WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
      wineserver -w
      touch "$prefix/.initialised"
    fi
  ) 9>"$prefix.lock"
fi

exec wine "$@"
