#!/usr/bin/env bash
# Runs a test program and fails it when JUCE reported an assertion (a Debug build prints
# "JUCE Assertion failure in <file>:<line>") that the allow-list does not name. Everything the
# program writes passes through unchanged; its own exit status is kept otherwise.
#
#   fail-on-juce-assertions.sh ALLOW_LIST PROGRAM [ARGUMENTS...]
set -uo pipefail

allowed=$1
shift

log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Standard output goes straight through; standard error is copied into the log on its way.
{ "$@" 2>&1 1>&3 3>&- | tee "$log" >&2 3>&-; } 3>&1
status=${PIPESTATUS[0]}

# The allow-list holds one "<file>:<line>" per line, followed by the reason; # starts a comment.
mapfile -t listed < <(sed -e 's/#.*//' "$allowed" | awk 'NF { print $1 }')

unlisted=()
while IFS= read -r place; do
  found=0
  for entry in "${listed[@]}"; do
    [[ $place == "$entry" ]] && found=1 && break
  done
  ((found)) || unlisted+=("$place")
done < <(grep -ao 'JUCE Assertion failure in [^ ]*:[0-9]*' "$log" | sed 's/^JUCE Assertion failure in //' | sort -u)

if ((${#unlisted[@]} > 0)); then
  echo "JUCE assertions that $allowed does not list:" >&2
  printf '  %s\n' "${unlisted[@]}" >&2
  exit 1
fi

exit "$status"
