#!/usr/bin/env bash
# Runs a program on a virtual X display of its own and stops the server afterwards.
#
#   run-with-xvfb.sh PROGRAM [ARGUMENTS...]
#
# The display number is drawn from a high range and the server's own lock file decides who gets it,
# so that tests starting at once never share a server. Low numbers stay free: JUCE connects to :0
# when DISPLAY is unset, and a headless test must never find a server of ours there.
set -euo pipefail

ready_file=$(mktemp)
server=
cleanup() {
  rm -f "$ready_file"
  if [[ -n $server ]]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
}
trap cleanup EXIT

for _ in $(seq 1 50); do
  display=$((200 + RANDOM % 9000))
  : >"$ready_file"
  Xvfb ":$display" -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$ready_file" 2>/dev/null &
  server=$!

  # Ready once it writes its number; gone at once when another server holds the display.
  for _ in $(seq 1 200); do
    [[ -s $ready_file ]] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done

  if [[ -s $ready_file ]]; then
    DISPLAY=":$display" "$@"
    exit $?
  fi

  wait "$server" 2>/dev/null || true
  server=
done

echo "no virtual X display could be started" >&2
exit 1
