#!/usr/bin/env bash
# Builds everything (modules, tests, benchmarks) and runs every test.
#
#   scripts/test.sh [CTEST_ARGUMENTS...]             # Release in build/, then the Windows tests
#   scripts/test.sh --sanitize [CTEST_ARGUMENTS...]  # Debug with AddressSanitizer and
#                                                    # UndefinedBehaviorSanitizer in build-sanitize/
#   scripts/test.sh --sanitize=thread [CTEST_ARGUMENTS...]  # Debug at -O1 with ThreadSanitizer
#                                                           # in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} == --sanitize=thread ]]; then
  shift
  scripts/install-deps.sh test
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKO_BUILD_TESTS=ON -DKO_SANITIZE=thread
  cmake --build build-tsan --parallel "$(nproc)"

  # The first report (a data race, a lock-order inversion, a call that is unsafe in a signal
  # handler) ends the program with a stack, both stacks of a lock-order inversion included.
  # tests/tsan-suppressions.txt names what comes from JUCE's or the system's own code alone.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan-suppressions.txt"
  exec ctest --test-dir build-tsan --output-on-failure --parallel "$(nproc)" "$@"
fi

if [[ ${1:-} == --sanitize ]]; then
  shift
  scripts/install-deps.sh test
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKO_BUILD_TESTS=ON -DKO_SANITIZE=ON
  cmake --build build-sanitize --parallel "$(nproc)"

  # The first error ends the program, with a stack; leaks are errors too. GCC 12's leak checker
  # misreads the thread-local storage of a module the host has unloaded and crashes at exit, so it
  # does not follow the dynamic thread-local blocks.
  export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:intercept_tls_get_addr=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  exec ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" "$@"
fi

scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKO_BUILD_TESTS=ON
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"

# The Windows modules under Wine, whenever the Windows toolchain is installed (.ci/run installs it).
if scripts/install-windows-toolchain.sh --check; then
  scripts/test-windows.sh --linux-build build "$@"
fi
