#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
python3 "$here/tools/check_layers.py"
"$here/scripts/build.sh"

export ALSOFT_DRIVERS=null
export SDL_VIDEODRIVER=offscreen
export MESA_GLES_VERSION_OVERRIDE=2.0
export LIBGL_ALWAYS_SOFTWARE=1
build_dir="${BUILD_DIR:-$here/build}"
cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" "$@"
