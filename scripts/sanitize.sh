#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer (or KITE_SANITIZE=thread) and runs the
# tests. The GL driver (Mesa's swrast_dri.so) dlcloses itself at exit and leaves allocations that
# LeakSanitizer can no longer name, so tests that draw (label gl, which the Lua script tests carry
# too) run with leak detection off; every other test, the fuzz corpus replays included, runs with it on.
# BUILD_DIR picks the build folder (default build-<sanitizers>); JOBS caps the compilers and the
# tests run at once (default all cores).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
sanitize="${KITE_SANITIZE:-address,undefined}"
build_dir="${BUILD_DIR:-$here/build-${sanitize//,/-}}"
"$here/scripts/deps.sh"
BUILD_DIR="$build_dir" KITE_SANITIZE="$sanitize" "$here/scripts/build.sh"

# tests/support/ubsan.supp names the one report of a system header that is silenced, and why.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/tests/support/ubsan.supp"
export LSAN_OPTIONS="suppressions=$here/tests/support/lsan.supp"
export TSAN_OPTIONS="suppressions=$here/tests/support/tsan.supp"
cd "$build_dir"
status=0
ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" -LE gl "$@" || status=1
ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" -L gl "$@" || status=1
exit $status
