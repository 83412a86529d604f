#!/usr/bin/env bash
# Builds in release mode and runs the benchmarks; extra arguments go to the benchmark program.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
BUILD_DIR="${BUILD_DIR:-$here/build-release}" BUILD_TYPE=Release "$here/scripts/build.sh"
export MESA_GLES_VERSION_OVERRIDE=2.0 ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen
"${BUILD_DIR:-$here/build-release}/bench/kite_bench" "$@"
