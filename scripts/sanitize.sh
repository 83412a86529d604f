#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer (or KITE_SANITIZE=thread) and runs the
# tests, with leak detection on. Mesa unloads its driver when a display is terminated; the test
# programs keep it loaded (tests/support/GlCallRecorder.cpp) so that LeakSanitizer sees what it
# holds. Two groups of drawing tests still run with leak detection off: those whose GL comes through
# SDL's own EGL (a window) or a client process, whose driver cannot be kept, and those with a known
# leak of their own (named below, until it is mended).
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
unpinned='GlWindowSurfaceTest|GlWindowPresentTest|GlAppStartUp|GlClientRunTest'
# Single tests of other suites that open an SDL window, with the same unloaded driver.
windowed='GlDeviceTest\.KeepScreenOnReachesAWindowOpenedLater'
# A font atlas of the layout's bitmap-font reader; what a failed init leaves (motion streak, edit
# box) when a script passes nil; an HTTP command's reply; the director and a game scene the panel
# and network scripts make with new; a custom layout reader a script makes; now and then, on a
# loaded machine, the updater whose worker hands its last release to a scheduler that has gone.
# A few drawing tests pass and then, run by ctest, mostly have LeakSanitizer's own tracer crash as
# they stop the process at exit (signal 11 before any block is scanned): no leak is named. Which
# ones it strikes moves with the program's memory layout. The tracer reads a dynamic TLS entry of a
# driver the process loaded, whose bounds it gets wrong (verbosity=1 shows "DTLS 14 at 0x2d2b-...");
# use_tls=0 would avoid it, but then every block a thread-local holds is reported as a leak.
known_leaks='GlTextBMFontReaderTest|GlLuaNullArguments|NetHttpCommands'
known_tests='GlTMXLayerTest\.EachCellCentreShowsItsTile|GlLauncherScene\.ForegroundRelaunchesTheUpdaterOnlyFromTheLauncher|GlLoadingBarTest\.DrawsTheFilledPartOnly|GlMenuTest\.AnImageItemLoadsItsLooksFromFiles|GlTextTest\.TextIsDrawnInsideItsBox|GlLabelDrawTest\.TheShadowIsDrawnFirstAtTheScaledOffset|GlTextTest\.BitmapFontTextFollowsOnlyOnceAFontIsLoaded|GlTextTest\.AtlasDrawsTheMappedCells|GlSceneBitFlipTest\.FlippedBitsGiveNullOrATreeThatDrawsAndDies'
known_scripts='game_network|layouts|panels'
known_params='GlMaps/GlTMXLayerOpaqueTest\.SkipsBlendingOnlyWherePixelsStayTheSame/half_opaque_layer'
# The seeded callback net (tests/lua/seeded_callbacks.lua) runs with the scripts, leak detection
# on, its work a count of operations and its time capped by ctest; KITE_NET_SEEDS=1-200 widens it.
leaky="^(${unpinned}|${known_leaks})\\.|^(${known_tests}|${windowed})$|^LuaScripts/LuaScriptTest\\.Passes/(${known_scripts})( |$)|^(${known_params})( |$)"
ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" -LE gl "$@" || status=1
ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" -L gl -E "$leaky" "$@" || status=1
ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" -L gl -R "$leaky" "$@" || status=1
exit $status
