#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test.
#
#   bash scripts/test.sh [--sanitize] [ctest arguments]
#
# --sanitize: the same build and tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-sanitize/ (docs/testing.md); a memory
# error, undefined behaviour or a leak of our code fails the test it shows in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
bash "$root/scripts/deps.sh"
if ((sanitize)); then
  export ZV_BUILD_DIR=${ZV_BUILD_DIR:-$root/build-sanitize}
  cmake -S "$root" -B "$ZV_BUILD_DIR" -DZV_SANITIZE=ON >/dev/null
  # Options the caller set (log_path, say) are kept; these follow them.
  # Leaks of the system's libraries (fontconfig and the like keep what they
  # load until the end) are not ours to mend.
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1"
  # A test preloads a library of its own into a child (a lock the system
  # refuses): the sanitizer may then not stand first in the library order.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
fi
bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "${ZV_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$(nproc)" "$@"
