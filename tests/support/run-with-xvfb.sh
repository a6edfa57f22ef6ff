#!/usr/bin/env bash
# Runs a program on a virtual X display of its own, which the X server picks itself (no race for a
# free display number when many tests start at once), and stops the server afterwards.
#
#   run-with-xvfb.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

fd_file=$(mktemp)
trap 'rm -f "$fd_file"; [[ -n ${server:-} ]] && kill "$server" 2>/dev/null; wait 2>/dev/null || true' EXIT

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$fd_file" 2>/dev/null &
server=$!

for _ in $(seq 1 200); do
  [[ -s $fd_file ]] && break
  kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done

display=$(head -n1 "$fd_file")
[[ -n $display ]] || { echo "Xvfb gave no display" >&2; exit 1; }

DISPLAY=":$display" "$@"
